#include "imaging/BmpCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/PixBridge.h"

namespace vorla {

namespace {

constexpr size_t kFileHeaderSize = 14;

enum : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// What the file's headers say, checked against the file's size.
struct BmpHeader {
  int32_t width = 0;
  int32_t height = 0;
  bool topDown = false;
  uint16_t bits = 0;
  uint32_t compression = kRgb;
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  std::vector<DibColour> palette;
  size_t pixelOffset = 0;
  int32_t xDpi = 0;
  int32_t yDpi = 0;
};

// false, why set to text.
bool Refuse(std::string* why, const char* text);
// The headers read and checked against the file's size; false (why set) when malformed.
bool ParseHeader(const uint8_t* data, size_t size, BmpHeader* out, std::string* why);
// Depth delivered for a file depth: 2 widens to 4, 16 and 32 become 24.
int DeliveredBits(uint16_t bits);
// Rows without coding into the kit's bottom-up rows; false when the file is truncated.
bool DecodeUncompressed(const uint8_t* data, size_t size, const BmpHeader& h, uint8_t* pixels,
                        size_t outStride, std::string* why);
// Whether the file holds every uncoded row it claims; false (why set) when truncated.
bool HoldsEveryRow(size_t size, const BmpHeader& h, std::string* why);
// Run-length coded rows into the kit's rows; false when the file ends before its end marker.
// With pixels null the stream is only walked, to learn whether it is complete.
bool DecodeRunLength(const uint8_t* data, size_t size, const BmpHeader& h, uint8_t* pixels,
                     size_t stride, std::string* why);
// Padding bits at the end of 1-bit rows set to the lighter entry's value: paper.
void PadOneBitRows(uint8_t* pixels, const BmpHeader& h, size_t stride);

}  // namespace

bool LooksLikeBmp(const uint8_t* data, size_t size) {
  return data && size >= 2 && data[0] == 'B' && data[1] == 'M';
}

bool ReadBmpInfo(const uint8_t* data, size_t size, IKFileInfo* info, std::string* why) {
  BmpHeader h;
  if (!ParseHeader(data, size, &h, why)) return false;
  if (info) {
    info->bitsPerPixel = static_cast<uint16_t>(DeliveredBits(h.bits));
    info->format = IK_FORMAT_BMP;
    info->width = h.width;
    info->height = h.height;
    info->xDpi = h.xDpi;
    info->yDpi = h.yDpi;
  }
  return true;
}

IKImage DecodeBmp(const uint8_t* data, size_t size, std::string* why) {
  BmpHeader h;
  if (!ParseHeader(data, size, &h, why)) return {};
  const int bits = DeliveredBits(h.bits);
  const std::string tooLarge = PictureSizeRefusal(h.width, h.height, bits, h.xDpi, h.yDpi);
  if (!tooLarge.empty()) {
    if (why) *why = tooLarge;
    return {};
  }
  // The file must hold what it claims before memory is asked for: every row when it is not
  // coded, a complete run-length stream when it is.
  const bool runLength = h.compression == kRle8 || h.compression == kRle4;
  if (runLength ? !DecodeRunLength(data, size, h, nullptr, 0, why) : !HoldsEveryRow(size, h, why))
    return {};
  std::vector<uint8_t> bytes = NewDibBytes(h.width, h.height, bits, h.palette, h.xDpi, h.yDpi);
  if (bytes.empty()) {
    Refuse(why, "not enough memory for the picture");
    return {};
  }
  uint8_t* pixels = bytes.data() + kDibHeaderSize + 4 * h.palette.size();
  const size_t stride = DibStride(h.width, bits);
  const bool decoded = runLength ? DecodeRunLength(data, size, h, pixels, stride, why)
                                 : DecodeUncompressed(data, size, h, pixels, stride, why);
  if (!decoded) return {};
  if (bits == 1) PadOneBitRows(pixels, h, stride);
  IKImage image = IKImage::FromDib(std::move(bytes));
  if (!image) {
    Refuse(why, "the bitmap file states an impossible size");
    return {};
  }
  IKSetDpi(image, h.xDpi, h.yDpi);
  return image;
}

std::vector<uint8_t> EncodeBmp(const IKImage& image) {
  std::vector<uint8_t> file;
  if (!image) return file;
  const DibLayout& l = image.Layout();
  file.resize(kFileHeaderSize + image.Size());
  uint8_t* f = file.data();
  f[0] = 'B';
  f[1] = 'M';
  auto put32 = [](uint8_t* p, size_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
  };
  put32(f + 2, file.size());
  put32(f + 10, kFileHeaderSize + l.pixelOffset);
  std::memcpy(f + kFileHeaderSize, image.Data(), image.Size());
  return file;
}

// Stages.
namespace {

bool Refuse(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

int32_t DpiFromPelsPerMeter(uint32_t ppm) {
  const auto value = static_cast<int32_t>(ppm);
  return value > 0 ? static_cast<int32_t>(std::lround(value * 0.0254)) : 0;
}

int DeliveredBits(uint16_t bits) { return bits == 2 ? 4 : bits > 8 ? 24 : bits; }

// The information header's own fields: size, planes, depth, coding, resolution and the
// stated colour count; the 12-byte OS/2 header has 16-bit sizes and 3-byte table entries.
struct InfoFields {
  uint16_t planes = 1;
  uint32_t colours = 0;
  size_t entrySize = 4;
};

bool ReadInfoFields(const uint8_t* info, uint32_t headerSize, BmpHeader* h, InfoFields* f,
                    std::string* why) {
  if (headerSize == 12) {
    h->width = U16(info + 4);
    h->height = U16(info + 6);
    f->planes = U16(info + 8);
    h->bits = U16(info + 10);
    f->entrySize = 3;
    return true;
  }
  if (headerSize < 16) return Refuse(why, "the bitmap file's header is damaged");
  h->width = static_cast<int32_t>(U32(info + 4));
  h->height = static_cast<int32_t>(U32(info + 8));
  f->planes = U16(info + 12);
  h->bits = U16(info + 14);
  if (headerSize >= 40) {
    h->compression = U32(info + 16);
    h->xDpi = DpiFromPelsPerMeter(U32(info + 24));
    h->yDpi = DpiFromPelsPerMeter(U32(info + 28));
    f->colours = U32(info + 32);
  }
  // The 64-byte OS/2 header uses 3 and 4 for its own Huffman and 24-bit run codings.
  if (headerSize == 64 && h->compression > kRle4)
    return Refuse(why, "this bitmap file's compression is not supported");
  return true;
}

// One plane, a size the kit can hold; a negative height means rows stored top down.
bool CheckGeometry(uint16_t planes, BmpHeader* h, std::string* why) {
  if (planes != 1) return Refuse(why, "the bitmap file's header is damaged");
  if (h->height < 0) {
    h->topDown = true;
    h->height = h->height == INT32_MIN ? 0 : -h->height;
  }
  if (h->width <= 0 || h->height <= 0 || h->width > kMaxImageSide || h->height > kMaxImageSide)
    return Refuse(why, "the bitmap file states an impossible size");
  return true;
}

bool UsesBitFields(const BmpHeader& h) {
  return h.compression == kBitFields || h.compression == kAlphaBitFields;
}

// Depths each coding allows; run-length pictures are always stored bottom up.
bool CheckCoding(const BmpHeader& h, std::string* why) {
  const bool depthFits =
      (h.compression == kRgb && (h.bits == 1 || h.bits == 2 || h.bits == 4 || h.bits == 8 ||
                                 h.bits == 16 || h.bits == 24 || h.bits == 32)) ||
      (h.compression == kRle8 && h.bits == 8) || (h.compression == kRle4 && h.bits == 4) ||
      (UsesBitFields(h) && (h.bits == 16 || h.bits == 32));
  if (!depthFits) return Refuse(why, "this kind of bitmap file is not supported");
  if (h.topDown && (h.compression == kRle8 || h.compression == kRle4))
    return Refuse(why, "the bitmap file's header is damaged");
  return true;
}

// The channel masks, stated or implied by the depth; a 40-byte header is followed by its
// masks, which moves the colour table's start past them.
bool ReadMasks(const uint8_t* info, uint32_t headerSize, size_t size, BmpHeader* h,
               size_t* tableStart, std::string* why) {
  if (UsesBitFields(*h)) {
    const size_t count = h->compression == kAlphaBitFields ? 4 : 3;
    // A 40-byte header is followed by its masks; longer headers hold them inside.
    const uint8_t* m = info + 40;
    if (headerSize == 40)
      *tableStart += 4 * count;
    else if (headerSize < 52)
      return Refuse(why, "the bitmap file's header is damaged");
    if (*tableStart > size) return Refuse(why, "the bitmap file is truncated");
    // A longer header holds as many masks as fit in it; one it has no room for (the alpha
    // mask of a 52-byte header) is absent, never read from what follows.
    const size_t inside = headerSize == 40 ? count : std::min<size_t>(4, (headerSize - 40) / 4);
    for (size_t i = 0; i < std::min(count, inside); ++i) h->masks[i] = U32(m + 4 * i);
    if (count == 3 && inside >= 4) h->masks[3] = U32(info + 52);
  } else if (h->bits == 16) {
    h->masks[0] = 0x7C00;
    h->masks[1] = 0x03E0;
    h->masks[2] = 0x001F;
  } else if (h->bits == 32) {
    // Uncoded 32-bit pixels are blue, green, red and an unused byte.
    h->masks[0] = 0x00FF0000;
    h->masks[1] = 0x0000FF00;
    h->masks[2] = 0x000000FF;
  }
  return true;
}

// The colour table of a picture of up to 8 bits: the stated count, or the full table.
bool ReadPalette(const uint8_t* data, size_t size, size_t tableStart, const InfoFields& f,
                 BmpHeader* h, std::string* why) {
  if (h->bits > 8) return true;
  const size_t full = size_t(1) << h->bits;
  size_t entries = f.colours != 0 && f.colours < full ? f.colours : full;
  // Some writers state the full table but end it early at the pixel offset.
  if (h->pixelOffset > tableStart)
    entries = std::min(entries, (h->pixelOffset - tableStart) / f.entrySize);
  if (entries == 0 || tableStart + entries * f.entrySize > size)
    return Refuse(why, "the bitmap file's colour table is damaged");
  for (size_t i = 0; i < entries; ++i) {
    const uint8_t* e = data + tableStart + i * f.entrySize;
    h->palette.push_back({e[0], e[1], e[2]});
  }
  return true;
}

// Reads the information header of any kind in use (12-byte OS/2, 16/64-byte OS/2 2,
// 40-byte and its 52/56/108/124-byte extensions), the masks and the colour table.
bool ParseHeader(const uint8_t* data, size_t size, BmpHeader* out, std::string* why) {
  if (!LooksLikeBmp(data, size) || size < kFileHeaderSize + 16)
    return Refuse(why, "the bitmap file is truncated");
  BmpHeader h;
  h.pixelOffset = U32(data + 10);
  const uint32_t headerSize = U32(data + 14);
  const uint8_t* info = data + kFileHeaderSize;
  if (headerSize < 12 || size_t(headerSize) > size - kFileHeaderSize)
    return Refuse(why, "the bitmap file's header is damaged");
  InfoFields fields;
  size_t tableStart = kFileHeaderSize + headerSize;
  if (!ReadInfoFields(info, headerSize, &h, &fields, why) ||
      !CheckGeometry(fields.planes, &h, why) || !CheckCoding(h, why) ||
      !ReadMasks(info, headerSize, size, &h, &tableStart, why) ||
      !ReadPalette(data, size, tableStart, fields, &h, why))
    return false;
  if (h.pixelOffset < tableStart || h.pixelOffset >= size)
    return Refuse(why, "the bitmap file is truncated");
  *out = std::move(h);
  return true;
}

// Channel value under a mask, scaled to 0-255: v·255 ÷ (2^n − 1), rounded.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;
  explicit Channel(uint32_t m) : mask(m) {
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    max = m >> shift;
  }
  uint8_t operator()(uint32_t v) const {
    if (!max) return 0;
    return static_cast<uint8_t>((((v & mask) >> shift) * 255 + max / 2) / max);
  }
};

// Index rows of 1, 4 and 8 bits are the kit's own layout; 2-bit rows widen to 4 bits.
void CopyIndexRow(const uint8_t* in, uint16_t bits, int32_t width, uint8_t* out, size_t outStride) {
  if (bits != 2) {
    std::memcpy(out, in, outStride);
    return;
  }
  for (int32_t x = 0; x < width; ++x) {
    const auto v = static_cast<uint8_t>((in[x >> 2] >> (2 * (3 - (x & 3)))) & 3);
    out[x >> 1] = static_cast<uint8_t>(out[x >> 1] | ((x & 1) ? v : v << 4));
  }
}

// Packed 16- or 32-bit pixels to blue, green, red; alpha, when the file has a mask for
// it, is flattened onto white.
void CopyMaskedRow(const uint8_t* in, const BmpHeader& h, bool useAlpha, uint8_t* out) {
  const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]), alpha(h.masks[3]);
  for (int32_t x = 0; x < h.width; ++x) {
    const uint32_t v = h.bits == 16 ? U16(in + 2 * size_t(x)) : U32(in + 4 * size_t(x));
    int r = red(v), g = green(v), b = blue(v);
    if (useAlpha) {
      const int a = alpha(v);
      r = (r * a + 255 * (255 - a) + 127) / 255;
      g = (g * a + 255 * (255 - a) + 127) / 255;
      b = (b * a + 255 * (255 - a) + 127) / 255;
    }
    uint8_t* px = out + 3 * size_t(x);
    px[0] = uint8_t(b);
    px[1] = uint8_t(g);
    px[2] = uint8_t(r);
  }
}

