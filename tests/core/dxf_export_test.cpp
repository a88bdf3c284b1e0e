// DXF drawings of symbol data, read back by the tests' own reader: closed polylines on one
// layer, millimetres with y up, curves within a hundredth of a millimetre.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/DxfExport.h"
#include "tests/core/DxfReader.h"

namespace vorla {
namespace {

using test::DxfDrawing;
using test::HeaderValue;
using test::ReadDxf;

SymbolRecord Outgoing(const BezierPath& path) {
  SymbolRecord r;
  BuildRecordFromPath(path, r);
  return MakeOutgoingRecord(r);
}

DxfDrawing Read(const SymbolRecord& outgoing) {
  DxfDrawing d;
  std::string why;
  EXPECT_TRUE(ReadDxf(SymbolToDxf(outgoing), &d, &why)) << why;
  return d;
}

// A square 20 × 10 mm with a square hole, in units of 0.1 mm, y down.
const BezierPath kFrame = {{0, 0, PT_MOVETO},     {200, 0, PT_LINETO},
                           {200, 100, PT_LINETO}, {0, 100, PT_LINETO | PT_CLOSEFIGURE},
                           {50, 20, PT_MOVETO},   {50, 80, PT_LINETO},
                           {150, 80, PT_LINETO},  {150, 20, PT_LINETO | PT_CLOSEFIGURE}};

TEST(DxfExport, OneClosedPolylinePerLoopOnOneLayerInMillimetres) {
  const SymbolRecord r = Outgoing(kFrame);
  const DxfDrawing d = Read(r);
  EXPECT_EQ(HeaderValue(d, "$ACADVER", 1), "AC1009");
  EXPECT_EQ(HeaderValue(d, "$INSUNITS", 70), "4");
  EXPECT_EQ(std::stod(HeaderValue(d, "$EXTMAX", 10)), 20.1);
  EXPECT_EQ(std::stod(HeaderValue(d, "$EXTMAX", 20)), 10.1);
  ASSERT_EQ(d.polylines.size(), 2u);
  EXPECT_TRUE(d.otherEntities.empty());
  ASSERT_EQ(d.layers.size(), 1u);
  for (const auto& p : d.polylines) {
    EXPECT_EQ(p.layer, d.layers[0]);
    EXPECT_EQ(p.flags & 1, 1) << "closed";
    EXPECT_EQ(p.vertices.size(), 4u) << "the start is not repeated at the end";
  }
  // y up: the top edge of the drawing (y = 0 in the record) is at the height, 10.1 mm.
  const auto& outer = d.polylines[0].vertices;
  EXPECT_DOUBLE_EQ(outer[0].first, 0.0);
  EXPECT_DOUBLE_EQ(outer[0].second, 10.1);
  EXPECT_DOUBLE_EQ(outer[2].first, 20.0);
  EXPECT_DOUBLE_EQ(outer[2].second, 0.1);
  const auto& hole = d.polylines[1].vertices;
  EXPECT_DOUBLE_EQ(hole[1].first, 5.0);
  EXPECT_DOUBLE_EQ(hole[1].second, 2.1);
}

struct Point2 {
  double x = 0, y = 0;
};

// Points on a cubic Bezier.
Point2 BezierAt(const Point2 p[4], double t) {
  const double u = 1 - t;
  const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, e = t * t * t;
  return {a * p[0].x + b * p[1].x + c * p[2].x + e * p[3].x,
          a * p[0].y + b * p[1].y + c * p[2].y + e * p[3].y};
}

double DistanceToSegment(Point2 q, Point2 a, Point2 b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  const double t =
      len2 > 0 ? std::clamp(((q.x - a.x) * dx + (q.y - a.y) * dy) / len2, 0.0, 1.0) : 0;
  return std::hypot(q.x - (a.x + t * dx), q.y - (a.y + t * dy));
}

struct CurveCase {
  const char* name;
  BezierPath path;
};

class DxfCurveTest : public ::testing::TestWithParam<CurveCase> {};

// Every point of each curve lies within 0.01 mm of the polyline (and the three-decimal
// rounding of the file).
TEST_P(DxfCurveTest, FlattenedWithinAHundredthOfAMillimetre) {
  const BezierPath& path = GetParam().path;
  const SymbolRecord r = Outgoing(path);
  const DxfDrawing d = Read(r);
  ASSERT_EQ(d.polylines.size(), 1u);
  std::vector<Point2> poly;
  for (const auto& [x, y] : d.polylines[0].vertices) poly.push_back({x, y});
  poly.push_back(poly.front());
  // The curve in the drawing's millimetres, y up, from the outgoing record's points.
  auto mm = [&](const Point& p) { return Point2{p.x / 10.0, (r.header.height - p.y) / 10.0}; };
  size_t curves = 0;
  for (size_t i = 1; i + 2 < r.points.size(); ++i) {
    if ((r.kinds[i] & 0xFE) != 4) continue;
    const Point2 c[4] = {mm(r.points[i - 1]), mm(r.points[i]), mm(r.points[i + 1]),
                         mm(r.points[i + 2])};
    ++curves;
    for (int k = 0; k <= 400; ++k) {
      const Point2 q = BezierAt(c, k / 400.0);
      double nearest = 1e9;
      for (size_t j = 0; j + 1 < poly.size(); ++j)
        nearest = std::min(nearest, DistanceToSegment(q, poly[j], poly[j + 1]));
      ASSERT_LE(nearest, 0.0105) << "curve " << curves << " at t = " << k / 400.0;
    }
    i += 2;
  }
  EXPECT_GT(curves, 0u);
}

INSTANTIATE_TEST_SUITE_P(Curves, DxfCurveTest,
                         ::testing::Values(
                             // A circle of radius 10 mm as four quarter arcs.
                             CurveCase{"Circle",
                                       {{200, 100, PT_MOVETO},
                                        {200, 155, PT_BEZIERTO},
                                        {155, 200, PT_BEZIERTO},
                                        {100, 200, PT_BEZIERTO},
                                        {45, 200, PT_BEZIERTO},
                                        {0, 155, PT_BEZIERTO},
                                        {0, 100, PT_BEZIERTO},
                                        {0, 45, PT_BEZIERTO},
                                        {45, 0, PT_BEZIERTO},
                                        {100, 0, PT_BEZIERTO},
                                        {155, 0, PT_BEZIERTO},
                                        {200, 45, PT_BEZIERTO},
                                        {200, 100, PT_BEZIERTO | PT_CLOSEFIGURE}}},
                             // A tight S between straight runs, and a curve with a cusp-like turn.
                             CurveCase{"Mixed",
                                       {{0, 0, PT_MOVETO},
                                        {300, 0, PT_LINETO},
                                        {600, 0, PT_BEZIERTO},
                                        {0, 300, PT_BEZIERTO},
                                        {300, 300, PT_BEZIERTO},
                                        {0, 300, PT_LINETO},
                                        {30, 150, PT_BEZIERTO},
                                        {900, -200, PT_BEZIERTO},
                                        {0, 0, PT_BEZIERTO | PT_CLOSEFIGURE}}}),
                         [](const ::testing::TestParamInfo<CurveCase>& param) {
                           return std::string(param.param.name);
                         });

TEST(DxfExport, FiguresThatEncloseNothingAreLeftOut) {
  // Segments before any loop start, a loop of two points, then one real triangle.
  const SymbolRecord r = Outgoing({{5, 5, PT_LINETO},
                                   {0, 0, PT_MOVETO},
                                   {40, 0, PT_LINETO | PT_CLOSEFIGURE},
                                   {0, 0, PT_MOVETO},
                                   {40, 0, PT_LINETO},
                                   {0, 30, PT_LINETO | PT_CLOSEFIGURE}});
  const DxfDrawing d = Read(r);
  ASSERT_EQ(d.polylines.size(), 1u);
  EXPECT_EQ(d.polylines[0].vertices.size(), 3u);
}

TEST(DxfExport, EmptySymbolIsAnEmptyDrawing) {
  const DxfDrawing d = Read(Outgoing({}));
  EXPECT_TRUE(d.polylines.empty());
  EXPECT_EQ(HeaderValue(d, "$INSUNITS", 70), "4");
}

}  // namespace
}  // namespace vorla
