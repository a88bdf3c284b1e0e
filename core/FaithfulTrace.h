#pragma once
// The faithful tracer: outlines that give the picture back. Beside the outline extraction,
// which stays as it is, for users who want every mark of the page and its exact edges.
//
// What it promises, for a raster whose pixels outside its edges count as paper:
// - every boundary is followed on the edges between ink and paper pixels (pixel corners,
//   not pixel centres), so the ink area is kept; ink is 8-connected, paper 4-connected;
// - an ink speck or a paper hole whose enclosed area is at most `despeckle` pixels is
//   dropped, every larger one is kept;
// - corners sit exactly on pixel corners; between them straight segments and cubic Beziers
//   follow samples of the pixel boundary (the midpoints of its pixel edges: all of them on
//   runs of up to two edges, otherwise both ends of the run and points at most two pixels
//   apart) within the error bound below. Every curve leaves in the direction in which the
//   piece before it arrived, so curves join smoothly; a straight segment runs from point to
//   point and may meet its neighbours at a slight angle, where the boundary bends too
//   little for a corner;
// - no loop crosses itself or another once its curves are flattened (to 0.01 px): a segment
//   that would gives way to the pixel boundary it was fitted to, which at most touches
//   another at a pixel corner; not crossing comes before the error bound;
// - the result depends only on the pixels and the options (no state, IEEE double without
//   contraction, as the rest of the tracing), not on how many threads fitted it: the
//   boundaries are fitted on up to eight threads while the page is still being walked.
// The loops follow the path grammar, end on their first point and are meant for the
// even-odd rule. There is no frame loop: the document keeps every loop.

#include <cstdint>

#include "core/OutlineExtraction.h"
#include "core/Path.h"

namespace vorla {

inline constexpr int32_t kDefaultDespeckle = 2;
// The error bound, in pixels: every sample lies within kFaithfulAcross of the outline.
// Where the outline meets the sample's pixel edge at an angle phi, the allowed distance is
// max(kFaithfulFloor, kFaithfulAcross * |cos phi|): measured across the edge, the outline
// crosses it within kFaithfulAcross of the sample wherever it is not steeper than about 58
// degrees to the edge, and within kFaithfulFloor of the sample where it is. Marks and holes
// of up to 32 pixels are held to 0.45 and 0.3 instead, and where the ink or the paper
// beside a sample is one pixel thin, the outline does not pass that pixel's centre (it
// stays within 0.45 of the sample on that side), so no line or gap vanishes.
inline constexpr double kFaithfulAcross = 0.95;
inline constexpr double kFaithfulFloor = 0.6;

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
