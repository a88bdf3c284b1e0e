#include "imaging/RunTimeLibrary.h"

#include <dlfcn.h>

namespace vorla {

void* OpenRunTimeLibrary(const char* soname, std::string* why) {
  // Never unloaded: libraries such as these keep state that outlives any one caller. Global,
  // as if linked: the modules they load in turn (SANE's backends) see them as they expect.
  void* library = dlopen(soname, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
  if (!library && why) {
    const char* error = dlerror();
    *why = std::string(soname) + " cannot be loaded" + (error ? std::string(": ") + error : "");
  }
  return library;
}

void* FindRunTimeEntry(void* library, const char* name, std::string* why) {
  dlerror();
  void* entry = library ? dlsym(library, name) : nullptr;
  if (!entry && why) *why = std::string("the library has no ") + name;
  return entry;
}

}  // namespace vorla
