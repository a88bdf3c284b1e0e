// The faithful tracer's last stage: outlines that cross. Fitted within a distance of the
// samples, a curve can still overshoot the piece after a corner, or bulge between samples
// into the loop across a one-pixel gap; cutting plotters and CAD programs need outlines that
// never cross, so such a segment gives way to the straight way through its samples.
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
// Cells of this many pixels a side.
constexpr double kCellPixels = 8;
// Rounds of replacing; each replaces at least one segment that is not yet straight, and
// the straight ways do not cross one another, so few are ever needed.
constexpr int kMostRounds = 64;

// The path's segments by the position of their first point (the one before is where they
// start), and what is known of each.
struct Segments {
  std::vector<uint32_t> first;
  std::vector<uint8_t> straight;  // a line of a detour already
  std::vector<uint8_t> fresh;     // new since the last look for crossings
  std::vector<uint32_t> traced;   // its number in the path as traced, for its detour
};

// One segment's points in output units; a line has c1 = p0 and c2 = p3.
struct Seg {
  Vec p0, c1, c2, p3;
  bool curve = false;
};

void ReadSegments(const BezierPath& path, Segments& s);
bool FindCrossing(const BezierPath& path, const Segments& s, double flatness, double cell,
                  size_t workers, std::vector<uint8_t>& replace);
void Replace(BezierPath& path, Segments& s, const std::vector<uint8_t>& replace,
             const std::vector<Detours>& detours, double unitsPerPixel);

}  // namespace

