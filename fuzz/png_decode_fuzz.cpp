// The direct PNG decoder.
#include "FuzzCheck.h"
#include "imaging/Decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vorla;
  IKImage image;
  const PngOutcome outcome = DecodePngDirect(data, size, &image);
  fuzz::Require((outcome == PngOutcome::kDone) == !image.IsNull());
  fuzz::CheckPicture(image);
  return 0;
}
