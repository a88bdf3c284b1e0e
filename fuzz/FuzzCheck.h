#pragma once
// What every fuzz target checks beyond "no sanitizer report": a decoded picture is a valid
// packed bitmap of the size and depth the headers promised.

#include <cstdint>
#include <cstdlib>

#include "imaging/ImagingKit.h"

namespace vorla::fuzz {

// A broken promise is a finding like a crash: stop so that libFuzzer keeps the input.
inline void Require(bool condition) {
  if (!condition) std::abort();
}

inline void CheckPicture(const IKImage& image) {
  if (!image) return;
  DibLayout layout;
  Require(ReadDibLayout(image.Data(), image.Size(), &layout));
  Require(layout.width > 0 && layout.height > 0);
}

// IKFileType's answer for a file IKFileLoad decoded: the same size and delivered depth.
inline void CheckInfoMatches(const IKFileInfo& info, const IKImage& image) {
  if (!image) return;
  const DibLayout& layout = image.Layout();
  Require(info.width == layout.width);
  Require(info.height == layout.height || info.height == -layout.height);
  Require(info.bitsPerPixel == layout.bitCount);
}

}  // namespace vorla::fuzz
