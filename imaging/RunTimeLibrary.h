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

// The calls of a library that a run loads on its first use and keeps to its end: find fills
// them from the opened library. Null, with need and the reason in why, when the library or one
// of its entry points is missing. One set of calls per Calls type.
template <typename Calls>
const Calls* LoadRunTimeCalls(const char* soname, bool (*find)(void*, Calls&, std::string*),
                              const char* need, std::string* why) {
  struct Loaded {
    Calls calls;
    std::string failure;
    bool ok = false;
  };
  static const Loaded loaded = [soname, find] {
    Loaded l;
    void* library = OpenRunTimeLibrary(soname, &l.failure);
    l.ok = library && find(library, l.calls, &l.failure);
    return l;
  }();
  if (!loaded.ok && why) *why = need + loaded.failure;
  return loaded.ok ? &loaded.calls : nullptr;
}

}  // namespace vorla
