// The general decoder (GIF, PNM, WebP, TIFF and the JPEG files the direct decoder leaves),
// with the format the content shows: the first byte picks the format it is reported as.
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "imaging/Decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vorla;
  if (size == 0) return 0;
  static constexpr IKFormat kFormats[] = {IK_FORMAT_GIF,  IK_FORMAT_PNM,  IK_FORMAT_WEBP,
                                          IK_FORMAT_TIFF, IK_FORMAT_JPEG, IK_FORMAT_PNG};
  const IKFormat format = kFormats[data[0] % std::size(kFormats)];
  std::string why;
  const IKImage image = DecodeThroughLeptonica(std::vector<uint8_t>(data + 1, data + size), format,
                                               IKProgress{}, &why);
  fuzz::CheckPicture(image);
  return 0;
}
