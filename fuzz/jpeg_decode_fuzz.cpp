// The direct JPEG decoder, under every orientation a camera can state, delivering colour or
// the grey of it: the first byte picks both, the rest is the file.
#include "FuzzCheck.h"
#include "imaging/Decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vorla;
  if (size == 0) return 0;
  const int orientation = 1 + data[0] % 8;
  IKImage image;
  const bool grey = (data[0] & 8) != 0;
  const JpegOutcome outcome =
      DecodeJpegDirect(data + 1, size - 1, orientation, &image, nullptr, grey);
  fuzz::Require((outcome == JpegOutcome::kDone) == !image.IsNull());
  fuzz::CheckPicture(image);
  return 0;
}
