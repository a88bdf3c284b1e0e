// Placeholder until the extraction lands: nothing is found.
#include "core/OutlineExtraction.h"

namespace vorla {

int BitmapToOutlines(const MonoBitmapRef& raster, BezierPath& path) {
  (void)raster;
  path.clear();
  return 1;
}

int FitContour(const std::vector<Point>& contour, double tolerance, BezierPath& path) {
  (void)contour;
  (void)tolerance;
  (void)path;
  return 1;
}

void RemoveFrameLoop(BezierPath& path) { (void)path; }

void PathPixelsToUnits(BezierPath& path, uint16_t resolution) {
  (void)path;
  (void)resolution;
}

}  // namespace vorla
