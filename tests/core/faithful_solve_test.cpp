// The faithful tracer's least-squares solves on points taken from known cubics at known
// parameters: each solve must give the cubic back, and refuse or fall back where the points
// do not determine it.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "core/FaithfulTrace_p.h"

namespace vorla {
namespace {

using faithful::Normal;
using faithful::Vec;

struct Cubic {
  std::string name;
  Vec p0, p1, p2, p3;
};
std::ostream& operator<<(std::ostream& os, const Cubic& c) { return os << c.name; }

Vec At(const Cubic& c, double u) {
  const double v = 1 - u;
  return v * v * v * c.p0 + 3 * u * v * v * c.p1 + 3 * u * u * v * c.p2 + u * u * u * c.p3;
}

// The sums over `count` points at parameters spread unevenly over (0, 1), as a
// reparameterized piece has them.
Normal SumsOf(const Cubic& c, int count) {
  Normal m;
  for (int k = 1; k <= count; ++k) {
    const double s = static_cast<double>(k) / (count + 1);
    const double u = s + 0.15 * s * (1 - s);
    m.Add(u, At(c, u), c.p0, c.p3);
  }
  return m;
}

void ExpectNear(Vec got, Vec want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-7) << what;
  EXPECT_NEAR(got.y, want.y, 1e-7) << what;
}

class Solves : public ::testing::TestWithParam<Cubic> {};

// Page-sized coordinates, as the tracer meets them far from the origin.
INSTANTIATE_TEST_SUITE_P(
    Known, Solves,
    ::testing::Values(Cubic{"arch", {0, 0}, {3, 6}, {9, 6}, {12, 0}},
                      Cubic{"s_bend", {2, 1}, {8, 9}, {4, -7}, {11, 2}},
                      Cubic{"near_straight", {0, 0}, {10, 0.2}, {20, -0.1}, {30, 0}},
                      Cubic{"short_and_long_arm", {0, 0}, {0.5, 1}, {6, 12}, {10, 3}},
                      Cubic{
                          "far_on_a_page", {4001, 3207}, {4004, 3212}, {4011, 3213}, {4013, 3206}}),
    [](const ::testing::TestParamInfo<Cubic>& p) { return p.param.name; });

TEST_P(Solves, FreeFitGivesTheCubicBack) {
  const Cubic& c = GetParam();
  Vec p1, p2;
  ASSERT_TRUE(faithful::SolveFree(SumsOf(c, 9), c.p0, c.p3, p1, p2));
  ExpectNear(p1, c.p1, "p1");
  ExpectNear(p2, c.p2, "p2");
}

TEST_P(Solves, FitWithBothTangentsGivesTheArmsBack) {
  const Cubic& c = GetParam();
  const Vec t0 = faithful::Unit(c.p1 - c.p0), t1 = faithful::Unit(c.p2 - c.p3);
  Vec p1, p2;
  faithful::SolveArms(SumsOf(c, 9), c.p0, c.p3, t0, t1, p1, p2);
  ExpectNear(p1, c.p1, "p1");
  ExpectNear(p2, c.p2, "p2");
}

TEST_P(Solves, FitWithTheStartTangentGivesTheCubicBack) {
  const Cubic& c = GetParam();
  const Vec t0 = faithful::Unit(c.p1 - c.p0);
  Vec p1, p2;
  ASSERT_TRUE(faithful::SolveStartFixed(SumsOf(c, 9), c.p0, c.p3, t0, p1, p2));
  ExpectNear(p1, c.p1, "p1");
  ExpectNear(p2, c.p2, "p2");
}

TEST_P(Solves, TwoPointsDetermineAFreeFitOneDoesNot) {
  const Cubic& c = GetParam();
  Vec p1, p2;
  EXPECT_TRUE(faithful::SolveFree(SumsOf(c, 2), c.p0, c.p3, p1, p2));
  ExpectNear(p1, c.p1, "p1");
  EXPECT_FALSE(faithful::SolveFree(SumsOf(c, 1), c.p0, c.p3, p1, p2));
  EXPECT_FALSE(
      faithful::SolveStartFixed(Normal{}, c.p0, c.p3, faithful::Unit(c.p1 - c.p0), p1, p2));
}

// Tangents that point away from the points give negative arms; the solve then takes a third
// of the chord along each tangent instead of a loop back.
TEST_P(Solves, ArmsAgainstThePointsFallBackToAThirdOfTheChord) {
  const Cubic& c = GetParam();
  const Vec t0 = -1.0 * faithful::Unit(c.p1 - c.p0), t1 = -1.0 * faithful::Unit(c.p2 - c.p3);
  Vec p1, p2;
  faithful::SolveArms(SumsOf(c, 9), c.p0, c.p3, t0, t1, p1, p2);
  const double third = faithful::Norm(c.p3 - c.p0) / 3;
  ExpectNear(p1, c.p0 + third * t0, "p1");
  ExpectNear(p2, c.p3 + third * t1, "p2");
}

}  // namespace
}  // namespace vorla
