// The faithful tracer on small bitmaps made from the input: the loops keep the path
// grammar, no mark or hole above the despeckle area is lost, the flattened loops never
// cross, and the answer is the same however the fitting is shared out.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzCheck.h"
#include "core/FaithfulTrace.h"
#include "core/FaithfulTrace_p.h"
#include "core/Fidelity.h"
#include "core/LoopShape.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vorla;
  if (size < 3) return 0;
  // Byte 0: width 1-64, byte 1: height 1-64, byte 2: despeckle 0-3; then the rows,
  // paper 1 as the program's pictures have it, repeated when the input runs short.
  const int32_t width = 1 + data[0] % 64, height = 1 + data[1] % 64;
  FaithfulOptions options;
  options.despeckle = data[2] % 4;
  options.resolution = 2;  // 127 units to the pixel
  const int32_t rowBytes = (width + 7) / 8;
  std::vector<uint8_t> bits(static_cast<size_t>(rowBytes) * height, 0xFF);
  const size_t have = size - 3;
  for (size_t i = 0; i < bits.size() && have > 0; ++i) bits[i] = data[3 + i % have];
  const MonoBitmapRef raster{bits.data(), rowBytes, width, height, 1, 1};

  FaithfulWork one;
  BezierPath path;
  fuzz::Require(TraceFaithful(raster, options, one, path) == 1);
  fuzz::Require(IsWellFormedPath(path));

  FaithfulWork shared;
  shared.workers = 3;
  shared.jobVertices = 1 + data[0] % 16;
  BezierPath again;
  fuzz::Require(TraceFaithful(raster, options, shared, again) == 1);
  fuzz::Require(again == path);

  FidelityOptions measure;
  measure.unitsPerPixel = 127;
  measure.despeckle = options.despeckle;
  FidelityReport report;
  fuzz::Require(MeasureFidelity(raster, path, measure, report) == 1);
  fuzz::Require(report.specksLost == 0 && report.holesFilled == 0);
  fuzz::Require(CountCrossings(path, 127) == 0);
  return 0;
}
