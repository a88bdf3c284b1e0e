#pragma once
// The editing view's modes (m_nMode). The numbers are the ones the rest of the program, its
// tests and its command rules speak of; the gaps are numbers no mode uses.

#include <cstdint>

namespace vorla {

enum EditMode : int32_t {
  MODE_IDLE = 0,
  MODE_TILT = 2,         // a line drawn along an edge straightens the picture
  MODE_EDIT = 3,         // vertex and loop selection, what the document sets after a picture
  MODE_MOVE_VERTEX = 4,  // the current vertex follows the pointer or the arrow keys
  MODE_ADD_VERTEX = 5,   // a click on a segment adds a vertex there
  MODE_ADD_POLYGON = 8,  // clicks place a new polygon's corners
  MODE_SELECT_RECT = 9,  // a rubber band selects loops
  MODE_ADD_CIRCLE = 10,  // a drag spans a new circle
  MODE_MOVE_LOOPS = 11,  // the selected loops follow the pointer or the arrow keys
};

}  // namespace vorla
