// The adaptive binarization. The paper's level is estimated on a grid of small cells, first
// as the median around each cell, then, once a first pass has found the ink, as the mean of
// the paper pixels near it. Each pixel's lightness divided by that level evens the page out;
// Otsu's split of the evened lightness separates ink from paper, strong marks seed the ink
// and fainter pixels join them only where they touch, and specks of a few pixels are
// dropped. Every stage is one pass over the page or over the grid, so the whole costs a few
// passes over the picture whatever the sizes of the windows.
#include "imaging/AdaptiveBinarize.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <new>
#include <vector>

#include "imaging/Otsu_p.h"
#include "imaging/PixBridge.h"
#include "imaging/RowBands_p.h"

namespace vorla {

namespace {

// Pixels to a cell side: the grid the paper level is estimated on.
constexpr int32_t kCell = 4;
// The first estimate, the median, is taken on a coarser grid of cells this many pixels wide,
// over a window of this many of them either way from the centre (9 cells, 72 pixels,
// across): wide enough that text strokes are a minority in it.
constexpr int32_t kMedianCell = 8;
constexpr int32_t kMedianReach = 4;
// The paper mean's windows, in cells either way: near (5 cells, 20 pixels) where enough paper
// is left between the ink, wide (15 cells) where little is.
constexpr int32_t kNearReach = 2;
constexpr int32_t kWideReach = 7;
// The least share of paper, in hundredths, that makes a window's mean usable.
constexpr int kNearPaperShare = 15;
constexpr int kWidePaperShare = 5;
// How much fainter than the split a pixel may be and still join ink it touches: this share,
// in hundredths, of the way from the split to white.
constexpr int kFaintShare = 20;
// Ink and paper classes closer than this, in evened levels and in lightness on the page's
// own paper, are noise on one paper, not ink: a dark page's noise is large once evened.
constexpr double kLeastContrast = 24;
constexpr double kLeastLightnessContrast = 12;
// Ink specks of at most this many pixels are dropped.
constexpr int32_t kSpeck = 6;

// A plane of one byte per pixel (or per cell), rows from the top.
struct Plane {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> v;
  uint8_t* Row(int32_t y) { return v.data() + size_t(y) * size_t(width); }
  const uint8_t* Row(int32_t y) const { return v.data() + size_t(y) * size_t(width); }
};

// The paper's level per cell of side pixels, as lightness 0-255 (kept as a real number).
struct CellLevels {
  int32_t side = kCell;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<float> v;
  float At(int32_t x, int32_t y) const { return v[size_t(y) * size_t(width) + size_t(x)]; }
};

// Pixel classes in the work plane once a split is known.
constexpr uint8_t kInk = 0;
constexpr uint8_t kFaint = 1;
constexpr uint8_t kPaper = 2;
constexpr uint8_t kSeen = 3;  // ink already walked by the speck pass

// The lightness of the area's pixels, in the kit's one formula.
Plane ReadLightness(const IKImage& image, const IKArea& area);
// The mean lightness of each cell of the plane, cells of side pixels.
CellLevels CellMeans(const Plane& grey, int32_t side);
// The median of the cells around each cell.
CellLevels MedianLevels(const CellLevels& cells);
// The page's typical paper level: the median of the levels.
float PageLevel(const CellLevels& levels);
// The evened page into work: min(255, 255 × lightness ÷ level), the level bilinear between
// cell centres and at least floor; returns its histogram.
LevelHistogram EvenedLightness(const Plane& grey, const CellLevels& levels, float floor,
                               Plane* work);
// Otsu's split of the evened page, or 0 when its two classes do not differ by the least
// contrast on paper of pageLevel.
int ContrastSplit(const LevelHistogram& histogram, float pageLevel);
// work from evened levels to classes at split (ink below it, faint up to the faint share
// above it), then every faint pixel touching ink, directly or through other faint ones,
// becomes ink and the rest paper.
void GrowInk(int split, Plane* work);
// The paper level per cell from the pixels that are neither ink nor next to it: the mean of
// the near window, else of the wide window, else fallback's level.
CellLevels PaperMeans(const Plane& grey, const Plane& ink, const CellLevels& fallback);
// Ink components of at most kSpeck pixels (8-connected) become paper; returns the ink left.
int64_t DropSpecks(Plane* work);
// Every pixel of the area one class, for pages without contrast.
void FillArea(uint8_t cls, Plane* work);
// The bilevel image: the area's classes, paper elsewhere.
IKImage PackBilevel(const IKImage& image, const IKArea& area, const Plane& work);

}  // namespace

IKImage IKAdaptiveBinarize(const IKImage& image, const IKArea* area, int offset,
                           IKAdaptiveReport* report) {
  if (report) *report = IKAdaptiveReport{};
  if (!image || image.Layout().bitCount == 1) return {};
  const DibLayout& l = image.Layout();
  IKArea a = area ? *area : IKArea{0, 0, l.width, l.height};
  a.left = std::max(a.left, 0);
  a.top = std::max(a.top, 0);
  a.right = std::min(a.right, l.width);
  a.bottom = std::min(a.bottom, l.height);
  if (a.left >= a.right || a.top >= a.bottom) return {};
  offset = std::clamp(offset, kAdaptiveOffsetLowest, kAdaptiveOffsetHighest);
  try {
    const Plane grey = ReadLightness(image, a);
    const CellLevels median = MedianLevels(CellMeans(grey, kMedianCell));
    const float pageLevel = PageLevel(median);
    // No paper is taken to lie below a third of the page's own, so that a large black area
    // stays ink instead of becoming its own paper.
    const float floor = std::max(1.0f, pageLevel / 3);
    Plane work;
    int split = ContrastSplit(EvenedLightness(grey, median, floor, &work), pageLevel);
    if (split != 0) {
      // The first pass only shows where the ink is, so that the paper level can be read
      // between it; the offset applies to the final split alone.
      GrowInk(split, &work);
      const CellLevels paper = PaperMeans(grey, work, median);
      split = ContrastSplit(EvenedLightness(grey, paper, floor, &work), pageLevel);
    }
    int64_t inkPixels = 0;
    if (split != 0) {
      // The offset, halved, in evened levels: the slider's reach is about a quarter of the
      // scale either way, which spans faint pencil to only the darkest print.
      const int moved = std::clamp(split + offset / 2, 1, 255);
      GrowInk(moved, &work);
      inkPixels = DropSpecks(&work);
      if (report) report->level = moved;
    } else {
      const bool dark = pageLevel < 128;
      FillArea(dark ? kInk : kPaper, &work);
      inkPixels = dark ? int64_t(work.width) * work.height : 0;
    }
    if (report) report->inkPixels = inkPixels;
    return PackBilevel(image, a, work);
  } catch (const std::bad_alloc&) {
    return {};
  }
}

// Stages.
namespace {

Plane ReadLightness(const IKImage& image, const IKArea& area) {
  const DibLayout& l = image.Layout();
  Plane grey;
  grey.width = area.right - area.left;
  grey.height = area.bottom - area.top;
  grey.v.resize(size_t(grey.width) * size_t(grey.height));
  std::vector<uint8_t> light;
  if (l.bitCount != 24) {
    const uint8_t* table = image.Data() + kDibHeaderSize;
    light.assign(size_t(1) << l.bitCount, 255);
    for (size_t i = 0; i < light.size(); ++i) {
      const uint8_t* e = table + 4 * (i < l.paletteEntries ? i : 0);
      light[i] = static_cast<uint8_t>(Lightness(e[2], e[1], e[0]));
    }
  }
  ForRowBands(grey.height, l.stride, 1, [&](int32_t begin, int32_t end) {
    for (int32_t y = begin; y < end; ++y) {
      const uint8_t* row = image.RowFromTop(area.top + y);
      uint8_t* out = grey.Row(y);
      if (l.bitCount == 24) {
        const uint8_t* p = row + 3 * size_t(area.left);
        for (int32_t x = 0; x < grey.width; ++x, p += 3)
          out[x] = static_cast<uint8_t>(Lightness(p[2], p[1], p[0]));
      } else if (l.bitCount == 8) {
        for (int32_t x = 0; x < grey.width; ++x) out[x] = light[row[area.left + x]];
      } else {
        for (int32_t x = 0; x < grey.width; ++x) {
          const int32_t sx = area.left + x;
          out[x] = light[(row[sx >> 1] >> ((sx & 1) ? 0 : 4)) & 0xFu];
        }
      }
    }
  });
  return grey;
}

CellLevels CellMeans(const Plane& grey, int32_t side) {
  CellLevels cells;
  cells.side = side;
  cells.width = (grey.width + side - 1) / side;
  cells.height = (grey.height + side - 1) / side;
  std::vector<uint32_t> sums(size_t(cells.width) * size_t(cells.height), 0);
  ForRowBands(grey.height, size_t(grey.width), side, [&](int32_t begin, int32_t end) {
    for (int32_t y = begin; y < end; ++y) {
      const uint8_t* row = grey.Row(y);
      uint32_t* s = sums.data() + size_t(y / side) * size_t(cells.width);
      for (int32_t cx = 0, x = 0; cx < cells.width; ++cx) {
        uint32_t run = 0;
        for (const int32_t stop = std::min(grey.width, x + side); x < stop; ++x) run += row[x];
        s[cx] += run;
      }
    }
  });
  cells.v.resize(sums.size());
  for (int32_t cy = 0; cy < cells.height; ++cy) {
    const int32_t rows = std::min(side, grey.height - cy * side);
    for (int32_t cx = 0; cx < cells.width; ++cx) {
      const int32_t cols = std::min(side, grey.width - cx * side);
      const size_t i = size_t(cy) * size_t(cells.width) + size_t(cx);
      cells.v[i] = float(sums[i]) / float(rows * cols);
    }
  }
  return cells;
}

// Huang's running median: one histogram slides along each row of cells, a column in and a
// column out per step, and the median moves from where it was by the counts that changed.
CellLevels MedianLevels(const CellLevels& cells) {
  const int32_t w = cells.width, h = cells.height;
  std::vector<uint8_t> q(cells.v.size());
  for (size_t i = 0; i < q.size(); ++i) q[i] = static_cast<uint8_t>(cells.v[i] + 0.5f);
  CellLevels out{cells.side, w, h, std::vector<float>(cells.v.size())};
  std::array<int32_t, 256> hist{};
  for (int32_t y = 0; y < h; ++y) {
    const int32_t top = std::max(0, y - kMedianReach), bottom = std::min(h - 1, y + kMedianReach);
    hist.fill(0);
    int32_t count = 0, median = 0, below = 0;
    auto column = [&](int32_t x, int32_t sign) {
      for (int32_t r = top; r <= bottom; ++r) {
        const uint8_t v = q[size_t(r) * size_t(w) + size_t(x)];
        hist[v] += sign;
        if (v < median) below += sign;
      }
      count += sign * (bottom - top + 1);
    };
    for (int32_t x = 0; x < std::min(w, kMedianReach); ++x) column(x, 1);
    for (int32_t x = 0; x < w; ++x) {
      if (x + kMedianReach < w) column(x + kMedianReach, 1);
      if (x - kMedianReach - 1 >= 0) column(x - kMedianReach - 1, -1);
      // The lower median: the level holding the value of rank (count - 1) ÷ 2.
      const int32_t rank = (count - 1) / 2;
      while (below > rank) below -= hist[size_t(--median)];
      while (below + hist[size_t(median)] <= rank) below += hist[size_t(median++)];
      out.v[size_t(y) * size_t(w) + size_t(x)] = float(median);
    }
  }
  return out;
}

float PageLevel(const CellLevels& levels) {
  std::vector<float> sorted = levels.v;
  const auto mid = sorted.begin() + std::ptrdiff_t(sorted.size() / 2);
  std::nth_element(sorted.begin(), mid, sorted.end());
  return *mid;
}

// Cell cx's centre lies at pixel side × cx + (side − 1) ÷ 2; between two centres the level
// is interpolated linearly, beyond the outer ones it is held.
LevelHistogram EvenedLightness(const Plane& grey, const CellLevels& levels, float floor,
                               Plane* work) {
  const int32_t w = grey.width, h = grey.height;
  work->width = w;
  work->height = h;
  work->v.resize(grey.v.size());
  const float side = float(levels.side);
  const float half = (side - 1) / 2;
  struct Tap {
    int32_t i0, i1;
    float f;
  };
  auto taps = [&](int32_t n, int32_t cellsAcross) {
    std::vector<Tap> t(static_cast<size_t>(n));
    for (int32_t p = 0; p < n; ++p) {
      const float at = (float(p) - half) / side;
      const int32_t i0 = std::clamp(int32_t(at < 0 ? -1 : at), 0, cellsAcross - 1);
      const int32_t i1 = std::min(i0 + 1, cellsAcross - 1);
      t[size_t(p)] = {i0, i1, std::clamp(at - float(i0), 0.0f, 1.0f)};
    }
    return t;
  };
  const std::vector<Tap> across = taps(w, levels.width);
  const std::vector<Tap> down = taps(h, levels.height);
  // One histogram and two rows of scales per band, made before the bands start. The scale
  // 255 ÷ level is interpolated in place of the level, which spares a division per pixel.
  std::vector<std::array<uint64_t, 256>> hists(kMostRowBands, std::array<uint64_t, 256>{});
  std::vector<std::vector<float>> cellScales(kMostRowBands,
                                             std::vector<float>(size_t(levels.width)));
  std::vector<std::vector<float>> pixelScales(kMostRowBands, std::vector<float>(size_t(w)));
  std::atomic<size_t> nextBand{0};
  ForRowBands(h, size_t(w), 1, [&](int32_t begin, int32_t end) {
    const size_t band = nextBand++;
    std::array<uint64_t, 256>& hist = hists[band];
    float* cellScale = cellScales[band].data();
    float* scale = pixelScales[band].data();
    // Four tallies in turn, so that runs of one level do not wait on one counter; a tally of
    // 32 bits holds any row.
    std::array<std::array<uint32_t, 256>, 4> tally{};
    for (int32_t y = begin; y < end; ++y) {
      const Tap& d = down[size_t(y)];
      for (int32_t cx = 0; cx < levels.width; ++cx) {
        const float a = std::max(floor, levels.At(cx, d.i0));
        const float b = std::max(floor, levels.At(cx, d.i1));
        cellScale[cx] = 255.0f / a + (255.0f / b - 255.0f / a) * d.f;
      }
      for (int32_t x = 0; x < w; ++x) {
        const Tap& t = across[size_t(x)];
        scale[x] = cellScale[t.i0] + (cellScale[t.i1] - cellScale[t.i0]) * t.f;
      }
      const uint8_t* g = grey.Row(y);
      uint8_t* out = work->Row(y);
      // evened = min(255, g × scale), truncated
      for (int32_t x = 0; x < w; ++x) {
        const float e = float(g[x]) * scale[x];
        out[x] = e >= 255.0f ? uint8_t(255) : static_cast<uint8_t>(e);
      }
      int32_t x = 0;
      for (; x + 4 <= w; x += 4) {
        ++tally[0][out[x]];
        ++tally[1][out[x + 1]];
        ++tally[2][out[x + 2]];
        ++tally[3][out[x + 3]];
      }
      for (; x < w; ++x) ++tally[0][out[x]];
      for (auto& t : tally) {
        for (size_t i = 0; i < 256; ++i) hist[i] += t[i];
        t.fill(0);
      }
    }
  });
  LevelHistogram total{};
  for (const auto& hist : hists)
    for (size_t i = 0; i < 256; ++i) total[i] += hist[i];
  return total;
}

// With the split t, the ink class's mean μ₀ (levels below t) and the paper class's mean μ₁
// must differ by the least contrast, and (μ₁ − μ₀) × pageLevel ÷ 255 by the least contrast
// in lightness.
int ContrastSplit(const LevelHistogram& histogram, float pageLevel) {
  const int t = OtsuThreshold(histogram);
  if (t <= 0) return 0;
  double n0 = 0, s0 = 0, n1 = 0, s1 = 0;
  for (int i = 0; i < 256; ++i) {
    const double c = double(histogram[size_t(i)]);
    if (i < t) {
      n0 += c;
      s0 += c * i;
    } else {
      n1 += c;
      s1 += c * i;
    }
  }
  if (n0 == 0 || n1 == 0) return 0;
  const double gap = s1 / n1 - s0 / n0;
  return gap >= kLeastContrast && gap * pageLevel / 255 >= kLeastLightnessContrast ? t : 0;
}

// faint limit = split + (255 − split) × share ÷ 100, rounded
void GrowInk(int split, Plane* work) {
  const int faint = split + ((255 - split) * kFaintShare + 50) / 100;
  std::array<uint8_t, 256> cls{};
  for (int v = 0; v < 256; ++v) cls[size_t(v)] = v < split ? kInk : v < faint ? kFaint : kPaper;
  const int32_t w = work->width, h = work->height;
  ForRowBands(h, size_t(w), 1, [&](int32_t begin, int32_t end) {
    uint8_t* const last = work->Row(begin) + size_t(end - begin) * size_t(w);
    for (uint8_t* p = work->Row(begin); p != last; ++p) *p = cls[*p];
  });
  uint8_t* px = work->v.data();
  auto touchesInk = [&](int32_t x, int32_t y) {
    for (int32_t ny = std::max(0, y - 1); ny <= std::min(h - 1, y + 1); ++ny)
      for (int32_t nx = std::max(0, x - 1); nx <= std::min(w - 1, x + 1); ++nx)
        if (px[size_t(ny) * size_t(w) + size_t(nx)] == kInk) return true;
    return false;
  };
  // Each faint pixel next to ink starts a walk through the faint pixels it touches.
  std::vector<uint32_t> stack;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const size_t i = size_t(y) * size_t(w) + size_t(x);
      if (px[i] != kFaint || !touchesInk(x, y)) continue;
      px[i] = kInk;
      stack.push_back(uint32_t(i));
      while (!stack.empty()) {
        const uint32_t at = stack.back();
        stack.pop_back();
        const int32_t sx = int32_t(at % uint32_t(w)), sy = int32_t(at / uint32_t(w));
        for (int32_t ny = std::max(0, sy - 1); ny <= std::min(h - 1, sy + 1); ++ny) {
          for (int32_t nx = std::max(0, sx - 1); nx <= std::min(w - 1, sx + 1); ++nx) {
            const size_t j = size_t(ny) * size_t(w) + size_t(nx);
            if (px[j] != kFaint) continue;
            px[j] = kInk;
            stack.push_back(uint32_t(j));
          }
        }
      }
    }
  }
  ForRowBands(h, size_t(w), 1, [&](int32_t begin, int32_t end) {
    uint8_t* const last = work->Row(begin) + size_t(end - begin) * size_t(w);
    for (uint8_t* p = work->Row(begin); p != last; ++p)
      if (*p == kFaint) *p = kPaper;
  });
}

