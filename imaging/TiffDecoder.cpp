// TIFF files that leptonica cannot read (tiled or planar colour, old-style JPEG) read by
// libtiff's own colour reader, which handles every layout and compression it knows. The
// picture comes out as 24-bit colour; libtiff's complaints are kept off standard error.
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <memory>
#include <cstring>
#include <new>

#include "imaging/Decoders.h"
#include "imaging/PixBridge.h"

namespace vorla {

namespace {

// The file's bytes as libtiff reads them.
struct MemoryFile {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t at = 0;
};

struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// libtiff reports on standard error by default; the kit switches that off before use.
void SilenceLibtiff();
// The first page opened over the bytes; null when it cannot be.
TiffPtr OpenInMemory(MemoryFile* file);
// Resolution in dots per inch along one direction: inches as stated, centimetres
// converted, 0 when no unit (or none at all) is stated.
int32_t ResolutionDpi(TIFF* tiff, ttag_t tag);
// The RGBA raster, top row first, as 24-bit bitmap rows with alpha flattened onto white.
void PlaceRaster(const std::vector<uint32_t>& raster, int32_t width, int32_t height,
                 uint8_t* pixels, size_t stride);

}  // namespace

IKImage DecodeTiffThroughLibtiff(const std::vector<uint8_t>& bytes, std::string* why) {
  const std::string damaged =
      "the TIFF file is damaged, truncated or of a kind that cannot be read";
  SilenceLibtiff();
  MemoryFile file{bytes.data(), bytes.size(), 0};
  TiffPtr tiff = OpenInMemory(&file);
  uint32_t w = 0, h = 0;
  if (!tiff || !TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &w) ||
      !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &h) || w == 0 || h == 0) {
    if (why) *why = damaged;
    return {};
  }
  // Sizes are checked before the raster, four bytes a pixel, is asked for.
  const std::string tooLarge = PictureSizeRefusal(w, h, 24);
  if (!tooLarge.empty()) {
    if (why) *why = tooLarge;
    return {};
  }
  const auto width = static_cast<int32_t>(w), height = static_cast<int32_t>(h);
  std::vector<uint32_t> raster;
  try {
    raster.resize(size_t(w) * size_t(h));
  } catch (const std::bad_alloc&) {
    if (why) *why = "not enough memory for the picture";
    return {};
  }
  if (!TIFFReadRGBAImageOriented(tiff.get(), w, h, raster.data(), ORIENTATION_TOPLEFT, 1)) {
    if (why) *why = damaged;
    return {};
  }
  const int32_t xDpi = ResolutionDpi(tiff.get(), TIFFTAG_XRESOLUTION);
  const int32_t yDpi = ResolutionDpi(tiff.get(), TIFFTAG_YRESOLUTION);
  std::vector<uint8_t> dib = NewDibBytes(width, height, 24, {}, xDpi, yDpi);
  if (dib.empty()) {
    if (why) *why = "not enough memory for the picture";
    return {};
  }
  PlaceRaster(raster, width, height, dib.data() + kDibHeaderSize, DibStride(width, 24));
  std::vector<uint32_t>().swap(raster);
  IKImage image = IKImage::FromDib(std::move(dib));
  if (!image) {
    if (why) *why = "the picture's size is not supported";
    return {};
  }
  IKSetDpi(image, xDpi, yDpi);
  return image;
}

// Stages.
namespace {

void Quiet(const char*, const char*, va_list) {}

void SilenceLibtiff() {
  static const bool silenced =
      (TIFFSetErrorHandler(Quiet), TIFFSetWarningHandler(Quiet), TIFFSetErrorHandlerExt(nullptr),
       TIFFSetWarningHandlerExt(nullptr), true);
  (void)silenced;
}

tsize_t ReadMemory(thandle_t handle, tdata_t to, tsize_t count) {
  auto* file = static_cast<MemoryFile*>(handle);
  const size_t n = std::min(size_t(std::max<tsize_t>(count, 0)), file->size - file->at);
  if (n != 0) std::memcpy(to, file->data + file->at, n);  // an empty file has no data pointer
  file->at += n;
  return static_cast<tsize_t>(n);
}
tsize_t WriteNothing(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t SeekMemory(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(handle);
  const uint64_t base = whence == SEEK_CUR ? file->at : whence == SEEK_END ? file->size : 0;
  // Offsets are unsigned: a step back arrives wrapped and the sum wraps back with it. A
  // place past the end is clamped to it, which libtiff sees as a failed seek.
  const uint64_t to = base + offset;
  file->at = static_cast<size_t>(std::min<uint64_t>(to, file->size));
  return file->at;
}
int CloseNothing(thandle_t) { return 0; }
toff_t SizeOfMemory(thandle_t handle) { return static_cast<MemoryFile*>(handle)->size; }
int MapNothing(thandle_t, tdata_t*, toff_t*) { return 0; }
void UnmapNothing(thandle_t, tdata_t, toff_t) {}

TiffPtr OpenInMemory(MemoryFile* file) {
  // "m" keeps libtiff from mapping: it reads through the calls above.
  return TiffPtr(TIFFClientOpen("memory", "rm", file, ReadMemory, WriteNothing, SeekMemory,
                                CloseNothing, SizeOfMemory, MapNothing, UnmapNothing));
}

// Per inch: ⌊r + 0.5⌋; per centimetre: ⌊2.54·r + 0.5⌋, as leptonica rounds them.
int32_t ResolutionDpi(TIFF* tiff, ttag_t tag) {
  uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
  float value = 0;
  if (!TIFFGetField(tiff, tag, &value) || !(value > 0) || value > 1e6f) return 0;
  if (unit == RESUNIT_INCH) return static_cast<int32_t>(std::lround(value));
  if (unit == RESUNIT_CENTIMETER) return static_cast<int32_t>(std::lround(2.54 * value));
  return 0;
}

// A raster word is A, B, G, R from the most significant byte down; a colour mixes onto
// white as c' = (c·a + 255·(255 − a)) ÷ 255, rounded.
void PlaceRaster(const std::vector<uint32_t>& raster, int32_t width, int32_t height,
                 uint8_t* pixels, size_t stride) {
  auto mix = [](uint32_t c, uint32_t a) {
    return static_cast<uint8_t>((c * a + 255 * (255 - a) + 127) / 255);
  };
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* in = raster.data() + size_t(y) * size_t(width);
    uint8_t* out = pixels + size_t(height - 1 - y) * stride;
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t p = in[x], a = TIFFGetA(p);
      uint8_t* px = out + 3 * size_t(x);
      px[0] = mix(TIFFGetB(p), a);
      px[1] = mix(TIFFGetG(p), a);
      px[2] = mix(TIFFGetR(p), a);
    }
  }
}

}  // namespace

}  // namespace vorla
