#pragma once
// Outline extraction: every paper/ink boundary of a 1-bit raster, walked pixel by pixel and
// fitted with straight and Bezier segments, one loop per accepted contour.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Geometry.h"
#include "core/Path.h"

namespace vorla {

// A 1-bit raster as displayed: value 1 is paper, 0 is ink, the leftmost pixel of a byte in
// its most significant bit. Rows are reached from the top row by rowStep bytes each, so a
// picture stored bottom row first is presented with a negative step and no copy.
struct MonoBitmapRef {
  const uint8_t* topRow = nullptr;
  ptrdiff_t rowStep = 0;
  int32_t width = 0;  // pixels; the document passes row bytes × 8
  int32_t height = 0;
  int32_t planes = 1;
  int32_t bitsPerPixel = 1;
};

// Empties path, then appends one loop per accepted contour, in whole canvas pixels.
// 1 on success (also when nothing was found), 0 when the raster is refused or memory ran out
// (path then empty).
int BitmapToOutlines(const MonoBitmapRef& raster, BezierPath& path);

// Appends zero or one loop fitted to a closed contour of points in tenths of a pixel, with
// fit tolerance T in pixels. 1, or 0 when memory for the working arrays cannot be had.
int FitContour(const std::vector<Point>& contour, double tolerance, BezierPath& path);

// What the document keeps of an extraction: the first loop (the frame around the paper)
// removed, up to and including the first point with the close bit.
void RemoveFrameLoop(BezierPath& path);

// Every point converted in place from canvas pixels to document units at zoom 100.
void PathPixelsToUnits(BezierPath& path, uint16_t resolution);

}  // namespace vorla
