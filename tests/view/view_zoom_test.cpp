// Zoom levels and commands, the 32767-pixel limit, zooming about a point, clamping, the
// zoom tools and the wheel, through the real widget.
#include <gtest/gtest.h>

#include <QScrollBar>

#include "ViewTestSupport.h"
#include "ui/CommandIds.h"
#include "view/ViewCursors_p.h"

namespace vorla {
namespace {

using test::ViewHarness;

// Pixels that are not the grey of the surround.
int Count(const QImage& img) {
  int n = 0;
  const QRgb grey = img.pixel(img.width() - 1, img.height() - 1);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) != grey;
  return n;
}

struct ZoomStep {
  int32_t from;
  int command;
  int32_t expected;
};

class ZoomCommandSteps : public ::testing::TestWithParam<ZoomStep> {};

// The enlarge and reduce commands move one level and stop at the ends; the zoom box hears
// of every change.
TEST_P(ZoomCommandSteps, StepsOneLevel) {
  const ZoomStep& c = GetParam();
  ViewHarness h;
  h.Load(300, 200, 254, {}, c.from);
  ASSERT_EQ(h.view->GetZoom(), c.from);
  h.router.UpdateAll();
  h.frame.zoomBox = -1;
  // At the ends the command is disabled: it must change nothing, run or not.
  h.router.Execute(c.command);
  EXPECT_EQ(h.view->GetZoom(), c.expected);
  EXPECT_EQ(h.frame.zoomBox, c.expected == c.from ? -1 : c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    View, ZoomCommandSteps,
    ::testing::Values(ZoomStep{800, cmd::kZoomEnlarge, 800}, ZoomStep{10, cmd::kZoomReduce, 10},
                      ZoomStep{150, cmd::kZoomReduce, 100}, ZoomStep{90, cmd::kZoomEnlarge, 100},
                      ZoomStep{200, cmd::kZoomEnlarge, 400}, ZoomStep{20, cmd::kZoomReduce, 10}),
    [](const auto& row) {
      return (row.param.command == cmd::kZoomEnlarge ? "enlargeFrom" : "reduceFrom") +
             std::to_string(row.param.from);
    });

TEST(ViewZoom, NonLevelStepsToHundredAndIsAcceptedWhenItFits) {
  EXPECT_EQ(CVorlaScanView::NextZoom(-1, 123), 100);
  EXPECT_EQ(CVorlaScanView::NextZoom(+1, 123), 100);
  ViewHarness h;
  h.Load(300, 200, 254, {});
  h.view->OnSetZoom(123);
  EXPECT_EQ(h.view->GetZoom(), 123);
  EXPECT_EQ(h.view->Extent(), (Point{(123 * 300 + 50) / 100, (123 * 200 + 50) / 100}));
  h.router.UpdateAll();
  // No level is checked at a zoom that is not one.
  for (const auto& z : cmd::kZoomCommands) EXPECT_FALSE(h.router.IsChecked(z.id)) << z.zoom;
}

// 5000 pixels: 800 % would be 40000 pixels wide, beyond what a scroll range can hold.
TEST(ViewZoom, ZoomsBeyond32767PixelsAreRefusedAndTheirCommandsDisabled) {
  ViewHarness h;
  h.Load(5000, 5000, 254, {}, 400);
  EXPECT_EQ(h.view->CanZoom(800), 0);
  EXPECT_EQ(h.view->CanZoom(400), 1);
  h.router.UpdateAll();
  EXPECT_FALSE(h.router.IsEnabled(cmd::kZoom800));
  EXPECT_TRUE(h.router.IsEnabled(cmd::kZoom400));
  EXPECT_FALSE(h.router.IsEnabled(cmd::kZoomEnlarge));
  EXPECT_FALSE(h.router.IsEnabled(cmd::kZoomInTool));
  EXPECT_EQ(h.view->SetZoom(800), 0);
  EXPECT_EQ(h.view->GetZoom(), 400);
}

// The zoom box's message may carry anything; what is no zoom is refused, the view unchanged.
TEST(ViewZoom, WildZoomValuesAreRefused) {
  ViewHarness h;
  h.Load(3000, 2000, 254, {});
  for (const int32_t z : {0, -5, 65536, 2000000, 1 << 30}) {
    h.view->OnSetZoom(z);
    EXPECT_EQ(h.view->GetZoom(), 100) << z;
  }
}

// A picture that fails to open empties the document: nothing is left to scroll or zoom.
TEST(ViewZoom, FailedOpenLeavesNothingToScroll) {
  ViewHarness h;
  ASSERT_EQ(h.Open(test::MakeBilevel(3000, 2000, 254)), 1);
  h.view->OnSetZoom(100);
  ASSERT_GT(h.view->horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(h.Open(IKImage()), 0);
  EXPECT_FALSE(h.view->HasDisplayImage());
  EXPECT_EQ(h.view->horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(h.view->verticalScrollBar()->maximum(), 0);
  h.router.UpdateAll();
  EXPECT_FALSE(h.router.IsEnabled(cmd::kZoom100));
  EXPECT_EQ(Count(h.Grab()), 0);
}

TEST(ViewZoom, NothingZoomsWithoutAPicture) {
  ViewHarness h;
  EXPECT_EQ(h.view->CanZoom(100), 0);
  EXPECT_EQ(h.view->SetZoom(150), 0);
  EXPECT_EQ(h.view->Extent(), (Point{0, 0}));
}

// The scroll bars: extent minus the client area as range, page a tenth, line a tenth of it.
TEST(ViewZoom, ScrollGeometryFollowsTheExtent) {
  ViewHarness h;
  h.Load(2000, 1500, 254, {}, 150);
  const QScrollBar* hb = h.view->horizontalScrollBar();
  const QScrollBar* vb = h.view->verticalScrollBar();
  EXPECT_EQ(hb->maximum(), 3000 - h.vp()->width());
  EXPECT_EQ(vb->maximum(), 2250 - h.vp()->height());
  EXPECT_EQ(hb->pageStep(), 300);
  EXPECT_EQ(hb->singleStep(), 30);
  EXPECT_EQ(vb->pageStep(), 225);
  EXPECT_EQ(vb->singleStep(), 22);
}

// (300, 200) at 100 % becomes (450, 300) at 150 %, put half the outer window from the
// top-left corner; a picture narrower than the window is not scrolled.
TEST(ViewZoom, ZoomAboutKeepsTheClickedPointInView) {
  ViewHarness h;
  h.Load(2000, 1500, 254, {});
  h.view->ZoomAbout(+1, 300, 200);
  EXPECT_EQ(h.view->GetZoom(), 150);
  EXPECT_EQ(h.view->ScrollPos(), (Point{450 - h.view->width() / 2, 300 - h.view->height() / 2}));

  ViewHarness small;
  small.Load(300, 200, 254, {});
  small.view->ZoomAbout(+1, 300, 200);
  EXPECT_EQ(small.view->GetZoom(), 150);
  EXPECT_EQ(small.view->ScrollPos(), (Point{0, 0}));
}

TEST(ViewZoom, ClampingStopsAtOneAndAtTheRightButNotTheBottomEdge) {
  ViewHarness h;
  h.Load(300, 200, 254, {});
  Point left{-20, -5};
  EXPECT_EQ(h.view->ClampToImage(left), (Point{1, 1}));
  Point far{900, 900};
  EXPECT_EQ(h.view->ClampToImage(far), (Point{299, 200}));
  Point outside{301, 10};
  EXPECT_EQ(h.view->ViewPointToUnits(outside, 0), (Point{-1, -1}));
  Point offset{-30, 40};
  EXPECT_EQ(h.view->ViewPointToUnits(offset, 1), (Point{-30, 40}));
  Rect r{10, 10, 301, 20};
  EXPECT_EQ(h.view->ClientRectToUnits(r), (Rect{-1, -1, -1, -1}));
}

// Pressing a tool's command again gives back the mode it was chosen in; going from one tool
// to another keeps mode 3 as the one to return to.
TEST(ViewZoomTools, TogglingReturnsToTheModeBefore) {
  ViewHarness h;
  h.Load(300, 200, 254, {});
  h.view->SetMode(MODE_ADD_VERTEX);
  h.router.UpdateAll();
  ASSERT_TRUE(h.router.Execute(cmd::kZoomTool));
  EXPECT_EQ(h.view->ZoomTool(), ZOOMTOOL_BOTH);
  EXPECT_EQ(h.view->Mode(), MODE_EDIT);
  EXPECT_TRUE(h.router.IsChecked(cmd::kZoomTool));
  ASSERT_TRUE(h.router.Execute(cmd::kZoomTool));
  EXPECT_EQ(h.view->ZoomTool(), ZOOMTOOL_NONE);
  EXPECT_EQ(h.view->Mode(), MODE_ADD_VERTEX);

  ASSERT_TRUE(h.router.Execute(cmd::kZoomInTool));
  ASSERT_TRUE(h.router.Execute(cmd::kZoomOutTool));
  EXPECT_EQ(h.view->ZoomTool(), ZOOMTOOL_OUT);
  ASSERT_TRUE(h.router.Execute(cmd::kZoomOutTool));
  EXPECT_EQ(h.view->Mode(), MODE_EDIT);
}

// The zoom-in tool switches itself off with the click that reaches 800 %, the zoom-out tool
// with the one that reaches 10 %; the mode under the tool stays where it is.
TEST(ViewZoomTools, InAndOutToolsSwitchOffAtTheEnds) {
  ViewHarness h;
  h.Load(300, 200, 254, {}, 200);
  h.view->SetMode(MODE_ADD_VERTEX);
  h.view->ToggleZoomTool(ZOOMTOOL_IN);
  h.Click({10, 10});
  EXPECT_EQ(h.view->GetZoom(), 400);
  EXPECT_EQ(h.view->ZoomTool(), ZOOMTOOL_IN);
  h.Click({10, 10});
  EXPECT_EQ(h.view->GetZoom(), 800);
  EXPECT_EQ(h.view->ZoomTool(), ZOOMTOOL_NONE);
  EXPECT_EQ(h.view->Mode(), MODE_EDIT);

  h.view->OnSetZoom(20);
  h.view->ToggleZoomTool(ZOOMTOOL_OUT);
  h.Click({10, 10});
  EXPECT_EQ(h.view->GetZoom(), 10);
  EXPECT_EQ(h.view->ZoomTool(), ZOOMTOOL_NONE);
  // The zoom tool: left zooms in, right zooms out.
  h.view->ToggleZoomTool(ZOOMTOOL_BOTH);
  h.Click({10, 10});
  EXPECT_EQ(h.view->GetZoom(), 20);
  h.RightUp({10, 10});
  EXPECT_EQ(h.view->GetZoom(), 10);
  h.RightUp({10, 10});
  EXPECT_EQ(h.view->GetZoom(), 10);
  EXPECT_EQ(h.view->ZoomTool(), ZOOMTOOL_BOTH);
}

class WheelByMode : public ::testing::TestWithParam<std::pair<int32_t, bool>> {};

// The wheel scrolls, except while a gesture that follows the pointer is under way.
TEST_P(WheelByMode, ScrollsOnlyOutsidePointerGestures) {
  const auto [mode, scrolls] = GetParam();
  ViewHarness h;
  h.Load(2000, 1500, 254, {});
  h.view->SetMode(mode);
  const QPointF at(50, 50);
  QWheelEvent wheel(at, h.vp()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(h.vp(), &wheel);
  EXPECT_EQ(h.view->ScrollPos().y > 0, scrolls);
}

// A page wider than the window but not taller has only the horizontal bar: the wheel moves
// it, down to the right and up back to the left.
TEST(Wheel, ScrollsTheHorizontalBarWhenThereIsNoVerticalOne) {
  ViewHarness h;
  h.Load(2000, 300, 254, {});
  ASSERT_EQ(h.view->verticalScrollBar()->maximum(), h.view->verticalScrollBar()->minimum());
  ASSERT_GT(h.view->horizontalScrollBar()->maximum(), 0);
  const QPointF at(50, 50);
  const auto turn = [&](int dy) {
    QWheelEvent wheel(at, h.vp()->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(h.vp(), &wheel);
  };
  turn(-120);
  const int32_t right = h.view->ScrollPos().x;
  EXPECT_GT(right, 0);
  EXPECT_EQ(h.view->ScrollPos().y, 0);
  turn(120);
  EXPECT_LT(h.view->ScrollPos().x, right);
}

INSTANTIATE_TEST_SUITE_P(View, WheelByMode,
                         ::testing::Values(std::pair{MODE_EDIT, true}, std::pair{MODE_TILT, false},
                                           std::pair{MODE_MOVE_VERTEX, false},
                                           std::pair{MODE_ADD_POLYGON, false},
                                           std::pair{MODE_ADD_CIRCLE, false},
                                           std::pair{MODE_ADD_VERTEX, true}),
                         [](const auto& row) { return "mode" + std::to_string(row.param.first); });

}  // namespace
}  // namespace vorla

namespace vorla {
namespace {

struct CursorCase {
  int32_t mode;
  int32_t tool;
  int resource;  // 0: a standard cursor
  Qt::CursorShape shape;
};

class ViewCursorByState : public ::testing::TestWithParam<CursorCase> {};

// Each zoom tool shows its magnifier, tilting the protractor, adding vertices the cross.
TEST_P(ViewCursorByState, ShowsTheToolOrTheMode) {
  const CursorCase& c = GetParam();
  ViewHarness h;
  h.Load(300, 200, 254, {});
  h.view->SetMode(c.mode);
  if (c.tool != ZOOMTOOL_NONE) h.view->ToggleZoomTool(c.tool);
  const QCursor cursor = h.vp()->cursor();
  EXPECT_EQ(cursor.shape(), c.shape);
  if (c.resource == 0) return;
  EXPECT_EQ(cursor.hotSpot(), ViewCursorHotSpot(c.resource));
  EXPECT_EQ(cursor.bitmap().size(), QSize(32, 32));
  EXPECT_EQ(cursor.bitmap().toImage(), ViewCursor(c.resource).bitmap().toImage());
}

INSTANTIATE_TEST_SUITE_P(
    View, ViewCursorByState,
    ::testing::Values(CursorCase{MODE_EDIT, ZOOMTOOL_NONE, 0, Qt::ArrowCursor},
                      CursorCase{MODE_ADD_VERTEX, ZOOMTOOL_NONE, 0, Qt::CrossCursor},
                      CursorCase{MODE_TILT, ZOOMTOOL_NONE, kCursorTilt, Qt::BitmapCursor},
                      CursorCase{MODE_EDIT, ZOOMTOOL_IN, kCursorZoomIn, Qt::BitmapCursor},
                      CursorCase{MODE_EDIT, ZOOMTOOL_OUT, kCursorZoomOut, Qt::BitmapCursor},
                      CursorCase{MODE_ADD_VERTEX, ZOOMTOOL_BOTH, kCursorZoom, Qt::BitmapCursor}));

TEST(ViewCursors, HotSpotsOfThePictures) {
  EXPECT_EQ(ViewCursorHotSpot(kCursorZoom), QPoint(14, 14));
  EXPECT_EQ(ViewCursorHotSpot(kCursorZoomIn), QPoint(14, 14));
  EXPECT_EQ(ViewCursorHotSpot(kCursorZoomOut), QPoint(14, 14));
  EXPECT_EQ(ViewCursorHotSpot(kCursorTilt), QPoint(2, 0));
  // The three magnifiers differ only in their signs.
  EXPECT_NE(ViewCursor(kCursorZoom).bitmap().toImage(),
            ViewCursor(kCursorZoomIn).bitmap().toImage());
  EXPECT_NE(ViewCursor(kCursorZoomIn).bitmap().toImage(),
            ViewCursor(kCursorZoomOut).bitmap().toImage());
}

}  // namespace
}  // namespace vorla
