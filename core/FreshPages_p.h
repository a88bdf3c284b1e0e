#pragma once
// Fresh memory handed over in one go: a block that is about to be written in full costs a
// page fault for every page on its first touch, and on some systems each fault costs more
// than writing the page does. Linux can map them all in one call.

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace vorla {

// Maps the whole pages of block for writing where the system can; otherwise they come one
// at a time, as they are touched, as always. Nothing about the block's contents changes.
inline void PopulateForWriting(void* block, size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto from = (reinterpret_cast<uintptr_t>(block) + page - 1) / page * page;
  const auto to = (reinterpret_cast<uintptr_t>(block) + bytes) / page * page;
  // A refusal (an older system) is no fault.
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
  (void)block;
  (void)bytes;
#endif
}

}  // namespace vorla
