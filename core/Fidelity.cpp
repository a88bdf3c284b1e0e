// The outline is flattened to straight edges, filled even-odd by pixel-centre rows, and
// compared with the picture; marks are found as runs joined row to row.
#include "core/Fidelity.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numeric>
#include <vector>

namespace vorla {

namespace {

constexpr int32_t kMaxSide = 65535;
// Beziers are cut into chords no longer than this (pixels); their sag stays far below a
// pixel for any curve the tracers make.
constexpr double kFlatten = 0.25;
constexpr int32_t kMaxChords = 1024;

struct Vec {
  double x = 0;
  double y = 0;
};

struct Edge {
  Vec a, b;
};

// Collects the straight edges of the outline, in pixels, closing every figure.
class EdgeCollector : public PathVisitor {
 public:
  EdgeCollector(const BezierPath& path, const FidelityOptions& o, std::vector<Edge>& edges)
      : path_(path), options_(o), edges_(edges) {}
  void MoveTo(size_t i) override {
    start_ = At(i);
    pen_ = start_;
  }
  void LineTo(size_t i) override { To(At(i)); }
  void BezierTo(size_t first) override {
    const Vec p0 = pen_, p1 = At(first), p2 = At(first + 1), p3 = At(first + 2);
    const double hull = Dist(p0, p1) + Dist(p1, p2) + Dist(p2, p3);
    const auto n = static_cast<int32_t>(
        std::clamp(std::ceil(hull / kFlatten), 1.0, static_cast<double>(kMaxChords)));
    for (int32_t k = 1; k <= n; ++k) {
      const double u = static_cast<double>(k) / n, v = 1 - u;
      const double b0 = v * v * v, b1 = 3 * u * v * v, b2 = 3 * u * u * v, b3 = u * u * u;
      To({b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x,
          b0 * p0.y + b1 * p1.y + b2 * p2.y + b3 * p3.y});
    }
  }
  void Close(size_t, size_t) override { To(start_); }

 private:
  static double Dist(Vec a, Vec b) { return std::hypot(b.x - a.x, b.y - a.y); }
  Vec At(size_t i) const {
    return {path_[i].x / options_.unitsPerPixel + options_.shift,
            path_[i].y / options_.unitsPerPixel + options_.shift};
  }
  void To(Vec p) {
    if (p.y != pen_.y) edges_.push_back({pen_, p});
    pen_ = p;
  }
  const BezierPath& path_;
  const FidelityOptions& options_;
  std::vector<Edge>& edges_;
  Vec start_, pen_;
};

// Inside or outside per pixel: 1 where the outline covers the pixel's centre.
void Fill(const std::vector<Edge>& edges, int32_t width, int32_t height,
          std::vector<uint8_t>& inside) {
  inside.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  // Crossings of every edge with the rows' centre lines, bucketed by row.
  std::vector<uint32_t> count(static_cast<size_t>(height) + 1, 0);
  auto rows = [&](const Edge& e, int32_t& first, int32_t& last) {
    const double lo = std::min(e.a.y, e.b.y), hi = std::max(e.a.y, e.b.y);
    // Row y's centre y + 0.5 is crossed when lo <= y + 0.5 < hi.
    first = static_cast<int32_t>(std::max(std::ceil(lo - 0.5), 0.0));
    last = static_cast<int32_t>(std::min(std::ceil(hi - 0.5) - 1, height - 1.0));
  };
  for (const Edge& e : edges) {
    int32_t first, last;
    rows(e, first, last);
    for (int32_t y = first; y <= last; ++y) ++count[static_cast<size_t>(y) + 1];
  }
  std::partial_sum(count.begin(), count.end(), count.begin());
  std::vector<double> xs(count.back());
  std::vector<uint32_t> fillAt(count.begin(), count.end() - 1);
  for (const Edge& e : edges) {
    int32_t first, last;
    rows(e, first, last);
    for (int32_t y = first; y <= last; ++y) {
      const double cy = y + 0.5;
      const double f = (cy - e.a.y) / (e.b.y - e.a.y);
      xs[fillAt[static_cast<size_t>(y)]++] = e.a.x + f * (e.b.x - e.a.x);
    }
  }
  for (int32_t y = 0; y < height; ++y) {
    // Indices rather than iterators: a row without crossings, or no edges at all, must not
    // step an iterator past the end of xs.
    const size_t first = count[static_cast<size_t>(y)];
    const size_t end = count[static_cast<size_t>(y) + 1];
    std::sort(xs.begin() + static_cast<ptrdiff_t>(first), xs.begin() + static_cast<ptrdiff_t>(end));
    uint8_t* row = inside.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (size_t i = first; i + 1 < end; i += 2) {
      // Pixel x is inside when its centre x + 0.5 lies in [left, right).
      const double left = std::max(std::ceil(xs[i] - 0.5), 0.0);
      const double right = std::min(std::ceil(xs[i + 1] - 0.5), static_cast<double>(width));
      for (auto x = static_cast<int32_t>(left); x < static_cast<int32_t>(right); ++x) row[x] = 1;
    }
  }
}

class Picture {
 public:
  explicit Picture(const MonoBitmapRef& r) : r_(r) {}
  bool Ink(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= r_.width || y >= r_.height) return false;
    const uint8_t* row = r_.topRow + r_.rowStep * static_cast<ptrdiff_t>(y);
    return ((row[x >> 3] >> (7 - (x & 7))) & 1) == 0;
  }

