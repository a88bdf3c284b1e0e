// The faithful tracer: each boundary between ink and paper is followed along the pixel
// edges, small specks and holes are dropped by area, corners are found on the pixel corners,
// and the stretches between corners are fitted with lines and cubic Beziers within a fixed
// distance of the boundary. This file holds the ink plane, the edge scan, the boundary walk
// and the despeckle test; the fit and the jobs that carry boundaries to it have their own.
#include "core/FaithfulTrace.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/BitRows_p.h"
#include "core/FaithfulTrace_p.h"

namespace vorla {

namespace {

using namespace faithful;

constexpr int32_t kMaxSide = 65535;

// The state of one trace call.
struct Tracer {
  int32_t width;
  int32_t height;
  FaithfulOptions options;
  InkPlane ink;
  ZeroedWords seen;  // horizontal edges walked, (height + 1) rows of the stride
  Pipeline fits;     // after the ink, which its helpers read until they are joined

  Tracer(const MonoBitmapRef& r, const FaithfulOptions& o, const FaithfulWork& w, BezierPath& out)
      : width(r.width), height(r.height), options(o), ink(r.width, r.height),
        seen(ink.stride() * (static_cast<size_t>(r.height) + 1)), fits(ink, o, w, out) {}

  uint64_t* seenRow(int32_t line) { return seen.data() + ink.stride() * static_cast<size_t>(line); }
};

// The stages, in the order the trace runs them.
bool IsAcceptedRaster(const MonoBitmapRef& r);
void CopyInk(const MonoBitmapRef& r, InkPlane& ink);
void ScanEdges(Tracer& t);
void WalkBoundary(Tracer& t, Boundary& b, int32_t x, int32_t line, bool eastward);
bool IsSpeck(const Tracer& t, const Boundary& b);

}  // namespace

int TraceFaithful(const MonoBitmapRef& raster, const FaithfulOptions& options, BezierPath& path) {
  return TraceFaithful(raster, options, MachineFaithfulWork(), path);
}

int TraceFaithful(const MonoBitmapRef& raster, const FaithfulOptions& options,
                  const FaithfulWork& work, BezierPath& path) {
  path.clear();
  if (!IsAcceptedRaster(raster) || options.resolution == 0 || options.despeckle < 0) return 0;
  if (raster.width == 0 || raster.height == 0) return 1;
  try {
    Tracer t(raster, options, work, path);
    CopyInk(raster, t.ink);
    ScanEdges(t);
    return 1;
  } catch (const std::bad_alloc&) {
    path.clear();
    return 0;
  }
}

namespace {

bool IsAcceptedRaster(const MonoBitmapRef& r) {
  if (r.planes != 1 || r.bitsPerPixel != 1) return false;
  if (r.width < 0 || r.height < 0 || r.width > kMaxSide || r.height > kMaxSide) return false;
  if (r.width == 0 || r.height == 0) return true;
  if (r.topRow == nullptr) return false;
  const ptrdiff_t rowBytes = (r.width + 7) / 8;
  return r.rowStep >= rowBytes || -r.rowStep >= rowBytes;
}

// The caller's rows (paper 1) into the ink plane (ink 1); bits past the width stay paper.
void CopyInk(const MonoBitmapRef& r, InkPlane& ink) {
  for (int32_t y = 0; y < r.height; ++y)
    RowToWords(r.topRow + r.rowStep * static_cast<ptrdiff_t>(y), r.width, true, ink.row(y));
}

// Every horizontal pixel edge with ink on one side and paper on the other, line by line
// from the top, that no walk has taken yet starts a walk. Ink above the edge walks east,
// ink below walks west, so that the ink is always on the left (y grows downward).
void ScanEdges(Tracer& t) {
  const size_t stride = t.ink.stride();
  for (int32_t line = 0; line <= t.height; ++line) {
    const uint64_t* above = t.ink.row(line - 1);
    const uint64_t* below = t.ink.row(line);
    const uint64_t* seen = t.seenRow(line);
    for (size_t i = 0; i < stride; ++i) {
      uint64_t todo = (above[i] ^ below[i]) & ~seen[i];
      while (todo) {
        const int bit = std::countr_zero(todo);
        const auto x = static_cast<int32_t>(i * 64) + bit;
        Boundary& b = t.fits.NextBoundary();
        WalkBoundary(t, b, x, line, (above[i] >> bit) & 1);
        if (!IsSpeck(t, b)) t.fits.Keep();
        const uint64_t later = bit == 63 ? 0 : ~uint64_t{0} << (bit + 1);
        todo = (above[i] ^ below[i]) & ~seen[i] & later;
      }
    }
  }
  t.fits.Finish();
}

// Directions: 0 east, 1 south, 2 west, 3 north (y down); a right turn adds 1.
// Along a column the walk steps one row at a time, down when heading south, up when north.
constexpr int32_t kDy[4] = {0, 1, 0, -1};

// The first x from `from` on at which bit x of inkSide is not set or that of paperSide is:
// where an edge with ink on the one side and paper on the other stops. Past the picture
// both rows are paper, so the answer is at most the width.
int32_t FirstNotEdge(const uint64_t* inkSide, const uint64_t* paperSide, int32_t from,
                     size_t stride) {
  auto i = static_cast<size_t>(from >> 6);
  if (i >= stride) return from;
  uint64_t stops = ~(inkSide[i] & ~paperSide[i]) & (~uint64_t{0} << (from & 63));
  while (stops == 0) {
    if (++i == stride) return static_cast<int32_t>(stride * 64);
    stops = ~(inkSide[i] & ~paperSide[i]);
  }
  return static_cast<int32_t>(i * 64) + std::countr_zero(stops);
}

// The last x at or before `from` at which such an edge stops, -1 (outside the picture, all
// paper) when there is none.
int32_t LastNotEdge(const uint64_t* inkSide, const uint64_t* paperSide, int32_t from) {
  if (from < 0) return from;
  auto i = static_cast<size_t>(from >> 6);
  uint64_t stops = ~(inkSide[i] & ~paperSide[i]) & (~uint64_t{0} >> (63 - (from & 63)));
  while (stops == 0) {
    if (i-- == 0) return -1;
    stops = ~(inkSide[i] & ~paperSide[i]);
  }
  return static_cast<int32_t>(i * 64) + 63 - std::countl_zero(stops);
}

// Sets bits from .. to - 1 of a row.
void MarkEdges(uint64_t* row, int32_t from, int32_t to) {
  while (from < to) {
    const int32_t bit = from & 63;
    const int32_t count = std::min(64 - bit, to - from);
    const uint64_t ones = count == 64 ? ~uint64_t{0} : ((uint64_t{1} << count) - 1) << bit;
    row[from >> 6] |= ones;
    from += count;
  }
}

// Follows the pixel edges from the edge (x, line)-(x + 1, line) with the ink on the left
// and records the corners where the walk turns. Where two ink pixels meet only at a corner
// the walk turns right, towards the other ink pixel: ink is 8-connected, paper 4-connected.
void WalkBoundary(Tracer& t, Boundary& b, int32_t x, int32_t line, bool eastward) {
  b.clear();
  const int32_t d0 = eastward ? 0 : 2;
  const int32_t x0 = eastward ? x : x + 1;
  int32_t vx = x0, vy = line, d = d0, run = 0;
  do {
    // Along a row a whole run is taken at once, from the bits of the rows on either side;
    // across the rows, one edge at a time. On the last lap the walk stops where it began.
    if (d == 0) {
      int32_t end = FirstNotEdge(t.ink.row(vy - 1), t.ink.row(vy), vx + 1, t.ink.stride());
      const bool home = vy == line && d0 == 0 && vx < x0 && x0 <= end;
      if (home) end = x0;
      MarkEdges(t.seenRow(vy), vx, end);
      run += end - vx;
      vx = end;
      if (home) break;
    } else if (d == 2) {
      int32_t end = LastNotEdge(t.ink.row(vy), t.ink.row(vy - 1), vx - 2) + 1;
      const bool home = vy == line && d0 == 2 && end <= x0 && x0 < vx;
      if (home) end = x0;
      MarkEdges(t.seenRow(vy), end, vx);
      run += vx - end;
      vx = end;
      if (home) break;
    } else {
      vy += kDy[d];
      ++run;
    }
    // The pixels ahead on the left and on the right of the vertex just reached.
    bool aheadLeft, aheadRight;
    switch (d) {
      case 0:
        aheadLeft = t.ink.ink(vx, vy - 1);
        aheadRight = t.ink.ink(vx, vy);
        break;
      case 1:
        aheadLeft = t.ink.ink(vx, vy);
        aheadRight = t.ink.ink(vx - 1, vy);
        break;
      case 2:
        aheadLeft = t.ink.ink(vx - 1, vy);
        aheadRight = t.ink.ink(vx - 1, vy - 1);
        break;
      default:
        aheadLeft = t.ink.ink(vx - 1, vy - 1);
        aheadRight = t.ink.ink(vx, vy - 1);
        break;
    }
    const int32_t next = aheadRight ? (d + 1) & 3 : aheadLeft ? d : (d + 3) & 3;
    if (next != d) {
      if (!b.vertices.empty()) b.runs.push_back(run);
      b.vertices.push_back({vx, vy});
      b.perimeter += run;
      run = 0;
      d = next;
    }
  } while (vx != x0 || vy != line || d != d0);
  // The walk started inside the run from the last vertex to the first: its length is the
  // part after the last turn plus the part before the first.
  b.perimeter += run;
  const Point first = b.vertices.front();
  const Point last = b.vertices.back();
  b.runs.push_back(std::abs(first.x - last.x) + std::abs(first.y - last.y));
  const size_t n = b.vertices.size();
  for (size_t i = 0; i < n; ++i) {
    const Point p = b.vertices[i];
    const Point q = b.vertices[(i + 1) % n];
    b.doubleArea += static_cast<int64_t>(p.x) * q.y - static_cast<int64_t>(q.x) * p.y;
  }
}

// Ink outlines run one way and holes the other; either is dropped when it encloses no more
// than the despeckle area.
bool IsSpeck(const Tracer& t, const Boundary& b) {
  return std::abs(b.doubleArea) <= 2 * static_cast<int64_t>(t.options.despeckle);
}

}  // namespace

}  // namespace vorla
