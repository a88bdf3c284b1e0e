#pragma once
// The view's own cursors: 32 × 32, black and white on transparent, drawn for this program
// (resources/cursors/*.xpm), with their hot spots.

#include <QCursor>
#include <QPoint>

namespace vorla {

inline constexpr int kCursorZoom = 139;     // lens with plus and minus
inline constexpr int kCursorZoomIn = 140;   // lens with plus
inline constexpr int kCursorZoomOut = 141;  // lens with minus
inline constexpr int kCursorTilt = 148;     // arrow over a sheet on a protractor

// The cursor of resource id (one of the four above); the arrow for any other.
QCursor ViewCursor(int id);
// Its hot spot.
QPoint ViewCursorHotSpot(int id);

}  // namespace vorla
