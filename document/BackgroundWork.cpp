#include "document/BackgroundWork.h"

#include <exception>

namespace vorla {

CBackgroundWork::CBackgroundWork(IUiPoster& ui)
    : m_ui(ui), m_alive(std::make_shared<CBackgroundWork*>(this)) {}

CBackgroundWork::~CBackgroundWork() {
  // Finish steps still queued find nobody to run for.
  m_alive.reset();
  if (!m_job) return;
  m_job->cancel.Set();
  if (m_job->worker.joinable()) m_job->worker.join();
}

bool CBackgroundWork::StartErased(std::function<bool(const CancelFlag&)> run,
                                  std::function<void(JobEnd)> end) {
  if (m_job) return false;
  auto job = std::make_shared<Job>();
  const std::weak_ptr<CBackgroundWork*> alive = m_alive;
  // The worker reads the job through a plain pointer: the facility holds the job, and joins
  // the worker before it lets go of it.
  Job* const raw = job.get();
  IUiPoster* const ui = &m_ui;
  const std::weak_ptr<Job> weakJob = job;
  job->worker =
      std::thread([raw, ui, alive, weakJob, run = std::move(run), end = std::move(end)]() mutable {
        bool computed = false;
        try {
          computed = run(raw->cancel);
        } catch (const std::exception&) {
          computed = false;  // out of memory, most likely: the job failed and changed nothing
        }
        ui->Post([alive, weakJob, computed, end = std::move(end)] {
          const std::shared_ptr<CBackgroundWork*> self = alive.lock();
          const std::shared_ptr<Job> posted = weakJob.lock();
          if (self && posted) (*self)->Finish(posted, computed, end);
        });
      });
  m_job = std::move(job);
  return true;
}

void CBackgroundWork::Finish(const std::shared_ptr<Job>& job, bool computed,
                             const std::function<void(JobEnd)>& end) {
  if (job != m_job) return;
  // The worker posted this as its last act.
  if (job->worker.joinable()) job->worker.join();
  const JobEnd how =
      job->cancel.IsSet() ? JobEnd::kCancelled : (computed ? JobEnd::kDone : JobEnd::kFailed);
  // Idle before the finish step, which may start the next job.
  m_job.reset();
  end(how);
}

void CBackgroundWork::Cancel() {
  if (m_job) m_job->cancel.Set();
}

void CBackgroundWork::WaitForCompute() {
  if (m_job && m_job->worker.joinable()) m_job->worker.join();
}

}  // namespace vorla
