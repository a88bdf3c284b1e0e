// Placeholder file access: every file is unknown until the decoders are in.
#include "imaging/ImagingKit.h"

namespace vorla {

int IKFileType(const std::string&, IKFileInfo*) { return 0; }

IKImage IKFileLoad(const std::string&, const IKProgress&, std::string* why) {
  if (why) *why = "no decoders";
  return {};
}

int IKBmpFileSave(const std::string&, const IKImage&, const IKProgress&, std::string* why) {
  if (why) *why = "no encoder";
  return 0;
}

}  // namespace vorla
