#include "core/Cores.h"

#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace vorla {

size_t UsableCores() {
#if defined(__linux__)
  // The machine's count ignores an affinity mask, and threads beyond the mask only take
  // turns on the same cores.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count > 0) return static_cast<size_t>(count);
  }
#endif
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? cores : 1;
}

}  // namespace vorla
