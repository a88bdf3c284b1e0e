#pragma once
// The engine's rule for an index outside its arrays, shared by its source files.

#include <cassert>

#include "editor/EditBezier.h"

namespace vorla {

// An index outside the arrays means a caller broke the loop grammar or kept a stale
// index: stop in debug builds, refuse in release builds.
inline int IndexFault() {
  assert(false && "index outside the editing engine's arrays");
  return EDIT_INDEX_FAULT;
}

}  // namespace vorla
