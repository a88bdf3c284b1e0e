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
  // Offsets from the block itself, so the pointer handed on is derived from the block's own.
  const uintptr_t lead = (page - reinterpret_cast<uintptr_t>(block) % page) % page;
  if (bytes <= lead) return;
  const size_t whole = (bytes - lead) / page * page;
  // A refusal (an older system) is no fault.
  if (whole > 0) madvise(static_cast<char*>(block) + lead, whole, MADV_POPULATE_WRITE);
#else
  (void)block;
  (void)bytes;
#endif
}

}  // namespace vorla
