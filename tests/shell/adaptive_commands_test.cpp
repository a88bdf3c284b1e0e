// The adaptive binarization in the window: its command on the image bar and in the Edit
// menu, the slider that moves its offset while it is on, the label and the status line that
// say so, and the undo and threshold rules, through the real main window on the offscreen
// platform.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include "FrameTestSupport.h"
#include "shell/ThreshOld.h"
#include "ui/CommandIds.h"

namespace vorla {
namespace {

using test::FrameFixture;

// A grey page lit from the left (paper 240 down to 80) with dark bars, at 300 dpi.
IKImage UnevenPage() {
  constexpr int32_t w = 240, h = 160;
  IKImage image = IKCreateImage(w, h, 8, 255, 255, 255);
  uint8_t* data = image.MutableData();
  const DibLayout& l = image.Layout();
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const int paper = 240 - 160 * x / w;
      const bool bar = y >= 40 && y < 120 && x % 40 >= 15 && x % 40 < 21;
      data[l.pixelOffset + size_t(h - 1 - y) * l.stride + size_t(x)] =
          uint8_t(bar ? paper * 2 / 5 : paper);
    }
  }
  IKSetDpi(image, 300, 300);
  return image;
}

QAction* EditMenuAction(QMenuBar* bar, int id) {
  for (QAction* top : bar->actions())
    if (top->menu() && top->text() == QStringLiteral("編輯(&E)"))
      for (QAction* a : top->menu()->actions())
        if (!a->isSeparator() && a->data().toInt() == id) return a;
  return nullptr;
}

class AdaptiveWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    f.frame->show();
    ASSERT_EQ(f.doc.OpenPicture(UnevenPage(), "uneven"), 1);
    f.frame->UpdateCommandStates();
    slider = f.frame->findChild<CThreshOld*>(QStringLiteral("threshold"));
    label = f.frame->findChild<QLabel*>(QStringLiteral("threshLabel"));
    action = f.frame->Router().Action(cmd::kAdaptiveThreshold);
    ASSERT_TRUE(slider && label && action);
  }
  // Lets go of the slider after steps presses of Down (+5 each) or, negative, Up.
  void MoveSlider(int steps) {
    const Qt::Key key = steps > 0 ? Qt::Key_Down : Qt::Key_Up;
    for (int i = 0; i < std::abs(steps); ++i) QTest::keyPress(slider, key);
    QTest::keyRelease(slider, key);
    f.frame->UpdateCommandStates();
  }
  void Trigger(int id) {
    f.frame->Router().Action(id)->trigger();
    f.frame->UpdateCommandStates();
  }
  QString Status() const { return f.frame->statusBar()->currentMessage(); }

  FrameFixture f;
  CThreshOld* slider = nullptr;
  QLabel* label = nullptr;
  QAction* action = nullptr;
};

TEST_F(AdaptiveWindow, StandsBesideTheAutomaticThreshold) {
  QAction* item = EditMenuAction(f.frame->menuBar(), cmd::kAdaptiveThreshold);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->text(), QStringLiteral("自適應臨界值(&W)"));
  EXPECT_TRUE(item->isCheckable());
  EXPECT_EQ(action->toolTip(), QStringLiteral("自適應臨界值"));
  EXPECT_FALSE(action->icon().isNull());
  CCommandRouter& r = f.frame->Router();
  EXPECT_TRUE(r.IsEnabled(cmd::kAdaptiveThreshold));
  // Enabled as the slider is: not for a bilevel picture, not once outlines exist.
  ASSERT_EQ(f.doc.OpenPicture(IKConvertColor(UnevenPage(), 1, 100), "bilevel"), 1);
  EXPECT_FALSE(r.IsEnabled(cmd::kAdaptiveThreshold));
  ASSERT_EQ(f.doc.OpenPicture(UnevenPage(), "uneven"), 1);
  ASSERT_EQ(f.doc.ExtractOutlines(), 1);
  EXPECT_FALSE(r.IsEnabled(cmd::kAdaptiveThreshold));
}

// On, the slider stands at the middle and moves the offset; the label and the status line
// say so. The automatic threshold returns to one threshold, and undo walks back through it
// all, slider and label included.
TEST_F(AdaptiveWindow, SliderMovesTheOffsetWhileOnAndUndoWalksBack) {
  Trigger(cmd::kAdaptiveThreshold);
  EXPECT_TRUE(f.doc.IsAdaptive());
  EXPECT_TRUE(action->isChecked());
  EXPECT_EQ(slider->value(), 128);
  EXPECT_EQ(label->text(), QStringLiteral("自適應"));
  EXPECT_TRUE(Status().contains(QStringLiteral("自適應臨界值"))) << Status().toStdString();

  MoveSlider(2);
  EXPECT_EQ(f.doc.GetBinarization().offset, 10);
  EXPECT_EQ(f.doc.GetThreshold(), 128) << "the threshold is kept aside";
  EXPECT_EQ(slider->value(), 138);
  EXPECT_TRUE(Status().contains(QStringLiteral("+10"))) << Status().toStdString();

  const int automatic = f.doc.ComputeAutoThreshold();
  Trigger(cmd::kAutoThreshold);
  EXPECT_FALSE(f.doc.IsAdaptive());
  EXPECT_FALSE(action->isChecked());
  EXPECT_EQ(f.doc.GetThreshold(), automatic);
  EXPECT_EQ(slider->value(), automatic);
  EXPECT_EQ(label->text(), QStringLiteral("臨界值"));
  EXPECT_TRUE(Status().contains(QString::number(automatic))) << Status().toStdString();

  struct Back {
    bool adaptive;
    int slider;
    const char* label;
  };
  for (const Back& b :
       {Back{true, 138, "自適應"}, Back{true, 128, "自適應"}, Back{false, 128, "臨界值"}}) {
    Trigger(cmd::kUndo);
    EXPECT_EQ(f.doc.IsAdaptive(), b.adaptive);
    EXPECT_EQ(action->isChecked(), b.adaptive);
    EXPECT_EQ(slider->value(), b.slider);
    EXPECT_EQ(label->text(), QString::fromUtf8(b.label));
  }
  EXPECT_FALSE(f.doc.CanUndo());
}

// Off again, the page gets back the threshold the slider had before, in one more step.
TEST_F(AdaptiveWindow, TurningItOffReturnsToTheKeptThreshold) {
  MoveSlider(-3);
  ASSERT_EQ(f.doc.GetThreshold(), 113);
  const IKImage global = f.doc.GetBinaryImage();
  Trigger(cmd::kAdaptiveThreshold);
  MoveSlider(4);
  ASSERT_EQ(f.doc.GetBinarization().offset, 20);
  Trigger(cmd::kAdaptiveThreshold);
  EXPECT_FALSE(f.doc.IsAdaptive());
  EXPECT_EQ(f.doc.GetThreshold(), 113);
  EXPECT_EQ(slider->value(), 113);
  EXPECT_EQ(label->text(), QStringLiteral("臨界值"));
  EXPECT_EQ(global.Size(), f.doc.GetBinaryImage().Size());
  EXPECT_EQ(0, std::memcmp(global.Data(), f.doc.GetBinaryImage().Data(), global.Size()));
  EXPECT_EQ(f.doc.GetUndo().GetSize(), 4u);
}

}  // namespace
}  // namespace vorla
