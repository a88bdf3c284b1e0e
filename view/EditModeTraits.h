#pragma once
// What each edit mode means to the window around the gesture. The view's pointer handler
// table (ViewPointer.cpp) says what a mode does with the pointer; this row says how the rest
// of the window treats it, so no rule lists mode numbers of its own.

#include <cstdint>

#include "document/EditMode.h"

namespace vorla {

struct EditModeTraits {
  int32_t mode;
  bool busy;                // the main window refuses its commands, drops and new files
  bool ownsRightButton;     // the window's context menu stays shut
  bool refusesWheel;        // the wheel does not scroll the view
  bool paintsOverSnapshot;  // repaints draw the gesture over the snapshot of the client area
  bool endsOnEscape;        // a gesture Escape drops; undo and vertex commands wait for it
};

// clang-format off
inline constexpr EditModeTraits kEditModeTraits[] = {
  // mode              busy   right  wheel  snapshot escape
  {MODE_IDLE,          false, false, false, false,   false},
  {MODE_TILT,          true,  true,  true,  true,    true},
  {MODE_EDIT,          false, false, false, false,   false},
  {MODE_MOVE_VERTEX,   false, true,  true,  true,    false},
  {MODE_ADD_VERTEX,    true,  false, false, false,   false},
  {MODE_ADD_POLYGON,   true,  true,  true,  true,    true},
  {MODE_SELECT_RECT,   false, true,  false, true,    false},
  {MODE_ADD_CIRCLE,    true,  true,  true,  true,    true},
  {MODE_MOVE_LOOPS,    false, true,  false, true,    false},
};
// A number no mode uses is treated as a gesture that paints over its snapshot and nothing more.
inline constexpr EditModeTraits kOtherModeTraits{-1, false, false, false, true, false};
// clang-format on

constexpr const EditModeTraits& TraitsOf(int32_t mode) {
  for (const EditModeTraits& row : kEditModeTraits)
    if (row.mode == mode) return row;
  return kOtherModeTraits;
}

}  // namespace vorla
