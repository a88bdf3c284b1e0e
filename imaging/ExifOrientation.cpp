/*
 * Finds the orientation in a JPEG's bytes and turns a decoded picture by it. ExifOrientation walks
 * the segments to the Exif block and hands its TIFF part to TiffShortTag, which reads the first
 * directory; ApplyOrientation then maps the resulting number to flips and quarter turns.
 */
#include "imaging/ExifOrientation.h"

namespace vorla {

namespace {

constexpr uint16_t kOrientationTag = 0x0112;

struct TiffReader {
  const uint8_t* base;
  size_t size;
  bool bigEndian;
  // Subtracting after the first test avoids the wrap that offset + n could suffer. U16 and U32
  // check nothing, so the range must be proven before they are called.
  bool Has(size_t offset, size_t n) const { return offset <= size && n <= size - offset; }
  uint16_t U16(size_t o) const {
    return bigEndian ? uint16_t(base[o] << 8 | base[o + 1]) : uint16_t(base[o] | base[o + 1] << 8);
  }
  uint32_t U32(size_t o) const {
    return bigEndian ? uint32_t(base[o]) << 24 | uint32_t(base[o + 1]) << 16 |
                           uint32_t(base[o + 2]) << 8 | base[o + 3]
                     : uint32_t(base[o]) | uint32_t(base[o + 1]) << 8 |
                           uint32_t(base[o + 2]) << 16 | uint32_t(base[o + 3]) << 24;
  }
};

}  // namespace

int TiffShortTag(const uint8_t* tiff, size_t size, uint16_t tag, int fallback) {
  if (!tiff || size < 8) return fallback;
  if (!((tiff[0] == 'I' && tiff[1] == 'I') || (tiff[0] == 'M' && tiff[1] == 'M'))) return fallback;
  const TiffReader t{tiff, size, tiff[0] == 'M'};
  if (t.U16(2) != 42) return fallback;
  const size_t ifd = t.U32(4);
  if (!t.Has(ifd, 2)) return fallback;
  const uint16_t entries = t.U16(ifd);
  for (uint16_t i = 0; i < entries; ++i) {
    // Entries are 12 bytes after a 2-byte count: with ifd 8, entry 1 starts at 22, its type at 24
    // and its value at 30.
    const size_t e = ifd + 2 + 12 * size_t(i);
    if (!t.Has(e, 12)) return fallback;
    // A SHORT value sits in the first two bytes of the entry's value field.
    if (t.U16(e) == tag) return t.U16(e + 2) == 3 ? t.U16(e + 8) : fallback;
  }
  return fallback;
}

int ExifOrientation(const uint8_t* data, size_t size) {
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return 1;
  // Walk the marker segments up to the start of the picture data.
  size_t p = 2;
  while (p + 4 <= size && data[p] == 0xFF) {
    const uint8_t marker = data[p + 1];
    if (marker == 0xDA || marker == 0xD9) break;
    const size_t length = size_t(data[p + 2]) << 8 | data[p + 3];
    // The length counts its own two bytes, so less than 2 would make bodySize wrap.
    if (length < 2 || p + 2 + length > size) break;
    const uint8_t* body = data + p + 4;
    const size_t bodySize = length - 2;
    if (marker == 0xE1 && bodySize >= 6 && body[0] == 'E' && body[1] == 'x' && body[2] == 'i' &&
        body[3] == 'f' && body[4] == 0 && body[5] == 0) {
      // TIFF offsets count from the byte after the six-byte Exif signature.
      const int value = TiffShortTag(body + 6, bodySize - 6, kOrientationTag, 1);
      return value >= 1 && value <= 8 ? value : 1;
    }
    p += 2 + length;
  }
  return 1;
}

PixPtr ApplyOrientation(PIX* pix, int orientation) {
  // 2 mirrored, 3 upside down, 4 mirrored upside down, 5 transposed, 6 turned a quarter
  // anticlockwise (shown by turning it clockwise), 7 transversed, 8 turned clockwise.
  switch (orientation) {
    case 2: return PixPtr(pixFlipLR(nullptr, pix));
    case 3: return PixPtr(pixRotateOrth(pix, 2));
    case 4: return PixPtr(pixFlipTB(nullptr, pix));
    // A clockwise turn takes (x, y) to (h-1-y, x); the mirror then gives (y, x), the transpose.
    case 5: {
      PixPtr turned(pixRotateOrth(pix, 1));
      return turned ? PixPtr(pixFlipLR(nullptr, turned.get())) : nullptr;
    }
    case 6: return PixPtr(pixRotateOrth(pix, 1));
    case 7: {
      PixPtr turned(pixRotateOrth(pix, 1));
      return turned ? PixPtr(pixFlipTB(nullptr, turned.get())) : nullptr;
    }
    case 8: return PixPtr(pixRotateOrth(pix, 3));
    // The clone shares the pixels, so changing them in place also changes the caller's pix.
    default: return PixPtr(pixClone(pix));
  }
}

}  // namespace vorla
