// Placeholder effects: a plain conversion to bilevel, no rotation yet.
#include <cstring>

#include "imaging/ImagingKit.h"

namespace vorla {

namespace {

// Lightness of a pixel: (299 R + 587 G + 114 B + 500) ÷ 1000, the usual luma weights.
int Lightness(uint8_t r, uint8_t g, uint8_t b) { return (r * 299 + g * 587 + b * 114 + 500) / 1000; }

}  // namespace

IKImage IKConvertColor(const IKImage& image, int bitsPerPixel, int threshold) {
  if (!image || bitsPerPixel != 1) return {};
  const DibLayout& src = image.Layout();
  IKImage out = IKCreateImage(src.width, src.height, 1, 255, 255, 255);
  if (!out) return {};
  IKSetDpi(out, image.XDpi(), image.YDpi());
  const uint8_t* palette = image.Data() + kDibHeaderSize;
  const DibLayout& dst = out.Layout();
  uint8_t* outPixels = out.MutableData() + dst.pixelOffset;
  for (int32_t r = 0; r < src.height; ++r) {
    const uint8_t* row = image.StoredRow(r);
    uint8_t* orow = outPixels + size_t(r) * dst.stride;
    std::memset(orow, 0xFF, dst.stride);
    for (int32_t x = 0; x < src.width; ++x) {
      int light = 255;
      int index = -1;
      switch (src.bitCount) {
        case 1: index = (row[x >> 3] >> (7 - (x & 7))) & 1; break;
        case 4: index = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF; break;
        case 8: index = row[x]; break;
        default: light = Lightness(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
      }
      if (index >= 0) {
        if (uint32_t(index) >= src.paletteEntries) index = 0;
        const uint8_t* e = palette + 4 * index;
        light = Lightness(e[2], e[1], e[0]);
      }
      // The threshold value itself is paper.
      if (light < threshold) orow[x >> 3] = uint8_t(orow[x >> 3] & ~(0x80 >> (x & 7)));
    }
  }
  return out;
}

IKImage IKRotation(const IKImage&, int32_t, int32_t, uint8_t, uint8_t, uint8_t, IKImage* extra) {
  if (extra) extra->Reset();
  return {};
}

}  // namespace vorla
