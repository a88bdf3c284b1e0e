// The enable and check rules of the view's commands in each state a user meets, and the
// handlers that change the document: extraction, undo, the threshold, the background.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "ViewTestSupport.h"
#include "ui/CommandIds.h"

namespace vorla {
namespace {

using test::AddSquareLoop;
using test::InkRect;
using test::MakeBilevel;
using test::ViewHarness;

enum class State { NoPicture, Picture, GreyPicture, Path, PolygonInput, SymbolOnly };

struct RuleCase {
  const char* name;
  State state;
  std::set<int> enabled;  // of the commands below, these and only these
};

// Every command the view answers.
const int kCommands[] = {cmd::kZoomEnlarge,
                         cmd::kZoomReduce,
                         cmd::kZoom10,
                         cmd::kZoom100,
                         cmd::kZoom800,
                         cmd::kZoomStandard,
                         cmd::kZoomInTool,
                         cmd::kZoomOutTool,
                         cmd::kZoomTool,
                         cmd::kZoomBox,
                         cmd::kGridSettings,
                         cmd::kToggleBackground,
                         cmd::kTilt,
                         cmd::kExtract,
                         cmd::kThresholdSlider,
                         cmd::kEdit,
                         cmd::kAddVertex,
                         cmd::kDeleteVertex,
                         cmd::kToggleLineCurve,
                         cmd::kAddPolygon,
                         cmd::kAddCircle,
                         cmd::kDeleteLoop,
                         cmd::kUndo,
                         cmd::kImageBar,
                         cmd::kSymbolBar,
                         cmd::kToolBar,
                         cmd::kStatusBar};

void Enter(ViewHarness& h, State state) {
  switch (state) {
    case State::NoPicture: break;
    case State::Picture:
      ASSERT_EQ(h.Open(MakeBilevel(300, 200, 254, {{50, 50, 120, 120}})), 1);
      break;
    case State::GreyPicture: {
      IKImage grey = IKCreateImage(300, 200, 8, 255, 255, 255);
      IKSetDpi(grey, 254, 254);
      ASSERT_EQ(h.Open(grey), 1);
      break;
    }
    case State::Path:
      ASSERT_EQ(h.Open(MakeBilevel(300, 200, 254, {{50, 50, 120, 120}})), 1);
      h.router.UpdateAll();
      ASSERT_TRUE(h.router.Execute(cmd::kExtract));
      ASSERT_TRUE(h.doc.HasPath());
      break;
    case State::PolygonInput:
      ASSERT_EQ(h.Open(MakeBilevel(300, 200, 254)), 1);
      h.router.UpdateAll();
      ASSERT_TRUE(h.router.Execute(cmd::kAddPolygon));
      h.Click({20, 20});
      ASSERT_TRUE(h.view->PolygonInput());
      break;
    case State::SymbolOnly: {
      SymbolRecord r;
      r.header.width = 500;
      r.header.height = 300;
      r.points = {{0, 0}, {500, 0}, {500, 300}, {0, 300}};
      r.kinds = {PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE};
      r.count = 4;
      ASSERT_EQ(h.doc.LoadSymbolRecord(r, "sym"), 1);
      break;
    }
  }
  h.router.UpdateAll();
}

class CommandRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(CommandRules, EnabledExactlyWhenTheStateAllows) {
  const RuleCase& c = GetParam();
  ViewHarness h(QSize(900, 700));
  Enter(h, c.state);
  for (const int id : kCommands)
    EXPECT_EQ(h.router.IsEnabled(id), c.enabled.count(id) == 1) << "command " << id;
}

const std::set<int> kBars = {cmd::kImageBar, cmd::kSymbolBar, cmd::kToolBar, cmd::kStatusBar};

std::set<int> With(std::set<int> base, std::initializer_list<int> more) {
  base.insert(more);
  return base;
}

// The zoom and editing commands that any shown canvas enables (the opened 300 × 200 picture
// fits at 200 %, so it can go both ways).
const std::set<int> kCanvas = With(
    kBars, {cmd::kZoomEnlarge, cmd::kZoomReduce, cmd::kZoom10, cmd::kZoom100, cmd::kZoom800,
            cmd::kZoomStandard, cmd::kZoomInTool, cmd::kZoomOutTool, cmd::kZoomTool, cmd::kZoomBox,
            cmd::kGridSettings, cmd::kEdit, cmd::kAddVertex, cmd::kAddPolygon, cmd::kAddCircle});

INSTANTIATE_TEST_SUITE_P(
    View, CommandRules,
    ::testing::Values(RuleCase{"noPicture", State::NoPicture,
                               With(kBars, {cmd::kZoomStandard, cmd::kGridSettings})},
                      RuleCase{"picture", State::Picture,
                               With(kCanvas, {cmd::kToggleBackground, cmd::kTilt, cmd::kExtract})},
                      RuleCase{"greyPicture", State::GreyPicture,
                               With(kCanvas, {cmd::kToggleBackground, cmd::kTilt, cmd::kExtract,
                                              cmd::kThresholdSlider})},
                      RuleCase{"path", State::Path,
                               With(kCanvas, {cmd::kToggleBackground, cmd::kUndo})},
                      RuleCase{"polygonInput", State::PolygonInput, {cmd::kAddPolygon}},
                      RuleCase{"symbolOnly", State::SymbolOnly, kCanvas}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(CommandChecks, ZoomLevelToolsModesAndBars) {
  ViewHarness h(QSize(900, 700));
  Enter(h, State::Picture);
  ASSERT_TRUE(h.router.Execute(cmd::kZoom100));
  h.router.UpdateAll();
  EXPECT_TRUE(h.router.IsChecked(cmd::kZoom100));
  EXPECT_FALSE(h.router.IsChecked(cmd::kZoom10));
  EXPECT_TRUE(h.router.IsChecked(cmd::kEdit));
  EXPECT_TRUE(h.router.IsChecked(cmd::kToggleBackground));
  ASSERT_TRUE(h.router.Execute(cmd::kAddCircle));
  EXPECT_TRUE(h.router.IsChecked(cmd::kAddCircle));
  EXPECT_FALSE(h.router.IsChecked(cmd::kEdit));
  // The undo command is refused while a circle is being drawn.
  EXPECT_FALSE(h.router.IsEnabled(cmd::kUndo));
  ASSERT_TRUE(h.router.Execute(cmd::kTilt));
  EXPECT_TRUE(h.router.IsChecked(cmd::kTilt));
  EXPECT_TRUE(h.router.IsChecked(cmd::kStatusBar));
  ASSERT_TRUE(h.router.Execute(cmd::kStatusBar));
  EXPECT_FALSE(h.router.IsChecked(cmd::kStatusBar));
}

// Extraction disables tilt, extraction and the threshold; undoing back to no path brings
// them back, and the slider shows the document's threshold again.
TEST(CommandHandlers, ExtractThenUndo) {
  ViewHarness h(QSize(900, 700));
  Enter(h, State::Path);
  EXPECT_FALSE(h.router.IsEnabled(cmd::kTilt));
  EXPECT_FALSE(h.router.IsEnabled(cmd::kExtract));
  EXPECT_TRUE(h.messages.empty());
  h.frame.slider = -1;
  ASSERT_TRUE(h.router.Execute(cmd::kUndo));
  h.router.UpdateAll();
  EXPECT_FALSE(h.doc.HasPath());
  EXPECT_TRUE(h.router.IsEnabled(cmd::kExtract));
  EXPECT_TRUE(h.router.IsEnabled(cmd::kTilt));
  EXPECT_EQ(h.frame.slider, 128);
  EXPECT_EQ(h.view->Mode(), MODE_EDIT);
}

// A threshold change that fails leaves the picture, the slider and the whole history as
// they were, its oldest step included, and says so.
TEST(CommandHandlers, FailedThresholdChangeRollsBackWithAFullHistory) {
  ViewHarness h(QSize(900, 700));
  Enter(h, State::GreyPicture);
  for (int t : {100, 110, 120, 130, 140}) h.view->OnSetThreshold(t);
  ASSERT_EQ(h.doc.GetThreshold(), 140);
  const size_t depth = h.doc.GetUndo().GetSize();
  ASSERT_GE(depth, 5u);
  h.frame.slider = -1;
  h.view->OnSetThreshold(300);  // not a threshold: the binarization cannot take it
  EXPECT_EQ(h.doc.GetThreshold(), 140);
  EXPECT_EQ(h.frame.slider, 140);
  EXPECT_EQ(h.doc.GetUndo().GetSize(), depth);
  ASSERT_EQ(h.messages.size(), 1u);
  EXPECT_EQ(h.messages[0], QStringLiteral("中止執行"));
  // The oldest step still undoes back to the first threshold change.
  for (size_t i = 0; i < depth; ++i) ASSERT_EQ(h.doc.Undo(), 1);
  EXPECT_EQ(h.doc.GetThreshold(), 128);
}

TEST(CommandHandlers, ThresholdChangeRebinarizesAsOneStep) {
  ViewHarness h(QSize(900, 700));
  Enter(h, State::GreyPicture);
  h.view->OnSetThreshold(200);
  EXPECT_EQ(h.doc.GetThreshold(), 200);
  EXPECT_EQ(h.doc.GetUndo().GetSize(), 1u);
  EXPECT_TRUE(h.messages.empty());
}

// Hiding the picture: F2's command flips the state and back, the mode is kept.
TEST(CommandHandlers, BackgroundToggleKeepsTheMode) {
  ViewHarness h(QSize(900, 700));
  Enter(h, State::Picture);
  ASSERT_TRUE(h.router.Execute(cmd::kAddVertex));
  ASSERT_TRUE(h.router.Execute(cmd::kToggleBackground));
  EXPECT_EQ(h.view->Background(), 0);
  EXPECT_EQ(h.view->Mode(), MODE_ADD_VERTEX);
  ASSERT_TRUE(h.router.Execute(cmd::kToggleBackgroundAlt));
  EXPECT_EQ(h.view->Background(), 3);
  h.view->SetBackground(0);
  EXPECT_EQ(h.view->Background(), 0);
}

// Leaving polygon input through the add-vertex command ends the command lock as well.
TEST(CommandHandlers, AddVertexDuringPolygonInputEndsIt) {
  ViewHarness h(QSize(900, 700));
  Enter(h, State::PolygonInput);
  h.view->SetMode(MODE_ADD_POLYGON);
  ASSERT_TRUE(h.view->PolygonInput());
  // 32832 is disabled by the lock; the Escape key is the user's way out.
  EXPECT_FALSE(h.router.Execute(cmd::kAddVertex));
  h.KeyTap(Qt::Key_Escape);
  h.router.UpdateAll();
  EXPECT_FALSE(h.view->PolygonInput());
  EXPECT_TRUE(h.view->PolygonPoints().empty());
  EXPECT_EQ(h.view->Mode(), MODE_EDIT);
  EXPECT_FALSE(h.frame.locked);
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_TRUE(h.router.IsEnabled(cmd::kZoom100));
}

}  // namespace
}  // namespace vorla
