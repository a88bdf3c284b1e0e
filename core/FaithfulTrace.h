#pragma once
// The faithful tracer: outlines that give the picture back. Beside the outline extraction,
// which stays as it is, for users who want every mark of the page and its exact edges.
//
// What it promises, for a raster whose pixels outside its edges count as paper:
// - every outline runs on the edges between ink and paper pixels (pixel corners, not pixel
//   centres), so the ink area is kept; ink is 8-connected, paper 4-connected;
// - an ink speck or a paper hole whose enclosed area is at most `despeckle` pixels is
//   dropped, every larger one is kept;
// - corners sit exactly on pixel corners; between them straight segments and cubic Beziers
//   pass within kFaithfulLineDeviation / kFaithfulCurveDeviation pixels of every sample of
//   the pixel boundary (the middle of each straight run of pixel edges, and points at most
//   two pixels apart along longer runs);
// - the result depends only on the pixels and the options (no state, IEEE double without
//   contraction, as the rest of the tracing).
// The loops follow the path grammar, end on their first point and are meant for the
// even-odd rule. There is no frame loop: the document keeps every loop.

#include <cstdint>

#include "core/OutlineExtraction.h"
#include "core/Path.h"

namespace vorla {

inline constexpr int32_t kDefaultDespeckle = 2;
// The error bound: every sampled pixel edge midpoint is within kFaithfulAcross of the
// outline measured across its edge, where the outline crosses the edge; where the outline
// runs nearly along the edge's normal, within kFaithfulFloor of it. So no sample is further
// than kFaithfulAcross from the outline.
inline constexpr double kFaithfulAcross = 0.7;
inline constexpr double kFaithfulFloor = 0.45;

struct FaithfulOptions {
  // Specks and holes of at most this many pixels are dropped; 0 keeps everything.
  int32_t despeckle = kDefaultDespeckle;
  // Output coordinates are pixels × 254 ÷ resolution, rounded half away from zero: document
  // units at the picture's resolution; 254 gives pixels.
  uint16_t resolution = 254;
};

// Empties path, then appends one loop per boundary kept, in the order in which the scan
// from the top row meets them. raster.width is the picture's own width (no padding). 1 on
// success (also when there is no ink), 0 when the raster is refused or memory ran out.
int TraceFaithful(const MonoBitmapRef& raster, const FaithfulOptions& options, BezierPath& path);

}  // namespace vorla
