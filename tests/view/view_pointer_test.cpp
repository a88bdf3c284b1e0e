// The pointer gestures of every edit mode, each checked on the document's path and undo
// history, through mouse events on the viewport. At 254 dpi and 100 % a view pixel is one
// document unit, so the expected values can be read off directly.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <algorithm>

#include "ViewTestSupport.h"
#include "core/Units.h"
#include "ui/CommandIds.h"

namespace vorla {
namespace {

using test::AddSquareLoop;
using test::ViewHarness;

// Two squares: loop A (100..200) and loop B (300..400), on a 600 × 400 picture.
BezierPath TwoSquares() {
  BezierPath path;
  AddSquareLoop(path, 100, 100, 200, 200);
  AddSquareLoop(path, 300, 100, 400, 200);
  return path;
}

int LoopCount(const BezierPath& path) {
  return int(std::count_if(path.begin(), path.end(), [](const TAG_BezierArray& p) {
    return PointType(p.kind) == PT_MOVETO;
  }));
}

// Undo through the command puts back exactly the path saved before the edit.
void ExpectUndoRestores(ViewHarness& h, const BezierPath& saved) {
  h.router.UpdateAll();
  ASSERT_TRUE(h.router.Execute(cmd::kUndo));
  EXPECT_EQ(h.doc.GetPath(), saved);
}

class PointerTest : public ::testing::Test {
 protected:
  void SetUp() override { h.Load(600, 400, 254, TwoSquares()); }
  int Depth() const { return int(h.doc.GetUndo().GetSize()); }
  ViewHarness h;
};

struct PressCase {
  const char* name;
  bool selectLoopA;  // rubber-band loop A first
  QPoint at;
  int32_t mode;
  int32_t curVertex;
  bool loopSelected;
};

class PressOutcome : public PointerTest, public ::testing::WithParamInterface<PressCase> {};

// A point of an unselected loop becomes the current vertex (selection cleared, mode 4); a
// point of a selected loop moves the loops (selection kept, mode 11); empty space starts a
// rubber band (both cleared, mode 9).
TEST_P(PressOutcome, ModeVertexAndSelection) {
  const PressCase& c = GetParam();
  if (c.selectLoopA) {
    h.DragPath({90, 90}, {210, 210});
    ASSERT_EQ(h.doc.GetEditor().HasSelectedLoop(), 1);
    ASSERT_EQ(h.view->Mode(), MODE_EDIT);
  }
  h.Press(c.at);
  EXPECT_EQ(h.view->Mode(), c.mode);
  EXPECT_EQ(h.doc.GetEditor().GetCurVertex(), c.curVertex);
  EXPECT_EQ(h.doc.GetEditor().HasSelectedLoop() == 1, c.loopSelected);
  h.ReleaseAt(c.at);
  EXPECT_EQ(h.view->Mode(), MODE_EDIT);
  EXPECT_EQ(Depth(), 0);  // a click changes nothing
}

INSTANTIATE_TEST_SUITE_P(
    View, PressOutcome,
    ::testing::Values(PressCase{"point", false, {200, 100}, MODE_MOVE_VERTEX, 1, false},
                      PressCase{"pointOfOtherLoop", true, {300, 100}, MODE_MOVE_VERTEX, 4, false},
                      PressCase{"selectedLoop", true, {100, 100}, MODE_MOVE_LOOPS, -1, true},
                      PressCase{"emptySpace", true, {50, 300}, MODE_SELECT_RECT, -1, false}),
    [](const auto& row) { return std::string(row.param.name); });

// The press that makes a vertex current does not move it; the first move arms the drag and
// the vertex follows from the second on. The release is one undo step.
TEST_F(PointerTest, VertexDragIsArmedByTheFirstMoveAndUndoable) {
  const BezierPath saved = h.doc.GetPath();
  h.Press({200, 100});
  h.Drag({205, 103});
  Point p;
  h.doc.GetEditor().GetCurVertexPos(&p);
  EXPECT_EQ(p, (Point{200, 100}));
  h.Drag({230, 120});
  h.ReleaseAt({230, 120});
  EXPECT_EQ(h.doc.GetPath()[1], (TAG_BezierArray{230, 120, PT_LINETO}));
  EXPECT_EQ(Depth(), 1);
  EXPECT_EQ(h.frame.readout, (Point{230, 120}));
  ExpectUndoRestores(h, saved);
}

// A current vertex before the press: the drag is armed at once.
TEST_F(PointerTest, CurrentVertexFollowsFromTheFirstMove) {
  h.Click({200, 100});
  h.Press({200, 100});
  h.Drag({210, 90});
  h.ReleaseAt({210, 90});
  EXPECT_EQ(h.doc.GetPath()[1], (TAG_BezierArray{210, 90, PT_LINETO}));
}

// With snapping an anchor lands on the 5 mm grid; a control point follows the pointer.
TEST(PointerSnap, OnlyAnchorsSnapToTheGrid) {
  ViewHarness h(QSize(640, 480), GridSettings{1, 0, 5, 0});
  BezierPath path{{100, 100, PT_MOVETO},  {150, 50, PT_BEZIERTO},
                  {250, 50, PT_BEZIERTO}, {300, 100, PT_BEZIERTO},
                  {300, 300, PT_LINETO},  {100, 300, PT_LINETO | PT_CLOSEFIGURE}};
  h.Load(600, 400, 254, path);
  ASSERT_EQ(h.view->GridDialog().m_bSnap, 1);

  h.Click({300, 300});
  h.DragPath({300, 300}, {337, 263});
  EXPECT_EQ(h.doc.GetPath()[4], (TAG_BezierArray{350, 250, PT_LINETO}));
  EXPECT_EQ(h.frame.readout, (Point{350, 250}));  // the readout shows the snapped point

  h.Click({150, 50});
  h.DragPath({150, 50}, {173, 87});
  EXPECT_EQ(h.doc.GetPath()[1], (TAG_BezierArray{173, 87, PT_BEZIERTO}));
  EXPECT_EQ(h.frame.readout, (Point{173, 87}));
}

struct CircleCase {
  const char* name;
  int32_t dpi;
  QPoint from, to;
  QRect square;  // expected gesture square (view pixels), empty for none
};

class CircleDrag : public ::testing::TestWithParam<CircleCase> {};

// The drag gives a square on the shorter side, in the drag's direction; less than 2 mm
// either way gives none.
TEST_P(CircleDrag, SquareOrNothing) {
  const CircleCase& c = GetParam();
  ViewHarness h;
  h.Load(600, 400, c.dpi, TwoSquares());
  const BezierPath saved = h.doc.GetPath();
  h.router.UpdateAll();
  ASSERT_TRUE(h.router.Execute(cmd::kAddCircle));
  ASSERT_EQ(h.view->Mode(), MODE_ADD_CIRCLE);
  h.Press(c.from);
  for (int i = 1; i <= 4; ++i) h.Drag(c.from + (c.to - c.from) * i / 4);
  const Point start = h.view->GestureStart(), cur = h.view->GestureCurrent();
  h.ReleaseAt(c.to);
  EXPECT_EQ(h.view->Mode(), MODE_EDIT);
  if (c.square.isEmpty()) {
    EXPECT_EQ(start, cur);
    EXPECT_EQ(h.doc.GetPath(), saved);
    EXPECT_EQ(h.doc.GetUndo().GetSize(), 0u);
    return;
  }
  EXPECT_EQ(QPoint(std::min(start.x, cur.x), std::min(start.y, cur.y)), c.square.topLeft());
  EXPECT_EQ(QPoint(std::max(start.x, cur.x), std::max(start.y, cur.y)), c.square.bottomRight());
  ASSERT_EQ(LoopCount(h.doc.GetPath()), 3);
  // The circle's points lie on the square's edges at their extremes.
  int32_t l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
  for (size_t i = saved.size(); i < h.doc.GetPath().size(); ++i) {
    l = std::min(l, h.doc.GetPath()[i].x);
    r = std::max(r, h.doc.GetPath()[i].x);
    t = std::min(t, h.doc.GetPath()[i].y);
    b = std::max(b, h.doc.GetPath()[i].y);
  }
  EXPECT_NEAR(l, c.square.left(), 1);
  EXPECT_NEAR(r, c.square.right(), 1);
  EXPECT_NEAR(t, c.square.top(), 1);
  EXPECT_NEAR(b, c.square.bottom(), 1);
  ExpectUndoRestores(h, saved);
}

INSTANTIATE_TEST_SUITE_P(
    View, CircleDrag,
    ::testing::Values(
        CircleCase{"wide", 254, {100, 250}, {200, 310}, QRect(QPoint(100, 250), QPoint(160, 310))},
        CircleCase{"upLeft", 254, {100, 300}, {0, 240}, QRect(QPoint(40, 240), QPoint(100, 300))},
        CircleCase{"twoMillimetres",
                   254,
                   {100, 250},
                   {120, 270},
                   QRect(QPoint(100, 250), QPoint(120, 270))},
        CircleCase{"underTwoMillimetres", 254, {100, 250}, {119, 290}, QRect()},
        CircleCase{"thirtyPixelsAt400", 400, {100, 250}, {130, 280}, QRect()}),
    [](const auto& row) { return std::string(row.param.name); });

struct TiltCase {
  Point d;
  int32_t angle;
};

class TiltAngles : public ::testing::TestWithParam<TiltCase> {};

TEST_P(TiltAngles, DirectionClockwiseFromTheXAxis) {
  EXPECT_EQ(CVorlaScanView::TiltAngle(GetParam().d), GetParam().angle);
}

INSTANTIATE_TEST_SUITE_P(View, TiltAngles,
                         ::testing::Values(TiltCase{{100, 0}, 0}, TiltCase{{0, 100}, 9000},
                                           TiltCase{{-100, 0}, 18000}, TiltCase{{100, -100}, 31500},
                                           TiltCase{{100, 100}, 4500}, TiltCase{{0, 0}, -1},
                                           TiltCase{{1000, -1}, 35995}));

struct TiltGesture {
  const char* name;
  QPoint from, to;
  bool rotates;
};

class TiltLine : public ::testing::TestWithParam<TiltGesture> {};

// A level line, a line that falls by less than 0.1 degree and a line of no length rotate
// nothing; anything else rotates the picture as one undo step.
TEST_P(TiltLine, RotatesOnlyByADefinedAngle) {
  const TiltGesture& c = GetParam();
  ViewHarness h;
  h.Load(600, 400, 254, {});
  h.view->SetMode(MODE_TILT);
  h.DragPath(c.from, c.to);
  EXPECT_EQ(h.view->Mode(), MODE_EDIT);
  EXPECT_EQ(h.doc.IsRotated(), c.rotates);
  EXPECT_EQ(h.doc.GetUndo().GetSize(), c.rotates ? 1u : 0u);
  EXPECT_TRUE(h.messages.empty());
  EXPECT_TRUE(h.view->HasDisplayImage());
}

INSTANTIATE_TEST_SUITE_P(View, TiltLine,
                         ::testing::Values(TiltGesture{"level", {100, 100}, {300, 100}, false},
                                           TiltGesture{"zeroLength", {100, 100}, {100, 100}, false},
                                           TiltGesture{"falling", {100, 100}, {300, 300}, true},
                                           TiltGesture{"rising", {100, 100}, {500, 99}, true}),
                         [](const auto& row) { return std::string(row.param.name); });

// A rotation the document refuses (its canvas would grow past what can be traced) says so
// and leaves the picture and the history as they were.
TEST(PointerTilt, RefusedRotationShowsTheAbortMessage) {
  ViewHarness h;
  h.Load(30000, 1000, 254, {});
  h.view->SetMode(MODE_TILT);
  h.DragPath({100, 100}, {500, 104});
  ASSERT_EQ(h.messages.size(), 1u);
  EXPECT_EQ(h.messages[0], QStringLiteral("中止執行"));
  EXPECT_EQ(h.doc.GetImageWidth(), 30000);
  EXPECT_EQ(h.doc.GetUndo().GetSize(), 0u);
  EXPECT_EQ(h.view->Mode(), MODE_EDIT);
  EXPECT_TRUE(h.view->HasDisplayImage());
}

// Corners on each release, the double click closes; polygon input locks the frame and the
// commands until it ends.
TEST_F(PointerTest, PolygonOfThreeCornersIsAddedAndUndoable) {
  const BezierPath saved = h.doc.GetPath();
  h.router.UpdateAll();
  ASSERT_TRUE(h.router.Execute(cmd::kAddPolygon));
  EXPECT_TRUE(h.frame.locked);
  h.Click({50, 250});
  EXPECT_TRUE(h.view->PolygonInput());
  h.router.UpdateAll();
  EXPECT_FALSE(h.router.IsEnabled(cmd::kUndo));
  EXPECT_FALSE(h.router.IsEnabled(cmd::kZoom100));
  EXPECT_TRUE(h.router.IsEnabled(cmd::kAddPolygon));
  h.Hover({150, 260});
  EXPECT_EQ(h.view->GestureCurrent(), (Point{150, 260}));
  h.Click({150, 250});
  h.Click({150, 350});
  h.DoubleClick({150, 350});
  h.ReleaseAt({150, 350});
  EXPECT_FALSE(h.view->PolygonInput());
  EXPECT_FALSE(h.frame.locked);
  EXPECT_EQ(h.view->Mode(), MODE_EDIT);
  ASSERT_EQ(LoopCount(h.doc.GetPath()), 3);
  const BezierPath& path = h.doc.GetPath();
  EXPECT_EQ(path[8], (TAG_BezierArray{50, 250, PT_MOVETO}));
  EXPECT_EQ(path.size(), 11u);
  EXPECT_EQ(path.back().x, 150);
  EXPECT_EQ(path.back().y, 350);
  ExpectUndoRestores(h, saved);
}

TEST_F(PointerTest, PolygonOfTwoCornersIsDroppedSilently) {
  h.router.UpdateAll();
  ASSERT_TRUE(h.router.Execute(cmd::kAddPolygon));
  h.Click({50, 250});
  h.Click({150, 250});
  h.DoubleClick({150, 250});
  h.ReleaseAt({150, 250});
  EXPECT_EQ(LoopCount(h.doc.GetPath()), 2);
  EXPECT_EQ(Depth(), 0);
  EXPECT_TRUE(h.messages.empty());
  EXPECT_FALSE(h.view->PolygonInput());
}

struct LoopMoveCase {
  const char* name;
  QPoint grab, to;
  Rect bounds;  // loop A afterwards
};

class LoopMove : public PointerTest, public ::testing::WithParamInterface<LoopMoveCase> {};

// Dragged loops stay 1 pixel inside the left and top edges and 2 inside the right and
// bottom ones.
TEST_P(LoopMove, StaysInsideThePicture) {
  const LoopMoveCase& c = GetParam();
  h.DragPath({90, 90}, {210, 210});
  const BezierPath saved = h.doc.GetPath();
  h.Press(c.grab);
  ASSERT_EQ(h.view->Mode(), MODE_MOVE_LOOPS);
  for (int i = 1; i <= 4; ++i) h.Drag(c.grab + (c.to - c.grab) * i / 4);
  h.ReleaseAt(c.to);
  const BezierPath& path = h.doc.GetPath();
  EXPECT_EQ(path[0].x, c.bounds.left);
  EXPECT_EQ(path[0].y, c.bounds.top);
  EXPECT_EQ(path[2].x, c.bounds.right);
  EXPECT_EQ(path[2].y, c.bounds.bottom);
  EXPECT_EQ(path[4], saved[4]);  // loop B stays
  EXPECT_EQ(Depth(), 1);
  ExpectUndoRestores(h, saved);
}

INSTANTIATE_TEST_SUITE_P(
    View, LoopMove,
    ::testing::Values(LoopMoveCase{"within", {100, 100}, {130, 150}, {130, 150, 230, 250}},
                      LoopMoveCase{"pastTopLeft", {200, 200}, {-50, -50}, {1, 1, 101, 101}},
                      LoopMoveCase{
                          "pastBottomRight", {100, 100}, {700, 500}, {498, 298, 598, 398}}),
    [](const auto& row) { return std::string(row.param.name); });

// A release on a segment inserts a vertex there and stays in mode 5.
TEST_F(PointerTest, AddVertexOnASegment) {
  const BezierPath saved = h.doc.GetPath();
  h.router.UpdateAll();
  ASSERT_TRUE(h.router.Execute(cmd::kAddVertex));
  EXPECT_EQ(h.view->Mode(), MODE_ADD_VERTEX);
  h.Click({150, 100});
  EXPECT_EQ(h.view->Mode(), MODE_ADD_VERTEX);
  ASSERT_EQ(h.doc.GetPath().size(), saved.size() + 1);
  EXPECT_EQ(h.doc.GetPath()[1].x, 150);
  EXPECT_EQ(h.doc.GetPath()[1].y, 100);
  ExpectUndoRestores(h, saved);
}

// A rubber band selects the loops inside it; one that leaves the picture selects nothing.
TEST_F(PointerTest, RubberBandSelectsLoopsInside) {
  h.DragPath({90, 90}, {410, 210});
  EXPECT_EQ(h.doc.IsPointSelected(0), 1);
  EXPECT_EQ(h.doc.IsPointSelected(4), 1);
  h.Click({50, 300});
  EXPECT_EQ(h.doc.GetEditor().HasSelectedLoop(), 0);
}

// The same vertex drag at other zooms and with the view scrolled: the press must find the
// vertex where it is drawn and the release put it where the pointer is, in document units.
struct ZoomedDrag {
  int32_t zoom;
  QPoint scroll;  // asked of the scroll bars; the view may keep less
};

class ZoomedVertexDrag : public ::testing::TestWithParam<ZoomedDrag> {};

TEST_P(ZoomedVertexDrag, LandsWhereThePointerIs) {
  const ZoomedDrag& c = GetParam();
  ViewHarness h;
  h.Load(600, 400, 254, TwoSquares(), c.zoom);
  ASSERT_EQ(h.view->GetZoom(), c.zoom);
  h.view->horizontalScrollBar()->setValue(c.scroll.x());
  h.view->verticalScrollBar()->setValue(c.scroll.y());
  const Point s = h.view->ScrollPos();
  if (!c.scroll.isNull()) {
    ASSERT_TRUE(s.x > 0 || s.y > 0);
  }
  // At 254 dpi a unit is one pixel at 100 %; the targets are whole pixels at every zoom.
  const auto viewPoint = [&](int32_t ux, int32_t uy) {
    return QPoint(int(ux * c.zoom / 100 - s.x), int(uy * c.zoom / 100 - s.y));
  };
  const BezierPath saved = h.doc.GetPath();
  h.Press(viewPoint(200, 100));
  h.Drag(viewPoint(210, 110));
  h.Drag(viewPoint(240, 120));
  h.ReleaseAt(viewPoint(240, 120));
  EXPECT_EQ(h.doc.GetPath()[1], (TAG_BezierArray{240, 120, PT_LINETO}));
  EXPECT_EQ(h.frame.readout, (Point{240, 120}));
  ExpectUndoRestores(h, saved);
}

INSTANTIATE_TEST_SUITE_P(View, ZoomedVertexDrag,
                         ::testing::Values(ZoomedDrag{50, {0, 0}}, ZoomedDrag{150, {0, 0}},
                                           ZoomedDrag{150, {200, 100}}, ZoomedDrag{200, {150, 90}},
                                           ZoomedDrag{400, {600, 200}}),
                         [](const auto& row) {
                           return "zoom" + std::to_string(row.param.zoom) + "_scroll" +
                                  std::to_string(row.param.scroll.x()) + "_" +
                                  std::to_string(row.param.scroll.y());
                         });

}  // namespace
}  // namespace vorla