// The windows' sums come from summed-area tables of the cells' paper sums and counts.
CellLevels PaperMeans(const Plane& grey, const Plane& ink, const CellLevels& fallback) {
  const int32_t w = grey.width, h = grey.height;
  const int32_t cw = (w + kCell - 1) / kCell, ch = (h + kCell - 1) / kCell;
  std::vector<uint64_t> sum(size_t(cw) * size_t(ch), 0), paper(sum.size(), 0), all(sum.size(), 0);
  // Rows of ink flags per band, made before the bands start: column holds the vertical OR of
  // three rows, nearInk the horizontal OR of three columns of it.
  std::vector<std::vector<uint8_t>> columns(kMostRowBands, std::vector<uint8_t>(size_t(w)));
  std::vector<std::vector<uint8_t>> nearRows(kMostRowBands, std::vector<uint8_t>(size_t(w)));
  std::atomic<size_t> nextBand{0};
  ForRowBands(h, size_t(w), kCell, [&](int32_t begin, int32_t end) {
    const size_t band = nextBand++;
    std::vector<uint8_t>& column = columns[band];
    std::vector<uint8_t>& nearInk = nearRows[band];
    for (int32_t y = begin; y < end; ++y) {
      const uint8_t* up = ink.Row(std::max(0, y - 1));
      const uint8_t* mid = ink.Row(y);
      const uint8_t* dn = ink.Row(std::min(h - 1, y + 1));
      for (int32_t x = 0; x < w; ++x)
        column[size_t(x)] = (up[x] == kInk || mid[x] == kInk || dn[x] == kInk) ? 1 : 0;
      for (int32_t x = 0; x < w; ++x)
        nearInk[size_t(x)] = column[size_t(std::max(0, x - 1))] | column[size_t(x)] |
                             column[size_t(std::min(w - 1, x + 1))];
      const uint8_t* g = grey.Row(y);
      const size_t base = size_t(y / kCell) * size_t(cw);
      for (int32_t x = 0; x < w; ++x) {
        const size_t c = base + size_t(x / kCell);
        ++all[c];
        if (nearInk[size_t(x)]) continue;
        sum[c] += g[x];
        ++paper[c];
      }
    }
  });
  // Summed-area tables with a zero row and column in front.
  auto table = [&](const std::vector<uint64_t>& v) {
    std::vector<uint64_t> t(size_t(cw + 1) * size_t(ch + 1), 0);
    for (int32_t y = 0; y < ch; ++y) {
      uint64_t run = 0;
      for (int32_t x = 0; x < cw; ++x) {
        run += v[size_t(y) * size_t(cw) + size_t(x)];
        t[size_t(y + 1) * size_t(cw + 1) + size_t(x + 1)] =
            t[size_t(y) * size_t(cw + 1) + size_t(x + 1)] + run;
      }
    }
    return t;
  };
  const std::vector<uint64_t> tSum = table(sum), tPaper = table(paper), tAll = table(all);
  auto box = [&](const std::vector<uint64_t>& t, int32_t cx, int32_t cy, int32_t reach) {
    const size_t x0 = size_t(std::max(0, cx - reach)), x1 = size_t(std::min(cw, cx + reach + 1));
    const size_t y0 = size_t(std::max(0, cy - reach)), y1 = size_t(std::min(ch, cy + reach + 1));
    const size_t s = size_t(cw + 1);
    return t[y1 * s + x1] - t[y0 * s + x1] - t[y1 * s + x0] + t[y0 * s + x0];
  };
  CellLevels out{kCell, cw, ch, std::vector<float>(size_t(cw) * size_t(ch))};
  const int32_t per = fallback.side / kCell;
  for (int32_t cy = 0; cy < ch; ++cy) {
    for (int32_t cx = 0; cx < cw; ++cx) {
      float level = fallback.At(std::min(cx / per, fallback.width - 1),
                                std::min(cy / per, fallback.height - 1));
      for (const auto& [reach, share] :
           {std::pair{kNearReach, kNearPaperShare}, std::pair{kWideReach, kWidePaperShare}}) {
        const uint64_t n = box(tPaper, cx, cy, reach);
        if (n == 0 || n * 100 < box(tAll, cx, cy, reach) * uint64_t(share)) continue;
        level = float(double(box(tSum, cx, cy, reach)) / double(n));
        break;
      }
      out.v[size_t(cy) * size_t(cw) + size_t(cx)] = level;
    }
  }
  return out;
}

