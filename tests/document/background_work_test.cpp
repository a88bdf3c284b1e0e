// Long work off the user interface thread: the facility (compute on a worker, finish on the
// thread that drains the poster, one job at a time, cancel, failure, shutdown) and the
// document's operations split into begin, run and finish, which must leave the document as
// the operation run at once does, and leave it alone when cancelled or overtaken.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>

#include "document/BackgroundWork.h"
#include "document/VorlaScanDoc.h"
#include "tests/document/DocFixtures.h"

namespace vorla {
namespace {

using test::Capture;
using test::DocState;
using test::MakeColourPicture;
using test::RecordingView;

// The test's own user interface thread: tasks wait in a queue until the test runs them.
class QueuePoster : public IUiPoster {
 public:
  void Post(std::function<void()> task) override {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_tasks.push_back(std::move(task));
    }
    m_posted.notify_one();
  }
  // Waits for the next task and runs it here.
  void RunNext() {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_posted.wait(lock, [&] { return !m_tasks.empty(); });
      task = std::move(m_tasks.front());
      m_tasks.pop_front();
    }
    task();
  }
  size_t Pending() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tasks.size();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_posted;
  std::deque<std::function<void()>> m_tasks;
};

struct Ended {
  std::optional<int> result;
  JobEnd end = JobEnd::kFailed;
  std::thread::id thread;
  bool ran = false;
};

std::function<void(std::optional<int>, JobEnd)> Record(Ended& ended) {
  return [&ended](std::optional<int> result, JobEnd end) {
    ended.result = result;
    ended.end = end;
    ended.thread = std::this_thread::get_id();
    ended.ran = true;
  };
}

TEST(BackgroundWork, ComputesOnAWorkerAndFinishesWhereThePosterRuns) {
  QueuePoster ui;
  CBackgroundWork work(ui);
  std::thread::id computedOn;
  Ended ended;
  ASSERT_TRUE(work.Start<int>(
      [&](const CancelFlag&) {
        computedOn = std::this_thread::get_id();
        return 42;
      },
      Record(ended)));
  EXPECT_TRUE(work.IsBusy());
  EXPECT_FALSE(work.Start<int>([](const CancelFlag&) { return 0; }, [](auto, JobEnd) {}))
      << "one job at a time";
  ui.RunNext();
  ASSERT_TRUE(ended.ran);
  EXPECT_EQ(ended.end, JobEnd::kDone);
  EXPECT_EQ(ended.result, 42);
  EXPECT_NE(computedOn, std::this_thread::get_id());
  EXPECT_EQ(ended.thread, std::this_thread::get_id());
  EXPECT_FALSE(work.IsBusy());
}

TEST(BackgroundWork, CancelledJobHandsNoResult) {
  QueuePoster ui;
  CBackgroundWork work(ui);
  std::promise<void> started;
  Ended ended;
  ASSERT_TRUE(work.Start<int>(
      [&](const CancelFlag& cancel) {
        started.set_value();
        while (!cancel.IsSet()) std::this_thread::yield();
        return 7;  // made anyway, and thrown away
      },
      Record(ended)));
  started.get_future().wait();
  work.Cancel();
  EXPECT_TRUE(work.IsCancelled());
  ui.RunNext();
  ASSERT_TRUE(ended.ran);
  EXPECT_EQ(ended.end, JobEnd::kCancelled);
  EXPECT_FALSE(ended.result.has_value());
  EXPECT_FALSE(work.IsBusy());
}

TEST(BackgroundWork, ComputeThatRunsOutOfMemoryFails) {
  QueuePoster ui;
  CBackgroundWork work(ui);
  Ended ended;
  ASSERT_TRUE(
      work.Start<int>([](const CancelFlag&) -> int { throw std::bad_alloc(); }, Record(ended)));
  ui.RunNext();
  EXPECT_EQ(ended.end, JobEnd::kFailed);
  EXPECT_FALSE(ended.result.has_value());
}

