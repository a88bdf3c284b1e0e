#pragma once
// Internals of the outline fitting shared between the extraction and its tests: a reusable
// workspace, so that one extraction allocates its working arrays once and not per contour,
// and the turning angle, whose rounding rules decide vertex classes.

#include <cstdint>
#include <span>
#include <vector>

#include "core/Geometry.h"
#include "core/Path.h"

namespace vorla {

// The decimal constant the thresholds were tuned with; its sine is about -1.0e-11, not 0.
inline constexpr double kFitPi = 3.1415926536;

// Working arrays of one fit, kept between contours so that their capacity is reused.
struct FitWorkspace {
  std::vector<Point> points;    // contour without repeated points, tenths
  std::vector<uint8_t> isKey;   // stage 1 key flags, one per point
  std::vector<int32_t> spans;   // stage 1 pending spans, pairs of indices
  std::vector<Point> poly;      // the simplified polygon, tenths
  std::vector<uint8_t> cls;     // vertex classes
  std::vector<double> len;      // segment lengths, then running sums
  std::vector<double> ang;      // turning angles, then running sums
  std::vector<double> rad;      // local radii
  std::vector<uint8_t> kept;    // stage 4: which neighbours of a vertex it kept
  std::vector<int32_t> breaks;  // indices of class 2 or 3
};

// Signed turning angle at c between p and q, in radians (positive for a positive cross
// product of c - p and q - c).
double TurnAngle(Point p, Point c, Point q);

// The simplification's test of the span a..b of p (a < b): the point to make a key point, or
// -1 when the mean deviation from the chord is within tolerance. SplitPoint gives the same
// answer as ExactSplitPoint, mostly without its divisions.
int32_t SplitPoint(const std::vector<Point>& p, int32_t a, int32_t b, double tolerance);
int32_t ExactSplitPoint(const std::vector<Point>& p, int32_t a, int32_t b, double tolerance);

// FitContour with the caller's workspace. Throws std::bad_alloc when memory runs out.
void FitContourInto(std::span<const Point> contour, double tolerance, BezierPath& path,
                    FitWorkspace& work);

}  // namespace vorla
