#include <cmath>
#include <cstring>
#include <new>

#include "imaging/ImagingKit.h"
#include "imaging/LargeBuffer.h"

namespace vorla {

namespace {

uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void WriteU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void WriteU16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

int32_t DpiToPelsPerMeter(int32_t dpi) {
  return dpi > 0 ? static_cast<int32_t>(std::lround(dpi / 0.0254)) : 0;
}

uint32_t FullPaletteSize(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

}  // namespace

size_t DibStride(int32_t width, int bitsPerPixel) {
  return ((size_t(width) * size_t(bitsPerPixel) + 31) / 32) * 4;
}

bool ReadDibLayout(const uint8_t* data, size_t size, DibLayout* out) {
  if (!data || size < kDibHeaderSize || ReadU32(data) != kDibHeaderSize) return false;
  DibLayout l;
  l.width = static_cast<int32_t>(ReadU32(data + 4));
  l.height = static_cast<int32_t>(ReadU32(data + 8));
  const uint16_t planes = ReadU16(data + 12);
  l.bitCount = ReadU16(data + 14);
  const uint32_t compression = ReadU32(data + 16);
  l.sizeImage = ReadU32(data + 20);
  l.xPelsPerMeter = static_cast<int32_t>(ReadU32(data + 24));
  l.yPelsPerMeter = static_cast<int32_t>(ReadU32(data + 28));
  l.clrUsed = ReadU32(data + 32);
  if (planes != 1 || compression != 0) return false;
  if (l.bitCount != 1 && l.bitCount != 4 && l.bitCount != 8 && l.bitCount != 24) return false;
  if (l.width <= 0 || l.height <= 0 || l.width > kMaxImageSide || l.height > kMaxImageSide)
    return false;
  const uint32_t full = FullPaletteSize(l.bitCount);
  l.paletteEntries = l.clrUsed != 0 ? l.clrUsed : full;
  if (l.paletteEntries > full) return false;
  l.pixelOffset = kDibHeaderSize + 4 * size_t(l.paletteEntries);
  l.stride = DibStride(l.width, l.bitCount);
  const size_t pixels = l.stride * size_t(l.height);
  if (l.sizeImage == 0) l.sizeImage = static_cast<uint32_t>(pixels);
  if (l.sizeImage != pixels) return false;
  if (size < l.pixelOffset + pixels) return false;
  *out = l;
  return true;
}

IKImage IKImage::FromDib(std::vector<uint8_t> bytes) {
  DibLayout layout;
  if (!ReadDibLayout(bytes.data(), bytes.size(), &layout)) return {};
  auto body = std::make_shared<Body>();
  // A header that left the image size 0 gets it filled in, as the kit's own images have.
  WriteU32(bytes.data() + 20, layout.sizeImage);
  body->bytes = std::move(bytes);
  body->layout = layout;
  body->xDpi = static_cast<int32_t>(std::lround(layout.xPelsPerMeter * 0.0254));
  body->yDpi = static_cast<int32_t>(std::lround(layout.yPelsPerMeter * 0.0254));
  return IKImage(std::move(body));
}

const uint8_t* IKImage::Data() const { return m_body ? m_body->bytes.data() : nullptr; }
size_t IKImage::Size() const { return m_body ? m_body->bytes.size() : 0; }
const DibLayout& IKImage::Layout() const { return m_body->layout; }
int32_t IKImage::XDpi() const { return m_body ? m_body->xDpi : 0; }
int32_t IKImage::YDpi() const { return m_body ? m_body->yDpi : 0; }

const uint8_t* IKImage::StoredRow(int32_t r) const {
  return m_body->bytes.data() + m_body->layout.pixelOffset + size_t(r) * m_body->layout.stride;
}

void IKImage::Detach() {
  if (m_body && m_body.use_count() > 1) m_body = std::make_shared<Body>(*m_body);
}

uint8_t* IKImage::MutableData() {
  if (!m_body) return nullptr;
  Detach();
  // Pixels about to change no longer stand for the colour turn they were made from.
  m_body->origin.reset();
  m_body->file.reset();
  return m_body->bytes.data();
}

int IKGetImageType(const IKImage& image, IKImageInfo* info) {
  if (!image) return 0;
  const DibLayout& l = image.Layout();
  if (info) {
    info->bitsPerPixel = l.bitCount;
    info->xDpi = image.XDpi();
    info->yDpi = image.YDpi();
    info->width = l.width;
    info->height = l.height;
    info->rowBytes = static_cast<int32_t>(l.stride);
  }
  return 1;
}

IKImage IKCopyImage(const IKImage& image) { return image; }

IKImage IKCreateImage(int32_t width, int32_t height, int bitsPerPixel, uint8_t red, uint8_t green,
                      uint8_t blue) {
  if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return {};
  if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 24) return {};
  const uint32_t entries = FullPaletteSize(bitsPerPixel);
  const size_t stride = DibStride(width, bitsPerPixel);
  const size_t pixelOffset = kDibHeaderSize + 4 * size_t(entries);
  // The fill colour as the nearest entry for palette depths (by its grey level).
  const int grey = (red * 299 + green * 587 + blue * 114 + 500) / 1000;
  const bool uniformBytes = bitsPerPixel != 24 || (red == green && green == blue);
  uint8_t fill = red;
  switch (bitsPerPixel) {
    case 1: fill = grey >= 128 ? 0xFF : 0x00; break;
    case 4: {
      const uint8_t index = static_cast<uint8_t>((grey * 15 + 127) / 255);
      fill = static_cast<uint8_t>(index << 4 | index);
      break;
    }
    case 8: fill = static_cast<uint8_t>(grey); break;
    default: break;
  }
  // A fill of one repeated byte is written as the memory is first set; only a coloured
  // 24-bit fill needs a second pass. The header and table follow.
  std::vector<uint8_t> bytes;
  const size_t area = stride * size_t(height);
  try {
    ReserveLargeBuffer(&bytes, pixelOffset + area);
    bytes.assign(pixelOffset, 0);
    bytes.resize(pixelOffset + area, uniformBytes ? fill : 0);
  } catch (const std::bad_alloc&) {
    return {};
  }
  uint8_t* h = bytes.data();
  WriteU32(h, kDibHeaderSize);
  WriteU32(h + 4, static_cast<uint32_t>(width));
  WriteU32(h + 8, static_cast<uint32_t>(height));
  WriteU16(h + 12, 1);
  WriteU16(h + 14, static_cast<uint16_t>(bitsPerPixel));
  WriteU32(h + 20, static_cast<uint32_t>(area));
  WriteU32(h + 32, entries);
  uint8_t* palette = h + kDibHeaderSize;
  for (uint32_t i = 0; i < entries; ++i) {
    // Black to white: 1 bit black, white; 4 and 8 bits evenly spaced greys.
    const uint8_t level = static_cast<uint8_t>(i * 255 / (entries - 1));
    uint8_t* entry = palette + 4 * size_t(i);
    entry[0] = entry[1] = entry[2] = level;
  }
  // The padding at the end of a 24-bit row stays zero.
  uint8_t* pixels = h + pixelOffset;
  const size_t used = 3 * size_t(width);
  for (int32_t y = 0; bitsPerPixel == 24 && y < height; ++y) {
    uint8_t* row = pixels + size_t(y) * stride;
    for (int32_t x = 0; !uniformBytes && x < width; ++x) {
      uint8_t* px = row + 3 * size_t(x);
      px[0] = blue;
      px[1] = green;
      px[2] = red;
    }
    if (stride > used) std::memset(row + used, 0, stride - used);
  }
  return IKImage::FromDib(std::move(bytes));
}

int IKSetDpi(IKImage& image, int32_t xDpi, int32_t yDpi) {
  if (!image) return 0;
  image.Detach();
  IKImage::Body& body = *image.m_body;
  body.xDpi = xDpi > 0 ? xDpi : 0;
  body.yDpi = yDpi > 0 ? yDpi : 0;
  body.layout.xPelsPerMeter = DpiToPelsPerMeter(body.xDpi);
  body.layout.yPelsPerMeter = DpiToPelsPerMeter(body.yDpi);
  WriteU32(body.bytes.data() + 24, static_cast<uint32_t>(body.layout.xPelsPerMeter));
  WriteU32(body.bytes.data() + 28, static_cast<uint32_t>(body.layout.yPelsPerMeter));
  return 1;
}

void IKFreeMemory(IKImage& image) { image.Reset(); }

MonoBitmapRef IKMonoView(const IKImage& image, bool padded) {
  MonoBitmapRef view;
  if (!image || image.Layout().bitCount != 1) return view;
  const DibLayout& l = image.Layout();
  view.topRow = image.RowFromTop(0);
  view.rowStep = -static_cast<ptrdiff_t>(l.stride);
  view.width = padded ? static_cast<int32_t>(l.stride * 8) : l.width;
  view.height = l.height;
  view.planes = 1;
  view.bitsPerPixel = 1;
  return view;
}

}  // namespace vorla
