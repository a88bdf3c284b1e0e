#pragma once
// How many threads the work of one call may usefully keep busy.

#include <cstddef>

namespace vorla {

// The cores this process may run on (its CPU affinity where the system reports one, as
// under taskset or a container's CPU limit), at least 1.
size_t UsableCores();

}  // namespace vorla
