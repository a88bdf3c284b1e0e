// Outline extraction: every paper/ink boundary of a 1-bit raster, walked pixel by pixel over
// the paper pixels that touch ink, and handed to the fitting one closed contour at a time.
#include "core/OutlineExtraction.h"

#include <algorithm>
#include <array>
#include <bit>
#include <new>

#include "core/BitRows_p.h"
#include "core/CanvasLimit.h"
#include "core/OutlineFitting.h"
#include "core/Units.h"

namespace vorla {

namespace {

constexpr size_t kPointBlock = 20000;

// Direction codes: 0 up, then counter-clockwise on screen (y grows downward).
constexpr std::array<int32_t, 8> kDx = {0, -1, -1, -1, 0, 1, 1, 1};
constexpr std::array<int32_t, 8> kDy = {-1, -1, 0, 1, 1, 1, 0, -1};

// A 1-bit plane in 64-bit words, pixel x in word x / 64 at bit x % 64, so that a word's
// lowest set bit is its leftmost pixel.
class BitPlane {
 public:
  BitPlane(int32_t width, int32_t height)
      : stride_((static_cast<size_t>(width) + 63) / 64),
        bits_(stride_ * static_cast<size_t>(height), 0) {}

  size_t stride() const { return stride_; }
  uint64_t* row(int32_t y) { return bits_.data() + stride_ * static_cast<size_t>(y); }
  const uint64_t* row(int32_t y) const { return bits_.data() + stride_ * static_cast<size_t>(y); }
  bool get(int32_t x, int32_t y) const { return (row(y)[x >> 6] >> (x & 63)) & 1; }
  void set(int32_t x, int32_t y) { row(y)[x >> 6] |= uint64_t{1} << (x & 63); }
  void clear(int32_t x, int32_t y) { row(y)[x >> 6] &= ~(uint64_t{1} << (x & 63)); }

 private:
  size_t stride_;
  std::vector<uint64_t> bits_;
};

// The state of one extraction call.
struct Extraction {
  int32_t width;
  int32_t height;
  double tolerance;
  BitPlane work;
  BitPlane visited;
  std::vector<Point> contour;
  FitWorkspace fit;
  BezierPath& path;
  int64_t stepLimit;

