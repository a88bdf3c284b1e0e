// Long work in the real main window: while the document's work runs on its worker the window
// repaints, its commands are off and its input is held back; the progress window offers a
// cancel that leaves the document as it was; the fidelity summary of F5 comes after the
// outlines are on screen. The work is held on its worker by a hook the test releases; events
// queued meanwhile are served by the window's own wait, nothing is timed.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <functional>
#include <future>

#include "FrameTestSupport.h"
#include "ui/CommandIds.h"
#include "view/VorlaScanView.h"

namespace vorla {
namespace {

using test::FrameFixture;
using test::PictureWithInk;

// Holds the n-th compute step (counted from 1) on its worker until Release.
class WorkGate {
 public:
  WorkGate(CLongWork& work, int holdAt) : m_work(work) {
    m_work.SetComputeHook([this, holdAt] {
      if (++m_started == holdAt) m_released.wait();
    });
  }
  ~WorkGate() {
    Release();
    m_work.SetComputeHook({});
  }
  void Release() {
    if (!m_done.exchange(true)) m_release.set_value();
  }

 private:
  CLongWork& m_work;
  std::atomic<int> m_started{0};
  std::atomic<bool> m_done{false};
  std::promise<void> m_release;
  std::shared_future<void> m_released{m_release.get_future().share()};
};

// Counts the view's paints, and those that happen while long work is under way.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(CVorlaScanView* view) : m_view(view) {
    view->viewport()->installEventFilter(this);
  }
  int whileBusy = 0;
  int all = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    ++all;
    if (m_view->LongWork().IsBusy()) ++whileBusy;
    return false;
  }

 private:
  CVorlaScanView* m_view;
};

// What the document holds, to compare before and after a cancelled step.
struct Held {
  std::string title;
  bool hasPath;
  size_t steps;
  uint8_t threshold;
  int32_t width;
  bool operator==(const Held&) const = default;
};

Held Hold(const FrameFixture& f) {
  return {f.doc.GetTitle(), f.doc.HasPath(), f.doc.GetUndo().GetSize(), f.doc.GetThreshold(),
          f.doc.GetSourceImage() ? f.doc.GetSourceImage().Layout().width : 0};
}

struct CancelCase {
  const char* name;
  std::function<void(FrameFixture&)> start;  // the command that runs long work
};

class CancelledWork : public ::testing::TestWithParam<CancelCase> {};

// While the work is held: the window repaints, its commands are off, a key does nothing; the
// progress window's cancel then leaves the document as it was.
TEST_P(CancelledWork, LeavesTheDocumentAsItWas) {
  FrameFixture f;
  f.frame->show();
  f.frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(f.frame.get()));
  f.OpenPicture();
  f.frame->UpdateCommandStates();
  CVorlaScanView* view = f.frame->ActiveView();
  CLongWork& work = view->LongWork();
  ASSERT_TRUE(f.frame->Router().Action(cmd::kTilt)->isEnabled());
  const Held before = Hold(f);
  const size_t boxes = f.boxes.asked.size();
  PaintCounter paints(view);
  WorkGate gate(work, 1);

  bool checked = false;
  QTimer::singleShot(0, f.frame.get(), [&] {
    checked = true;
    EXPECT_TRUE(work.IsBusy());
    EXPECT_FALSE(f.frame->Router().IsEnabled(cmd::kUndo)) << "commands are off";
    EXPECT_FALSE(f.frame->Router().Execute(cmd::kExtract));
    EXPECT_FALSE(f.frame->Router().Action(cmd::kTilt)->isEnabled()) << "the buttons show it";
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);  // held back
    EXPECT_TRUE(!work.Progress() || !work.Progress()->isVisible()) << "not before its time";
    view->viewport()->update();
    // What the half-second timer does, then the user's cancel.
    QProgressDialog* progress = work.ShowProgress();
    ASSERT_TRUE(progress);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_FALSE(progress->labelText().isEmpty());
    QAbstractButton* cancel = progress->findChild<QAbstractButton*>();
    ASSERT_TRUE(cancel) << "the work can stop cleanly";
    QTimer::singleShot(0, f.frame.get(), [&, cancel] {
      QTest::mouseClick(cancel, Qt::LeftButton);
      gate.Release();
    });
  });
  GetParam().start(f);
  EXPECT_TRUE(checked);
  EXPECT_FALSE(work.IsBusy());
  EXPECT_EQ(Hold(f), before);
  EXPECT_EQ(f.boxes.asked.size(), boxes) << "a cancel is no failure to report";
  EXPECT_GT(paints.whileBusy, 0) << "the window painted while the work ran";
  EXPECT_FALSE(work.Progress()->isVisible());
  f.frame->UpdateCommandStates();
  EXPECT_TRUE(f.frame->Router().IsEnabled(cmd::kExtract));
}

