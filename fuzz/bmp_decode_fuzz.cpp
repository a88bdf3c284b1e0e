// The bitmap file reader: headers alone, then the whole picture.
#include <string>

#include "FuzzCheck.h"
#include "imaging/BmpCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vorla;
  IKFileInfo info;
  std::string why;
  const bool headers = ReadBmpInfo(data, size, &info, &why);
  const IKImage image = DecodeBmp(data, size, &why);
  fuzz::CheckPicture(image);
  if (image) {
    fuzz::Require(headers);
    fuzz::CheckInfoMatches(info, image);
  }
  return 0;
}
