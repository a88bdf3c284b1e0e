// Path rendering onto a recording surface: geometry, pens, brushes, colours and order.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "EditorTestSupport.h"
#include "editor/RecordingSurface.h"

namespace vorla::test {
namespace {

const Pen kBlack1{PenStyle::Solid, 1, kBlack};
const Pen kRed1{PenStyle::Solid, 1, kRed};
const Pen kRed2{PenStyle::Solid, 2, kRed};
const Pen kBlue1{PenStyle::Solid, 1, kBlue};
const Pen kGreen1{PenStyle::Solid, 1, kGreen};
const Brush kNoBrush{};

DrawCall Move(Point p, Pen pen, Brush brush = kNoBrush) {
  return {DrawOp::MoveTo, {p, {}, {}}, {}, pen, brush};
}
DrawCall Line(Point p, Pen pen, Brush brush = kNoBrush) {
  return {DrawOp::LineTo, {p, {}, {}}, {}, pen, brush};
}
DrawCall Curve(Point a, Point b, Point c, Pen pen) {
  return {DrawOp::Bezier, {a, b, c}, {}, pen, kNoBrush};
}
// A marker around (x, y): box x-3..x+4, y-3..y+4.
DrawCall Mark(DrawOp shape, Point p, Pen pen, Brush brush = kNoBrush) {
  return {shape, {}, {p.x - 3, p.y - 3, p.x + 4, p.y + 4}, pen, brush};
}

::testing::AssertionResult SameCalls(const std::vector<DrawCall>& got,
                                     const std::vector<DrawCall>& want) {
  std::string text;
  bool same = got.size() == want.size();
  for (size_t k = 0; k < std::max(got.size(), want.size()); ++k) {
    const std::string g = k < got.size() ? Describe(got[k]) : "-";
    const std::string w = k < want.size() ? Describe(want[k]) : "-";
    if (g != w) same = false;
    text += (g == w ? "  " : "! ") + g + (g == w ? "" : "   want " + w) + "\n";
  }
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\n" << text;
}

class Render : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.SetHost(&host);
    // What the view left on the surface before calling; every operation puts it back.
    surface.SelectPen({PenStyle::Solid, 5, {1, 2, 3}});
    surface.SelectBrush({false, {9, 9, 9}});
  }
  void ExpectRestored() {
    EXPECT_EQ(surface.CurrentPen(), (Pen{PenStyle::Solid, 5, {1, 2, 3}}));
    EXPECT_EQ(surface.CurrentBrush(), (Brush{false, {9, 9, 9}}));
  }
  FakeHost host;
  CEditBezier engine;
  RecordingSurface surface;
};

struct MarkerCase {
  int32_t type;
  int filled;
  int32_t flags;
  DrawOp shape;
  Color color;
  bool ownBrush;
};

TEST_F(Render, PointMarkerShapeColourAndBrush) {
  const MarkerCase cases[] = {
      {6, 0, 0x00, DrawOp::Rectangle, kRed, false},
      {2, 0, 0x00, DrawOp::Rectangle, kRed, false},
      {3, 0, 0x00, DrawOp::Rectangle, kRed, false},
      {4, 0, 0x00, DrawOp::Ellipse, kBlue, false},
      {5, 0, 0x00, DrawOp::Ellipse, kBlue, false},
      {4, 0, 0x80, DrawOp::Ellipse, kRed, false},  // a marked curve end
      {4, 1, 0x00, DrawOp::Ellipse, kBlue, true},  // filled
      {2, 1, 0x00, DrawOp::Rectangle, kRed, true},
      {2, 0, 0x01, DrawOp::Rectangle, kGreen, true},  // selected: green, always filled
      {4, 0, 0x81, DrawOp::Ellipse, kGreen, true},
  };
  for (const auto& c : cases) {
    surface.Clear();
    DrawPointMarker(surface, 10, 20, c.type, c.filled, c.flags);
    const Brush brush = c.ownBrush ? Brush{false, c.color} : Brush{false, {9, 9, 9}};
    EXPECT_TRUE(
        SameCalls(surface.Calls(), {Mark(c.shape, {10, 20}, {PenStyle::Solid, 1, c.color}, brush)}))
        << "type " << c.type << " filled " << c.filled << " flags " << c.flags;
    ExpectRestored();
  }
}

