// The TIFF reader for files leptonica refuses.
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "imaging/Decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vorla;
  std::string why;
  const IKImage image = DecodeTiffThroughLibtiff(std::vector<uint8_t>(data, data + size), &why);
  fuzz::CheckPicture(image);
  return 0;
}