TEST(BackgroundWork, FinishMayStartTheNextJob) {
  QueuePoster ui;
  CBackgroundWork work(ui);
  Ended second;
  bool restarted = false;
  ASSERT_TRUE(work.Start<int>([](const CancelFlag&) { return 1; },
                              [&](std::optional<int>, JobEnd) {
                                restarted = work.Start<int>([](const CancelFlag&) { return 2; },
                                                            Record(second));
                              }));
  ui.RunNext();
  EXPECT_TRUE(restarted);
  ui.RunNext();
  EXPECT_EQ(second.result, 2);
}

TEST(BackgroundWork, GoneBeforeTheFinishRunsNothing) {
  QueuePoster ui;
  Ended ended;
  bool sawCancel = false;
  {
    CBackgroundWork work(ui);
    std::promise<void> started;
    ASSERT_TRUE(work.Start<int>(
        [&](const CancelFlag& cancel) {
          started.set_value();
          // Stops only when told: the facility going away must tell it.
          while (!cancel.IsSet()) std::this_thread::yield();
          sawCancel = true;
          return 3;
        },
        Record(ended)));
    started.get_future().wait();
  }
  EXPECT_TRUE(sawCancel);
  ASSERT_EQ(ui.Pending(), 1u);
  ui.RunNext();
  EXPECT_FALSE(ended.ran);
}

// ---------------------------------------------------------------------------------------
// The document's work in steps

// A page with a black bar and a mid-grey one, 200 dpi.
IKImage Page() {
  IKImage page = MakeColourPicture(120, 80, 200, 10, 10, 50, 30);
  uint8_t* px = page.MutableData() + page.Layout().pixelOffset;
  for (int32_t y = 50; y < 70; ++y)
    for (int32_t x = 60; x < 110; ++x) {
      uint8_t* p = px + size_t(79 - y) * page.Layout().stride + 3 * size_t(x);
      p[0] = p[1] = p[2] = 120;
    }
  return page;
}

struct OpenDoc {
  RecordingView view;
  CVorlaScanDoc doc;
  OpenDoc() {
    doc.SetView(&view);
    EXPECT_EQ(doc.OpenPicture(Page(), "page"), 1);
  }
};

using Work = CVorlaScanDoc::PictureWork;

struct StepCase {
  const char* name;
  std::function<void(CVorlaScanDoc&)> prepare;
  // The operation run at once, as the window runs it; and its begin step.
  std::function<int(CVorlaScanDoc&)> atOnce;
  std::function<Work(const CVorlaScanDoc&)> begin;
};

class WorkInSteps : public ::testing::TestWithParam<StepCase> {};

// Everything the finish leaves beside the undoable state.
struct After {
  DocState state;
  bool hasPicture;
  int32_t symbolCount;
  size_t steps;
  bool canUndo;
  std::vector<std::string> calls;
  bool operator==(const After&) const = default;
};

After Take(const OpenDoc& d) {
  return {Capture(d.doc),  d.doc.HasPicture(), d.doc.GetSymbol().count, d.doc.GetUndo().GetSize(),
          d.doc.CanUndo(), d.view.calls};
}

TEST_P(WorkInSteps, FinishLeavesWhatTheOperationAtOnceLeaves) {
  const StepCase& c = GetParam();
  OpenDoc atOnce, inSteps;
  if (c.prepare) {
    c.prepare(atOnce.doc);
    c.prepare(inSteps.doc);
  }
  const DocState before = Capture(inSteps.doc);
  atOnce.view.calls.clear();
  inSteps.view.calls.clear();
  const int expected = c.atOnce(atOnce.doc);

  // The run on a worker thread; the document is not touched until the finish.
  Work work = c.begin(inSteps.doc);
  std::thread([&] { CVorlaScanDoc::RunPictureWork(work, nullptr); }).join();
  EXPECT_EQ(Capture(inSteps.doc), before) << "the run changes nothing";
  EXPECT_EQ(inSteps.doc.FinishPictureWork(std::move(work)), expected);
  EXPECT_EQ(Take(inSteps), Take(atOnce));
  if (expected == 1 && inSteps.doc.CanUndo()) {
    ASSERT_EQ(inSteps.doc.Undo(), 1);
    EXPECT_EQ(Capture(inSteps.doc), before);
  }
}

// As the view applies a released slider.
int ThresholdAtOnce(CVorlaScanDoc& d, uint8_t t) {
  d.PushUndo();
  const int r = d.SetThreshold(t);
  if (r != 1) d.RollBack();
  return r;
}

