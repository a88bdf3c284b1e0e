// Outline fitting: the turning angle's special cases, loop shape rules, and curves that must
// stay on the contour they were fitted to.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "core/OutlineExtraction.h"
#include "core/OutlineFitting.h"

namespace vorla {
namespace {

struct TurnCase {
  const char* name;
  Point p, c, q;
  double expected;
};

class TurnAngleCases : public ::testing::TestWithParam<TurnCase> {};

TEST_P(TurnAngleCases, SignAndSpecialCases) {
  const auto& t = GetParam();
  EXPECT_NEAR(TurnAngle(t.p, t.c, t.q), t.expected, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TurnAngleCases,
    ::testing::Values(
        // Collinear going on is exactly 0; turning back, or a zero-length side, is -π (the
        // decimal constant), whichever way round.
        TurnCase{"Straight", {0, 0}, {10, 0}, {30, 0}, 0.0},
        TurnCase{"Back", {0, 0}, {20, 0}, {10, 0}, -kFitPi},
        TurnCase{"RepeatedPoint", {0, 0}, {10, 0}, {10, 0}, -kFitPi},
        // y grows downward: a positive cross product is a right turn on screen.
        TurnCase{"QuarterPositive", {0, 0}, {10, 0}, {10, 10}, kFitPi / 2},
        TurnCase{"QuarterNegative", {0, 0}, {10, 0}, {10, -10}, -kFitPi / 2},
        TurnCase{"Sharp", {0, 0}, {100, 0}, {0, 10}, kFitPi - std::atan2(10.0, 100.0)},
        TurnCase{"Slight", {0, 0}, {100, 0}, {200, 10}, std::atan2(10.0, 100.0)}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(TurnAngle, ExactlyZeroAndExactlyMinusPi) {
  EXPECT_EQ(TurnAngle({0, 0}, {10, 10}, {30, 30}), 0.0);
  EXPECT_EQ(TurnAngle({0, 0}, {10, 10}, {0, 0}), -3.1415926536);
}

// A closed contour along the sides of a rectangle, one point per pixel, in tenths,
// starting at (startX, top).
std::vector<Point> RectangleContour(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                    int32_t startX) {
  std::vector<Point> c;
  for (int32_t x = startX; x < right; ++x) c.push_back({10 * x, 10 * top});
  for (int32_t y = top; y < bottom; ++y) c.push_back({10 * right, 10 * y});
  for (int32_t x = right; x > left; --x) c.push_back({10 * x, 10 * bottom});
  for (int32_t y = bottom; y > top; --y) c.push_back({10 * left, 10 * y});
  for (int32_t x = left; x <= startX; ++x) c.push_back({10 * x, 10 * top});
  return c;
}

TEST(FitContour, RectangleBecomesStraightSegmentsFromTheFirstPoint) {
  BezierPath path;
  ASSERT_EQ(FitContour(RectangleContour(10, 10, 50, 30, 10), 0.4, path), 1);
  EXPECT_EQ(path, (BezierPath{{10, 10, PT_MOVETO},
                              {50, 10, PT_LINETO},
                              {50, 30, PT_LINETO},
                              {10, 30, PT_LINETO},
                              {10, 10, PT_LINETO | PT_CLOSEFIGURE}}));
  // Starting mid-side, the first point is still where the loop starts and ends: it is a
  // corner by rule, and the straight run through it is not merged away.
  path.clear();
  ASSERT_EQ(FitContour(RectangleContour(10, 10, 50, 30, 30), 0.4, path), 1);
  EXPECT_EQ(path, (BezierPath{{30, 10, PT_MOVETO},
                              {50, 10, PT_LINETO},
                              {50, 30, PT_LINETO},
                              {10, 30, PT_LINETO},
                              {10, 10, PT_LINETO},
                              {30, 10, PT_LINETO | PT_CLOSEFIGURE}}));
}

TEST(FitContour, AppendsAfterWhatIsThere) {
  BezierPath path = {{1, 1, PT_MOVETO}, {2, 1, PT_LINETO}, {1, 1, PT_LINETO | PT_CLOSEFIGURE}};
  ASSERT_EQ(FitContour(RectangleContour(10, 10, 50, 30, 10), 0.4, path), 1);
  ASSERT_EQ(path.size(), 8u);
  EXPECT_EQ(path[2], (TAG_BezierArray{1, 1, 3}));
  EXPECT_EQ(path[3], (TAG_BezierArray{10, 10, PT_MOVETO}));
}

TEST(FitContour, TooFewVerticesYieldNoLoop) {
  BezierPath path = {{1, 1, PT_MOVETO}, {2, 1, PT_LINETO}, {1, 1, PT_LINETO | PT_CLOSEFIGURE}};
  const BezierPath before = path;
  // A spike out and back simplifies to three vertices.
  EXPECT_EQ(FitContour({{0, 0}, {100, 0}, {200, 0}, {100, 0}, {0, 0}}, 0.4, path), 1);
  // A contour that never leaves its point, and an empty one.
  EXPECT_EQ(FitContour({{50, 50}, {50, 50}, {50, 50}}, 0.4, path), 1);
  EXPECT_EQ(FitContour({}, 0.4, path), 1);
  EXPECT_EQ(path, before);
}

// An ink disc is a hole in the paper; its loop must be made of Beziers that stay on the
// circle of paper-pixel centres around it. A tangent turned the wrong way makes a span bulge
// by a good part of its chord, far outside the band checked here.
TEST(FitContour, CircleIsFittedWithCurvesThatStayOnIt) {
  const int32_t side = 160, cx = 80, cy = 80, radius = 50;
  const ptrdiff_t rowBytes = side / 8;
  std::vector<uint8_t> bits(static_cast<size_t>(rowBytes * side), 0xFF);
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x)
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius)
        bits[static_cast<size_t>(y * rowBytes + x / 8)] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
  BezierPath path;
  ASSERT_EQ(BitmapToOutlines({bits.data(), rowBytes, side, side, 1, 1}, path), 1);
  RemoveFrameLoop(path);
  std::string why;
  ASSERT_TRUE(IsWellFormedPath(path, 0, &why)) << why;
  ASSERT_EQ(CountLoops(path), 1u);
  EXPECT_EQ(path.front().x, path.back().x);
  EXPECT_EQ(path.front().y, path.back().y);

  const auto distance = [&](double x, double y) { return std::hypot(x - cx, y - cy); };
  size_t curves = 0;
  for (size_t i = 1; i + 2 < path.size() + 1; ++i) {
    if (PointType(path[i].kind) != PT_BEZIERTO) continue;
    const auto& a = path[i - 1];
    const auto& c1 = path[i];
    const auto& c2 = path[i + 1];
    const auto& b = path[i + 2];
    // The curve's middle: (a + 3 c1 + 3 c2 + b) / 8.
    const double mx = (a.x + 3.0 * c1.x + 3.0 * c2.x + b.x) / 8;
    const double my = (a.y + 3.0 * c1.y + 3.0 * c2.y + b.y) / 8;
    EXPECT_NEAR(distance(mx, my), radius + 1, 1.5) << "curve at point " << i;
    EXPECT_NEAR(distance(b.x, b.y), radius + 1, 1.5) << "end at point " << i + 2;
    ++curves;
    i += 2;
  }
  EXPECT_GE(curves, 4u);
}

// A wobbly open run of points in tenths: mostly along a line, with a seeded scatter.
std::vector<Point> WobblyRun(uint32_t seed, int32_t count, int32_t spread) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int32_t> wobble(-spread, spread);
  std::vector<Point> run;
  for (int32_t k = 0; k < count; ++k)
    run.push_back({10 * k * 3 + wobble(random), 7 * k + wobble(random)});
  return run;
}

// The largest tolerance at which the exact test still splits the span, found by halving in
// the doubles between 0 and a tolerance that splits nothing: right at it, the sum of
// rounded deviations decides, and a shortcut must not guess.
double SplitEdge(const std::vector<Point>& p, int32_t a, int32_t b) {
  double splits = 0, keeps = 1e6;
  while (std::nextafter(splits, keeps) < keeps) {
    const double mid = splits + (keeps - splits) / 2;
    if (mid <= splits || mid >= keeps) break;
    (ExactSplitPoint(p, a, b, mid) >= 0 ? splits : keeps) = mid;
  }
  return splits;
}

struct SplitCase {
  const char* name;
  uint32_t seed;
  int32_t count, spread;
};

void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.name; }

class QuickSplit : public ::testing::TestWithParam<SplitCase> {};

// The simplification's shortcut gives the exact test's verdict and point for every span of
// the run, at tolerances far from and right at the edge where the verdict turns.
TEST_P(QuickSplit, AgreesWithTheExactTest) {
  const auto& c = GetParam();
  const std::vector<Point> p = WobblyRun(c.seed, c.count, c.spread);
  const auto n = static_cast<int32_t>(p.size());
  int checked = 0;
  for (int32_t a = 0; a + 1 < n; a += 3)
    for (int32_t b = a + 1; b < n; b += 5) {
      const double edge = SplitEdge(p, a, b);
      for (const double t : {0.01, 0.4, 1.2, edge, std::nextafter(edge, 0.0),
                             std::nextafter(edge, 1e9), edge * (1 + 1e-12), edge * (1 - 1e-12)}) {
        ASSERT_EQ(SplitPoint(p, a, b, t), ExactSplitPoint(p, a, b, t))
            << "span " << a << ".." << b << " at tolerance " << t;
        ++checked;
      }
    }
  EXPECT_GT(checked, 100);
}

INSTANTIATE_TEST_SUITE_P(
    Table, QuickSplit,
    ::testing::Values(SplitCase{"NearlyStraight", 1, 60, 3}, SplitCase{"Wobbly", 2, 80, 40},
                      SplitCase{"Rough", 3, 50, 400},
                      // Points repeat along the run, so some spans end where they start.
                      SplitCase{"Repeats", 4, 70, 0}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace vorla
