// TIFF files leptonica cannot read come through libtiff: tiled pictures with separate colour
// planes are delivered as 24-bit colour, upright, with the stated resolution; damage and
// vast sizes are refused, and libtiff's complaints never reach standard error.
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

#include "image_helpers.h"
#include "imaging/Decoders.h"
#include "imaging/ImagingKit.h"

namespace vorla {
namespace {

using test::StderrCapture;

std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "vorla-tiff-" + std::to_string(::getpid()) + "-" + name;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Red along x, green along y and blue 77 everywhere: every pixel tells where it is.
test::Rgb Expected(uint32_t x, uint32_t y) { return {int(x * 7 % 256), int(y * 5 % 256), 77}; }

// A w × h colour picture in 16 × 16 tiles, one plane for each colour, with the given
// resolution unit (none written when 0).
void WriteTiledPlanar(const std::string& path, uint32_t w, uint32_t h, uint16_t unit, float res) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tiff, nullptr);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
  TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
  if (unit) {
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, unit);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, res);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, res);
  }
  std::vector<uint8_t> tile(16 * 16);
  for (uint16_t plane = 0; plane < 3; ++plane)
    for (uint32_t ty = 0; ty < h; ty += 16)
      for (uint32_t tx = 0; tx < w; tx += 16) {
        for (uint32_t y = 0; y < 16; ++y)
          for (uint32_t x = 0; x < 16; ++x) {
            const test::Rgb c = Expected(tx + x, ty + y);
            tile[y * 16 + x] = uint8_t(plane == 0 ? c.r : plane == 1 ? c.g : c.b);
          }
        TIFFWriteTile(tiff, tile.data(), tx, ty, 0, plane);
      }
  TIFFClose(tiff);
}

// Per inch as stated, per centimetre converted and rounded, no unit none; every pixel in
// place, rows padded, as 24-bit colour.
TEST(TiffFallback, TiledPlanarPicturesWithTheirResolution) {
  struct Case {
    uint16_t unit;
    float res;
    int dpi;
  };
  for (const Case& c :
       {Case{RESUNIT_INCH, 300.f, 300}, Case{RESUNIT_CENTIMETER, 118.11f, 300},
        Case{RESUNIT_CENTIMETER, 37.8f, 96}, Case{RESUNIT_NONE, 300.f, 0}, Case{0, 0.f, 0}}) {
    const std::string path = TempPath("tiled.tif");
    WriteTiledPlanar(path, 37, 21, c.unit, c.res);
    std::string why;
    StderrCapture capture;
    IKFileInfo info;
    EXPECT_EQ(IKFileType(path, &info), 1);
    const IKImage image = IKFileLoad(path, IKProgress{}, &why);
    EXPECT_EQ(capture.Text(), "");
    EXPECT_EQ(info.bitsPerPixel, 24) << "type test and load disagree on depth";
    std::remove(path.c_str());
    ASSERT_TRUE(image) << why;
    EXPECT_EQ(image.Layout().bitCount, 24);
    ASSERT_EQ(image.Layout().width, 37);
    ASSERT_EQ(image.Layout().height, 21);
    EXPECT_EQ(image.XDpi(), c.dpi) << "unit " << c.unit << " resolution " << c.res;
    EXPECT_EQ(image.YDpi(), c.dpi) << "unit " << c.unit << " resolution " << c.res;
    long wrong = 0;
    for (uint32_t y = 0; y < 21; ++y)
      for (uint32_t x = 0; x < 37; ++x)
        if (!(test::ColourAt(image, int32_t(x), int32_t(y)) == Expected(x, y))) ++wrong;
    EXPECT_EQ(wrong, 0);
  }
}

// Cut short, or a G3 page whose lines cannot be found, is refused with a reason and
// nothing printed; a vast stated size is refused before the raster is asked for.
TEST(TiffFallback, DamageAndVastSizesAreRefusedSilently) {
  const std::string tiled = TempPath("whole.tif");
  WriteTiledPlanar(tiled, 64, 64, RESUNIT_INCH, 300.f);
  const std::vector<uint8_t> whole = ReadBytes(tiled);
  std::remove(tiled.c_str());
  ASSERT_GT(whole.size(), 1000u);
  const std::vector<uint8_t> fax =
      ReadBytes(std::string(VORLA_SHARED_DIR) + "/corpus/libtiff_testfax3_bug54_1dnoEOL.tif");
  std::vector<std::pair<std::string, std::vector<uint8_t>>> damaged = {
      {"cut in the tiles", std::vector<uint8_t>(whole.begin(), whole.begin() + 600)},
      {"header only", std::vector<uint8_t>(whole.begin(), whole.begin() + 8)},
  };
  if (!fax.empty()) damaged.push_back({"G3 without line ends", fax});
  for (const auto& [what, bytes] : damaged) {
    std::string why;
    StderrCapture capture;
    const IKImage direct = DecodeTiffThroughLibtiff(bytes, &why);
    const std::string path = TempPath("bad.tif");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::string loadWhy;
    const IKImage loaded = IKFileLoad(path, IKProgress{}, &loadWhy);
    std::remove(path.c_str());
    EXPECT_EQ(capture.Text(), "") << what;
    EXPECT_TRUE(direct.IsNull()) << what;
    EXPECT_FALSE(why.empty()) << what;
    EXPECT_TRUE(loaded.IsNull()) << what;
    EXPECT_FALSE(loadWhy.empty()) << what;
  }

  // The tiled picture's header made to state a width of 200000 pixels: the width entry
  // of the first directory (12-byte entries after a 2-byte count) set as a LONG.
  std::vector<uint8_t> vast = whole;
  ASSERT_EQ(vast[0], 'I');  // libtiff writes in the machine's order
  const uint32_t ifd = uint32_t(vast[4]) | uint32_t(vast[5]) << 8 | uint32_t(vast[6]) << 16 |
                       uint32_t(vast[7]) << 24;
  const unsigned entries = vast[ifd] | unsigned(vast[ifd + 1]) << 8;
  bool patched = false;
  for (unsigned i = 0; i < entries; ++i) {
    uint8_t* e = vast.data() + ifd + 2 + 12 * i;
    if (e[0] != 0 || e[1] != 1) continue;                             // tag 256, ImageWidth
    const uint8_t value[] = {4, 0, 1, 0, 0, 0, 0x40, 0x0D, 0x03, 0};  // LONG, one, 200000
    std::copy(std::begin(value), std::end(value), e + 2);
    patched = true;
  }
  ASSERT_TRUE(patched);
  std::string why;
  EXPECT_TRUE(DecodeTiffThroughLibtiff(vast, &why).IsNull());
  EXPECT_EQ(why.rfind("the picture of 200000 x 64 pixels is too large to trace", 0), 0u) << why;
}

// An empty file has no bytes to hand to libtiff: refused, with nothing read from a null
// pointer (found by the TIFF fuzz target; UBSan flags the copy).
TEST(TiffFallback, EmptyFileIsRefused) {
  std::string why;
  EXPECT_TRUE(DecodeTiffThroughLibtiff({}, &why).IsNull());
  EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace vorla