QString WriteSecondPicture(FrameFixture& f) {
  const QString path = f.File("second.bmp");
  EXPECT_EQ(IKBmpFileSave(QFile::encodeName(path).toStdString(),
                          PictureWithInk(200, 150, 20, 20, 80, 60), IKProgress{}),
            1);
  return path;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CancelledWork,
    ::testing::Values(
        CancelCase{"Extraction",
                   [](FrameFixture& f) { ASSERT_TRUE(f.frame->Router().Execute(cmd::kExtract)); }},
        CancelCase{"Threshold", [](FrameFixture& f) { f.frame->ActiveView()->OnSetThreshold(90); }},
        CancelCase{
            "Straightening",
            [](FrameFixture& f) { ASSERT_TRUE(f.frame->Router().Execute(cmd::kAutoStraighten)); }},
        CancelCase{"QuarterTurn",
                   [](FrameFixture& f) { ASSERT_TRUE(f.frame->Router().Execute(cmd::kTurnLeft)); }},
        CancelCase{"Opening",
                   [](FrameFixture& f) {
                     const QString path = WriteSecondPicture(f);
                     f.doc.ClearImageModified();
                     f.frame->OpenPath(path);
                   }}),
    [](const ::testing::TestParamInfo<CancelCase>& param) { return param.param.name; });

// Work let through gives what the command gave when it ran at once: one step, shown.
TEST(LongWork, FinishedWorkIsShownAndIsOneStep) {
  FrameFixture f;
  f.frame->show();
  f.OpenPicture();
  f.frame->UpdateCommandStates();
  const QString path = WriteSecondPicture(f);
  f.doc.ClearImageModified();
  ASSERT_EQ(f.frame->OpenPath(path), 1);
  EXPECT_EQ(f.doc.GetTitle(), "second.bmp");
  EXPECT_TRUE(f.frame->ActiveView()->HasDisplayImage());
  f.frame->ActiveView()->OnSetThreshold(100);
  EXPECT_EQ(f.doc.GetThreshold(), 100);
  EXPECT_EQ(f.doc.GetUndo().GetSize(), 1u);
  ASSERT_TRUE(f.frame->Router().Execute(cmd::kExtract));
  EXPECT_TRUE(f.doc.HasPath());
  EXPECT_EQ(f.doc.GetEditor().Edit().size(), f.doc.GetPath().size());
  EXPECT_EQ(f.doc.GetUndo().GetSize(), 2u);
}

// F5: the outlines are on screen while their fidelity summary is still being measured; the
// summary shows once it is done, unless the outlines changed meanwhile.
TEST(LongWork, SummaryFollowsTheOutlinesWithoutHoldingTheWindow) {
  for (const bool editMeanwhile : {false, true}) {
    FrameFixture f;
    f.frame->show();
    f.OpenPicture();
    f.frame->UpdateCommandStates();
    CVorlaScanView* view = f.frame->ActiveView();
    f.frame->statusBar()->clearMessage();
    WorkGate gate(view->LongWork(), 2);  // the extraction goes through, the summary waits
    PaintCounter paints(view);
    ASSERT_TRUE(f.frame->Router().Execute(cmd::kExtract));
    EXPECT_TRUE(f.doc.HasPath());
    EXPECT_GT(paints.all, paints.whileBusy) << "the outlines were painted";
    EXPECT_FALSE(view->LongWork().IsBusy()) << "the window is free";
    EXPECT_TRUE(view->LongWork().HasBackgroundWork());
    f.frame->UpdateCommandStates();
    EXPECT_TRUE(f.frame->Router().IsEnabled(cmd::kUndo));
    EXPECT_TRUE(f.frame->statusBar()->currentMessage().isEmpty());
    if (editMeanwhile) {
      f.doc.LoadPathIntoEditor();
      ASSERT_EQ(f.doc.AddCircle(100, 100, 300, 300), 1);
    }
    gate.Release();
    ASSERT_TRUE(view->LongWork().WaitForBackground());
    EXPECT_EQ(f.frame->statusBar()->currentMessage().isEmpty(), editMeanwhile)
        << "edited meanwhile: " << editMeanwhile;
  }
}

}  // namespace
}  // namespace vorla
