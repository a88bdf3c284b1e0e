// The faithful tracer's last stage: outlines that cross. Fitted within a distance of the
// samples, a curve can still overshoot the piece after a corner, or bulge between samples
// into the loop across a one-pixel gap; cutting plotters and CAD programs need outlines that
// never cross, so such a segment gives way to its detour, the straight way through its
// samples, and the detour's lines are looked at in turn against what is left.
//
// The segments are sorted into square cells by their bounding boxes; a pair is looked at in
// the cell that holds the lower corner of the overlap of its boxes, so once. A pair whose
// control points lie apart along one of a few axes cannot cross; the others are halved, as
// CountCrossings flattens them, where their parts' boxes meet, down to the chords.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

#include "core/FaithfulTrace_p.h"

namespace vorla::faithful {

namespace {

// Curves are flattened this close, in pixels, as the crossing measure does.
constexpr double kFlatness = 0.01;
// Cells of at least this many pixels a side.
constexpr double kCellPixels = 8;
constexpr size_t kSegmentsPerThread = 4096;
constexpr double kCellsPerSegment = 16;
// Steps a detour's walk may take beyond four times the distance between its ends.
constexpr size_t kMostSteps = size_t(1) << 20;

// One segment's points in output units; a line has c1 = p0 and c2 = p3.
struct Seg {
  Vec p0, c1, c2, p3;
  bool curve = false;
};

// In output units, which are whole numbers.
struct Box {
  int32_t minX, minY, maxX, maxY;
};

// The traced segments, by the position of their first point in the path (the point before
// is where they start), sorted into cells.
struct Grid {
  std::vector<uint32_t> first;
  std::vector<Box> boxes;
  double cell = 1, perCell = 1, originX = 0, originY = 0;
  size_t cols = 1, rows = 1;
  std::vector<uint32_t> start;    // cell k holds members[start[k], start[k + 1])
  std::vector<uint32_t> members;  // segment numbers
  size_t Col(double x) const {
    return std::min(cols - 1, static_cast<size_t>(std::max(0.0, (x - originX) * perCell)));
  }
  size_t Row(double y) const {
    return std::min(rows - 1, static_cast<size_t>(std::max(0.0, (y - originY) * perCell)));
  }
};

// A line of a detour: from a to b, for traced segment `of`.
struct Line {
  Vec a, b;
  uint32_t of;
};

// Runs work(thread) on up to `workers` threads, the calling one as thread 0.
template <typename Work>
void OnThreads(size_t workers, const Work& work) {
  std::vector<std::jthread> threads;
  for (size_t t = 1; t < workers; ++t) {
    try {
      threads.emplace_back(work, t);
    } catch (const std::system_error&) {
      break;  // the threads there are share the work
    }
  }
  work(size_t{0});
}

void BuildGrid(const BezierPath& path, double cell, Grid& g);
void FindCrossings(const BezierPath& path, const Grid& g, double flatness, size_t workers,
                   std::vector<uint8_t>& gone);
void DetourLines(const BezierPath& path, const Grid& g, const std::vector<Detours>& detours,
                 const InkPlane& ink, std::vector<uint32_t>& of, double unitsPerPixel,
                 std::vector<uint8_t>& gone, std::vector<Line>& lines);
void FindLineCrossings(const BezierPath& path, const Grid& g, const std::vector<Line>& lines,
                       double flatness, std::vector<uint8_t>& gone, std::vector<uint32_t>& newly);
void WritePath(BezierPath& path, const Grid& g, const std::vector<uint8_t>& gone,
               const std::vector<Detours>& detours, const InkPlane& ink, double unitsPerPixel);

}  // namespace

void RemoveCrossings(BezierPath& path, const std::vector<Detours>& detours, const InkPlane& ink,
                     double unitsPerPixel, size_t workers) {
  workers = std::max<size_t>(workers, 1);
  const double flatness = kFlatness * unitsPerPixel;
  Grid grid;
  BuildGrid(path, kCellPixels * unitsPerPixel, grid);
  size_t traced = 0;
  for (const Detours& d : detours) traced += d.ways.size();
  if (grid.first.size() != traced) return;
  std::vector<uint8_t> gone;
  // Threads pay where there is work for them: one for every few thousand segments.
  FindCrossings(path, grid, flatness, std::min(workers, 1 + grid.first.size() / kSegmentsPerThread),
                gone);
  std::vector<uint32_t> newly;
  for (uint32_t i = 0; i < gone.size(); ++i)
    if (gone[i]) newly.push_back(i);
  if (newly.empty()) return;
  // The detours of what gave way, against the traced segments still there, until their
  // lines cross nothing; lines never cross lines.
  std::vector<Line> lines;
  while (!newly.empty()) {
    DetourLines(path, grid, detours, ink, newly, unitsPerPixel, gone, lines);
    newly.clear();
    FindLineCrossings(path, grid, lines, flatness, gone, newly);
  }
  WritePath(path, grid, gone, detours, ink, unitsPerPixel);
}

namespace {

Vec At(const TAG_BezierArray& p) { return {static_cast<double>(p.x), static_cast<double>(p.y)}; }

Seg SegAt(const BezierPath& path, uint32_t j) {
  Seg s;
  s.p0 = At(path[j - 1]);
  if (PointType(path[j].kind) & PT_BEZIERTO) {
    s.curve = true;
    s.c1 = At(path[j]);
    s.c2 = At(path[j + 1]);
    s.p3 = At(path[j + 2]);
  } else {
    s.p3 = At(path[j]);
    s.c1 = s.p0;
    s.c2 = s.p3;
  }
  return s;
}

Box BoxOf(const Seg& s) {
  return {static_cast<int32_t>(std::min({s.p0.x, s.c1.x, s.c2.x, s.p3.x})),
          static_cast<int32_t>(std::min({s.p0.y, s.c1.y, s.c2.y, s.p3.y})),
          static_cast<int32_t>(std::max({s.p0.x, s.c1.x, s.c2.x, s.p3.x})),
          static_cast<int32_t>(std::max({s.p0.y, s.c1.y, s.c2.y, s.p3.y}))};
}

// Whether the points a0..a3 and b0..b3 lie on either side of a line across axis d: then
// curves inside their hulls cannot cross.
bool PointsApart(Vec a0, Vec a1, Vec a2, Vec a3, Vec b0, Vec b1, Vec b2, Vec b3, Vec d) {
  if (d.x == 0 && d.y == 0) return false;
  const double aMin = std::min({Dot(a0, d), Dot(a1, d), Dot(a2, d), Dot(a3, d)});
  const double aMax = std::max({Dot(a0, d), Dot(a1, d), Dot(a2, d), Dot(a3, d)});
  const double bMin = std::min({Dot(b0, d), Dot(b1, d), Dot(b2, d), Dot(b3, d)});
  const double bMax = std::max({Dot(b0, d), Dot(b1, d), Dot(b2, d), Dot(b3, d)});
  return aMax <= bMin || bMax <= aMin;
}

bool ApartAlong(const Seg& a, const Seg& b, Vec d) {
  return PointsApart(a.p0, a.c1, a.c2, a.p3, b.p0, b.c1, b.c2, b.p3, d);
}

Vec Perp(Vec v) { return {-v.y, v.x}; }

// Axes that tell most pairs apart: the legs and chords of both segments, along and across.
// Across the chords first: that settles most pairs of neighbours along an outline.
bool Apart(const Seg& a, const Seg& b) {
  if (ApartAlong(a, b, Perp(a.p3 - a.p0)) || ApartAlong(a, b, Perp(b.p3 - b.p0))) return true;
  for (const Seg* s : {&a, &b}) {
    if (ApartAlong(a, b, s->p3 - s->p0)) return true;
    // A line's legs are nothing or its chord, already looked along and across.
    if (!s->curve) continue;
    const Vec legs[] = {s->c1 - s->p0, s->p3 - s->c2, s->c2 - s->c1};
    for (const Vec leg : legs)
      if (ApartAlong(a, b, leg) || ApartAlong(a, b, Perp(leg))) return true;
  }
  return false;
}

// A piece of a segment on the way to its chords: the halving that flattens the segment
// (as CountCrossings does) ends where the control points lie within flatness of the chord.
struct Part {
  Vec p0, c1, c2, p3;
  int depth = 0;
  bool flat = false;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

Part MakePart(Vec p0, Vec c1, Vec c2, Vec p3, int depth, bool line, double flatness) {
  Part p{p0, c1, c2, p3, depth};
  const Vec chord = p3 - p0;
  const double len = Norm(chord);
  auto off = [&](Vec q) {
    const Vec d = q - p0;
    return len > 0 ? std::fabs(Cross(chord, d)) / len : Norm(d);
  };
  p.flat = line || depth >= 24 || std::max(off(c1), off(c2)) <= flatness;
  p.minX = std::min({p0.x, c1.x, c2.x, p3.x});
  p.maxX = std::max({p0.x, c1.x, c2.x, p3.x});
  p.minY = std::min({p0.y, c1.y, c2.y, p3.y});
  p.maxY = std::max({p0.y, c1.y, c2.y, p3.y});
  return p;
}

// The halves of a part, by de Casteljau at one half.
void Halve(const Part& p, double flatness, Part& left, Part& right) {
  const Vec ab = 0.5 * (p.p0 + p.c1), bc = 0.5 * (p.c1 + p.c2), cd = 0.5 * (p.c2 + p.p3);
  const Vec abc = 0.5 * (ab + bc), bcd = 0.5 * (bc + cd), m = 0.5 * (abc + bcd);
  left = MakePart(p.p0, ab, abc, m, p.depth + 1, false, flatness);
  right = MakePart(m, bcd, cd, p.p3, p.depth + 1, false, flatness);
}

// Chords ab and cd cross when each has the other's ends strictly on either side.
bool ChordsCross(Vec a, Vec b, Vec c, Vec d) {
  const double d1 = Cross(b - a, c - a), d2 = Cross(b - a, d - a);
  const double d3 = Cross(d - c, a - c), d4 = Cross(d - c, b - c);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Whether a chord of a crosses a chord of b: the part whose box is larger is halved until
// both are chords, and parts whose boxes do not meet are left.
// acrossTried: the two tests across the chords have been made already, and failed.
bool PartsCross(const Part& a, const Part& b, double flatness, bool acrossTried = false) {
  if (a.maxX < b.minX || b.maxX < a.minX || a.maxY < b.minY || b.maxY < a.minY) return false;
  if (a.flat && b.flat) return ChordsCross(a.p0, a.p3, b.p0, b.p3);
  // Apart across either chord: a thin band around one part that the other stays out of.
  if (!acrossTried &&
      (PointsApart(a.p0, a.c1, a.c2, a.p3, b.p0, b.c1, b.c2, b.p3, Perp(a.p3 - a.p0)) ||
       PointsApart(a.p0, a.c1, a.c2, a.p3, b.p0, b.c1, b.c2, b.p3, Perp(b.p3 - b.p0))))
    return false;
  const bool halveA = !a.flat && (b.flat || (a.maxX - a.minX) + (a.maxY - a.minY) >=
                                                (b.maxX - b.minX) + (b.maxY - b.minY));
  Part l, r;
  if (halveA) {
    Halve(a, flatness, l, r);
    return PartsCross(l, b, flatness) || PartsCross(r, b, flatness);
  }
  Halve(b, flatness, l, r);
  return PartsCross(a, l, flatness) || PartsCross(a, r, flatness);
}

// A cubic whose every leg runs forward along one direction (its chord or a leg) moves
// forward all the way, and so do its halves and their chords, so it cannot come back
// across itself.
bool Advances(Vec p0, Vec c1, Vec c2, Vec p3) {
  const Vec legs[] = {c1 - p0, c2 - c1, p3 - c2};
  for (const Vec d : {p3 - p0, legs[0], legs[1], legs[2]})
    if (Dot(legs[0], d) > 0 && Dot(legs[1], d) > 0 && Dot(legs[2], d) > 0) return true;
  return false;
}

// Whether two chords of one part cross; a part that advances is left whole, as the
// segment it came from would be.
bool PartCrossesItself(const Part& p, double flatness) {
  if (p.flat || Advances(p.p0, p.c1, p.c2, p.p3)) return false;
  Part l, r;
  Halve(p, flatness, l, r);
  return PartsCross(l, r, flatness) || PartCrossesItself(l, flatness) ||
         PartCrossesItself(r, flatness);
}

Part WholePart(const Seg& s, double flatness) {
  return MakePart(s.p0, s.c1, s.c2, s.p3, 0, !s.curve, flatness);
}

bool SegmentsCross(const Seg& a, const Seg& b, double flatness) {
  // Two lines are their own chords.
  if (!a.curve && !b.curve) return ChordsCross(a.p0, a.p3, b.p0, b.p3);
  // Apart has looked across both chords.
  if (Apart(a, b)) return false;
  return PartsCross(WholePart(a, flatness), WholePart(b, flatness), flatness, true);
}

bool CrossesItself(const Seg& s, double flatness) {
  return s.curve && PartCrossesItself(WholePart(s, flatness), flatness);
}

// Each segment's box and cells.
void BuildGrid(const BezierPath& path, double cell, Grid& g) {
  g.first.reserve(path.size());
  g.boxes.reserve(path.size());
  for (size_t j = 0; j < path.size();) {
    const int32_t type = PointType(path[j].kind);
    if (type != PT_MOVETO) {
      g.first.push_back(static_cast<uint32_t>(j));
      g.boxes.push_back(BoxOf(SegAt(path, static_cast<uint32_t>(j))));
    }
    j += type == PT_MOVETO ? 1 : (type & PT_BEZIERTO) ? 3 : 1;
  }
  const size_t n = g.first.size();
  if (n == 0) return;
  Box all = g.boxes[0];
  for (const Box& b : g.boxes) {
    all.minX = std::min(all.minX, b.minX);
    all.minY = std::min(all.minY, b.minY);
    all.maxX = std::max(all.maxX, b.maxX);
    all.maxY = std::max(all.maxY, b.maxY);
  }
  // Larger cells where the segments are few on a large page, so that the cells stay few.
  const double width = all.maxX - all.minX, height = all.maxY - all.minY;
  cell = std::max(cell, std::sqrt(width * height / (kCellsPerSegment * static_cast<double>(n))));
  g.cell = cell;
  g.perCell = 1 / cell;
  g.originX = all.minX;
  g.originY = all.minY;
  g.cols = static_cast<size_t>(width * g.perCell) + 1;
  g.rows = static_cast<size_t>(height * g.perCell) + 1;
  // Cell lists: counted, then filled from the back, so that start[k] ends as the first
  // member of cell k and start[k + 1] as the one after its last.
  const auto eachCell = [&g](const Box& b, auto&& f) {
    for (size_t y = g.Row(b.minY); y <= g.Row(b.maxY); ++y)
      for (size_t x = g.Col(b.minX); x <= g.Col(b.maxX); ++x) f(y * g.cols + x);
  };
  g.start.assign(g.cols * g.rows + 1, 0);
  for (const Box& b : g.boxes) eachCell(b, [&g](size_t k) { ++g.start[k]; });
  for (size_t k = 1; k < g.start.size(); ++k) g.start[k] += g.start[k - 1];
  g.members.resize(g.start.back());
  for (size_t i = n; i-- > 0;)
    eachCell(g.boxes[i], [&g, i](size_t k) { g.members[--g.start[k]] = static_cast<uint32_t>(i); });
}

bool Overlap(const Box& a, const Box& b) {
  return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

// Marks in gone every traced segment that crosses itself or another, on all threads, each
// taking bands of cell rows in turn.
void FindCrossings(const BezierPath& path, const Grid& g, double flatness, size_t workers,
                   std::vector<uint8_t>& gone) {
  gone.assign(g.first.size(), 0);
  if (g.first.empty()) return;
  const size_t bands = std::min(g.rows, 16 * workers);
  std::atomic<size_t> nextBand{0};
  std::vector<std::vector<uint32_t>> found(workers);
  OnThreads(workers, [&](size_t t) {
    std::vector<uint32_t>& out = found[t];
    for (size_t band = nextBand++; band < bands; band = nextBand++) {
      const size_t firstRow = g.rows * band / bands, endRow = g.rows * (band + 1) / bands;
      for (size_t k = firstRow * g.cols; k < endRow * g.cols; ++k) {
        for (uint32_t m = g.start[k]; m < g.start[k + 1]; ++m) {
          const uint32_t i = g.members[m];
          const Box& a = g.boxes[i];
          const Seg si = SegAt(path, g.first[i]);
          // A segment is looked at alone in the cell of its box's lower corner.
          if (g.Row(a.minY) * g.cols + g.Col(a.minX) == k && CrossesItself(si, flatness))
            out.push_back(i);
          for (uint32_t q = m + 1; q < g.start[k + 1]; ++q) {
            const uint32_t j = g.members[q];
            const Box& b = g.boxes[j];
            if (!Overlap(a, b)) continue;
            if (g.Row(std::max(a.minY, b.minY)) * g.cols + g.Col(std::max(a.minX, b.minX)) != k)
              continue;
            if (!SegmentsCross(si, SegAt(path, g.first[j]), flatness)) continue;
            out.push_back(i);
            out.push_back(j);
          }
        }
      }
    }
  });
  for (const std::vector<uint32_t>& list : found)
    for (const uint32_t i : list) gone[i] = 1;
}

// The pixel corners where the boundary turns on the way from w.from to w.to, as units
// (rounded as the tracer rounds its points), to f; false when the way does not arrive, which
// leaves the segment as it is. The walk turns as the tracer's walk does: right towards ink
// that meets the ink on the left only at a corner.
template <typename F>
bool WalkWay(const InkPlane& ink, const Way& w, double unitsPerPixel, size_t most, const F& f) {
  constexpr int32_t kDx[4] = {1, 0, -1, 0}, kDy[4] = {0, 1, 0, -1};
  int32_t d = w.dir & 3;
  // The first pixel corner ahead of the start; `from` lies on the edge before it.
  auto vx = static_cast<int32_t>(kDx[d] > 0   ? std::floor(w.from.x) + 1
                                 : kDx[d] < 0 ? std::ceil(w.from.x) - 1
                                              : std::round(w.from.x));
  auto vy = static_cast<int32_t>(kDy[d] > 0   ? std::floor(w.from.y) + 1
                                 : kDy[d] < 0 ? std::ceil(w.from.y) - 1
                                              : std::round(w.from.y));
  Vec at = w.from;
  for (size_t step = 0; step < most; ++step) {
    // Whether `to` lies on the edge from `at` to the corner (the corner included).
    const Vec corner{static_cast<double>(vx), static_cast<double>(vy)};
    const Vec run = corner - at, rest = w.to - at;
    if (std::fabs(Cross(run, rest)) < 1e-9 && Dot(rest, run) > 0 &&
        Dot(rest, rest) <= Dot(run, run))
      return true;
    bool left = false, right = false;
    switch (d) {
      case 0:
        left = ink.ink(vx, vy - 1);
        right = ink.ink(vx, vy);
        break;
      case 1:
        left = ink.ink(vx, vy);
        right = ink.ink(vx - 1, vy);
        break;
      case 2:
        left = ink.ink(vx - 1, vy);
        right = ink.ink(vx - 1, vy - 1);
        break;
      default:
        left = ink.ink(vx - 1, vy - 1);
        right = ink.ink(vx, vy - 1);
        break;
    }
    const int32_t next = right ? (d + 1) & 3 : left ? d : (d + 3) & 3;
    if (next != d)
      f(Vec{static_cast<double>(std::lround(vx * unitsPerPixel)),
            static_cast<double>(std::lround(vy * unitsPerPixel))});
    d = next;
    at = corner;
    vx += kDx[d];
    vy += kDy[d];
  }
  return false;
}

// The way of traced segment i, in its job's detours.
const Way& WayOf(const std::vector<Detours>& detours, std::vector<size_t>& jobStart, uint32_t i) {
  if (jobStart.empty()) {
    jobStart.assign(detours.size() + 1, 0);
    for (size_t k = 0; k < detours.size(); ++k)
      jobStart[k + 1] = jobStart[k] + detours[k].ways.size();
  }
  const auto job = static_cast<size_t>(
      std::upper_bound(jobStart.begin(), jobStart.end(), size_t{i}) - jobStart.begin() - 1);
  return detours[job].ways[i - jobStart[job]];
}

// The points of traced segment i's detour after its start, its own end last, to f; false
// when the walk does not arrive.
template <typename F>
bool EachDetourPoint(const BezierPath& path, const Grid& g, const std::vector<Detours>& detours,
                     const InkPlane& ink, std::vector<size_t>& jobStart, uint32_t i,
                     double unitsPerPixel, const F& f) {
  const Way& way = WayOf(detours, jobStart, i);
  std::vector<Vec> turns;
  const double far = std::fabs(way.to.x - way.from.x) + std::fabs(way.to.y - way.from.y);
  // A way runs at most around its boundary; a generous bound on that.
  const auto most = static_cast<size_t>(4 * far) + kMostSteps;
  if (!WalkWay(ink, way, unitsPerPixel, most, [&](Vec p) { turns.push_back(p); })) return false;
  for (const Vec p : turns) f(p);
  const uint32_t j = g.first[i];
  f(At(path[j + ((PointType(path[j].kind) & PT_BEZIERTO) ? 2 : 0)]));
  return true;
}

// The lines of the detours of segments `of`, in place of the lines there were; a segment
// whose way does not arrive stays.
void DetourLines(const BezierPath& path, const Grid& g, const std::vector<Detours>& detours,
                 const InkPlane& ink, std::vector<uint32_t>& of, double unitsPerPixel,
                 std::vector<uint8_t>& gone, std::vector<Line>& lines) {
  lines.clear();
  std::vector<size_t> jobStart;
  for (const uint32_t i : of) {
    const size_t before = lines.size();
    Vec at = At(path[g.first[i] - 1]);
    const bool arrived =
        EachDetourPoint(path, g, detours, ink, jobStart, i, unitsPerPixel, [&](Vec p) {
          if (p.x == at.x && p.y == at.y) return;
          lines.push_back({at, p, i});
          at = p;
        });
    if (!arrived || lines.size() == before) {
      lines.resize(before);
      gone[i] = 0;
    }
  }
}

// Marks in gone, and lists in newly, each traced segment still there that a line crosses.
void FindLineCrossings(const BezierPath& path, const Grid& g, const std::vector<Line>& lines,
                       double flatness, std::vector<uint8_t>& gone, std::vector<uint32_t>& newly) {
  for (const Line& line : lines) {
    const Seg s{line.a, line.a, line.b, line.b, false};
    const Box box = BoxOf(s);
    for (size_t y = g.Row(box.minY); y <= g.Row(box.maxY); ++y) {
      for (size_t x = g.Col(box.minX); x <= g.Col(box.maxX); ++x) {
        const size_t k = y * g.cols + x;
        for (uint32_t m = g.start[k]; m < g.start[k + 1]; ++m) {
          const uint32_t i = g.members[m];
          if (gone[i] || !Overlap(box, g.boxes[i])) continue;
          if (!SegmentsCross(s, SegAt(path, g.first[i]), flatness)) continue;
          gone[i] = 1;
          newly.push_back(i);
        }
      }
    }
  }
}

// The path with each segment that gave way replaced by the lines of its detour.
void WritePath(BezierPath& path, const Grid& g, const std::vector<uint8_t>& gone,
               const std::vector<Detours>& detours, const InkPlane& ink, double unitsPerPixel) {
  BezierPath out;
  out.reserve(path.size());
  std::vector<size_t> jobStart;
  uint32_t seg = 0;
  for (size_t j = 0; j < path.size();) {
    if (PointType(path[j].kind) == PT_MOVETO) {
      out.push_back(path[j++]);
      continue;
    }
    const size_t count = (PointType(path[j].kind) & PT_BEZIERTO) ? 3 : 1;
    const int32_t close = path[j + count - 1].kind & PT_CLOSEFIGURE;
    const size_t before = out.size();
    if (gone[seg]) {
      EachDetourPoint(path, g, detours, ink, jobStart, seg, unitsPerPixel, [&](Vec p) {
        const TAG_BezierArray point{static_cast<int32_t>(p.x), static_cast<int32_t>(p.y),
                                    PT_LINETO};
        if (point.x != out.back().x || point.y != out.back().y) out.push_back(point);
      });
    }
    // A detour that goes nowhere (a curve out and back to its start) keeps the curve.
    if (out.size() == before)
      out.insert(out.end(), path.begin() + static_cast<ptrdiff_t>(j),
                 path.begin() + static_cast<ptrdiff_t>(j + count));
    out.back().kind &= ~PT_CLOSEFIGURE;
    if (close) out.back().kind |= PT_CLOSEFIGURE;
    j += count;
    ++seg;
  }
  path.swap(out);
}

}  // namespace

}  // namespace vorla::faithful
