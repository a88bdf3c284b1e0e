// Transfer between path and engine, the current vertex with its related points, loop
// navigation, selection and the point hit test.

#include <gtest/gtest.h>

#include "EditorTestSupport.h"

namespace vorla::test {
namespace {

// Loop start, curve, straight, straight close: 0:6 1:4 2:4 3:4 4:2 5:3.
Pts CurveFirst() {
  return {{0, 0, PT_MOVETO},    {10, 0, PT_BEZIERTO}, {20, 0, PT_BEZIERTO},
          {30, 0, PT_BEZIERTO}, {30, 30, PT_LINETO},  {0, 30, PT_LINETO | PT_CLOSEFIGURE}};
}
// Ends on a curve: 0:6 1:2 2:4 3:4 4:5.
Pts CurveLast() {
  // The close flag sits on the curve's end point, 4 | 1 = 5, so the loop closes with a straight
  // line from (0, 20) back to the start.
  return {{0, 0, PT_MOVETO},
          {30, 0, PT_LINETO},
          {30, 10, PT_BEZIERTO},
          {20, 20, PT_BEZIERTO},
          {0, 20, PT_BEZIERTO | PT_CLOSEFIGURE}};
}
// A square, then a loop of two curves: 4:6 5:4 6:4 7:4 8:4 9:4 10:5.
Pts SquareThenCurves() {
  Pts p = Square();
  // The square takes indices 0 to 3, so this loop starts at 4. Its last curve ends at the
  // coordinates of its own start: points 4 and 10 coincide but stay separate entries.
  const Pts c = {{0, 0, PT_MOVETO},
                 {10, -10, PT_BEZIERTO},
                 {20, -10, PT_BEZIERTO},
                 {30, 0, PT_BEZIERTO},
                 {20, 10, PT_BEZIERTO},
                 {10, 10, PT_BEZIERTO},
                 {0, 0, PT_BEZIERTO | PT_CLOSEFIGURE}};
  p.insert(p.end(), c.begin(), c.end());
  return p;
}

TEST(Transfer, LoadMasksTypesAndStoreKeepsTheEngineMarks) {
  FakeHost host;
  CEditBezier engine;
  engine.SetHost(&host);
  // The bits above the low byte must be dropped on loading: 6 | 0x100 arrives as 6 and 2 | 0x8000
  // as 2. Otherwise stray bits in a document could pass for the engine's own marks.
  engine.LoadPath({{0, 0, 6 | 0x100}, {5, 0, 2 | 0x8000}, {0, 5, 3}});
  for (const auto& p : engine.Edit()) EXPECT_EQ(p.kind & ~0xFF, 0);
  EXPECT_EQ(engine.Edit(), engine.Base());
  EXPECT_FALSE(engine.AnchorBitmap().IsEmpty());

  // All three points lie in the rectangle, so the loop gets its marks in both copies before the
  // path is stored. The stored path must come out without them.
  ASSERT_EQ(engine.SelectLoopsInRect({0, 0, 10, 10}), 1);
  BezierPath stored;
  engine.StorePath(stored);
  EXPECT_EQ(stored,
            (Pts{{0, 0, PT_MOVETO}, {5, 0, PT_LINETO}, {0, 5, PT_LINETO | PT_CLOSEFIGURE}}));
  EXPECT_EQ(engine.Base()[1].kind, 2 | PT_SELECTED);  // the committed copy keeps the bits
  EXPECT_EQ(engine.Edit()[1].kind, 2 | PT_SELECTED);
  EXPECT_EQ(engine.IsPathChanged(stored), 0);  // selection alone is no change
}

// The setup gives the engine a selection, a move region and a current vertex first, so that the
// checks after Empty() have something to find if any of it were left behind.
TEST(Transfer, EmptyForgetsEverything) {
  FakeHost host;
  CEditBezier engine;
  engine.SetHost(&host);
  engine.LoadPath(Square());
  engine.SelectLoopsInRect({0, 0, 1, 1});
  engine.MakeMoveRegion();
  engine.SetCurVertex(2);
  engine.Empty();
  EXPECT_TRUE(engine.Edit().empty());
  EXPECT_TRUE(engine.Base().empty());
  EXPECT_TRUE(engine.Handles().empty());
  EXPECT_EQ(engine.GetCurVertex(), -1);
  EXPECT_EQ(engine.GetMoveRect(), (Rect{0, 0, 0, 0}));
  EXPECT_TRUE(engine.AnchorBitmap().IsAllWhite());
}

// Each variant differs from the loaded path in one respect. The shortened path agrees on its three
// remaining points, so only comparing the counts can tell it apart. No host is set: loading and
// comparing work without one.
TEST(Transfer, PathChangedOnCountPositionOrType) {
  CEditBezier engine;
  const Pts path = Square();
  engine.LoadPath(path);
  EXPECT_EQ(engine.IsPathChanged(path), 0);
  Pts moved = path;
  moved[2].y += 1;
  EXPECT_EQ(engine.IsPathChanged(moved), 1);
  Pts retyped = path;
  retyped[1].kind = 4;
  EXPECT_EQ(engine.IsPathChanged(retyped), 1);
  EXPECT_EQ(engine.IsPathChanged(Pts(path.begin(), path.begin() + 3)), 1);
}

// The handles include the vertex itself, at its place in drawing order. The anchor value is 1 for
// a loop start or segment end and 0 for a curve's control point.
struct HandleCase {
  const char* name;
  Pts path;
  int32_t vertex;
  std::vector<int32_t> handles;
  int anchor;
};

class HandleTable : public ::testing::TestWithParam<HandleCase> {};

TEST_P(HandleTable, RelatedPointsInDrawingOrder) {
  const auto& c = GetParam();
  CEditBezier engine;
  engine.LoadPath(c.path);
  ASSERT_EQ(engine.SetCurVertex(c.vertex), 1);
  EXPECT_EQ(engine.GetCurVertex(), c.vertex);
  EXPECT_EQ(engine.Handles(), c.handles);
  EXPECT_EQ(engine.IsCurVertexAnchor(), c.anchor);
}

// An end point takes in the segment before it and the one after it; a control point takes in just
// the four points of its own curve. At the ends of a loop the list wraps within that loop: vertex
// 10 of the second loop is followed by 4, not 0. A curve adds three indices where a line adds one,
// so vertex 7 between two curves gets 4, 5, 6 before it and 8, 9, 10 after it.
INSTANTIATE_TEST_SUITE_P(
    CurrentVertex, HandleTable,
    ::testing::Values(
        HandleCase{"StartStraight", Square(), 0, {3, 0, 1}, 1},
        HandleCase{"StraightThenStraight", Square(), 1, {0, 1, 2}, 1},
        HandleCase{"StraightThenLastPoint", Square(), 2, {1, 2, 3}, 1},
        HandleCase{"LastStraight", Square(), 3, {2, 3, 0}, 1},
        HandleCase{"StartCurve", CurveFirst(), 0, {5, 0, 1, 2, 3}, 1},
        HandleCase{"FirstControl", CurveFirst(), 1, {0, 1, 2, 3}, 0},
        HandleCase{"SecondControl", CurveFirst(), 2, {0, 1, 2, 3}, 0},
        HandleCase{"CurveEndThenStraight", CurveFirst(), 3, {0, 1, 2, 3, 4}, 1},
        HandleCase{"StraightThenCurve", CurveLast(), 1, {0, 1, 2, 3, 4}, 1},
        HandleCase{"LastByCurve", CurveLast(), 4, {1, 2, 3, 4, 0}, 1},
        HandleCase{"FirstControlBeforeLast", CurveLast(), 2, {1, 2, 3, 4}, 0},
        HandleCase{"CurveEndThenCurve", SquareThenCurves(), 7, {4, 5, 6, 7, 8, 9, 10}, 1},
        HandleCase{"LastByCurveSecondLoop", SquareThenCurves(), 10, {7, 8, 9, 10, 4}, 1},
        HandleCase{"StartOfSecondLoop", SquareThenCurves(), 4, {10, 4, 5, 6, 7}, 1},
        // A start followed at once by the last point: a straight first segment, not a curve
        // whose handles would run past the loop.
        HandleCase{"TwoPointLoop",
                   Pts{{0, 0, PT_MOVETO},
                       {10, 0, PT_LINETO | PT_CLOSEFIGURE},
                       {50, 50, PT_MOVETO},
                       {60, 50, PT_LINETO | PT_CLOSEFIGURE}},
                   0,
                   {1, 0, 1},
                   1}),
    CaseName());

TEST(CurrentVertex, DeselectionFlagAndClearing) {
  CEditBezier engine;
  engine.LoadPath(Square());
  // Neither 0 nor 1, so the first check proves that the call writes the flag even when there was
  // nothing to deselect.
  int flag = 7;
  engine.SetCurVertex(-1, &flag);
  EXPECT_EQ(flag, 0);  // nothing was current
  engine.SetCurVertex(2, &flag);
  EXPECT_EQ(flag, 0);
  engine.SetCurVertex(-1, &flag);
  EXPECT_EQ(flag, 1);
  EXPECT_TRUE(engine.Handles().empty());
  EXPECT_EQ(engine.IsCurVertexAnchor(), 0);
}

// The square has indices 0 to 3, so 4 is the first one past the end. On the other side -1 is the
// valid way to clear the vertex, which makes -2 the first refused value. A release build returns
// the fault code and keeps both index and handles; a debug build stops, and the death test runs
// that in a child process.
TEST(CurrentVertex, OutOfRangeIndexIsRefused) {
  CEditBezier engine;
  engine.LoadPath(Square());
  engine.SetCurVertex(1);
#ifdef NDEBUG
  EXPECT_EQ(engine.SetCurVertex(4), EDIT_INDEX_FAULT);
  EXPECT_EQ(engine.SetCurVertex(-2), EDIT_INDEX_FAULT);
  EXPECT_EQ(engine.GetCurVertex(), 1);  // unchanged
  EXPECT_EQ(engine.Handles(), (std::vector<int32_t>{0, 1, 2}));
#else
  EXPECT_DEATH(engine.SetCurVertex(4), "");
#endif
}

TEST(CurrentVertex, MoveChangesOnlyTheWorkingCopy) {
  CEditBezier engine;
  engine.LoadPath(Square());
  engine.SetCurVertex(2);
  // Vertex 2 is already at (100, 100), so this move changes nothing and returns 0; the next one
  // returns 1.
  EXPECT_EQ(engine.MoveCurVertex(100, 100), 0);
  EXPECT_EQ(engine.MoveCurVertex(90, 80), 1);
  EXPECT_EQ(engine.Edit()[2], (TAG_BezierArray{90, 80, 2}));
  EXPECT_EQ(engine.Base()[2], (TAG_BezierArray{100, 100, 2}));
  Point pos;
  EXPECT_EQ(engine.GetCurVertexPos(&pos), 1);
  EXPECT_EQ(pos, (Point{90, 80}));
}

TEST(CurrentVertex, RectAroundRelatedPointsIsAtLeastSixEachWay) {
  CEditBezier engine;
  engine.LoadPath(Square());
  EXPECT_EQ(engine.GetCurVertexRect(), (Rect{0, 0, 0, 0}));  // no handles
  engine.SetCurVertex(1);
  EXPECT_EQ(engine.GetCurVertexRect(), (Rect{0, 0, 100, 100}));

  engine.LoadPath({{0, 0, PT_MOVETO},
                   {50, 0, PT_LINETO},
                   {100, 0, PT_LINETO},
                   {50, 50, PT_LINETO | PT_CLOSEFIGURE}});
  // The points span 100 × 0. The flat direction grows by 3 on both sides, to -3..3, while the wide
  // one stays as it is.
  engine.SetCurVertex(1);  // related points on one horizontal line
  EXPECT_EQ(engine.GetCurVertexRect(), (Rect{0, -3, 100, 3}));

  engine.LoadPath({{10, 10, PT_MOVETO},
                   {12, 10, PT_LINETO},
                   {14, 11, PT_LINETO},
                   {50, 50, PT_LINETO | PT_CLOSEFIGURE}});
  // The points (10,10), (12,10) and (14,11) span 4 × 1, and both directions grow by 3 on each
  // side: x from 10..14 to 7..17, y from 10..11 to 7..14.
  engine.SetCurVertex(1);
  EXPECT_EQ(engine.GetCurVertexRect(), (Rect{7, 7, 17, 14}));

  // A loop that never closes: the first related point (its "last point") lies past the
  // array, so the rectangle starts empty.
  engine.LoadPath({{40, 40, PT_MOVETO}, {60, 40, PT_LINETO}});
  engine.SetCurVertex(0);
  // This is the empty rectangle at the origin grown by 3 each way; it does not reach the loop's
  // points at x = 40 and 60.
  EXPECT_EQ(engine.GetCurVertexRect(), (Rect{-3, -3, 3, 3}));
}

TEST(Navigation, LoopBoundsAndVertexCount) {
  CEditBezier engine;
  engine.LoadPath(SquareThenCurves());
  EXPECT_EQ(engine.FindLoopStart(3), 0);
  EXPECT_EQ(engine.FindLoopStart(4), 4);
  EXPECT_EQ(engine.FindLoopStart(9), 4);
  EXPECT_EQ(engine.FindLoopStart(-1), -1);
  EXPECT_EQ(engine.FindLoopEnd(0), 3);
  EXPECT_EQ(engine.FindLoopEnd(4), 10);
  // The path has 11 points, so the result 11 is not a usable index and a caller has to check it
  // before reading a point.
  EXPECT_EQ(engine.FindLoopEnd(11), 11);  // none: the point count
  EXPECT_EQ(engine.CountLoopVertices(0, 3), 4);
  // Control points are not counted: of the seven points 4 to 10 four are controls, which leaves
  // the start and two curve ends. Start and last point count separately although they coincide.
  EXPECT_EQ(engine.CountLoopVertices(4, 10), 3);
  engine.LoadPath(CurveFirst());
  EXPECT_EQ(engine.CountLoopVertices(0, 5), 4);
}

TEST(Selection, WholeLoopsByAnyPointInsideTheHalfOpenRect) {
  CEditBezier engine;
  Pts two = Square();
  const Pts second = {
      {200, 200, PT_MOVETO}, {300, 200, PT_LINETO}, {250, 300, PT_LINETO | PT_CLOSEFIGURE}};
  two.insert(two.end(), second.begin(), second.end());
  engine.LoadPath(two);
  // The right edge passes exactly through (0, 0): excluded.
  EXPECT_EQ(engine.SelectLoopsInRect({-50, -50, 0, 50}), 0);
  EXPECT_EQ(engine.HasSelectedLoop(), 0);
  // Inverted rectangles are normalized; one point inside selects the loop.
  EXPECT_EQ(engine.SelectLoopsInRect({301, 301, 299, 199}), 1);
  // Points 4 to 6 form the second loop. After normalizing, the rectangle spans 299..301 by
  // 199..301 and holds just (300, 200), yet the whole loop is marked, and in both copies.
  for (int k = 0; k < 7; ++k) {
    const int32_t want = k >= 4 ? PT_SELECTED : 0;
    EXPECT_EQ(engine.Edit()[k].kind & PT_SELECTED, want) << k;
    EXPECT_EQ(engine.Base()[k].kind & PT_SELECTED, want) << k;
    EXPECT_EQ(engine.IsPointSelected(k), k >= 4 ? 1 : 0);
  }
  // Indices outside the path read as not selected here, where SetCurVertex treats them as a fault.
  EXPECT_EQ(engine.IsPointSelected(7), 0);
  EXPECT_EQ(engine.IsPointSelected(-1), 0);
  // Earlier selections stay.
  EXPECT_EQ(engine.SelectLoopsInRect({50, 50, 51, 51}), 0);
  EXPECT_EQ(engine.SelectLoopsInRect({99, 99, 101, 101}), 1);
  EXPECT_EQ(engine.IsPointSelected(0), 1);
  EXPECT_EQ(engine.IsPointSelected(6), 1);
  EXPECT_TRUE(WellFormed(engine));

  // The result tells whether there was a mark to remove, hence 1 and then 0.
  EXPECT_EQ(engine.ClearLoopSelection(), 1);
  EXPECT_EQ(engine.ClearLoopSelection(), 0);
  for (const auto& p : engine.Base()) EXPECT_EQ(p.kind & PT_SELECTED, 0);
}

// A move alone leaves the committed copy at the old position. Selecting writes position and mark
// together, so code that relies on the committed copy as the state before a move must read it
// before selecting.
TEST(Selection, SelectingCarriesLivePositionsIntoTheCommittedCopy) {
  CEditBezier engine;
  engine.LoadPath(Square());
  engine.SetCurVertex(1);
  engine.MoveCurVertex(110, -5);
  ASSERT_EQ(engine.SelectLoopsInRect({0, 0, 1, 1}), 1);
  EXPECT_EQ(engine.Base()[1], (TAG_BezierArray{110, -5, 2 | PT_SELECTED}));
}

TEST(Selection, UncommittedLoopCannotBeSelected) {
  // The committed copy has no room for the new loop's marks yet: the whole selection is
  // refused rather than done in part.
  CEditBezier engine;
  engine.LoadPath(Square());
  engine.AddPolygonLoop({{200, 200}, {300, 200}, {250, 300}});
#ifdef NDEBUG
  EXPECT_EQ(engine.SelectLoopsInRect({0, 0, 400, 400}), EDIT_INDEX_FAULT);
  // The square was inside the rectangle too and could have taken its marks, so this shows that the
  // refusal comes before anything is written.
  EXPECT_EQ(engine.HasSelectedLoop(), 0);
#else
  EXPECT_DEATH(engine.SelectLoopsInRect({0, 0, 400, 400}), "");
#endif
  EXPECT_EQ(engine.SelectLoopsInRect({0, 0, 1, 1}), 1);  // committed loops still can
}

TEST(HitTestPathPoint, ToleranceOfEveryZoomLevel) {
  const std::pair<int32_t, int32_t> levels[] = {{800, 1}, {400, 1}, {200, 2}, {150, 2}, {100, 2},
                                                {90, 3},  {80, 3},  {70, 4},  {60, 5},  {50, 6},
                                                {40, 8},  {30, 12}, {20, 16}, {10, 24}};
  // The tolerance is inclusive and applies to each axis, so the window is a square. At zoom 100, n
  // is 2: (102, 98) is hit and (97, 100), three away, is missed.
  for (const auto& [zoom, n] : levels) {
    EXPECT_EQ(HitTestPathPoint({{100 + n, 100 - n, PT_MOVETO}}, 100, 100, zoom), 0) << zoom;
    EXPECT_EQ(HitTestPathPoint({{100 - n - 1, 100, PT_MOVETO}}, 100, 100, zoom), -1) << zoom;
  }
}

struct PointHitCase {
  const char* name;
  Pts path;
  int32_t x, y, zoom;
  int32_t expected;
};

class PointHit : public ::testing::TestWithParam<PointHitCase> {};

// A hit narrows the window for the points after it, and a point on the narrowed edge still counts,
// which is why the later of two equally near points wins.
TEST_P(PointHit, NearestWithinTheShrinkingWindow) {
  const auto& c = GetParam();
  EXPECT_EQ(HitTestPathPoint(c.path, c.x, c.y, c.zoom), c.expected);
}

// Nearness goes by axis distance, not by the straight line. In LaterOutsideNarrowedWindow, zoom 10
// allows 24; (30, 30) is 20 away on both axes and narrows the window to 20, so (34, 10), 24 away
// on one axis, loses although it is closer as the crow flies. A zoom missing from the table, such
// as 37, also gets 24.
INSTANTIATE_TEST_SUITE_P(
    HitTestPathPoint, PointHit,
    ::testing::Values(
        PointHitCase{"TwoAwayBothAxes", {{12, 12, PT_MOVETO}}, 10, 10, 100, 0},
        PointHitCase{"ThreeAwayHorizontally", {{13, 10, PT_MOVETO}}, 10, 10, 100, -1},
        PointHitCase{"ThreeAwayVertically", {{10, 7, PT_MOVETO}}, 10, 10, 100, -1},
        PointHitCase{
            "TieGoesToTheLater", {{11, 10, PT_MOVETO}, {9, 10, PT_LINETO}}, 10, 10, 100, 1},
        PointHitCase{"NearerLaterInsideNarrowedWindow",
                     {{12, 12, PT_MOVETO}, {11, 10, PT_LINETO}},
                     10,
                     10,
                     100,
                     1},
        PointHitCase{"LaterOutsideNarrowedWindow",
                     {{30, 30, PT_MOVETO}, {34, 10, PT_LINETO}},
                     10,
                     10,
                     10,
                     0},
        PointHitCase{"UnknownZoomIsWidest", {{34, 10, PT_MOVETO}}, 10, 10, 37, 0},
        PointHitCase{"Zoom800IsOneUnit", {{12, 10, PT_MOVETO}}, 10, 10, 800, -1},
        PointHitCase{"Zoom40", {{18, 2, PT_MOVETO}}, 10, 10, 40, 0},
        PointHitCase{
            "ControlPointsCount", {{0, 0, PT_MOVETO}, {10, 10, PT_BEZIERTO}}, 10, 10, 100, 1},
        PointHitCase{"EmptyPath", {}, 0, 0, 100, -1}),
    CaseName());

}  // namespace
}  // namespace vorla::test
