// The "x y kind" listing reader: what it accepts reads back the same after writing.
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "core/Pbm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vorla;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  BezierPath path;
  std::string why;
  size_t line = 0;
  if (!ReadPathText(text, 100000, path, why, line)) {
    fuzz::Require(path.empty() && !why.empty());
    return 0;
  }
  BezierPath again;
  fuzz::Require(ReadPathText(PathToText(path), 100000, again, why, line));
  fuzz::Require(again == path);
  IsWellFormedPath(path);
  return 0;
}