  Extraction(int32_t w, int32_t h, BezierPath& out)
      : width(w), height(h), tolerance(0), work(w, h), visited(w, h), path(out),
        stepLimit(8 * static_cast<int64_t>(w) * h + 8) {
    contour.reserve(kPointBlock);
  }
};

// The stages, in the order the extraction runs them.
bool IsAcceptedRaster(const MonoBitmapRef& r);
void CopyRows(const MonoBitmapRef& r, BitPlane& work);
double Tolerance(int32_t width, int32_t height);
void ClearFrame(BitPlane& work, int32_t width, int32_t height);
bool ScanRows(Extraction& ex);

}  // namespace

int BitmapToOutlines(const MonoBitmapRef& raster, BezierPath& path) {
  path.clear();
  if (!IsAcceptedRaster(raster)) return 0;
  try {
    Extraction ex(raster.width, raster.height, path);
    CopyRows(raster, ex.work);
    ex.tolerance = Tolerance(raster.width, raster.height);
    ClearFrame(ex.work, raster.width, raster.height);
    return ScanRows(ex) ? 1 : 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

void RemoveFrameLoop(BezierPath& path) {
  const auto close = std::find_if(path.begin(), path.end(), [](const TAG_BezierArray& p) {
    return (PointType(p.kind) & PT_CLOSEFIGURE) != 0;
  });
  if (close != path.end()) path.erase(path.begin(), close + 1);
}

void PathPixelsToUnits(BezierPath& path, uint16_t resolution) {
  for (auto& p : path) {
    p.x = PixelsToUnits(p.x, resolution, 100);
    p.y = PixelsToUnits(p.y, resolution, 100);
  }
}

namespace {

// One plane of one bit per pixel and a size that the walk's coordinates can hold.
bool IsAcceptedRaster(const MonoBitmapRef& r) {
  static constexpr std::array<int32_t, 6> kDepths = {1, 4, 8, 16, 24, 32};
  if (r.planes != 1) return false;
  if (std::find(kDepths.begin(), kDepths.end(), r.bitsPerPixel) == kDepths.end()) return false;
  // Coordinates inside the walk are 16-bit signed; larger rasters cannot be walked as meant.
  if (r.width > kMaxTraceSide || r.height > kMaxTraceSide) return false;
  // Pixels are read one bit each; rows must hold the width or the last row reads past the end.
  if (r.width <= 0 || r.height <= 0 || r.topRow == nullptr) return false;
  const ptrdiff_t rowBytes = (r.width + 7) / 8;
  return r.rowStep >= rowBytes || -r.rowStep >= rowBytes;
}

// The caller's rows into the working plane; bits past the width stay ink.
void CopyRows(const MonoBitmapRef& r, BitPlane& work) {
  for (int32_t y = 0; y < r.height; ++y)
    RowToWords(r.topRow + r.rowStep * static_cast<ptrdiff_t>(y), r.width, false, work.row(y));
}

// T = min(W, H) × 0.001, clamped to 0.4 .. 1.2 pixels.
double Tolerance(int32_t width, int32_t height) {
  return std::clamp(std::min(width, height) * 0.001, 0.4, 1.2);
}

// A two-pixel ink frame, so that every paper region is enclosed and no walk or
// neighbour test reaches outside the raster.
void ClearFrame(BitPlane& work, int32_t width, int32_t height) {
  for (const int32_t y : {0, 1, height - 2, height - 1}) {
    if (y < 0 || y >= height) continue;
    std::fill(work.row(y), work.row(y) + work.stride(), uint64_t{0});
  }
  for (int32_t y = 0; y < height; ++y)
    for (const int32_t x : {0, 1, width - 2, width - 1})
      if (x >= 0 && x < width) work.clear(x, y);
}

// The first code of the search around a start pixel, from its 4-neighbours.
int32_t InitialCode(const BitPlane& work, int32_t x, int32_t y) {
  if (!work.get(x + 1, y)) return 6;
  if (!work.get(x, y - 1)) return 4;
  if (!work.get(x - 1, y)) return 2;
  return 0;
}

// Follows the boundary from (sx, sy), searching round from the direction back to the
// previous pixel, and collects the turning points in tenths, closed. Returns the step
// count, 0 when the start pixel has no paper neighbour at all, -1 for a runaway walk.
int64_t WalkContour(Extraction& ex, int32_t sx, int32_t sy, int32_t d0) {
  const BitPlane& work = ex.work;
  bool anyNeighbour = false;
  for (int32_t d = 0; d < 8 && !anyNeighbour; ++d)
    anyNeighbour = work.get(sx + kDx[d], sy + kDy[d]);
  if (!anyNeighbour) {
    ex.visited.set(sx, sy);
    return 0;
  }
  auto& list = ex.contour;
  list.clear();
  int32_t cx = sx, cy = sy;
  int32_t b = d0;
  int64_t steps = 0;
  int32_t firstCode = -1, stopCode = -1, previous = -1;
  for (;;) {
    list.push_back({10 * cx, 10 * cy});
    ++steps;
    ex.visited.set(cx, cy);
    // Never runs dry: the pixel the walk came from is paper.
    int32_t d = b;
    do d = (d + 1) & 7;
    while (!work.get(cx + kDx[d], cy + kDy[d]));
    if (steps == 1) firstCode = d;
    if (steps == 2) stopCode = firstCode;
    if (d == previous) list.pop_back();  // C lies inside a straight run
    previous = d;
    if (cx == sx && cy == sy && d == stopCode) break;
    // A sound walk closes long before it could repeat a state; never spin forever.
    if (steps > ex.stepLimit) return -1;
    b = (d + 4) & 7;
    cx += kDx[d];
    cy += kDy[d];
  }
  list.push_back(list.front());
  return steps;
}

// One walk from a start pixel; walks of 29 steps or fewer are specks and tiny counters,
// the rest are fitted. False when the walk ran away.
bool TraceFrom(Extraction& ex, int32_t x, int32_t y) {
  const int64_t steps = WalkContour(ex, x, y, InitialCode(ex.work, x, y));
  if (steps < 0) return false;
  if (steps > 29) FitContourInto(ex.contour, ex.tolerance, ex.path, ex.fit);
  return true;
}

// Row by row, left to right, every unvisited paper pixel with an ink 4-neighbour starts a
// walk. Whole words of pixels are tested at once; the visited marks are read again after
// each walk because a walk may mark pixels further along the row.
bool ScanRows(Extraction& ex) {
  const size_t stride = ex.work.stride();
  for (int32_t y = 1; y + 1 < ex.height; ++y) {
    const uint64_t* up = ex.work.row(y - 1);
    const uint64_t* cur = ex.work.row(y);
    const uint64_t* down = ex.work.row(y + 1);
    const uint64_t* seen = ex.visited.row(y);
    for (size_t i = 0; i < stride; ++i) {
      const uint64_t c = cur[i];
      if (c == 0) continue;
      const uint64_t left = (c << 1) | (i > 0 ? cur[i - 1] >> 63 : 0);
      const uint64_t right = (c >> 1) | (i + 1 < stride ? cur[i + 1] << 63 : 0);
      const uint64_t edge = c & ~(left & right & up[i] & down[i]);
      uint64_t todo = edge & ~seen[i];
      while (todo) {
        const int bit = std::countr_zero(todo);
        const int32_t x = static_cast<int32_t>(i * 64) + bit;
        if (!TraceFrom(ex, x, y)) return false;
        const uint64_t later = bit == 63 ? 0 : ~uint64_t{0} << (bit + 1);
        todo = edge & ~seen[i] & later;
      }
    }
  }
  return true;
}

}  // namespace

}  // namespace vorla
