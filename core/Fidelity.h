#pragma once
// How faithful an outline is to the picture it was traced from: the loops filled even-odd
// on the picture's own pixel grid (a pixel is inside when its centre is) and compared with
// the picture pixel by pixel, with the marks the outline lost on the way.

#include <cstdint>

#include "core/OutlineExtraction.h"
#include "core/Path.h"

namespace vorla {

struct FidelityOptions {
  // Path units per pixel (254 ÷ resolution for document units; 1 for pixels).
  double unitsPerPixel = 1;
  // Added to every point after scaling, in pixels: 0 when points sit on pixel corners (the
  // faithful tracer), 0.5 when they sit on pixel centres (the outline extraction).
  double shift = 0;
  // Ink specks and paper holes of at most this many pixels may be lost without counting.
  int32_t despeckle = 2;
  // For the deviation in millimetres; 0 leaves it 0.
  double resolution = 0;
};

struct FidelityReport {
  int64_t inkPixels = 0;        // in the picture
  int64_t differingPixels = 0;  // inside the outline but paper, or outside it but ink
  double differingShare = 0;    // differing ÷ ink pixels (0 without ink)
  // The largest distance from the centre of a differing pixel to the nearest edge between
  // ink and paper of the picture, in pixels and millimetres; 0 when nothing differs.
  // Distances beyond kFidelitySearch pixels are reported as that.
  double largestDeviation = 0;
  double largestDeviationMm = 0;
  // Ink marks (8-connected) and paper holes (4-connected, not touching the picture's edge)
  // larger than the despeckle area, and how many came out with less than half of their
  // pixels in their own colour.
  int64_t specks = 0;
  int64_t specksLost = 0;
  int64_t holes = 0;
  int64_t holesFilled = 0;
};

inline constexpr int32_t kFidelitySearch = 32;

// Resets report, then measures path against raster (raster.width is the picture's own
// width). 1 when measured, 0 when the raster is refused or memory ran out.
int MeasureFidelity(const MonoBitmapRef& raster, const BezierPath& path,
                    const FidelityOptions& options, FidelityReport& report);

}  // namespace vorla