// A file whose alpha channel is zero everywhere was written by a program that does not
// use alpha; it means opaque then.
bool AlphaInUse(const uint8_t* pixels, const BmpHeader& h, size_t stride) {
  if (!h.masks[3]) return false;
  const Channel alpha(h.masks[3]);
  for (int32_t r = 0; r < h.height; ++r) {
    const uint8_t* row = pixels + size_t(r) * stride;
    for (int32_t x = 0; x < h.width; ++x) {
      const uint32_t v = h.bits == 16 ? U16(row + 2 * size_t(x)) : U32(row + 4 * size_t(x));
      if (alpha(v) != 0) return true;
    }
  }
  return false;
}

bool HoldsEveryRow(size_t size, const BmpHeader& h, std::string* why) {
  const size_t inStride = DibStride(h.width, h.bits);
  if (inStride * size_t(h.height) > size - h.pixelOffset)
    return Refuse(why, "the bitmap file is truncated");
  return true;
}

bool DecodeUncompressed(const uint8_t* data, size_t size, const BmpHeader& h, uint8_t* pixels,
                        size_t outStride, std::string* why) {
  if (!HoldsEveryRow(size, h, why)) return false;
  const size_t inStride = DibStride(h.width, h.bits);
  const uint8_t* in = data + h.pixelOffset;
  const bool masked = h.bits == 16 || h.bits == 32;
  const bool useAlpha = masked && AlphaInUse(in, h, inStride);
  for (int32_t r = 0; r < h.height; ++r) {
    const uint8_t* row = in + size_t(h.topDown ? h.height - 1 - r : r) * inStride;
    uint8_t* out = pixels + size_t(r) * outStride;
    if (h.bits <= 8)
      CopyIndexRow(row, h.bits, h.width, out, outStride);
    else if (h.bits == 24)
      std::memcpy(out, row, size_t(h.width) * 3);
    else
      CopyMaskedRow(row, h, useAlpha, out);
  }
  return true;
}

