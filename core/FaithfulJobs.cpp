// The faithful tracer's jobs and threads: boundaries go from the walk to the fitters in
// jobs, and their loops come back into the path in the order the walk met them.
#include <algorithm>
#include <system_error>
#include <thread>

#include "core/Cores.h"
#include "core/FaithfulTrace_p.h"

namespace vorla {

namespace {

// At most this many jobs per worker are on their way from the walk to the path, which bounds
// the boundaries and loops held; a few, so that a worker finds the next job waiting.
constexpr size_t kJobsPerWorker = 3;
constexpr size_t kMostWorkers = 8;

}  // namespace

FaithfulWork MachineFaithfulWork() {
  FaithfulWork work;
  work.workers = std::min(UsableCores(), kMostWorkers);
  return work;
}

namespace faithful {

// Room for kJobsPerWorker jobs a worker; no helper runs yet.
Pipeline::Pipeline(const InkPlane& ink, const FaithfulOptions& options, const FaithfulWork& work,
                   BezierPath& path)
    : ink_(ink), options_(options), work_(work), path_(path), own_(ink, options),
      slots_(kJobsPerWorker * std::max<size_t>(work.workers, 1)),
      mostHelpers_(std::max<size_t>(work.workers, 1) - 1) {
  helpers_.reserve(mostHelpers_);
}

// Tells the helpers to stop and joins them: on the way out of a failed trace too.
Pipeline::~Pipeline() {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  queued_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

// The spare boundary after the filling job's last one, added when there is none.
Boundary& Pipeline::NextBoundary() {
  Job& job = Slot(submitted_);
  if (job.used == job.boundaries.size()) job.boundaries.emplace_back();
  return job.boundaries[job.used];
}

// Counts the boundary at NextBoundary into the job and hands the job on once it is full.
void Pipeline::Keep() {
  Job& job = Slot(submitted_);
  job.vertices += job.boundaries[job.used].vertices.size();
  ++job.used;
  if (job.vertices >= work_.jobVertices) Submit(1);
}

// Hands the rest on and waits for every job's loops, fitting what no helper has taken.
void Pipeline::Finish() {
  // The walking thread takes the last job itself unless others are waiting too.
  if (Slot(submitted_).used > 0) Submit(2);
  EmitDone();
  while (emitted_ < submitted_) {
    FitOrWait();
    EmitDone();
  }
  // Joined once, at the size they come to, instead of growing the path job by job.
  size_t points = path_.size();
  for (const BezierPath& loops : done_) points += loops.size();
  path_.reserve(points);
  for (BezierPath& loops : done_) {
    path_.insert(path_.end(), loops.begin(), loops.end());
    loops = BezierPath();
  }
  done_.clear();
  RemoveCrossings(path_, doneDetours_, ink_, 254.0 / options_.resolution, work_.workers);
  doneDetours_.clear();
}

// Queues the filling job, with one more helper if behind jobs wait now; returns when the
// slot after it is free and empty, which may mean fitting a job here.
void Pipeline::Submit(size_t behind) {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    if (failure_) std::rethrow_exception(failure_);
    Slot(submitted_).done = false;
    ++submitted_;
  }
  queued_.notify_one();
  StartHelperIfBehind(behind);
  EmitDone();
  while (submitted_ - emitted_ == slots_.size()) {
    FitOrWait();
    EmitDone();
  }
  Job& next = Slot(submitted_);
  next.used = 0;
  next.vertices = 0;
}

// One more helper, while there are fewer than allowed, when at least behind jobs wait for
// a worker; where no thread can be started, the threads there are do the work.
void Pipeline::StartHelperIfBehind(size_t behind) {
  if (helpers_.size() == mostHelpers_) return;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    if (submitted_ - taken_ < behind) return;
  }
  try {
    helpers_.emplace_back(&Pipeline::Help, this);
  } catch (const std::system_error&) {
    mostHelpers_ = helpers_.size();
  }
}

// A helper's life: takes the next job, fits it, marks it done, until the end or a failure.
void Pipeline::Help() {
  Fitter f(ink_, options_);
  for (;;) {
    size_t n = 0;
    {
      std::unique_lock<std::mutex> hold(lock_);
      queued_.wait(hold, [this] { return stopping_ || failure_ || taken_ < submitted_; });
      if (stopping_ || failure_) return;
      n = taken_++;
    }
    std::exception_ptr failed;
    try {
      Fit(f, n);
    } catch (...) {
      failed = std::current_exception();
    }
    {
      const std::lock_guard<std::mutex> hold(lock_);
      // A failed job is never done, so its loops never reach the path.
      if (!failed) Slot(n).done = true;
      if (failed && !failure_) failure_ = failed;
    }
    fitted_.notify_one();
    if (failed) queued_.notify_all();
  }
}

// On the walking thread: fits the next waiting job, or when none waits, sleeps until the
// oldest job is done; rethrows a helper's failure.
void Pipeline::FitOrWait() {
  std::unique_lock<std::mutex> hold(lock_);
  if (failure_) std::rethrow_exception(failure_);
  if (taken_ < submitted_) {
    const size_t n = taken_++;
    hold.unlock();
    Fit(own_, n);
    hold.lock();
    Slot(n).done = true;
    return;
  }
  fitted_.wait(hold, [this] { return failure_ || Slot(emitted_).done; });
  if (failure_) std::rethrow_exception(failure_);
}

// Keeps the loops of the oldest jobs that are done, in job order, and frees their slots.
void Pipeline::EmitDone() {
  while (emitted_ < submitted_) {
    Job& job = Slot(emitted_);
    {
      const std::lock_guard<std::mutex> hold(lock_);
      if (!job.done) return;
    }
    done_.push_back(std::move(job.loops));
    job.loops = BezierPath();
    doneDetours_.push_back(std::move(job.detours));
    job.detours = Detours();
    ++emitted_;
  }
}

// Job n fitted with f.
void Pipeline::Fit(Fitter& f, size_t n) {
  if (work_.beforeFit) work_.beforeFit(n);
  FitJob(f, Slot(n));
}

}  // namespace faithful

}  // namespace vorla
