#pragma once
// Long work off the user interface thread. A job is a compute step that runs on a worker
// thread and reads only what it was given, and a finish step that the user interface thread
// runs when the compute step is over: only the finish step may touch the document. A job
// that is cancelled has its result thrown away, so it changes nothing. One job at a time.
//
// The facility knows nothing of the window: it hands the finish step to an IUiPoster, which
// the window implements with a queued call and tests with a queue they drain themselves.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace vorla {

// Set by the user interface thread, read by the compute step wherever it can stop cleanly.
class CancelFlag {
 public:
  bool IsSet() const { return m_set.load(std::memory_order_relaxed); }
  void Set() { m_set.store(true, std::memory_order_relaxed); }

 private:
  std::atomic<bool> m_set{false};
};

// Runs a task on the user interface thread later, in the order posted. May be called from
// any thread.
class IUiPoster {
 public:
  virtual ~IUiPoster() = default;
  virtual void Post(std::function<void()> task) = 0;
};

// How a job ended, as its finish step is told.
enum class JobEnd : int32_t { kDone = 0, kCancelled = 1, kFailed = 2 };

class CBackgroundWork {
 public:
  explicit CBackgroundWork(IUiPoster& ui);
  CBackgroundWork(const CBackgroundWork&) = delete;
  CBackgroundWork& operator=(const CBackgroundWork&) = delete;
  // Cancels a running job and waits for its worker; its finish step never runs.
  ~CBackgroundWork();

  // Starts compute on a worker thread; when it is over, finish runs on the user interface
  // thread with its result (none when cancelled, or failed by running out of memory). false,
  // and nothing started, while another job runs. User interface thread only.
  template <class Result>
  bool Start(std::function<Result(const CancelFlag&)> compute,
             std::function<void(std::optional<Result>, JobEnd)> finish);

  // Whether a job has been started and its finish step has not yet run.
  bool IsBusy() const { return m_job != nullptr; }
  // Asks the running job to stop; its finish step is told kCancelled whatever the compute
  // step returns. Nothing without a job.
  void Cancel();
  bool IsCancelled() const { return m_job && m_job->cancel.IsSet(); }
  // Blocks until the running job's compute step is over (its finish step still comes through
  // the poster). For shutting down and for tests.
  void WaitForCompute();

 private:
  struct Job {
    CancelFlag cancel;
    std::thread worker;
  };
  // Starts the type-erased job: run on the worker, then end on the user interface thread.
  bool StartErased(std::function<bool(const CancelFlag&)> run, std::function<void(JobEnd)> end);
  // The finish of job, on the user interface thread.
  void Finish(const std::shared_ptr<Job>& job, bool computed,
              const std::function<void(JobEnd)>& end);

  IUiPoster& m_ui;
  std::shared_ptr<Job> m_job;
  // Posted finish steps hold this weakly, so that none runs after the facility is gone.
  std::shared_ptr<CBackgroundWork*> m_alive;
};

template <class Result>
bool CBackgroundWork::Start(std::function<Result(const CancelFlag&)> compute,
                            std::function<void(std::optional<Result>, JobEnd)> finish) {
  auto result = std::make_shared<std::optional<Result>>();
  return StartErased(
      [compute = std::move(compute), result](const CancelFlag& cancel) {
        result->emplace(compute(cancel));
        return true;
      },
      [finish = std::move(finish), result](JobEnd end) {
        std::optional<Result> taken;
        if (end == JobEnd::kDone) taken = std::move(*result);
        result->reset();
        finish(std::move(taken), end);
      });
}

}  // namespace vorla
