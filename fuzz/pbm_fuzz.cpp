// The PBM reader, and for small pages the tracing of what it read.
#include <span>
#include <string>

#include "FuzzCheck.h"
#include "core/OutlineExtraction.h"
#include "core/Pbm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vorla;
  MonoCanvas canvas;
  std::string why;
  if (!ReadPbm(std::span<const uint8_t>(data, size), canvas, why)) {
    fuzz::Require(canvas.bits.empty() && !why.empty());
    return 0;
  }
  fuzz::Require(canvas.bits.size() == canvas.rowBytes * static_cast<size_t>(canvas.height));
  // Large pages only cost time per input; the reader has been through them already.
  if (int64_t{canvas.width} * canvas.height > 256 * 256) return 0;
  BezierPath path;
  if (BitmapToOutlines(canvas.Ref(), path) == 1) fuzz::Require(IsWellFormedPath(path));
  return 0;
}
