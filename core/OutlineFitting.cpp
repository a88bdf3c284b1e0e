// Outline fitting: one closed pixel contour (tenths of a pixel) becomes one loop of straight
// and cubic Bezier segments. Seven stages, each a single pass except the simplification.
// Every formula is evaluated in the order written in its comment: results must match other
// builds bit for bit, so nothing here is rearranged for speed. The one shortcut, in the
// simplification, answers only where its answer is certain to be the exact one.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "core/OutlineExtraction.h"
#include "core/OutlineFitting.h"

namespace vorla {

namespace {

constexpr uint8_t kPlain = 1;
constexpr uint8_t kJoint = 2;
constexpr uint8_t kCorner = 3;
constexpr uint8_t kRemoveMark = 10;
// Stage 4's record of a vertex that stays: the vertex before it stayed too, and so did the
// one after it.
constexpr uint8_t kKeptBefore = 1;
constexpr uint8_t kKeptAround = 2;
constexpr double kTiny = 0.00001;
// Spans longer than this take the exact simplification test: the sum of their cross
// products could leave 64 bits, and the margin of the quick one would grow.
constexpr int32_t kLongestQuickSpan = 1 << 20;

bool IsBreak(uint8_t c) { return c == kJoint || c == kCorner; }

// Opposite signs in the sense of the classification: zero counts as positive.
bool SignsDiffer(double a, double b) { return (a >= 0 && b < 0) || (a < 0 && b >= 0); }

double Length(int64_t dx, int64_t dy) {
  const double x = static_cast<double>(dx);
  const double y = static_cast<double>(dy);
  return std::sqrt(x * x + y * y);
}

double Distance(Point a, Point b) {
  return Length(static_cast<int64_t>(b.x) - a.x, static_cast<int64_t>(b.y) - a.y);
}

// Distance of k from the line through a and b (a != b), in tenths: |cross| / chord with the
// cross product exact in 64-bit integers.
double LineDistance(Point a, Point b, double chord, Point k) {
  const int64_t dx = static_cast<int64_t>(b.x) - a.x;
  const int64_t dy = static_cast<int64_t>(b.y) - a.y;
  const int64_t cross =
      dx * (static_cast<int64_t>(k.y) - a.y) - dy * (static_cast<int64_t>(k.x) - a.x);
  return static_cast<double>(cross < 0 ? -cross : cross) / chord;
}

// The stages, in the order the fit runs them; each works on the workspace in place.
void DropRepeats(std::span<const Point> contour, std::vector<Point>& out);
void Simplify(FitWorkspace& w, double tolerance);
void LengthsAndAngles(FitWorkspace& w);
void ClassifyLocally(FitWorkspace& w, double tolerance);
void ClassifyByCurvature(FitWorkspace& w);
void DropStraightRuns(FitWorkspace& w, double tolerance);
void RunningSums(FitWorkspace& w);
void SplitInCurvaturePlane(FitWorkspace& w, double tolerance);
void EmitLoop(FitWorkspace& w, BezierPath& path);

}  // namespace

void FitContourInto(std::span<const Point> contour, double tolerance, BezierPath& path,
                    FitWorkspace& w) {
  DropRepeats(contour, w.points);
  Simplify(w, tolerance);
  if (w.poly.size() <= 3) return;
  LengthsAndAngles(w);
  ClassifyLocally(w, tolerance);
  ClassifyByCurvature(w);
  DropStraightRuns(w, tolerance);
  RunningSums(w);
  SplitInCurvaturePlane(w, tolerance);
  EmitLoop(w, path);
}

int FitContour(const std::vector<Point>& contour, double tolerance, BezierPath& path) {
  const size_t before = path.size();
  try {
    FitWorkspace work;
    FitContourInto(contour, tolerance, path, work);
    return 1;
  } catch (const std::bad_alloc&) {
    path.resize(before);  // a half-built loop would break the path grammar
    return 0;
  }
}

// cross = u.x·v.y - u.y·v.x with u = c - p, v = q - c; for cross 0 the angle is 0 going on
// and -π turning back. Otherwise, with o = |u|, l = |v|, m = |q - p|, s = (o + l + m) / 2:
// θ = π - 2·atan(sqrt((s - o)(s - l) / (s·(s - m)))), signed as cross.
// Rounding on flat triangles: s - m <= 0 is taken as a straight vertex (θ = 0), and a
// product (s - o)(s - l) that comes out below 0 as 0 (θ = π).
double TurnAngle(Point p, Point c, Point q) {
  const int64_t ux = static_cast<int64_t>(c.x) - p.x, uy = static_cast<int64_t>(c.y) - p.y;
  const int64_t vx = static_cast<int64_t>(q.x) - c.x, vy = static_cast<int64_t>(q.y) - c.y;
  const int64_t wx = static_cast<int64_t>(q.x) - p.x, wy = static_cast<int64_t>(q.y) - p.y;
  const int64_t cross = ux * vy - uy * vx;
  if (cross == 0) return ux * vx + uy * vy > 0 ? 0.0 : -kFitPi;
  const double o = Length(ux, uy);
  const double l = Length(vx, vy);
  const double m = Length(wx, wy);
  const double s = (o + l + m) / 2;
  double theta = 0;
  if (s - m > 0) {
    const double top = std::max((s - o) * (s - l), 0.0);
    theta = kFitPi - 2 * std::atan(std::sqrt(top / (s * (s - m))));
  }
  return cross < 0 ? -theta : theta;
}

namespace {

// The contour without points equal to the one kept before them.
void DropRepeats(std::span<const Point> contour, std::vector<Point>& out) {
  out.clear();
  out.reserve(contour.size());
  for (const Point& p : contour)
    if (out.empty() || !(out.back() == p)) out.push_back(p);
}

}  // namespace

// d_k = dist(P_k, line P_a P_b) ÷ m × 0.1 with m = b - a + 1 (distance from P_a when the
// ends coincide); split at the first largest d_k when the sum of all d_k exceeds T.

int32_t ExactSplitPoint(const std::vector<Point>& p, int32_t a, int32_t b, double tolerance) {
  const double m = static_cast<double>(b - a + 1);
  const Point pa = p[a];
  const Point pb = p[b];
  const bool sameEnds = pa == pb;
  const double chord = sameEnds ? 0.0 : Distance(pa, pb);
  double sum = 0;
  double best = -1;
  int32_t bestIndex = a;
  for (int32_t k = a; k <= b; ++k) {
    const double dist = sameEnds ? Distance(pa, p[k]) : LineDistance(pa, pb, chord, p[k]);
    const double d = dist / m * 0.1;
    sum += d;
    if (d > best) {
      best = d;
      bestIndex = k;
    }
  }
  return sum > tolerance ? bestIndex : -1;
}

// The same verdict as ExactSplitPoint, mostly without its divisions. With c_k the exact
// integer cross product, d_k = |c_k| ÷ chord ÷ m × 0.1 rises with |c_k| strictly (the c_k
// are below 2^40, far apart against rounding), so the first largest |c_k| is the first
// largest d_k. The sum of the d_k as rounded one by one differs from Σ|c_k| ÷ chord ÷ m
// × 0.1 by less than (m + 8) units of 2^-53 of it; when that quick sum is clear of T by
// much more than this, it gives the verdict, and otherwise the exact test does.

int32_t SplitPoint(const std::vector<Point>& p, int32_t a, int32_t b, double tolerance) {
  const Point pa = p[a];
  const Point pb = p[b];
  if (pa == pb || b - a >= kLongestQuickSpan) return ExactSplitPoint(p, a, b, tolerance);
  const int64_t dx = static_cast<int64_t>(pb.x) - pa.x;
  const int64_t dy = static_cast<int64_t>(pb.y) - pa.y;
  uint64_t crossSum = 0;
  int64_t best = -1;
  int32_t bestIndex = a;
  for (int32_t k = a; k <= b; ++k) {
    const int64_t cross =
        dx * (static_cast<int64_t>(p[k].y) - pa.y) - dy * (static_cast<int64_t>(p[k].x) - pa.x);
    const int64_t size = cross < 0 ? -cross : cross;
    crossSum += static_cast<uint64_t>(size);
    if (size > best) {
      best = size;
      bestIndex = k;
    }
  }
  const double m = static_cast<double>(b - a + 1);
  const double quick = static_cast<double>(crossSum) / Distance(pa, pb) / m * 0.1;
  const double margin = (m + 16) * 0x1p-50;
  if (quick > tolerance * (1 + margin)) return bestIndex;
  if (quick < tolerance * (1 - margin)) return -1;
  return ExactSplitPoint(p, a, b, tolerance);
}

namespace {

// Key points by repeated mean-deviation splits, copied out as the polygon.
// A span's verdict depends only on its two ends, so splitting depth first marks exactly the
// key points that whole passes over the contour would, without revisiting settled spans.
void Simplify(FitWorkspace& w, double tolerance) {
  const auto& p = w.points;
  const int32_t n = static_cast<int32_t>(p.size());
  w.isKey.assign(p.size(), 0);
  w.poly.clear();
  if (n == 0) return;
  w.isKey[0] = 1;
  w.isKey[n - 1] = 1;
  w.spans.clear();
  const auto push = [&w](int32_t a, int32_t b) {
    w.spans.push_back(a);
    w.spans.push_back(b);
  };
  if (n > 2) push(0, n - 1);
  while (!w.spans.empty()) {
    const int32_t b = w.spans.back();
    w.spans.pop_back();
    const int32_t a = w.spans.back();
    w.spans.pop_back();
    const int32_t k = SplitPoint(p, a, b, tolerance);
    if (k < 0) continue;
    w.isKey[k] = 1;
    if (b - k > 1) push(k, b);
    if (k - a > 1) push(a, k);
  }
  for (int32_t i = 0; i < n; ++i)
    if (w.isKey[i]) w.poly.push_back(p[i]);
}

// len_0 = 0, len_i = |P_i - P_(i-1)| × 0.1; a_0 at P_0 between P_(n-2) and P_1, a_i
// between its neighbours, a_(n-1) between P_(n-2) and P_1 (the loop is closed).
void LengthsAndAngles(FitWorkspace& w) {
  const auto& p = w.poly;
  const size_t n = p.size();
  w.len.assign(n, 0.0);
  w.ang.assign(n, 0.0);
  for (size_t i = 1; i < n; ++i) w.len[i] = Distance(p[i - 1], p[i]) * 0.1;
  w.ang[0] = TurnAngle(p[n - 2], p[0], p[1]);
  for (size_t i = 1; i + 1 < n; ++i) w.ang[i] = TurnAngle(p[i - 1], p[i], p[i + 1]);
  w.ang[n - 1] = TurnAngle(p[n - 2], p[n - 1], p[1]);
}

// Joints at sign changes of the angle, a circle through each vertex and its
// neighbours, corners where a segment sags 5T or more from that circle.
// R_i = h ÷ sin(e) with h half the chord P_(i-1) P_(i+1) in pixels and e = π - |a_i|;
// sag = max(R - sqrt(max(R² - len²/4, 0)), 0).
void ClassifyLocally(FitWorkspace& w, double tolerance) {
  const auto& p = w.poly;
  const size_t n = p.size();
  w.cls.assign(n, kPlain);
  w.cls[0] = kCorner;
  w.cls[n - 1] = kCorner;
  w.rad.assign(n, 0.0);
  const double maxSag = 5 * tolerance;
  for (size_t i = 1; i + 1 < n; ++i) {
    if (SignsDiffer(w.ang[i], w.ang[i + 1])) w.cls[i] = kJoint;
    const double h = Distance(p[i - 1], p[i + 1]) * 0.1 / 2;
    const double e = kFitPi - std::fabs(w.ang[i]);
    if (e < kTiny) {
      w.rad[i] = 1;
      continue;
    }
    const double r = h / std::sin(e);
    w.rad[i] = r;
    for (const double len : {w.len[i], w.len[i + 1]}) {
      const double sag = std::max(r - std::sqrt(std::max(r * r - len * len / 4, 0.0)), 0.0);
      if (sag >= maxSag) w.cls[i] = kCorner;
    }
  }
}

// For the vertices strictly between breaks a and b: accumulated turning over
// 0.7 rad or a radius change to 0.57 or less makes a joint, a radius ratio under 0.2 a
// corner. r1 compares neighbouring radii, r2 the next radius with the run's reference Q.
void SplitSpanByCurvature(FitWorkspace& w, int32_t a, int32_t b) {
  auto& cls = w.cls;
  const auto& rad = w.rad;
  double sum = 0;
  double ref = rad[a + 1];
  for (int32_t c = a + 1; c < b; ++c) {
    sum += w.ang[c];
    const double next = rad[c + 1];
    const auto restart = [&](uint8_t newClass) {
      cls[c] = newClass;
      sum = 0;
      ref = next;
    };
    const double hi1 = std::max(rad[c], next);
    if (hi1 < kTiny) {
      restart(kCorner);
      continue;
    }
    const double r1 = std::min(rad[c], next) / hi1;
    const double hi2 = std::max(ref, next);
    if (hi2 < kTiny) {
      restart(kCorner);
      continue;
    }
    const double r2 = std::min(ref, next) / hi2;
    const double r = std::min(r1, r2);
    if (std::fabs(sum) > 0.7 && cls[c] == kPlain) restart(kJoint);
    if (r <= 0.57 && cls[c] == kPlain) restart(kJoint);
    if (r1 < 0.2) restart(kCorner);
  }
}

// w.breaks := the indices of the first n vertices classified as breaks, in order.
void CollectBreaks(FitWorkspace& w, int32_t n) {
  w.breaks.clear();
  for (int32_t i = 0; i < n; ++i)
    if (IsBreak(w.cls[i])) w.breaks.push_back(i);
}

// Curvature changes inside every span between the breaks found so far, then a
// second inflection pass.
void ClassifyByCurvature(FitWorkspace& w) {
  const int32_t n = static_cast<int32_t>(w.poly.size());
  CollectBreaks(w, n);
  for (size_t k = 0; k + 1 < w.breaks.size(); ++k) {
    const int32_t a = w.breaks[k];
    const int32_t b = w.breaks[k + 1];
    if (b - a >= 2) SplitSpanByCurvature(w, a, b);
  }
  for (int32_t i = 2; i <= n - 2; ++i) {
    if (w.cls[i] == kPlain && SignsDiffer(w.ang[i - 1], w.ang[i]))
      w.cls[i] = w.cls[i + 1] == kCorner ? kCorner : kJoint;
  }
}

// Between consecutive corners whose chord is not zero, drop all vertices
// when every one of them lies less than 5T pixels from the chord.
void DropStraightRuns(FitWorkspace& w, double tolerance) {
  const auto& p = w.poly;
  const int32_t n = static_cast<int32_t>(p.size());
  const double limit = 5 * tolerance;
  w.breaks.clear();
  for (int32_t i = 0; i < n; ++i)
    if (w.cls[i] == kCorner) w.breaks.push_back(i);
  for (size_t k = 0; k + 1 < w.breaks.size(); ++k) {
    const int32_t a = w.breaks[k];
    const int32_t b = w.breaks[k + 1];
    if (b - a < 2) continue;
    const double chord = Distance(p[a], p[b]);
    if (chord < kTiny) continue;
    bool straight = true;
    for (int32_t j = a + 1; j < b && straight; ++j)
      straight = LineDistance(p[a], p[b], chord, p[j]) * 0.1 < limit;
    if (!straight) continue;
    for (int32_t j = a + 1; j < b; ++j) w.cls[j] = static_cast<uint8_t>(w.cls[j] + kRemoveMark);
  }
  // The vertices left move down with their classes, lengths and angles; where a vertex keeps
  // the neighbour before it, or both, its length, or its angle, stays valid as well.
  w.kept.resize(w.poly.size());
  size_t kept = 0;
  bool previousGone = false;
  for (size_t i = 0; i < w.poly.size(); ++i) {
    const bool gone = w.cls[i] > kCorner;
    const bool nextGone = i + 1 < w.poly.size() && w.cls[i + 1] > kCorner;
    if (!gone) {
      const bool inside = i > 0 && i + 1 < w.poly.size();
      w.kept[kept] = static_cast<uint8_t>((i > 0 && !previousGone ? kKeptBefore : 0) |
                                          (inside && !previousGone && !nextGone ? kKeptAround : 0));
      w.poly[kept] = w.poly[i];
      w.cls[kept] = w.cls[i];
      w.len[kept] = w.len[i];
      w.ang[kept] = w.ang[i];
      ++kept;
    }
    previousGone = gone;
  }
  w.poly.resize(kept);
  w.cls.resize(kept);
  w.len.resize(kept);
  w.ang.resize(kept);
  w.kept.resize(kept);
}

// Lengths and angles of the shortened polygon as running sums: Lc_i = len_0 + ... + len_i and Ac_i
// = a_0 + ... + a_i, summed in index order. Lengths and angles by the rules of stage 2; one
// whose vertices are the same as in stage 2 is the value computed then, the same bits.
void RunningSums(FitWorkspace& w) {
  const auto& p = w.poly;
  const size_t n = p.size();
  w.len[0] = 0;
  for (size_t i = 1; i < n; ++i)
    if (!(w.kept[i] & kKeptBefore)) w.len[i] = Distance(p[i - 1], p[i]) * 0.1;
  w.ang[0] = TurnAngle(p[n - 2], p[0], p[1]);
  for (size_t i = 1; i + 1 < n; ++i)
    if (!(w.kept[i] & kKeptAround)) w.ang[i] = TurnAngle(p[i - 1], p[i], p[i + 1]);
  w.ang[n - 1] = TurnAngle(p[n - 2], p[n - 1], p[1]);
  for (size_t i = 1; i < w.poly.size(); ++i) {
    w.len[i] = w.len[i - 1] + w.len[i];
    w.ang[i] = w.ang[i - 1] + w.ang[i];
  }
}

// In the plane of (Lc, Ac) a smooth run should be a straight line; the vertex
// farthest from the chord of its span, if T or more away, becomes a joint.
// dL = Lc_a - Lc_b, dA = Ac_b - Ac_a, C = Ac_a·Lc_b - Lc_a·Ac_b, norm = sqrt(dA² + dL²),
// d_j = |Ac_j·dL + Lc_j·dA + C| ÷ norm.
void SplitInCurvaturePlane(FitWorkspace& w, double tolerance) {
  const auto& lc = w.len;
  const auto& ac = w.ang;
  const int32_t n = static_cast<int32_t>(w.poly.size());
  CollectBreaks(w, n);
  for (size_t k = 0; k + 1 < w.breaks.size(); ++k) {
    const int32_t a = w.breaks[k];
    const int32_t b = w.breaks[k + 1];
    if (b - a < 2) continue;
    const double dL = lc[a] - lc[b];
    const double dA = ac[b] - ac[a];
    const double c = ac[a] * lc[b] - lc[a] * ac[b];
    const double norm = std::sqrt(dA * dA + dL * dL);
    if (norm < 0.01) continue;
    double best = 0;
    int32_t bestIndex = -1;
    for (int32_t j = a + 1; j < b; ++j) {
      const double d = std::fabs(ac[j] * dL + lc[j] * dA + c) / norm;
      if (d > best) {
        best = d;
        bestIndex = j;
      }
    }
    if (bestIndex >= 0 && best >= tolerance) w.cls[bestIndex] = kJoint;
  }
}

struct Tangents {
  double outX = 0, outY = 0;  // leaving the span's start
  double inX = 0, inY = 0;    // arriving at the span's end, pointing back
};

// Tangents of span k from break s to break e: along the chord for a straight span; for a
// curved one the chord turned by half the arc angle, from σ = (ch ÷ 20) ÷ |f| with f a
// radius estimate: fB = (Lc_e - Lc_s) ÷ (Ac_e - Ac_s), fA = (Lc_e - Lc_(s+1)) ÷ (Ac_(e-1) - Ac_s).
// κ = sqrt(1 - σ²), τ = σ if f < 0 else -σ;
// out = (κ·dx - τ·dy, τ·dx + κ·dy) ÷ ch, in = (-κ·dx - τ·dy, τ·dx - κ·dy) ÷ ch.
Tangents SpanTangents(const FitWorkspace& w, size_t k, int32_t s, int32_t e) {
  const auto& p = w.poly;
  const auto& lc = w.len;
  const auto& ac = w.ang;
  const size_t nb = w.breaks.size();
  const int32_t n = static_cast<int32_t>(p.size());
  const double dx = static_cast<double>(static_cast<int64_t>(p[e].x) - p[s].x);
  const double dy = static_cast<double>(static_cast<int64_t>(p[e].y) - p[s].y);
  const double ch = std::sqrt(dx * dx + dy * dy);
  Tangents t;
  if (ch == 0) return t;  // a chord of zero length has no direction
  if (e - s <= 1) {
    t = {dx / ch, dy / ch, -dx / ch, -dy / ch};
    return t;
  }
  const double fB = (lc[e] - lc[s]) / (ac[e] - ac[s]);
  const double fA = (lc[e] - lc[s + 1]) / (ac[e - 1] - ac[s]);
  // A class asked for beyond the last vertex counts as 0; s - 1 is read only when k > 0.
  const bool cornerAfter = e + 1 < n && w.cls[e + 1] == kCorner;
  const bool cornerBefore = k != 0 && w.cls[s - 1] == kCorner;
  const auto sine = [&](double f) {
    const double v = (ch / 20) / std::fabs(f);
    return std::isnan(v) ? 0.0 : v;  // 0/0 counts as no bend
  };
  double f = (k != 0 && k != nb - 2 && cornerAfter && !cornerBefore) ? fA : fB;
  double sigma = sine(f);
  if (sigma > 1) {
    f = (k != 0 && cornerAfter && !cornerBefore) ? fB : fA;
    sigma = std::min(sine(f), 1.0);
  }
  const double kappa = std::sqrt(1 - sigma * sigma);
  const double tau = f < 0 ? sigma : -sigma;
  t.outX = (kappa * dx - tau * dy) / ch;
  t.outY = (tau * dx + kappa * dy) / ch;
  t.inX = (-kappa * dx - tau * dy) / ch;
  t.inY = (tau * dx - kappa * dy) / ch;
  return t;
}

// Tenths to whole pixels: × 0.1, truncated toward zero.
int32_t ToPixel(double tenths) { return static_cast<int32_t>(tenths * 0.1); }

void Emit(BezierPath& path, double x, double y, int32_t kind) {
  path.push_back({ToPixel(x), ToPixel(y), kind});
}

// The loop from the final breaks: a move to the first break,
// lines to the ends of straight spans, Beziers with arms of a third of the chord.
void EmitLoop(FitWorkspace& w, BezierPath& path) {
  const auto& p = w.poly;
  const int32_t n = static_cast<int32_t>(p.size());
  CollectBreaks(w, n);
  const size_t nb = w.breaks.size();
  if (nb <= 3) return;
  // Room for the whole loop before the first point, so that running out of memory never
  // leaves half a loop; grown geometrically, as an exact reserve per loop would copy the
  // whole path once for every loop.
  const size_t needed = path.size() + 3 * nb;
  if (needed > path.capacity()) path.reserve(std::max(needed, 2 * path.capacity()));
  Emit(path, p[w.breaks[0]].x, p[w.breaks[0]].y, PT_MOVETO);
  bool previousCurved = false;
  for (size_t k = 0; k + 1 < nb; ++k) {
    const int32_t s = w.breaks[k];
    const int32_t e = w.breaks[k + 1];
    if (k > 0) Emit(path, p[s].x, p[s].y, previousCurved ? PT_BEZIERTO : PT_LINETO);
    const bool curved = e - s > 1;
    if (curved) {
      const Tangents t = SpanTangents(w, k, s, e);
      const double dx = static_cast<double>(static_cast<int64_t>(p[e].x) - p[s].x);
      const double dy = static_cast<double>(static_cast<int64_t>(p[e].y) - p[s].y);
      const double arm = std::sqrt(dx * dx + dy * dy) / 3;
      Emit(path, p[s].x + arm * t.outX, p[s].y + arm * t.outY, PT_BEZIERTO);
      Emit(path, p[e].x + arm * t.inX, p[e].y + arm * t.inY, PT_BEZIERTO);
    }
    previousCurved = curved;
  }
  const Point last = p[n - 1];
  Emit(path, last.x, last.y,
       previousCurved ? (PT_BEZIERTO | PT_CLOSEFIGURE) : (PT_LINETO | PT_CLOSEFIGURE));
}

}  // namespace

}  // namespace vorla
