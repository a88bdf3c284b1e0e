#pragma once
// Small helpers the kit's tests share: reading a pixel's colour whatever the depth,
// building packed bitmaps from rows written top-down, comparing two decodes byte for byte,
// and catching what a library prints on standard error.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/ImagingKit.h"

namespace vorla::test {

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// Palette index (1, 4, 8 bits) of pixel (x, y), y counted from the top.
inline int IndexAt(const IKImage& image, int32_t x, int32_t y) {
  const uint8_t* row = image.RowFromTop(y);
  switch (image.Layout().bitCount) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
    case 8: return row[x];
    default: return -1;
  }
}

inline Rgb ColourAt(const IKImage& image, int32_t x, int32_t y) {
  if (image.Layout().bitCount == 24) {
    const uint8_t* p = image.RowFromTop(y) + 3 * x;
    return {p[2], p[1], p[0]};
  }
  const uint8_t* e = image.Data() + kDibHeaderSize + 4 * IndexAt(image, x, y);
  return {e[2], e[1], e[0]};
}

inline bool IsDark(const IKImage& image, int32_t x, int32_t y) {
  const Rgb c = ColourAt(image, x, y);
  return c.r * 299 + c.g * 587 + c.b * 114 < 128000;
}

// A packed bitmap from its parts: rows are given bottom row first, each already padded.
inline IKImage MakeDib(int32_t width, int32_t height, int bits,
                       const std::vector<uint32_t>& palette, const std::vector<uint8_t>& pixels,
                       int32_t dpi = 0) {
  std::vector<uint8_t> bytes(kDibHeaderSize + 4 * palette.size() + pixels.size(), 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, uint32_t(width));
  put32(8, uint32_t(height));
  bytes[12] = 1;
  bytes[14] = uint8_t(bits);
  put32(20, uint32_t(pixels.size()));
  const uint32_t ppm = dpi > 0 ? uint32_t(dpi / 0.0254 + 0.5) : 0;
  put32(24, ppm);
  put32(28, ppm);
  put32(32, uint32_t(palette.size()));
  for (size_t i = 0; i < palette.size(); ++i) put32(kDibHeaderSize + 4 * i, palette[i]);
  std::memcpy(bytes.data() + kDibHeaderSize + 4 * palette.size(), pixels.data(), pixels.size());
  return IKImage::FromDib(std::move(bytes));
}

// A 24-bit image from colours listed row by row from the top.
inline IKImage ColourImage(int32_t width, int32_t height, const std::vector<Rgb>& pixels) {
  IKImage image = IKCreateImage(width, height, 24, 255, 255, 255);
  uint8_t* data = image.MutableData();
  const DibLayout& l = image.Layout();
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = data + l.pixelOffset + size_t(height - 1 - y) * l.stride;
    for (int32_t x = 0; x < width; ++x) {
      const Rgb& c = pixels[size_t(y * width + x)];
      row[3 * x] = uint8_t(c.b);
      row[3 * x + 1] = uint8_t(c.g);
      row[3 * x + 2] = uint8_t(c.r);
    }
  }
  return image;
}

// A 1-bit image (table black, white) from rows of '#' (ink) and '.' (paper), top first.
inline IKImage BilevelImage(const std::vector<std::string>& rows) {
  const auto height = static_cast<int32_t>(rows.size());
  const auto width = static_cast<int32_t>(rows[0].size());
  IKImage image = IKCreateImage(width, height, 1, 255, 255, 255);
  uint8_t* data = image.MutableData();
  const DibLayout& l = image.Layout();
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = data + l.pixelOffset + size_t(height - 1 - y) * l.stride;
    for (int32_t x = 0; x < width; ++x)
      if (rows[size_t(y)][size_t(x)] == '#')
        row[x >> 3] = uint8_t(row[x >> 3] & ~(0x80 >> (x & 7)));
  }
  return image;
}

// Whether every padding bit at the end of the 1-bit image's rows is 1.
inline bool PaddingIsPaper(const IKImage& image) {
  const DibLayout& l = image.Layout();
  for (int32_t r = 0; r < l.height; ++r) {
    const uint8_t* row = image.StoredRow(r);
    for (size_t bit = size_t(l.width); bit < l.stride * 8; ++bit)
      if (!((row[bit >> 3] >> (7 - (bit & 7))) & 1)) return false;
  }
  return true;
}

// Why two images differ, or empty when they are the same in every byte and resolution.
inline std::string Difference(const IKImage& direct, const IKImage& reference) {
  if (!direct || !reference) return direct ? "reference is null" : "direct is null";
  if (direct.Size() != reference.Size())
    return "sizes " + std::to_string(direct.Size()) + " and " + std::to_string(reference.Size());
  if (direct.XDpi() != reference.XDpi() || direct.YDpi() != reference.YDpi())
    return "resolutions " + std::to_string(direct.XDpi()) + "x" + std::to_string(direct.YDpi()) +
           " and " + std::to_string(reference.XDpi()) + "x" + std::to_string(reference.YDpi());
  for (size_t i = 0; i < direct.Size(); ++i)
    if (direct.Data()[i] != reference.Data()[i])
      return "first differing byte at " + std::to_string(i) + " of " +
             std::to_string(direct.Size());
  return {};
}

// Everything written to standard error (the descriptor itself, so that C libraries'
// fprintf is caught too) while the object lives.
class StderrCapture {
 public:
  StderrCapture() : m_file(std::tmpfile()) {
    std::fflush(stderr);
    m_saved = ::dup(2);
    ::dup2(::fileno(m_file), 2);
  }
  ~StderrCapture() {
    Stop();
    std::fclose(m_file);
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  std::string Text() {
    Stop();
    std::string text;
    std::rewind(m_file);
    for (int c = std::fgetc(m_file); c != EOF; c = std::fgetc(m_file)) text += char(c);
    return text;
  }

 private:
  void Stop() {
    if (m_saved < 0) return;
    std::fflush(stderr);
    ::dup2(m_saved, 2);
    ::close(m_saved);
    m_saved = -1;
  }
  std::FILE* m_file;
  int m_saved = -1;
};

}  // namespace vorla::test
