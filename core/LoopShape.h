#pragma once
// How an outline's loops are shaped, beyond the pixels they cover: whether they cross
// themselves or each other once their curves are flattened, how often their turning
// direction changes sign, and how many of the joins between pieces bend slightly where a
// smooth join or a real corner was meant. For the tests of the tracers, their fuzz target
// and the comparison with other tracers.

#include <cstdint>

#include "core/Path.h"

namespace vorla {

struct ShapeOptions {
  // Path units per pixel.
  double unitsPerPixel = 1;
  // Curves are flattened into chords no farther than this from the curve, in pixels.
  double flatness = 0.01;
  // A join bends "slightly" when the pieces meet at an angle in [slightFrom, slightTo]
  // degrees: too much for a smooth join, too little for a corner.
  double slightFrom = 3;
  double slightTo = 30;
};

struct ShapeReport {
  int64_t loops = 0;
  int64_t pieces = 0;  // lines and cubics, the implied closing lines of nonzero length included
  int64_t joins = 0;   // where one piece meets the next, around each loop
  int64_t slightJoins = 0;
  // Along the flattened loops: how often the turning direction changes sign, turns under
  // about 0.06 degrees (rounding of the points) left out.
  int64_t signChanges = 0;
  // Pairs of flattened chords that cross (each crossing once), of one loop or of two; chords
  // that only touch, or meet end to end, do not count.
  int64_t crossings = 0;
};

// Resets report, then measures path. 1 when measured, 0 when the path breaks the loop
// grammar or memory ran out.
int MeasureShape(const BezierPath& path, const ShapeOptions& options, ShapeReport& report);

// The number of crossings alone, as MeasureShape counts them.
int64_t CountCrossings(const BezierPath& path, double unitsPerPixel, double flatness = 0.01);

}  // namespace vorla