// A walk stops as soon as its component is known to be larger than a speck: when it has
// more than kSpeck members or meets ink already known to belong to a larger one.
int64_t DropSpecks(Plane* work) {
  const int32_t w = work->width, h = work->height;
  uint8_t* px = work->v.data();
  std::vector<uint32_t> members;
  for (size_t i = 0; i < work->v.size(); ++i) {
    if (px[i] != kInk) continue;
    members.clear();
    members.push_back(uint32_t(i));
    px[i] = kFaint;  // on the walk
    bool large = false;
    for (size_t k = 0; k < members.size() && !large; ++k) {
      const int32_t x = int32_t(members[k] % uint32_t(w)), y = int32_t(members[k] / uint32_t(w));
      for (int32_t ny = std::max(0, y - 1); ny <= std::min(h - 1, y + 1) && !large; ++ny) {
        for (int32_t nx = std::max(0, x - 1); nx <= std::min(w - 1, x + 1); ++nx) {
          const size_t j = size_t(ny) * size_t(w) + size_t(nx);
          if (px[j] == kSeen) {
            large = true;
            break;
          }
          if (px[j] != kInk) continue;
          px[j] = kFaint;
          members.push_back(uint32_t(j));
          if (int32_t(members.size()) > kSpeck) {
            large = true;
            break;
          }
        }
      }
    }
    // A larger component's members are marked seen, and the rest of it joins them when
    // their own walks meet them; a speck's members become paper.
    for (const uint32_t m : members) px[m] = large ? kSeen : kPaper;
  }
  int64_t kept = 0;
  for (uint8_t& p : work->v) {
    if (p != kSeen) continue;
    p = kInk;
    ++kept;
  }
  return kept;
}

