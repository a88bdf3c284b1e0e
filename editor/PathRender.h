#pragma once
// Drawing of path points. The engine's own drawing operations (DrawPath, DrawCurVertex,
// DrawCurVertexDotted, DrawSelectedLoops) are members of CEditBezier, defined beside this.

#include <cstdint>

#include "editor/DrawingSurface.h"

namespace vorla {

// Half the side of a point marker: markers cover x - 3 .. x + 3.
constexpr int32_t kMarkerHalf = 3;

// Marker of one point: a 7 × 7 square for anchors (type 6 or with bit 2), a circle
// otherwise, coloured by the type and flags (bits 8-15 of the point's kind): green when
// selected, red for anchors and marked curve ends, blue for control points. Filled with
// its colour when selected or filled is 1. Restores pen and brush.
void DrawPointMarker(DrawingSurface& surface, int32_t x, int32_t y, int32_t type, int filled,
                     int32_t flags);

}  // namespace vorla
