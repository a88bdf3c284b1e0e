#pragma once
// The grid settings the application holds (loaded at start, saved at exit). The grid dialog
// edits them; the view reads them for drawing and snapping.

#include <cstdint>

namespace vorla {

struct GridSettings {
  int snap = 0;                  // 1 = snap to the grid
  int disp = 1;                  // 1 = grid shown
  int cnt = 5;                   // spacing in whole millimetres, 1..50
  uint32_t color = 0x00FFFF80u;  // 0x00BBGGRR: red 128, green 255, blue 255
};

}  // namespace vorla