void FillArea(uint8_t cls, Plane* work) { std::fill(work->v.begin(), work->v.end(), cls); }

IKImage PackBilevel(const IKImage& image, const IKArea& area, const Plane& work) {
  const DibLayout& l = image.Layout();
  IKImage out = IKImage::FromDib(
      NewDibBytes(l.width, l.height, 1, {{0, 0, 0}, {255, 255, 255}}, image.XDpi(), image.YDpi()));
  if (!out) return {};
  IKSetDpi(out, image.XDpi(), image.YDpi());
  const size_t stride = out.Layout().stride;
  uint8_t* pixels = out.MutableData() + out.Layout().pixelOffset;
  std::fill(pixels, pixels + stride * size_t(l.height), uint8_t(0xFF));
  ForRowBands(work.height, size_t(work.width), 1, [&](int32_t begin, int32_t end) {
    for (int32_t y = begin; y < end; ++y) {
      const uint8_t* cls = work.Row(y);
      uint8_t* row = pixels + size_t(l.height - 1 - (area.top + y)) * stride;
      for (int32_t x = 0; x < work.width; ++x) {
        if (cls[x] != kInk) continue;
        const int32_t px = area.left + x;
        row[px >> 3] = static_cast<uint8_t>(row[px >> 3] & ~(0x80u >> (px & 7)));
      }
    }
  });
  return out;
}

}  // namespace

}  // namespace vorla