void RemoveCrossings(BezierPath& path, const std::vector<Detours>& detours, double unitsPerPixel,
                     size_t workers) {
  Segments s;
  ReadSegments(path, s);
  size_t traced = 0;
  for (const Detours& d : detours) traced += d.ends.size();
  if (s.first.size() != traced) return;
  std::vector<uint8_t> replace;
  for (int round = 0; round < kMostRounds; ++round) {
    if (!FindCrossing(path, s, kFlatness * unitsPerPixel, kCellPixels * unitsPerPixel,
                      std::max<size_t>(workers, 1), replace))
      break;
    Replace(path, s, replace, detours, unitsPerPixel);
  }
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

struct Box {
  double minX, minY, maxX, maxY;
};
Box BoxOf(const Seg& s) {
  return {std::min({s.p0.x, s.c1.x, s.c2.x, s.p3.x}), std::min({s.p0.y, s.c1.y, s.c2.y, s.p3.y}),
          std::max({s.p0.x, s.c1.x, s.c2.x, s.p3.x}), std::max({s.p0.y, s.c1.y, s.c2.y, s.p3.y})};
}

// Every segment of the tracer's loops, all traced, none straight, all fresh.
void ReadSegments(const BezierPath& path, Segments& s) {
  for (size_t j = 0; j < path.size();) {
    const int32_t type = PointType(path[j].kind);
    if (type == PT_MOVETO) {
      ++j;
      continue;
    }
    s.first.push_back(static_cast<uint32_t>(j));
    j += (type & PT_BEZIERTO) ? 3 : 1;
  }
  s.straight.assign(s.first.size(), 0);
  s.fresh.assign(s.first.size(), 1);
  s.traced.resize(s.first.size());
  for (size_t i = 0; i < s.traced.size(); ++i) s.traced[i] = static_cast<uint32_t>(i);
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
bool Apart(const Seg& a, const Seg& b) {
  for (const Seg* s : {&a, &b}) {
    const Vec legs[] = {s->c1 - s->p0, s->p3 - s->c2, s->p3 - s->p0, s->c2 - s->c1};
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
bool PartsCross(const Part& a, const Part& b, double flatness) {
  if (a.maxX < b.minX || b.maxX < a.minX || a.maxY < b.minY || b.maxY < a.minY) return false;
  if (a.flat && b.flat) return ChordsCross(a.p0, a.p3, b.p0, b.p3);
  // Apart across either chord: a thin band around one part that the other stays out of.
  if (PointsApart(a.p0, a.c1, a.c2, a.p3, b.p0, b.c1, b.c2, b.p3, Perp(a.p3 - a.p0)) ||
      PointsApart(a.p0, a.c1, a.c2, a.p3, b.p0, b.c1, b.c2, b.p3, Perp(b.p3 - b.p0)))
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

// Whether two chords of one part cross.
bool PartCrossesItself(const Part& p, double flatness) {
  if (p.flat) return false;
  Part l, r;
  Halve(p, flatness, l, r);
  return PartsCross(l, r, flatness) || PartCrossesItself(l, flatness) ||
         PartCrossesItself(r, flatness);
}

Part WholePart(const Seg& s, double flatness) {
  return MakePart(s.p0, s.c1, s.c2, s.p3, 0, !s.curve, flatness);
}

bool SegmentsCross(const Seg& a, const Seg& b, double flatness) {
  if (Apart(a, b)) return false;
  return PartsCross(WholePart(a, flatness), WholePart(b, flatness), flatness);
}

// A cubic whose every leg runs forward along one direction (its chord or a leg) moves
// forward all the way, so it cannot come back across itself.
bool CrossesItself(const Seg& s, double flatness) {
  if (!s.curve) return false;
  const Vec legs[] = {s.c1 - s.p0, s.c2 - s.c1, s.p3 - s.c2};
  for (const Vec d : {s.p3 - s.p0, legs[0], legs[1], legs[2]})
    if (Dot(legs[0], d) > 0 && Dot(legs[1], d) > 0 && Dot(legs[2], d) > 0) return false;
  return PartCrossesItself(WholePart(s, flatness), flatness);
}

// Marks in replace every segment, not yet straight, of a crossing pair; false when nothing
// crosses (or only straight ways do, which cannot be helped).
bool FindCrossing(const BezierPath& path, const Segments& s, double flatness, double cell,
                  size_t workers, std::vector<uint8_t>& replace) {
  const size_t n = s.first.size();
  replace.assign(n, 0);
  if (n == 0) return false;
  std::vector<Box> boxes(n);
  for (size_t i = 0; i < n; ++i) boxes[i] = BoxOf(SegAt(path, s.first[i]));
  Box all = boxes[0];
  for (const Box& b : boxes) {
    all.minX = std::min(all.minX, b.minX);
    all.minY = std::min(all.minY, b.minY);
    all.maxX = std::max(all.maxX, b.maxX);
    all.maxY = std::max(all.maxY, b.maxY);
  }
  const auto cols = static_cast<size_t>((all.maxX - all.minX) / cell) + 1;
  const auto rows = static_cast<size_t>((all.maxY - all.minY) / cell) + 1;
  const auto col = [&](double x) {
    return std::min(cols - 1, static_cast<size_t>((x - all.minX) / cell));
  };
  const auto row = [&](double y) {
    return std::min(rows - 1, static_cast<size_t>((y - all.minY) / cell));
  };
  // Cell lists: counted, then filled.
  std::vector<uint32_t> start(cols * rows + 1, 0);
  const auto eachCell = [&](const Box& b, auto&& f) {
    for (size_t y = row(b.minY); y <= row(b.maxY); ++y)
      for (size_t x = col(b.minX); x <= col(b.maxX); ++x) f(y * cols + x);
  };
  for (const Box& b : boxes) eachCell(b, [&](size_t k) { ++start[k + 1]; });
  for (size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
  std::vector<uint32_t> members(start.back());
  std::vector<uint32_t> fill(start.begin(), start.end() - 1);
  for (size_t i = 0; i < n; ++i)
    eachCell(boxes[i], [&](size_t k) { members[fill[k]++] = static_cast<uint32_t>(i); });
  // Bands of cell rows, taken in turn by the threads; each keeps what it finds.
  const size_t bands = std::min(rows, 16 * workers);
  std::atomic<size_t> nextBand{0};
  std::vector<std::vector<uint32_t>> found(workers);
  const auto work = [&](std::vector<uint32_t>& out) {
    for (size_t band = nextBand++; band < bands; band = nextBand++) {
      const size_t firstRow = rows * band / bands, endRow = rows * (band + 1) / bands;
      for (size_t k = firstRow * cols; k < endRow * cols; ++k) {
        for (uint32_t m = start[k]; m < start[k + 1]; ++m) {
          const uint32_t i = members[m];
          const Box& a = boxes[i];
          // A segment is looked at alone in the cell of its box's lower corner.
          if (s.fresh[i] && !s.straight[i] && row(a.minY) * cols + col(a.minX) == k &&
              CrossesItself(SegAt(path, s.first[i]), flatness))
            out.push_back(i);
          for (uint32_t q = m + 1; q < start[k + 1]; ++q) {
            const uint32_t j = members[q];
            if ((s.straight[i] && s.straight[j]) || !(s.fresh[i] || s.fresh[j])) continue;
            const Box& b = boxes[j];
            if (a.maxX < b.minX || b.maxX < a.minX || a.maxY < b.minY || b.maxY < a.minY) continue;
            if (row(std::max(a.minY, b.minY)) * cols + col(std::max(a.minX, b.minX)) != k) continue;
            if (!SegmentsCross(SegAt(path, s.first[i]), SegAt(path, s.first[j]), flatness))
              continue;
            if (!s.straight[i]) out.push_back(i);
            if (!s.straight[j]) out.push_back(j);
          }
        }
      }
    }
  };
  {
    std::vector<std::jthread> threads;
    for (size_t t = 1; t < workers; ++t) {
      try {
        threads.emplace_back(work, std::ref(found[t]));
      } catch (const std::system_error&) {
        break;  // the threads there are do the work
      }
    }
    work(found[0]);
  }
  bool any = false;
  for (const std::vector<uint32_t>& list : found)
    for (const uint32_t i : list) {
      replace[i] = 1;
      any = true;
    }
  return any;
}

// The path again, each marked segment as the lines of its detour; the lines are straight
// and fresh, the rest stale.
void Replace(BezierPath& path, Segments& s, const std::vector<uint8_t>& replace,
             const std::vector<Detours>& detours, double unitsPerPixel) {
  // Where each job's segments begin among the traced ones.
  std::vector<size_t> jobStart(detours.size() + 1, 0);
  for (size_t k = 0; k < detours.size(); ++k)
    jobStart[k + 1] = jobStart[k] + detours[k].ends.size();
  BezierPath out;
  out.reserve(path.size());
  Segments next;
  size_t seg = 0;
  for (size_t j = 0; j < path.size();) {
    if (PointType(path[j].kind) == PT_MOVETO) {
      out.push_back(path[j++]);
      continue;
    }
    const size_t count = (PointType(path[j].kind) & PT_BEZIERTO) ? 3 : 1;
    const int32_t close = path[j + count - 1].kind & PT_CLOSEFIGURE;
    if (!replace[seg]) {
      next.first.push_back(static_cast<uint32_t>(out.size()));
      next.straight.push_back(s.straight[seg]);
      next.fresh.push_back(0);
      next.traced.push_back(s.traced[seg]);
      out.insert(out.end(), path.begin() + static_cast<ptrdiff_t>(j),
                 path.begin() + static_cast<ptrdiff_t>(j + count));
    } else {
      const size_t t = s.traced[seg];
      const size_t job = static_cast<size_t>(std::upper_bound(jobStart.begin(), jobStart.end(), t) -
                                             jobStart.begin()) -
                         1;
      const Detours& d = detours[job];
      const size_t local = t - jobStart[job];
      // The turns, in units as the tracer rounds its points, then the segment's own end.
      const size_t from = local == 0 ? 0 : d.ends[local - 1];
      for (size_t k = from; k <= d.ends[local]; ++k) {
        TAG_BezierArray p = path[j + count - 1];
        if (k < d.ends[local]) {
          const Point half = d.points[k];
          p.x = static_cast<int32_t>(std::lround(half.x / 2.0 * unitsPerPixel));
          p.y = static_cast<int32_t>(std::lround(half.y / 2.0 * unitsPerPixel));
        }
        const TAG_BezierArray& last = out.back();
        if (p.x == last.x && p.y == last.y) continue;
        p.kind = PT_LINETO;
        next.first.push_back(static_cast<uint32_t>(out.size()));
        next.straight.push_back(1);
        next.fresh.push_back(1);
        next.traced.push_back(static_cast<uint32_t>(t));
        out.push_back(p);
      }
    }
    if (close) out.back().kind |= PT_CLOSEFIGURE;
    j += count;
    ++seg;
  }
  path.swap(out);
  s = std::move(next);
}

}  // namespace

}  // namespace vorla::faithful
