#pragma once
// How the faithful tracer shares out its fitting. TraceFaithful takes it from the machine;
// the tests choose it, to see that the answer does not depend on it and that a failing fit
// stops everybody.

#include <cstddef>
#include <functional>

#include "core/FaithfulTrace.h"

namespace vorla {

struct FaithfulWork {
  // Threads that fit boundaries, the calling one (which also walks them) included.
  size_t workers = 1;
  // A job, the boundaries one worker fits at a time, closes at this many turning corners.
  // On a page of a few dozen jobs, the last one to finish keeps the others waiting: half
  // this size gained a little on such pages, four times it left workers idle, and smaller
  // jobs gain nothing.
  size_t jobVertices = size_t(1) << 11;
  // Called with the job's number, on the thread that fits it, before it is fitted; what it
  // throws ends the trace as a throw from the fit would.
  std::function<void(size_t job)> beforeFit;
};

// As many workers as the machine has cores, up to a few.
FaithfulWork MachineFaithfulWork();

// TraceFaithful with the work shared out as given; the same result for every choice.
int TraceFaithful(const MonoBitmapRef& raster, const FaithfulOptions& options,
                  const FaithfulWork& work, BezierPath& path);

}  // namespace vorla
