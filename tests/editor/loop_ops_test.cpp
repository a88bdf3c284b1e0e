// Whole-loop operations: polygons, circles, deleting and moving the selected loops and the
// move region.

#include <gtest/gtest.h>

#include "EditorTestSupport.h"

namespace vorla::test {
namespace {

// The circle table with every coordinate of a 10000-unit square: the table itself.
const Pts kUnitCircle = {{5000, 0, PT_MOVETO},
                         {7846, 80, PT_BEZIERTO},
                         {9919, 2153, PT_BEZIERTO},
                         {10000, 5000, 4 | 0x8000},
                         {9919, 7846, PT_BEZIERTO},
                         {7846, 9919, PT_BEZIERTO},
                         {5000, 10000, 4 | 0x8000},
                         {2153, 9919, PT_BEZIERTO},
                         {80, 7846, PT_BEZIERTO},
                         {0, 5000, 4 | 0x8000},
                         {80, 2153, PT_BEZIERTO},
                         {2153, 80, PT_BEZIERTO},
                         {5000, 0, PT_BEZIERTO | PT_CLOSEFIGURE}};

TEST(AddPolygonLoop, AppendsAStraightLoopAndKeepsTheSelection) {
  CEditBezier engine;
  engine.LoadPath(Square());
  engine.SelectLoopsInRect({0, 0, 1, 1});
  EXPECT_EQ(engine.AddPolygonLoop({{200, 200}, {300, 200}, {250, 300}}), 1);
  const Pts tail(engine.Edit().begin() + 4, engine.Edit().end());
  EXPECT_EQ(
      tail,
      (Pts{{200, 200, PT_MOVETO}, {300, 200, PT_LINETO}, {250, 300, PT_LINETO | PT_CLOSEFIGURE}}));
  EXPECT_EQ(engine.IsPointSelected(0), 1);
  EXPECT_TRUE(WellFormed(engine));
}

TEST(AddPolygonLoop, FewerThanTwoPointsAddNothing) {
  CEditBezier engine;
  engine.LoadPath(Square());
  EXPECT_EQ(engine.AddPolygonLoop({}), 0);
  EXPECT_EQ(engine.AddPolygonLoop({{5, 5}}), 0);
  EXPECT_EQ(engine.Edit(), Square());
  CEditBezier empty;
  EXPECT_EQ(empty.AddPolygonLoop({}), 0);
  EXPECT_TRUE(empty.Edit().empty());
}

TEST(AddCircle, TenThousandSquareIsTheTable) {
  CEditBezier engine;
  EXPECT_EQ(engine.AddCircle(0, 0, 10000, 10000), 1);
  EXPECT_EQ(engine.Edit(), kUnitCircle) << Dump(engine.Edit());
  EXPECT_TRUE(WellFormed(engine));
}

TEST(AddCircle, CoordinatesScaleTruncateAndMirror) {
  struct Case {
    Rect r;
    size_t row;
    Point expected;
  };
  const Case cases[] = {
      {{0, 0, 1000, 500}, 1, {785, 4}},
      {{0, 0, 1000, 500}, 2, {992, 108}},
      {{0, 0, 1000, 500}, 12, {500, 0}},
      // Dragged up and left: w = h = -100, the circle traversed mirrored.
      {{100, 100, 0, 0}, 1, {22, 99}},
      {{100, 100, 0, 0}, 3, {0, 50}},
      // Negative results truncate toward zero: -78.46 + 0.5 -> -77.
      {{0, 0, -100, -100}, 1, {-77, 0}},
      // left is held in single precision first: 16777217 becomes 16777216.
      {{16777217, 0, 16777227, 10}, 0, {16777221, 0}},
  };
  for (const auto& c : cases) {
    CEditBezier engine;
    ASSERT_EQ(engine.AddCircle(c.r.left, c.r.top, c.r.right, c.r.bottom), 1);
    ASSERT_EQ(engine.Edit().size(), 13u);
    const auto& p = engine.Edit()[c.row];
    EXPECT_EQ((Point{p.x, p.y}), c.expected) << "rect " << c.r.left << "," << c.r.top << ","
                                             << c.r.right << "," << c.r.bottom << " row " << c.row;
  }
}

TEST(AddCircle, EmptyRectangleAddsNothingButSucceeds) {
  CEditBezier engine;
  engine.LoadPath(Square());
  engine.SelectLoopsInRect({0, 0, 1, 1});
  EXPECT_EQ(engine.AddCircle(10, 10, 10, 50), 1);
  EXPECT_EQ(engine.AddCircle(10, 10, 50, 10), 1);
  EXPECT_EQ(engine.Edit().size(), 4u);
  EXPECT_EQ(engine.HasSelectedLoop(), 1);  // nothing done, selection untouched
  EXPECT_EQ(engine.AddCircle(0, 0, 10, 10), 1);
  EXPECT_EQ(engine.HasSelectedLoop(), 0);  // cleared, in both copies
  for (const auto& p : engine.Base()) EXPECT_EQ(p.kind & PT_SELECTED, 0);
}

Pts TwoSquares() {
  Pts p = Square();
  const Pts b = {{200, 0, PT_MOVETO},
                 {300, 0, PT_LINETO},
                 {300, 100, PT_LINETO},
                 {200, 100, PT_LINETO | PT_CLOSEFIGURE}};
  p.insert(p.end(), b.begin(), b.end());
  return p;
}

TEST(DeleteSelectedLoops, RemovesExactlyTheSelectedLoops) {
  CEditBezier engine;
  engine.LoadPath(TwoSquares());
  EXPECT_EQ(engine.DeleteSelectedLoops(), 0);
  engine.SelectLoopsInRect({250, 50, 400, 400});
  engine.SetCurVertex(2);
  EXPECT_EQ(engine.DeleteSelectedLoops(), 1);
  EXPECT_EQ(engine.Edit(), Square());
  EXPECT_EQ(engine.Base().size(), 8u);  // until the commit
  EXPECT_EQ(engine.GetCurVertex(), 2);
}

struct DeleteFollowCase {
  const char* name;
  Rect band;
  int32_t before, after;
};

class CurrentVertexAfterDeleteLoops : public ::testing::TestWithParam<DeleteFollowCase> {};

// The current vertex moves back over the deleted points before it; an index left as it
// was would name another point, or lie past the array.
TEST_P(CurrentVertexAfterDeleteLoops, NamesTheSamePointOrNone) {
  const DeleteFollowCase& c = GetParam();
  CEditBezier engine;
  engine.LoadPath(TwoSquares());
  engine.SetCurVertex(c.before);
  const TAG_BezierArrayEx was = engine.Edit()[static_cast<size_t>(c.before)];
  engine.SelectLoopsInRect(c.band);
  ASSERT_EQ(engine.DeleteSelectedLoops(), 1);
  ASSERT_EQ(engine.GetCurVertex(), c.after);
  if (c.after == -1) {
    EXPECT_TRUE(engine.Handles().empty());
    return;
  }
  const auto& now = engine.Edit()[static_cast<size_t>(c.after)];
  EXPECT_EQ((Point{now.x, now.y}), (Point{was.x, was.y}));
  for (const int32_t h : engine.Handles()) EXPECT_LT(h, static_cast<int32_t>(engine.Edit().size()));
}

INSTANTIATE_TEST_SUITE_P(
    DeleteSelectedLoops, CurrentVertexAfterDeleteLoops,
    ::testing::Values(DeleteFollowCase{"LoopAfterIt", {250, 50, 400, 400}, 2, 2},
                      DeleteFollowCase{"LoopBeforeIt", {0, 0, 1, 1}, 6, 2},
                      DeleteFollowCase{"ItsOwnLoop", {0, 0, 1, 1}, 1, -1},
                      DeleteFollowCase{"ItsOwnLastLoop", {250, 50, 400, 400}, 7, -1},
                      DeleteFollowCase{"BothLoops", {0, 0, 400, 400}, 3, -1}),
    CaseName());

TEST(MoveSelectedLoops, ShiftsSelectedPointsControlsIncluded) {
  CEditBezier engine;
  Pts path = TwoSquares();
  const Pts curve = {{500, 500, PT_MOVETO},
                     {510, 490, PT_BEZIERTO},
                     {520, 490, PT_BEZIERTO},
                     {530, 500, PT_BEZIERTO | PT_CLOSEFIGURE}};
  path.insert(path.end(), curve.begin(), curve.end());
  engine.LoadPath(path);
  engine.SelectLoopsInRect({500, 500, 501, 501});
  engine.SelectLoopsInRect({0, 0, 1, 1});
  EXPECT_EQ(engine.MoveSelectedLoops(5, -5), 1);
  for (size_t k = 0; k < path.size(); ++k) {
    const bool moved = k < 4 || k >= 8;
    EXPECT_EQ(engine.Edit()[k].x, path[k].x + (moved ? 5 : 0)) << k;
    EXPECT_EQ(engine.Edit()[k].y, path[k].y + (moved ? -5 : 0)) << k;
    EXPECT_EQ(PointType(engine.Edit()[k].kind), path[k].kind) << k;
  }
  EXPECT_EQ(engine.HasSelectedLoop(), 1);  // moved loops stay selected
  CEditBezier empty;
  EXPECT_EQ(empty.MoveSelectedLoops(1, 1), 0);
}

class MoveRegion : public ::testing::Test {
 protected:
  void SetUp() override { engine.SetHost(&host); }
  FakeHost host{2000, 2000};
  CEditBezier engine;
  BezierPath doc;
};

TEST_F(MoveRegion, CircleBoundsAreTheDraggedRectangle) {
  engine.AddCircle(0, 0, 1000, 1000);
  engine.StorePath(doc);
  engine.SelectLoopsInRect({0, 0, 1001, 1001});
  EXPECT_EQ(engine.GetMoveRect(), (Rect{0, 0, 0, 0}));
  ASSERT_EQ(engine.MakeMoveRegion(), 1);
  EXPECT_TRUE(engine.MoveRegion().HasRegion());
  EXPECT_EQ(engine.GetMoveRect(), (Rect{0, 0, 1000, 1000}));
  EXPECT_TRUE(engine.MoveRegion().Contains(500, 500));
  EXPECT_FALSE(engine.MoveRegion().Contains(30, 30));  // outside the curve, inside the box
  // A move drops the region until it is made again.
  ASSERT_EQ(engine.MoveSelectedLoops(10, 10), 1);
  EXPECT_EQ(engine.GetMoveRect(), (Rect{0, 0, 0, 0}));
  ASSERT_EQ(engine.MakeMoveRegion(), 1);
  EXPECT_EQ(engine.GetMoveRect(), (Rect{10, 10, 1010, 1010}));
}

TEST_F(MoveRegion, NestedLoopIsAHoleAndOnlySelectedLoopsCount) {
  engine.LoadPath({{0, 0, PT_MOVETO},
                   {100, 0, PT_LINETO},
                   {100, 100, PT_LINETO},
                   {0, 100, PT_LINETO | PT_CLOSEFIGURE},
                   {40, 40, PT_MOVETO},
                   {60, 40, PT_LINETO},
                   {60, 60, PT_LINETO},
                   {40, 60, PT_LINETO | PT_CLOSEFIGURE},
                   {500, 500, PT_MOVETO},
                   {600, 500, PT_LINETO},
                   {550, 600, PT_LINETO | PT_CLOSEFIGURE}});
  engine.SelectLoopsInRect({0, 0, 101, 101});
  ASSERT_EQ(engine.MakeMoveRegion(), 1);
  EXPECT_EQ(engine.GetMoveRect(), (Rect{0, 0, 100, 100}));
  EXPECT_TRUE(engine.MoveRegion().Contains(20, 20));
  EXPECT_FALSE(engine.MoveRegion().Contains(50, 50));
  EXPECT_FALSE(engine.MoveRegion().Contains(550, 520));
}

TEST_F(MoveRegion, ControlPointsOutsideTheAnchorsWidenTheRect) {
  engine.LoadPath({{0, 0, PT_MOVETO},
                   {10, -40, PT_BEZIERTO},
                   {90, -40, PT_BEZIERTO},
                   {100, 0, PT_BEZIERTO},
                   {50, 80, PT_LINETO | PT_CLOSEFIGURE}});
  engine.SelectLoopsInRect({0, 0, 1, 1});
  ASSERT_EQ(engine.MakeMoveRegion(), 1);
  EXPECT_EQ(engine.GetMoveRect(), (Rect{0, -40, 100, 80}));
}

TEST_F(MoveRegion, RegionIsInScreenPixelsAtTheViewsZoom) {
  host.m_zoom = 50;
  engine.LoadPath(Square());
  engine.SelectLoopsInRect({0, 0, 1, 1});
  ASSERT_EQ(engine.MakeMoveRegion(), 1);
  EXPECT_EQ(engine.GetMoveRect(), (Rect{0, 0, 100, 100}));  // document units
  EXPECT_TRUE(engine.MoveRegion().Contains(40, 40));
  EXPECT_FALSE(engine.MoveRegion().Contains(60, 60));  // past the half-size square
}

TEST_F(MoveRegion, NothingToRecord) {
  EXPECT_EQ(engine.MakeMoveRegion(), 0);  // empty path
  engine.LoadPath(Square());
  ASSERT_EQ(engine.MakeMoveRegion(), 1);  // no loop selected: no region
  EXPECT_FALSE(engine.MoveRegion().HasRegion());
  EXPECT_EQ(engine.GetMoveRect(), (Rect{0, 0, 0, 0}));
  host.m_hasView = false;
  engine.SelectLoopsInRect({0, 0, 1, 1});
  EXPECT_EQ(engine.MakeMoveRegion(), 0);
}

TEST(CMoveCloseLoop, ResetAndRectGrowth) {
  CMoveCloseLoop region;
  EXPECT_EQ(region.m_rcMove, (Rect{-1, -1, -1, -1}));
  region.ExtendRect(5, 7);
  EXPECT_EQ(region.m_rcMove, (Rect{5, 7, 5, 7}));
  region.ExtendRect(-3, 9);
  EXPECT_EQ(region.m_rcMove, (Rect{-3, 7, 5, 9}));
  region.BeginPath();
  region.MoveTo({0, 0});
  region.LineTo({10, 0});
  region.LineTo({10, 10});
  region.EndPath();
  EXPECT_TRUE(region.HasRegion());
  EXPECT_TRUE(region.Contains(8, 3));
  region.Reset();
  EXPECT_FALSE(region.HasRegion());
  EXPECT_FALSE(region.Contains(8, 3));
  EXPECT_EQ(region.m_rcMove, (Rect{-1, -1, -1, -1}));
}

}  // namespace
}  // namespace vorla::test