TEST_F(Render, PathWithMarkersThenOutlineAndTheModelUntouched) {
  engine.LoadPath({{0, 0, PT_MOVETO},
                   {10, 0, PT_LINETO},
                   {20, 0, PT_BEZIERTO},
                   {20, 10, PT_BEZIERTO},
                   {10, 10, PT_BEZIERTO | PT_CLOSEFIGURE},
                   {40, 40, PT_MOVETO},
                   {50, 40, PT_LINETO},
                   {40, 50, PT_LINETO | PT_CLOSEFIGURE}});
  const Brush keep{false, {9, 9, 9}};
  const Pts base = engine.Base(), edit = engine.Edit();
  engine.DrawPath(surface, 254, 100);
  EXPECT_TRUE(surface.IsTransparent());
  EXPECT_TRUE(SameCalls(
      surface.Calls(),
      {Mark(DrawOp::Rectangle, {0, 0}, kRed1, keep), Move({0, 0}, kBlack1, keep),
       Mark(DrawOp::Rectangle, {10, 0}, kRed1, keep), Line({10, 0}, kBlack1, keep),
       Mark(DrawOp::Ellipse, {20, 0}, kBlue1, keep), Mark(DrawOp::Ellipse, {20, 10}, kBlue1, keep),
       Mark(DrawOp::Rectangle, {10, 10}, kRed1, keep), Curve({20, 0}, {20, 10}, {10, 10}, kBlack1),
       Line({0, 0}, kBlack1, keep), Mark(DrawOp::Rectangle, {40, 40}, kRed1, keep),
       Move({40, 40}, kBlack1, keep), Mark(DrawOp::Rectangle, {50, 40}, kRed1, keep),
       Line({50, 40}, kBlack1, keep), Mark(DrawOp::Rectangle, {40, 50}, kRed1, keep),
       Line({40, 50}, kBlack1, keep), Mark(DrawOp::Rectangle, {40, 50}, kRed1, keep),
       Line({40, 40}, kBlack1, keep)}));
  ExpectRestored();
  // Drawing reads the engine only.
  EXPECT_EQ(engine.Base(), base);
  EXPECT_EQ(engine.Edit(), edit);
}

// With markers kept to the loops being edited, the outlines are drawn as with every marker,
// and the markers left are exactly those of the current vertex's loop and the selected ones.
struct EditedLoopsCase {
  const char* name;
  int32_t cur;
  Rect select;  // nothing selected when empty
  std::vector<Point> marked;
};

class RenderEditedLoops : public Render, public ::testing::WithParamInterface<EditedLoopsCase> {};

TEST_P(RenderEditedLoops, MarkersOnlyWhereEditing) {
  const EditedLoopsCase& c = GetParam();
  // Three loops: a curve loop, a triangle, and a triangle that ends at the next start.
  engine.LoadPath({{0, 0, 6},
                   {20, 0, 4},
                   {20, 10, 4},
                   {10, 10, 5},
                   {40, 40, 6},
                   {50, 40, 2},
                   {40, 50, 3},
                   {70, 70, 6},
                   {80, 70, 2},
                   {70, 80, 2}});
  if (c.select.right > c.select.left) {
    ASSERT_EQ(engine.SelectLoopsInRect(c.select), 1);
  }
  if (c.cur >= 0) {
    ASSERT_EQ(engine.SetCurVertex(c.cur), 1);
  }
  const auto isMarker = [](const DrawCall& d) {
    return d.op == DrawOp::Rectangle || d.op == DrawOp::Ellipse;
  };
  engine.DrawPath(surface, 254, 100);
  std::vector<DrawCall> all = surface.Calls();
  surface.Clear();
  engine.DrawPath(surface, 254, 100, CEditBezier::Markers::kEditedLoops);
  const std::vector<DrawCall> some = surface.Calls();
  ExpectRestored();

  std::vector<DrawCall> outlines, kept;
  std::copy_if(all.begin(), all.end(), std::back_inserter(outlines),
               [&](const DrawCall& d) { return !isMarker(d); });
  std::vector<DrawCall> someOutlines;
  std::copy_if(some.begin(), some.end(), std::back_inserter(someOutlines),
               [&](const DrawCall& d) { return !isMarker(d); });
  EXPECT_TRUE(SameCalls(someOutlines, outlines)) << "the outlines themselves stay";
  // Of all the markers, the ones at the kept points, in their order and colours.
  std::copy_if(all.begin(), all.end(), std::back_inserter(kept), [&](const DrawCall& d) {
    const Point centre{d.box.left + 3, d.box.top + 3};
    return isMarker(d) && std::find(c.marked.begin(), c.marked.end(), centre) != c.marked.end();
  });
  std::vector<DrawCall> someMarkers;
  std::copy_if(some.begin(), some.end(), std::back_inserter(someMarkers), isMarker);
  EXPECT_TRUE(SameCalls(someMarkers, kept));
}

