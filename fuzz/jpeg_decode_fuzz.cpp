// The direct JPEG decoder, under every orientation a camera can state: the first byte picks
// it, the rest is the file.
#include "FuzzCheck.h"
#include "imaging/Decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vorla;
  if (size == 0) return 0;
  const int orientation = 1 + data[0] % 8;
  IKImage image;
  const JpegOutcome outcome = DecodeJpegDirect(data + 1, size - 1, orientation, &image);
  fuzz::Require((outcome == JpegOutcome::kDone) == !image.IsNull());
  fuzz::CheckPicture(image);
  return 0;
}