CVorlaScanDoc::PictureSetup PageSetup(std::optional<uint8_t> threshold, int32_t angle, bool autoT) {
  CVorlaScanDoc::PictureSetup s;
  s.threshold = threshold;
  s.angle = angle;
  s.autoThreshold = autoT;
  return s;
}

StepCase OpenCase(const char* name, CVorlaScanDoc::PictureSetup setup) {
  return {name, nullptr,
          [setup](CVorlaScanDoc& d) { return d.OpenPicture(Page(), "again", setup); },
          [setup](const CVorlaScanDoc& d) { return d.BeginOpenPicture(Page(), "again", setup); }};
}

INSTANTIATE_TEST_SUITE_P(
    Operations, WorkInSteps,
    ::testing::Values(
        OpenCase("Open", PageSetup(std::nullopt, 0, false)),
        OpenCase("OpenAtThreshold", PageSetup(150, 0, false)),
        OpenCase("OpenTurned", PageSetup(std::nullopt, 350, false)),
        OpenCase("OpenAutoTurned", PageSetup(std::nullopt, -9000, true)),
        StepCase{"OpenNothing", nullptr,
                 [](CVorlaScanDoc& d) { return d.OpenPicture(IKImage(), "none"); },
                 [](const CVorlaScanDoc& d) {
                   return d.BeginOpenPicture(IKImage(), "none", CVorlaScanDoc::PictureSetup{});
                 }},
        StepCase{"Threshold", nullptr, [](CVorlaScanDoc& d) { return ThresholdAtOnce(d, 160); },
                 [](const CVorlaScanDoc& d) { return d.BeginSetThreshold(160); }},
        StepCase{"Rotation", nullptr, [](CVorlaScanDoc& d) { return d.RotatePicture(-420); },
                 [](const CVorlaScanDoc& d) { return d.BeginRotatePicture(-420); }},
        StepCase{"QuarterTurn", nullptr,
                 [](CVorlaScanDoc& d) { return d.TurnQuarter(CVorlaScanDoc::QuarterTurn::kRight); },
                 [](const CVorlaScanDoc& d) {
                   return d.BeginTurnQuarter(CVorlaScanDoc::QuarterTurn::kRight);
                 }},
        StepCase{"QuarterTurnRefusedWithOutlines",
                 [](CVorlaScanDoc& d) { ASSERT_EQ(d.ExtractOutlines(), 1); },
                 [](CVorlaScanDoc& d) { return d.TurnQuarter(CVorlaScanDoc::QuarterTurn::kLeft); },
                 [](const CVorlaScanDoc& d) {
                   return d.BeginTurnQuarter(CVorlaScanDoc::QuarterTurn::kLeft);
                 }},
        StepCase{"Extraction", nullptr, [](CVorlaScanDoc& d) { return d.ExtractOutlines(); },
                 [](const CVorlaScanDoc& d) { return d.BeginExtractOutlines(); }},
        StepCase{"FaithfulExtraction",
                 [](CVorlaScanDoc& d) {
                   d.SetTraceMode(TraceMode::kFaithful);
                   d.SetDespeckle(0);
                 },
                 [](CVorlaScanDoc& d) { return d.ExtractOutlines(); },
                 [](const CVorlaScanDoc& d) { return d.BeginExtractOutlines(); }}),
    [](const ::testing::TestParamInfo<StepCase>& param) { return param.param.name; });

// Cancelled before, or while, the run: the finish changes nothing, whatever was made.
struct CancelCase {
  const char* name;
  std::function<Work(const CVorlaScanDoc&)> begin;
};

class CancelledWork : public ::testing::TestWithParam<CancelCase> {};

