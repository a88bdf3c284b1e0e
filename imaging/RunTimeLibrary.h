#pragma once
// System libraries that only some runs need (SANE for scanning, cairo for PDF and EPS
// drawings), opened when a run first needs them instead of at every start.

#include <cstring>
#include <string>

namespace vorla {

// The library by its versioned file name (as "libcairo.so.2"), opened once and kept to the
// end of the run; null with a reason when it is not there.
void* OpenRunTimeLibrary(const char* soname, std::string* why);

// The entry point name of library, or null with a reason.
void* FindRunTimeEntry(void* library, const char* name, std::string* why);

// The entry point name of library as the function pointer entry; false with a reason.
template <typename Function>
bool FindRunTimeEntry(void* library, const char* name, Function& entry, std::string* why) {
  static_assert(sizeof(Function) == sizeof(void*));
  void* found = FindRunTimeEntry(library, name, why);
  if (!found) return false;
  std::memcpy(&entry, &found, sizeof entry);
  return true;
}

}  // namespace vorla