const std::vector<Point> kCurveLoop = {{0, 0}, {20, 0}, {20, 10}, {10, 10}};
const std::vector<Point> kTriangle = {{40, 40}, {50, 40}, {40, 50}};
const std::vector<Point> kOpenTriangle = {{70, 70}, {80, 70}, {70, 80}};

std::vector<Point> Join(std::vector<Point> a, const std::vector<Point>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Loops, RenderEditedLoops,
    ::testing::Values(EditedLoopsCase{"NothingEdited", -1, {}, {}},
                      EditedLoopsCase{"CurrentControlPoint", 2, {}, kCurveLoop},
                      EditedLoopsCase{"CurrentLastOfTriangle", 6, {}, kTriangle},
                      EditedLoopsCase{"CurrentInUnclosedLoop", 8, {}, kOpenTriangle},
                      EditedLoopsCase{"SelectedTriangle", -1, {35, 35, 45, 45}, kTriangle},
                      EditedLoopsCase{"CurrentAndSelected",
                                      0,
                                      {65, 65, 75, 75},
                                      Join(kCurveLoop, kOpenTriangle)}),
    [](const ::testing::TestParamInfo<EditedLoopsCase>& param) { return param.param.name; });

// A curve's end as the current vertex is an anchor: a filled red circle, whether or not the
// path has been drawn since it was loaded.
TEST_F(Render, CurrentCurveEndIsARedCircle) {
  engine.LoadPath({{0, 0, PT_MOVETO},
                   {20, 0, PT_BEZIERTO},
                   {20, 10, PT_BEZIERTO},
                   {10, 10, PT_BEZIERTO | PT_CLOSEFIGURE}});
  engine.SetCurVertex(3);
  engine.DrawCurVertex(surface, 254, 100);
  ASSERT_FALSE(surface.Calls().empty());
  const DrawCall& marker = surface.Calls().back();
  EXPECT_EQ(marker.op, DrawOp::Ellipse);
  EXPECT_EQ(marker.pen.color, kRed);
  EXPECT_EQ(marker.brush, (Brush{false, kRed}));
}

TEST_F(Render, PathIsScaledAndSelectedMarkersAreGreenFilled) {
  engine.LoadPath({{0, 0, PT_MOVETO}, {254, 0, PT_LINETO}, {0, 127, PT_LINETO | PT_CLOSEFIGURE}});
  engine.SelectLoopsInRect({0, 0, 1, 1});
  engine.DrawPath(surface, 400, 50);  // 254 units -> 200 pixels
  const auto& calls = surface.Calls();
  ASSERT_EQ(calls.size(), 8u);
  EXPECT_EQ(calls[2].box, (Rect{197, -3, 204, 4}));
  for (const size_t k : {0u, 2u, 4u, 6u}) {
    EXPECT_EQ(calls[k].pen, kGreen1) << k;
    EXPECT_EQ(calls[k].brush, (Brush{false, kGreen})) << k;
  }
  EXPECT_EQ(calls[5].pts[0], (Point{0, 100}));
}

TEST_F(Render, NothingWithoutWorkingPathOrView) {
  engine.LoadPath({{0, 0, PT_MOVETO}, {10, 0, PT_LINETO}, {0, 10, PT_LINETO | PT_CLOSEFIGURE}});
  engine.SetCurVertex(1);
  host.m_hasView = false;
  engine.DrawPath(surface, 254, 100);
  engine.SelectLoopsInRect({0, 0, 1, 1});
  engine.DrawSelectedLoops(surface, 0, 0, kBlack);
  EXPECT_EQ(surface.CallCount(), 0u);
  host.m_hasView = true;
  // The working path emptied, the committed one still full.
  engine.SelectLoopsInRect({0, 0, 1, 1});
  engine.DeleteSelectedLoops();
  engine.DrawPath(surface, 254, 100);
  engine.DrawCurVertex(surface, 254, 100);
  engine.DrawCurVertexDotted(surface, 254, 100, 1);
  engine.DrawSelectedLoops(surface, 0, 0, kBlack);
  EXPECT_EQ(surface.CallCount(), 0u);
}

TEST_F(Render, CurrentLastPointHighlightsTheClosingLine) {
  engine.LoadPath(Square());
  engine.SetCurVertex(3);  // handles 2, 3, 0
  engine.DrawCurVertex(surface, 254, 100);
  const Brush keep{false, {9, 9, 9}};
  EXPECT_TRUE(SameCalls(
      surface.Calls(),
      {Move({100, 100}, kBlack1, keep), Line({0, 100}, kBlack1, keep), Line({0, 0}, kBlack1, keep),
       Move({0, 100}, kRed2, keep), Line({0, 0}, kRed2, keep),
       Mark(DrawOp::Rectangle, {0, 100}, kRed1, Brush{false, kRed})}));
  ExpectRestored();
}

