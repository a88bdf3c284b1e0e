// The shape measures: the loops are read into pieces in pixels, the joins between pieces
// are measured from the pieces' end tangents, and the flattened loops give the turning
// signs and, through a grid of cells, the crossing chords.
#include "core/LoopShape.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <vector>

namespace vorla {

namespace {

struct P {
  double x = 0;
  double y = 0;
};
P operator-(P a, P b) { return {a.x - b.x, a.y - b.y}; }
double Cross(P a, P b) { return a.x * b.y - a.y * b.x; }
double Dot(P a, P b) { return a.x * b.x + a.y * b.y; }

// A line (c1 = from, c2 = to) or a cubic.
struct Piece {
  P from, c1, c2, to;
  bool curve = false;
};
using Loop = std::vector<Piece>;

// A turn smaller than this (radians) is rounding, not a change of direction.
constexpr double kLeastTurn = 1e-3;

bool ReadLoops(const BezierPath& path, double unitsPerPixel, std::vector<Loop>& loops);
void MeasureJoins(const std::vector<Loop>& loops, const ShapeOptions& o, ShapeReport& r);
void Flatten(const Loop& loop, double flatness, std::vector<P>& out);
int64_t SignChanges(const std::vector<P>& ring);
int64_t Crossings(const std::vector<std::vector<P>>& rings);

}  // namespace

int MeasureShape(const BezierPath& path, const ShapeOptions& options, ShapeReport& report) {
  report = ShapeReport();
  if (!IsWellFormedPath(path) || !(options.unitsPerPixel > 0) || !(options.flatness > 0)) return 0;
  try {
    std::vector<Loop> loops;
    if (!ReadLoops(path, options.unitsPerPixel, loops)) return 0;
    MeasureJoins(loops, options, report);
    std::vector<std::vector<P>> rings(loops.size());
    for (size_t i = 0; i < loops.size(); ++i) {
      Flatten(loops[i], options.flatness, rings[i]);
      report.signChanges += SignChanges(rings[i]);
    }
    report.crossings = Crossings(rings);
    return 1;
  } catch (const std::bad_alloc&) {
    report = ShapeReport();
    return 0;
  }
}

int64_t CountCrossings(const BezierPath& path, double unitsPerPixel, double flatness) {
  ShapeOptions options;
  options.unitsPerPixel = unitsPerPixel;
  options.flatness = flatness;
  ShapeReport report;
  MeasureShape(path, options, report);
  return report.crossings;
}

namespace {

// The loops of the path as pieces in pixels; closing lines of length zero are left out.
bool ReadLoops(const BezierPath& path, double unitsPerPixel, std::vector<Loop>& loops) {
  const auto at = [&](size_t j) { return P{path[j].x / unitsPerPixel, path[j].y / unitsPerPixel}; };
  auto walk = PathSegments(path);
  PathSegment s;
  P current;
  while (walk.Next(s)) {
    switch (s.kind) {
      case SegmentKind::kStart:
        loops.emplace_back();
        current = at(s.first);
        break;
      case SegmentKind::kLine: {
        const P to = at(s.first);
        loops.back().push_back({current, current, to, to, false});
        current = to;
        break;
      }
      case SegmentKind::kBezier: {
        const P to = at(s.first + 2);
        loops.back().push_back({current, at(s.first), at(s.first + 1), to, true});
        current = to;
        break;
      }
      case SegmentKind::kClose: {
        const P to = at(s.loopStart);
        if (to.x != current.x || to.y != current.y)
          loops.back().push_back({current, current, to, to, false});
        current = to;
        break;
      }
      case SegmentKind::kTruncated: return false;
    }
  }
  return true;
}

// The direction in which a piece leaves its start and arrives at its end; {0, 0} for a
// piece of no length.
P Leaving(const Piece& p) {
  for (P q : {p.c1, p.c2, p.to})
    if (q.x != p.from.x || q.y != p.from.y) return q - p.from;
  return {};
}
P Arriving(const Piece& p) {
  for (P q : {p.c2, p.c1, p.from})
    if (q.x != p.to.x || q.y != p.to.y) return p.to - q;
  return {};
}

// The angle between each piece's arrival and the next one's departure, around every loop.
void MeasureJoins(const std::vector<Loop>& loops, const ShapeOptions& o, ShapeReport& r) {
  const double from = o.slightFrom * std::numbers::pi / 180;
  const double to = o.slightTo * std::numbers::pi / 180;
  for (const Loop& loop : loops) {
    ++r.loops;
    r.pieces += static_cast<int64_t>(loop.size());
    if (loop.size() < 2) continue;
    for (size_t i = 0; i < loop.size(); ++i) {
      const P in = Arriving(loop[i]);
      const P out = Leaving(loop[(i + 1) % loop.size()]);
      if ((in.x == 0 && in.y == 0) || (out.x == 0 && out.y == 0)) continue;
      ++r.joins;
      const double angle = std::fabs(std::atan2(Cross(in, out), Dot(in, out)));
      if (angle >= from && angle <= to) ++r.slightJoins;
    }
  }
}

// A cubic split in halves until its control points lie within the flatness of its chord;
// the points after p.from go to out.
void FlattenCubic(const Piece& p, double flatness, int depth, std::vector<P>& out) {
  const P chord = p.to - p.from;
  const double len = std::sqrt(Dot(chord, chord));
  auto off = [&](P q) {
    const P d = q - p.from;
    return len > 0 ? std::fabs(Cross(chord, d)) / len : std::sqrt(Dot(d, d));
  };
  if (depth >= 24 || std::max(off(p.c1), off(p.c2)) <= flatness) {
    out.push_back(p.to);
    return;
  }
  // de Casteljau at one half.
  auto mid = [](P a, P b) { return P{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
  const P ab = mid(p.from, p.c1), bc = mid(p.c1, p.c2), cd = mid(p.c2, p.to);
  const P abc = mid(ab, bc), bcd = mid(bc, cd), m = mid(abc, bcd);
  FlattenCubic({p.from, ab, abc, m, true}, flatness, depth + 1, out);
  FlattenCubic({m, bcd, cd, p.to, true}, flatness, depth + 1, out);
}

// The loop as a ring of points: the last chord runs back to the first point, which is not
// repeated. Points equal to the one before are left out.
void Flatten(const Loop& loop, double flatness, std::vector<P>& out) {
  out.clear();
  if (loop.empty()) return;
  std::vector<P> raw{loop.front().from};
  for (const Piece& p : loop) {
    if (p.curve)
      FlattenCubic(p, flatness, 0, raw);
    else
      raw.push_back(p.to);
  }
  for (const P q : raw)
    if (out.empty() || q.x != out.back().x || q.y != out.back().y) out.push_back(q);
  while (out.size() > 1 && out.back().x == out.front().x && out.back().y == out.front().y)
    out.pop_back();
}

// Sign changes of the turn from chord to chord around the ring, turns under kLeastTurn
// left out.
int64_t SignChanges(const std::vector<P>& ring) {
  const size_t n = ring.size();
  if (n < 3) return 0;
  int first = 0, last = 0;
  int64_t changes = 0;
  for (size_t i = 0; i < n; ++i) {
    const P in = ring[i] - ring[(i + n - 1) % n];
    const P out = ring[(i + 1) % n] - ring[i];
    const double turn = std::atan2(Cross(in, out), Dot(in, out));
    if (std::fabs(turn) < kLeastTurn) continue;
    const int sign = turn > 0 ? 1 : -1;
    if (first == 0) first = sign;
    if (last != 0 && sign != last) ++changes;
    last = sign;
  }
  // Around the ring, back to the first turn.
  if (first != 0 && last != first) ++changes;
  return changes;
}

// Whether chords ab and cd cross at a point inside both: each has the ends of the other
// strictly on opposite sides. Where, in x of the crossing, is returned in at.
bool Cross(P a, P b, P c, P d, P& at) {
  const double d1 = Cross(b - a, c - a), d2 = Cross(b - a, d - a);
  const double d3 = Cross(d - c, a - c), d4 = Cross(d - c, b - c);
  if (!((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0))) return false;
  if (!((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return false;
  const double t = d3 / (d3 - d4);
  at = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
  return true;
}

// Chords are put into the square cells their bounding boxes touch; a pair is tested in
// each cell both touch, and counted in the cell that holds the crossing point, so once.
int64_t Crossings(const std::vector<std::vector<P>>& rings) {
  struct Chord {
    P a, b;
    size_t ring, index;
  };
  std::vector<Chord> chords;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool any = false;
  for (size_t r = 0; r < rings.size(); ++r) {
    const std::vector<P>& ring = rings[r];
    if (ring.size() < 2) continue;
    for (size_t i = 0; i < ring.size(); ++i) {
      const P a = ring[i], b = ring[(i + 1) % ring.size()];
      chords.push_back({a, b, r, i});
      for (const P q : {a, b}) {
        if (!any) {
          minX = maxX = q.x;
          minY = maxY = q.y;
          any = true;
        }
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
      }
    }
  }
  if (chords.size() < 2) return 0;
  // Cells of about four chords' average length, at most about 4096 a side.
  double total = 0;
  for (const Chord& c : chords) total += std::hypot(c.b.x - c.a.x, c.b.y - c.a.y);
  const double span = std::max(maxX - minX, maxY - minY);
  const double cell = std::max({4 * total / static_cast<double>(chords.size()), span / 4096, 1e-6});
  const auto cols = static_cast<size_t>((maxX - minX) / cell) + 1;
  const auto rows = static_cast<size_t>((maxY - minY) / cell) + 1;
  auto col = [&](double x) {
    return std::min(cols - 1, static_cast<size_t>(std::max(0.0, (x - minX) / cell)));
  };
  auto row = [&](double y) {
    return std::min(rows - 1, static_cast<size_t>(std::max(0.0, (y - minY) / cell)));
  };
  // Cell lists, counted first and then filled.
  std::vector<size_t> start(cols * rows + 1, 0);
  auto each_cell = [&](const Chord& c, auto&& f) {
    const size_t c0 = col(std::min(c.a.x, c.b.x)), c1 = col(std::max(c.a.x, c.b.x));
    const size_t r0 = row(std::min(c.a.y, c.b.y)), r1 = row(std::max(c.a.y, c.b.y));
    for (size_t y = r0; y <= r1; ++y)
      for (size_t x = c0; x <= c1; ++x) f(y * cols + x);
  };
  for (const Chord& c : chords) each_cell(c, [&](size_t k) { ++start[k + 1]; });
  for (size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
  std::vector<size_t> members(start.back());
  std::vector<size_t> fill(start.begin(), start.end() - 1);
  for (size_t i = 0; i < chords.size(); ++i)
    each_cell(chords[i], [&](size_t k) { members[fill[k]++] = i; });
  int64_t crossings = 0;
  for (size_t k = 0; k + 1 < start.size(); ++k) {
    for (size_t m = start[k]; m < start[k + 1]; ++m) {
      for (size_t q = m + 1; q < start[k + 1]; ++q) {
        const Chord& u = chords[members[m]];
        const Chord& v = chords[members[q]];
        P at;
        if (!Cross(u.a, u.b, v.a, v.b, at)) continue;
        if (row(at.y) * cols + col(at.x) == k) ++crossings;
      }
    }
  }
  return crossings;
}

}  // namespace

}  // namespace vorla
