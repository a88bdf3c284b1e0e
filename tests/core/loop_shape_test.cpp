// The shape measures on hand-drawn paths whose crossings, turning signs and joins can be
// counted by eye.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "core/LoopShape.h"
#include "core/Path.h"

namespace vorla {
namespace {

constexpr int32_t M = PT_MOVETO, L = PT_LINETO, C = PT_BEZIERTO, Z = PT_CLOSEFIGURE;

struct ShapeCase {
  std::string name;
  BezierPath path;  // in units of 10 to the pixel
  int64_t pieces, joins, slight, signChanges, crossings;
};

void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.name; }

class Shape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Shape, IsMeasuredAsDrawn) {
  const ShapeCase& c = GetParam();
  ShapeOptions options;
  options.unitsPerPixel = 10;
  ShapeReport report;
  ASSERT_EQ(MeasureShape(c.path, options, report), 1);
  EXPECT_EQ(report.pieces, c.pieces);
  EXPECT_EQ(report.joins, c.joins);
  EXPECT_EQ(report.slightJoins, c.slight);
  EXPECT_EQ(report.signChanges, c.signChanges);
  EXPECT_EQ(report.crossings, c.crossings);
  EXPECT_EQ(CountCrossings(c.path, 10), c.crossings);
}

INSTANTIATE_TEST_SUITE_P(
    Drawn, Shape,
    ::testing::Values(
        // The closing line back to the start is a piece of its own.
        ShapeCase{
            "square", {{0, 0, M}, {100, 0, L}, {100, 100, L}, {0, 100, L | Z}}, 4, 4, 0, 0, 0},
        ShapeCase{
            "bow_tie", {{0, 0, M}, {100, 100, L}, {100, 0, L}, {0, 100, L | Z}}, 4, 4, 0, 2, 1},
        // Two squares overlapping at a corner cross twice; two meeting at a corner touch.
        ShapeCase{"overlapping_squares",
                  {{0, 0, M},
                   {60, 0, L},
                   {60, 60, L},
                   {0, 60, L | Z},
                   {40, 40, M},
                   {100, 40, L},
                   {100, 100, L},
                   {40, 100, L | Z}},
                  8,
                  8,
                  0,
                  0,
                  2},
        ShapeCase{"squares_meeting_at_a_corner",
                  {{0, 0, M},
                   {50, 0, L},
                   {50, 50, L},
                   {0, 50, L | Z},
                   {50, 50, M},
                   {100, 50, L},
                   {100, 100, L},
                   {50, 100, L | Z}},
                  8,
                  8,
                  0,
                  0,
                  0},
        // A bend of about 20 degrees in the top side of a square, outwards and inwards: only
        // the dent turns the other way.
        ShapeCase{"kinked_square",
                  {{0, 0, M}, {50, -9, L}, {100, 0, L}, {100, 100, L}, {0, 100, L | Z}},
                  5,
                  5,
                  1,
                  0,
                  0},
        ShapeCase{"dented_square",
                  {{0, 0, M}, {50, 9, L}, {100, 0, L}, {100, 100, L}, {0, 100, L | Z}},
                  5,
                  5,
                  1,
                  2,
                  0},
        // A cubic whose control points cross over loops once over itself, turning the other
        // way from the closing line at both of its ends.
        ShapeCase{"looping_cubic",
                  {{0, 0, M}, {150, 100, C}, {-50, 100, C}, {100, 0, C | Z}},
                  2,
                  2,
                  0,
                  2,
                  1},
        // A round shape of two smooth arcs: no sign change, no slight join.
        ShapeCase{"lens",
                  {{0, 0, M},
                   {30, -40, C},
                   {70, -40, C},
                   {100, 0, C},
                   {70, 40, C},
                   {30, 40, C},
                   {0, 0, C | Z}},
                  2,
                  2,
                  0,
                  0,
                  0}),
    [](const ::testing::TestParamInfo<ShapeCase>& p) { return p.param.name; });

TEST(Shape, RefusesABrokenPath) {
  ShapeReport report;
  report.pieces = 7;
  EXPECT_EQ(MeasureShape({{0, 0, L}, {10, 10, L}}, ShapeOptions{}, report), 0);
  EXPECT_EQ(report.pieces, 0);
}

}  // namespace
}  // namespace vorla