 private:
  const MonoBitmapRef& r_;
};

// Distance from the centre of pixel (x, y) to the nearest pixel of the other colour
// (to its nearest edge), searching square rings outwards.
double Deviation(const Picture& pic, int32_t x, int32_t y) {
  const bool ink = pic.Ink(x, y);
  double best = kFidelitySearch;
  for (int32_t r = 1; r <= kFidelitySearch; ++r) {
    if (r - 0.5 >= best) break;
    for (int32_t dy = -r; dy <= r; ++dy) {
      const int32_t step = (dy == -r || dy == r) ? 1 : 2 * r;
      for (int32_t dx = -r; dx <= r; dx += step) {
        if (pic.Ink(x + dx, y + dy) == ink) continue;
        const double ex = std::max(std::abs(dx) - 0.5, 0.0);
        const double ey = std::max(std::abs(dy) - 0.5, 0.0);
        best = std::min(best, std::sqrt(ex * ex + ey * ey));
      }
    }
  }
  return best;
}

// Runs of one colour in a row, joined into marks across rows by a union-find.
struct Run {
  int32_t y, x0, x1;  // [x0, x1)
  bool ink;
  uint32_t parent;
};

uint32_t Find(std::vector<Run>& runs, uint32_t i) {
  while (runs[i].parent != i) {
    runs[i].parent = runs[runs[i].parent].parent;
    i = runs[i].parent;
  }
  return i;
}

void Join(std::vector<Run>& runs, uint32_t a, uint32_t b) {
  a = Find(runs, a);
  b = Find(runs, b);
  if (a != b) runs[std::max(a, b)].parent = std::min(a, b);
}

void CountMarks(const Picture& pic, const MonoBitmapRef& r, const std::vector<uint8_t>& inside,
                int32_t despeckle, FidelityReport& report) {
  std::vector<Run> runs;
  size_t prevBegin = 0, prevEnd = 0;
  for (int32_t y = 0; y < r.height; ++y) {
    const size_t begin = runs.size();
    for (int32_t x = 0; x < r.width;) {
      const bool ink = pic.Ink(x, y);
      int32_t e = x + 1;
      while (e < r.width && pic.Ink(e, y) == ink) ++e;
      const auto self = static_cast<uint32_t>(runs.size());
      runs.push_back({y, x, e, ink, self});
      x = e;
    }
    // Ink joins diagonally, paper only side by side.
    size_t p = prevBegin;
    for (size_t i = begin; i < runs.size(); ++i) {
      const int32_t grow = runs[i].ink ? 1 : 0;
      while (p < prevEnd && runs[p].x1 + grow <= runs[i].x0) ++p;
      for (size_t q = p; q < prevEnd && runs[q].x0 < runs[i].x1 + grow; ++q)
        if (runs[q].ink == runs[i].ink)
          Join(runs, static_cast<uint32_t>(i), static_cast<uint32_t>(q));
    }
    prevBegin = begin;
    prevEnd = runs.size();
  }
  // Area and pixels kept per mark, at its root; paper touching the edge is no hole.
  const size_t n = runs.size();
  std::vector<int64_t> area(n, 0), kept(n, 0);
  std::vector<uint8_t> edge(n, 0);
  for (size_t i = 0; i < n; ++i) {
    const Run& run = runs[i];
    const uint32_t root = Find(runs, static_cast<uint32_t>(i));
    area[root] += run.x1 - run.x0;
    const uint8_t* row = inside.data() + static_cast<size_t>(run.y) * static_cast<size_t>(r.width);
    for (int32_t x = run.x0; x < run.x1; ++x) kept[root] += (row[x] != 0) == run.ink;
    if (!run.ink && (run.y == 0 || run.y == r.height - 1 || run.x0 == 0 || run.x1 == r.width))
      edge[root] = 1;
  }
  for (size_t i = 0; i < n; ++i) {
    if (runs[i].parent != i || area[i] <= despeckle) continue;
    const bool lost = 2 * kept[i] < area[i];
    if (runs[i].ink) {
      ++report.specks;
      report.specksLost += lost;
    } else if (!edge[i]) {
      ++report.holes;
      report.holesFilled += lost;
    }
  }
}

}  // namespace

int MeasureFidelity(const MonoBitmapRef& raster, const BezierPath& path,
                    const FidelityOptions& options, FidelityReport& report) {
  report = {};
  if (raster.planes != 1 || raster.bitsPerPixel != 1 || raster.width < 0 || raster.height < 0 ||
      raster.width > kMaxSide || raster.height > kMaxSide || !(options.unitsPerPixel > 0))
    return 0;
  if (raster.width == 0 || raster.height == 0) return 1;
  if (raster.topRow == nullptr) return 0;
  try {
    std::vector<Edge> edges;
    EdgeCollector collector(path, options, edges);
    WalkPath(path, collector);
    std::vector<uint8_t> inside;
    Fill(edges, raster.width, raster.height, inside);
    edges = {};
    const Picture pic(raster);
    for (int32_t y = 0; y < raster.height; ++y) {
      const uint8_t* row =
          inside.data() + static_cast<size_t>(y) * static_cast<size_t>(raster.width);
      for (int32_t x = 0; x < raster.width; ++x) {
        const bool ink = pic.Ink(x, y);
        report.inkPixels += ink;
        if ((row[x] != 0) == ink) continue;
        ++report.differingPixels;
        if (report.largestDeviation < kFidelitySearch)
          report.largestDeviation = std::max(report.largestDeviation, Deviation(pic, x, y));
      }
    }
    if (report.inkPixels > 0)
      report.differingShare =
          static_cast<double>(report.differingPixels) / static_cast<double>(report.inkPixels);
    if (options.resolution > 0)
      report.largestDeviationMm = report.largestDeviation * 25.4 / options.resolution;
    CountMarks(pic, raster, inside, options.despeckle, report);
    return 1;
  } catch (const std::bad_alloc&) {
    report = {};
    return 0;
  }
}

}  // namespace vorla