// Where run-length pixels land. Positions are wide: runs and moves in a long stream can
// carry them past any int32. Pixels outside the picture are dropped; with no pixels the
// stream is only walked.
struct RunTarget {
  const BmpHeader& h;
  uint8_t* pixels;
  size_t stride;
  int64_t x = 0, y = 0;

  bool Four() const { return h.bits == 4; }
  // The index at the cursor, which then moves one to the right.
  void Put(uint8_t index) {
    const int64_t px = x++;
    if (!pixels || px < 0 || px >= h.width || y < 0 || y >= h.height) return;
    uint8_t* row = pixels + size_t(y) * stride;
    if (!Four())
      row[px] = index;
    else if (px & 1)
      row[px >> 1] = static_cast<uint8_t>((row[px >> 1] & 0xF0) | (index & 0x0F));
    else
      row[px >> 1] = static_cast<uint8_t>((row[px >> 1] & 0x0F) | (index << 4));
  }
};

// The nth pixel of a 4-bit pair byte is its high nibble for even n, its low for odd.
uint8_t PairIndex(uint8_t b, int n) { return uint8_t((n & 1) ? b & 0x0F : b >> 4); }

// A coded run: count pixels of one index, or of a 4-bit pair alternating.
void PutRun(uint8_t count, uint8_t value, RunTarget* t) {
  for (int i = 0; i < count; ++i) t->Put(t->Four() ? PairIndex(value, i) : value);
}