TEST_F(Render, CurrentStartHighlightsItsFirstSegment) {
  engine.LoadPath(Square());
  engine.SetCurVertex(0);  // handles 3, 0, 1
  engine.DrawCurVertex(surface, 254, 100);
  const Brush keep{false, {9, 9, 9}};
  EXPECT_TRUE(SameCalls(
      surface.Calls(),
      {Move({0, 100}, kBlack1, keep), Line({0, 0}, kBlack1, keep), Line({100, 0}, kRed2, keep),
       Mark(DrawOp::Rectangle, {0, 0}, kRed1, Brush{false, kRed})}));
}

TEST_F(Render, CurrentControlPointDrawsItsCurveRed) {
  engine.LoadPath({{0, 0, PT_MOVETO},
                   {10, 0, PT_BEZIERTO},
                   {20, 0, PT_BEZIERTO},
                   {30, 0, PT_BEZIERTO},
                   {30, 30, PT_LINETO},
                   {0, 30, PT_LINETO | PT_CLOSEFIGURE}});
  engine.SetCurVertex(1);  // handles 0, 1, 2, 3
  engine.DrawCurVertex(surface, 254, 100);
  const auto& calls = surface.Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(Describe(calls[1]), Describe(Curve({10, 0}, {20, 0}, {30, 0}, kRed2)));
  EXPECT_EQ(Describe(calls[2]),
            Describe(Mark(DrawOp::Ellipse, {10, 0}, kBlue1, Brush{false, kBlue})));

  // At the curve's end: the curve before it black, the segment after it red; after a
  // DrawPath the end point carries its mark and its filled circle turns red.
  engine.DrawPath(surface, 254, 100);
  surface.Clear();
  engine.SetCurVertex(3);  // handles 0, 1, 2, 3, 4
  engine.DrawCurVertex(surface, 254, 100);
  ASSERT_EQ(surface.Calls().size(), 4u);
  EXPECT_EQ(surface.Calls()[1].pen, kBlack1);
  EXPECT_EQ(Describe(surface.Calls()[2]), Describe(Line({30, 30}, kRed2, Brush{false, {9, 9, 9}})));
  EXPECT_EQ(Describe(surface.Calls()[3]),
            Describe(Mark(DrawOp::Ellipse, {30, 0}, kRed1, Brush{false, kRed})));
}

TEST_F(Render, DottedPreviewFollowsTheLivePositions) {
  engine.LoadPath(Square());
  engine.SetCurVertex(1);
  engine.MoveCurVertex(50, 50);
  engine.DrawCurVertexDotted(surface, 254, 100, 0);
  EXPECT_EQ(surface.CallCount(), 0u);
  engine.DrawCurVertexDotted(surface, 254, 100, 1);
  const Pen dot{PenStyle::Dot, 1, kBlack};
  const Brush keep{false, {9, 9, 9}};
  EXPECT_TRUE(SameCalls(surface.Calls(), {Move({0, 0}, dot, keep), Line({50, 50}, dot, keep),
                                          Line({100, 100}, dot, keep)}));
  ExpectRestored();

  surface.Clear();
  engine.SetCurVertex(3);
  engine.MoveCurVertex(10, 90);
  engine.DrawCurVertexDotted(surface, 254, 100, 1);
  EXPECT_TRUE(SameCalls(surface.Calls(), {Move({100, 100}, dot, keep), Line({10, 90}, dot, keep),
                                          Line({0, 0}, dot, keep), Move({10, 90}, dot, keep),
                                          Line({0, 0}, dot, keep)}));
}

TEST_F(Render, SelectedLoopsAtAnOffsetInOneColour) {
  Pts path = {{500, 500, PT_MOVETO}, {600, 500, PT_LINETO}, {550, 600, PT_LINETO | PT_CLOSEFIGURE}};
  const Pts curve = {{0, 0, PT_MOVETO},
                     {10, -10, PT_BEZIERTO},
                     {20, -10, PT_BEZIERTO},
                     {30, 0, PT_BEZIERTO | PT_CLOSEFIGURE}};
  path.insert(path.end(), curve.begin(), curve.end());
  engine.LoadPath(path);
  engine.SelectLoopsInRect({0, 0, 1, 1});
  engine.DrawSelectedLoops(surface, 5, 7, kWhite);
  const Pen white{PenStyle::Solid, 1, kWhite};
  const Brush keep{false, {9, 9, 9}};
  EXPECT_TRUE(SameCalls(surface.Calls(), {Move({5, 7}, white, keep), Line({5, 7}, white, keep),
                                          Curve({15, -3}, {25, -3}, {35, 7}, white),
                                          Move({35, 7}, white, keep), Line({5, 7}, white, keep)}));
  ExpectRestored();
}