TEST_P(CancelledWork, ChangesNothing) {
  OpenDoc d;
  ASSERT_EQ(ThresholdAtOnce(d.doc, 140), 1);
  const After before = Take(d);
  Work work = GetParam().begin(d.doc);
  CancelFlag cancel;
  cancel.Set();
  CVorlaScanDoc::RunPictureWork(work, &cancel);
  EXPECT_TRUE(work.cancelled);
  EXPECT_EQ(d.doc.FinishPictureWork(std::move(work)), -1);
  EXPECT_EQ(Take(d), before);
  // A run that was let through and then cancelled is thrown away all the same.
  Work late = GetParam().begin(d.doc);
  CVorlaScanDoc::RunPictureWork(late, nullptr);
  late.cancelled = true;
  EXPECT_EQ(d.doc.FinishPictureWork(std::move(late)), -1);
  EXPECT_EQ(Take(d), before);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, CancelledWork,
    ::testing::Values(
        CancelCase{"Open",
                   [](const CVorlaScanDoc& d) {
                     return d.BeginOpenPicture(Page(), "x", CVorlaScanDoc::PictureSetup{});
                   }},
        CancelCase{"Threshold", [](const CVorlaScanDoc& d) { return d.BeginSetThreshold(90); }},
        CancelCase{"Rotation", [](const CVorlaScanDoc& d) { return d.BeginRotatePicture(900); }},
        CancelCase{"Extraction", [](const CVorlaScanDoc& d) { return d.BeginExtractOutlines(); }}),
    [](const ::testing::TestParamInfo<CancelCase>& param) { return param.param.name; });

TEST(WorkInSteps, WorkOvertakenByAChangeIsNotApplied) {
  OpenDoc d;
  Work work = d.doc.BeginExtractOutlines();
  CVorlaScanDoc::RunPictureWork(work, nullptr);
  ASSERT_EQ(work.result, 1);
  ASSERT_EQ(ThresholdAtOnce(d.doc, 200), 1);
  const After changed = Take(d);
  EXPECT_EQ(d.doc.FinishPictureWork(std::move(work)), -1);
  EXPECT_EQ(Take(d), changed);
  // Undo is a change too.
  Work again = d.doc.BeginSetThreshold(60);
  CVorlaScanDoc::RunPictureWork(again, nullptr);
  ASSERT_EQ(d.doc.Undo(), 1);
  const After undone = Take(d);
  EXPECT_EQ(d.doc.FinishPictureWork(std::move(again)), -1);
  EXPECT_EQ(Take(d), undone);
}

TEST(WorkInSteps, ThroughTheFacilityFromOpeningToOutlines) {
  QueuePoster ui;
  CBackgroundWork background(ui);
  OpenDoc d;
  const auto runStep = [&](Work work) {
    int applied = 0;
    EXPECT_TRUE(background.Start<Work>(
        [work = std::move(work)](const CancelFlag& cancel) mutable {
          CVorlaScanDoc::RunPictureWork(work, &cancel);
          return std::move(work);
        },
        [&](std::optional<Work> done, JobEnd end) {
          ASSERT_EQ(end, JobEnd::kDone);
          applied = d.doc.FinishPictureWork(std::move(*done));
        }));
    ui.RunNext();
    return applied;
  };
  EXPECT_EQ(runStep(d.doc.BeginOpenPicture(Page(), "bg", PageSetup(170, 0, false))), 1);
  EXPECT_EQ(d.doc.GetThreshold(), 170);
  EXPECT_EQ(runStep(d.doc.BeginSetThreshold(100)), 1);
  EXPECT_EQ(runStep(d.doc.BeginExtractOutlines()), 1);
  EXPECT_TRUE(d.doc.HasPath());
  EXPECT_EQ(d.doc.GetUndo().GetSize(), 2u);

  // The fidelity summary from copies, on the worker, as measured at once.
  FidelityReport atOnce;
  ASSERT_EQ(d.doc.MeasurePathFidelity(atOnce), 1);
  const CVorlaScanDoc::FidelityWork fidelity = d.doc.BeginMeasureFidelity();
  FidelityReport measured;
  int result = 0;
  std::thread([&] { result = CVorlaScanDoc::RunFidelityWork(fidelity, measured); }).join();
  EXPECT_EQ(result, 1);
  EXPECT_GT(atOnce.inkPixels, 0);
  EXPECT_EQ(measured.inkPixels, atOnce.inkPixels);
  EXPECT_EQ(measured.differingPixels, atOnce.differingPixels);
  EXPECT_EQ(measured.largestDeviation, atOnce.largestDeviation);
  EXPECT_EQ(measured.specksLost, atOnce.specksLost);
}

}  // namespace
}  // namespace vorla