enum class EscapeResult { kGoOn, kEndOfPicture, kTruncated };

// An escape (a zero count) whose code byte is value, the stream going on at *p.
EscapeResult DecodeEscape(const uint8_t* data, size_t size, uint8_t value, size_t* p,
                          RunTarget* t) {
  if (value == 0) {
    t->x = 0;
    ++t->y;
  } else if (value == 1) {
    return EscapeResult::kEndOfPicture;
  } else if (value == 2) {
    if (*p + 2 > size) return EscapeResult::kTruncated;
    t->x += data[*p];
    t->y += data[*p + 1];
    *p += 2;
  } else {
    const bool four = t->Four();
    const size_t bytes = four ? (size_t(value) + 1) / 2 : value;
    if (*p + bytes > size) return EscapeResult::kTruncated;
    for (int i = 0; i < value; ++i) {
      const uint8_t b = data[*p + size_t(four ? i / 2 : i)];
      t->Put(four ? PairIndex(b, i) : b);
    }
    *p += (bytes + 1) & ~size_t(1);
  }
  return EscapeResult::kGoOn;
}

// Run-length coded 8- or 4-bit rows: pairs (count, index) or escapes 0,0 end of row,
// 0,1 end of picture, 0,2,dx,dy move, 0,n n literal pixels padded to a 16-bit boundary.
// Pixels that fall outside the picture are dropped; a file that ends before its end
// marker, or before its last row, is truncated.
bool DecodeRunLength(const uint8_t* data, size_t size, const BmpHeader& h, uint8_t* pixels,
                     size_t stride, std::string* why) {
  RunTarget target{h, pixels, stride};
  size_t p = h.pixelOffset;
  while (p + 2 <= size) {
    const uint8_t count = data[p], value = data[p + 1];
    p += 2;
    if (count > 0) {
      PutRun(count, value, &target);
      continue;
    }
    const EscapeResult r = DecodeEscape(data, size, value, &p, &target);
    if (r == EscapeResult::kEndOfPicture) return true;
    if (r == EscapeResult::kTruncated) break;
    if (target.y >= h.height) return true;
  }
  return Refuse(why, "the bitmap file is truncated");
}

// Padding bits at the end of 1-bit rows get the lighter entry's value: paper.
void PadOneBitRows(uint8_t* pixels, const BmpHeader& h, size_t stride) {
  const int lighter = h.palette.size() >= 2 &&
                              Lightness(h.palette[1].red, h.palette[1].green, h.palette[1].blue) <
                                  Lightness(h.palette[0].red, h.palette[0].green, h.palette[0].blue)
                          ? 0
                          : 1;
  const int32_t used = h.width;
  for (int32_t r = 0; r < h.height; ++r) {
    uint8_t* row = pixels + size_t(r) * stride;
    for (size_t bit = size_t(used); bit < stride * 8; ++bit) {
      const auto mask = static_cast<uint8_t>(0x80 >> (bit & 7));
      row[bit >> 3] = static_cast<uint8_t>(lighter ? row[bit >> 3] | mask : row[bit >> 3] & ~mask);
    }
  }
}

}  // namespace

}  // namespace vorla