// The strokes a recording draws: (from, to) for lines of nonzero length and
// (from, c1, c2, end) for curves, in a canonical order.
std::vector<std::vector<int32_t>> Strokes(const std::vector<DrawCall>& calls) {
  std::vector<std::vector<int32_t>> strokes;
  Point at{};
  for (const auto& c : calls) {
    if (c.op == DrawOp::MoveTo) {
      at = c.pts[0];
    } else if (c.op == DrawOp::LineTo) {
      if (!(at == c.pts[0])) strokes.push_back({at.x, at.y, c.pts[0].x, c.pts[0].y});
      at = c.pts[0];
    } else if (c.op == DrawOp::Bezier) {
      strokes.push_back(
          {at.x, at.y, c.pts[0].x, c.pts[0].y, c.pts[1].x, c.pts[1].y, c.pts[2].x, c.pts[2].y});
      at = c.pts[2];
    }
  }
  std::sort(strokes.begin(), strokes.end());
  return strokes;
}

TEST_F(Render, SelectedLoopsInPlaceRetraceTheOutline) {
  engine.LoadPath({{0, 0, PT_MOVETO},
                   {40, 0, PT_LINETO},
                   {50, 10, PT_BEZIERTO},
                   {50, 30, PT_BEZIERTO},
                   {40, 40, PT_BEZIERTO},
                   {0, 40, PT_LINETO | PT_CLOSEFIGURE},
                   {10, 10, PT_MOVETO},
                   {20, 10, PT_BEZIERTO},
                   {30, 20, PT_BEZIERTO},
                   {10, 30, PT_BEZIERTO | PT_CLOSEFIGURE}});
  engine.SelectLoopsInRect({0, 0, 1, 1});
  engine.SelectLoopsInRect({10, 10, 11, 11});
  engine.DrawPath(surface, 254, 100);
  const auto outline = Strokes(surface.Calls());
  surface.Clear();
  engine.DrawSelectedLoops(surface, 0, 0, kBlack);
  EXPECT_EQ(Strokes(surface.Calls()), outline);
  EXPECT_EQ(outline.size(), 6u);
}

struct TruncatedWalkCase {
  const char* name;
  int (*walk)(CEditBezier& engine, RecordingSurface& surface);
  int releaseResult;
};

class TruncatedCurve : public Render, public ::testing::WithParamInterface<TruncatedWalkCase> {};

// A Bezier triple cut short by the end of the array is an index fault for every walk, not a
// quiet stop: debug builds stop, release builds refuse where the walk has a result.
TEST_P(TruncatedCurve, IsAnIndexFault) {
  const Pts path = {
      {0, 0, PT_MOVETO}, {100, 0, PT_LINETO}, {100, 100, PT_BEZIERTO}, {0, 100, PT_BEZIERTO}};
  engine.LoadPath(path);
  engine.SelectLoopsInRect({0, 0, 1, 1});
  const auto walk = GetParam().walk;
#ifdef NDEBUG
  EXPECT_EQ(walk(engine, surface), GetParam().releaseResult);
  EXPECT_EQ(engine.GetMoveRect(), (Rect{0, 0, 0, 0}));
#else
  EXPECT_DEATH(walk(engine, surface), "index outside");
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Render, TruncatedCurve,
    ::testing::Values(TruncatedWalkCase{"DrawPath",
                                        [](CEditBezier& e, RecordingSurface& s) {
                                          e.DrawPath(s, 254, 100);
                                          return 0;
                                        },
                                        0},
                      TruncatedWalkCase{"DrawSelectedLoops",
                                        [](CEditBezier& e, RecordingSurface& s) {
                                          e.DrawSelectedLoops(s, 0, 0, kBlack);
                                          return 0;
                                        },
                                        0},
                      TruncatedWalkCase{"HitTestSegment",
                                        [](CEditBezier& e, RecordingSurface&) {
                                          int32_t first = 0, last = 0;
                                          return e.HitTestSegment(50, 50, 6, &first, &last);
                                        },
                                        EDIT_INDEX_FAULT},
                      TruncatedWalkCase{
                          "MakeMoveRegion",
                          [](CEditBezier& e, RecordingSurface&) { return e.MakeMoveRegion(); },
                          EDIT_INDEX_FAULT}),
    CaseName());

}  // namespace
}  // namespace vorla::test
