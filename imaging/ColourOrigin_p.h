#pragma once
// Inside the kit only: what a grey picture made for tracing remembers of the colour one it
// stands for.

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/ImagingKit.h"

namespace vorla {

// The colour picture a grey one stands for: a picture kept, or decoded again from its file,
// and the turns made on it since, in order.
struct IKImage::ColourOrigin {
  struct Turn {
    int32_t angle = 0;
    uint8_t red = 255, green = 255, blue = 255;
  };
  IKImage colour;
  std::shared_ptr<const std::vector<uint8_t>> file;  // when colour is null
  std::vector<Turn> turns;
};

}  // namespace vorla
