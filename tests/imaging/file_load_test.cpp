/*
 * Checks what loading a picture delivers: depth, size, resolution and pixels. Corpus files are
 * compared with a table of expected properties, some bilevel pages are compared bit by bit with
 * reference rasters, and small files built in the tests have pixels known in advance. Corpus tests
 * skip when their file is absent, while the hand-made files go into a per-process folder that the
 * fixture removes. The last test loads from memory instead and holds the kit against a second PBM
 * reader. Pixel checks count rows from the top, although the image stores them bottom-up.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image_helpers.h"
#include "png_fixtures.h"
#include "core/Pbm.h"
#include "imaging/ImagingKit.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;

std::string CorpusPath(const std::string& name) {
  return std::string(VORLA_SHARED_DIR) + "/corpus/" + name;
}

// A file that cannot be opened gives an empty vector, not an error, so callers have to check for
// existence or size themselves.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What loading each corpus file must deliver; depth 0 marks a file that must be refused (a
// G3 page without line ends, which libtiff cannot decode without errors). Tiled and planar
// TIFFs and old-style JPEG in TIFF, which leptonica cannot decode, come through libtiff.
struct CorpusCase {
  const char* file;
  int format;
  // Depth of the delivered image, which can differ from the stored one: the 5-6-5 bitmap holds 16
  // bits a pixel and is expected as 24, and the 16-bit grey TIFF as 8.
  int depth;
  // Width and height are those after any orientation has been applied, so a picture stored on its
  // side has them swapped here.
  int width;
  int height;
  // One value serves both axes, so a file with unequal resolutions does not fit this table. 0 is
  // expected where the loader reports no resolution.
  int dpi;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages; without it
// the struct would be printed as raw bytes.
void PrintTo(const CorpusCase& c, std::ostream* os) { *os << c.file; }

class CorpusLoad : public ::testing::TestWithParam<CorpusCase> {};

TEST_P(CorpusLoad, DeliversDepthSizeAndResolution) {
  const CorpusCase& c = GetParam();
  const std::string path = CorpusPath(c.file);
  if (!fs::exists(path)) GTEST_SKIP() << "corpus file missing: " << path;

  // The type test comes before the branch for refused files, so even those must be recognised: the
  // G3 page without line ends has to report TIFF although its pixels cannot be delivered.
  IKFileInfo info;
  ASSERT_NE(IKFileType(path, &info), 0);
  EXPECT_EQ(info.format, c.format);

  std::string why;
  IKImage image = IKFileLoad(path, IKProgress{}, &why);
  // A refused file has to give both a null image and a reason. The return is needed because the
  // remaining checks would read properties of an image that does not exist.
  if (c.depth == 0) {
    EXPECT_TRUE(image.IsNull());
    EXPECT_FALSE(why.empty());
    return;
  }
  ASSERT_TRUE(image) << why;
  IKImageInfo got;
  ASSERT_EQ(IKGetImageType(image, &got), 1);
  EXPECT_EQ(got.bitsPerPixel, c.depth);
  EXPECT_EQ(info.bitsPerPixel, c.depth) << "type test and load disagree on depth";
  EXPECT_EQ(got.width, c.width);
  EXPECT_EQ(got.height, c.height);
  EXPECT_EQ(got.xDpi, c.dpi);
  EXPECT_EQ(got.yDpi, c.dpi);
  // Rows are padded to a multiple of four bytes. A 1-bit row of 550 pixels needs 69 bytes and so
  // takes 72.
  EXPECT_EQ(got.rowBytes % 4, 0);
}

constexpr int B = IK_FORMAT_BMP, T = IK_FORMAT_TIFF, J = IK_FORMAT_JPEG, P = IK_FORMAT_PNG;

INSTANTIATE_TEST_SUITE_P(
    Files, CorpusLoad,
    ::testing::Values(
        CorpusCase{"bmpsuite_pal1.bmp", B, 1, 127, 64, 72},
        CorpusCase{"bmpsuite_pal4rle.bmp", B, 4, 127, 64, 72},
        CorpusCase{"bmpsuite_pal8os2.bmp", B, 8, 127, 64, 0},
        CorpusCase{"bmpsuite_rgb16-565.bmp", B, 24, 127, 64, 72},
        CorpusCase{"lept_test1.bmp", B, 1, 550, 426, 74},
        CorpusCase{"pillow_hopper_rle8.bmp", B, 8, 128, 128, 96},
        // Stored 3264 x 2448 with EXIF orientation 6: delivered upright.
        CorpusCase{"dewarp_boston_cooking_a.jpg", J, 24, 2448, 3264, 0},
        CorpusCase{"lept_1555.003.jpg", J, 24, 927, 1390, 0},
        CorpusCase{"lept_Leptonica.jpg", J, 24, 380, 110, 96},
        CorpusCase{"lept_contrast-orig-60.jpg", J, 8, 506, 660, 0},
        CorpusCase{"lept_feynman-stamp.jpg", J, 24, 296, 191, 0},
        CorpusCase{"lept_lucasta.047.jpg", J, 8, 1065, 1879, 0},
        CorpusCase{"lept_marge.jpg", J, 24, 576, 432, 0},
        CorpusCase{"lept_warped_sudoku.jpg", J, 8, 558, 563, 0},
        CorpusCase{"lept_wyom.jpg", J, 24, 778, 583, 90},
        CorpusCase{"ocrmypdf_c02-22.jpg", J, 24, 800, 981, 150},
        CorpusCase{"tess_hebtypo.jpg", J, 8, 847, 1629, 600},
        CorpusCase{"lept_arabic.png", P, 1, 2133, 2834, 0},
        CorpusCase{"lept_barcode-128-300.png", P, 1, 685, 270, 0},
        CorpusCase{"lept_copernicus.png", P, 1, 1462, 1808, 0},
        CorpusCase{"lept_keystone.png", P, 1, 1135, 1768, 0},
        CorpusCase{"lept_patent.png", P, 1, 2320, 3408, 300},
        CorpusCase{"lept_topotest.png", P, 1, 1224, 1290, 0},
        CorpusCase{"ocrmypdf_baiona.png", P, 24, 640, 682, 0},
        CorpusCase{"ocrmypdf_typewriter.png", P, 1, 4000, 2864, 0},
        CorpusCase{"lept_bois-2.tif", T, 1, 2550, 3302, 300},
        CorpusCase{"lept_feyn.tif", T, 1, 2528, 3300, 300},
        CorpusCase{"lept_harmoniam-11.tif", T, 1, 2157, 2968, 300},
        CorpusCase{"lept_jpeg-coded.tif", T, 8, 640, 400, 72},
        CorpusCase{"lept_scots-frag.tif", T, 1, 2900, 3200, 300},
        CorpusCase{"lept_shearer.148.tif", T, 1, 2264, 2997, 300},
        CorpusCase{"lept_table.15.tif", T, 1, 1172, 1600, 150},
        CorpusCase{"libtiff_testfax3_bug54_1dnoEOL.tif", T, 0, 0, 0, 0},
        // Stored 88 x 590 with TIFF orientation 6: delivered upright.
        CorpusCase{"pillow_g4_orientation_6.tif", T, 1, 590, 88, 96},
        CorpusCase{"pillow_pport_g4.tif", T, 1, 2548, 3296, 200},
        CorpusCase{"tess_8087_054.3B.tif", T, 1, 2560, 3300, 300},
        CorpusCase{"tess_phototest.tif", T, 1, 640, 480, 200},
        CorpusCase{"libtiff_lzw-single-strip.tiff", T, 1, 7795, 3122, 400},
        CorpusCase{"libtiff_minisblack-1c-16b.tiff", T, 8, 157, 151, 0},
        CorpusCase{"libtiff_ojpeg_zackthecat_subsamp22_single_strip.tiff", T, 24, 234, 213, 75},
        CorpusCase{"libtiff_quad-lzw-compat.tiff", T, 24, 512, 384, 0},
        CorpusCase{"libtiff_ref_o-testfax3_bug54_1dnoEOL.tiff", T, 1, 1728, 2320, 300},
        CorpusCase{"pillow_copyleft.tiff", T, 24, 220, 220, 72},
        CorpusCase{"pillow_tiff_tiled_planar_lzw.tiff", T, 24, 278, 374, 72}),
    [](const ::testing::TestParamInfo<CorpusCase>& param) {
      // GoogleTest allows letters, digits and underscores in these names and requires them to be
      // unique. lept_table.15.tif becomes lept_table_15_tif, so two files that differ just in
      // punctuation would clash.
      std::string name = param.param.file;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// The bilevel pages decode to exactly the independent reference rasters: this pins the
// polarity (1 = black in leptonica, black-first tables here), the bit order inside
// leptonica's words and the bottom-up row order.
class GoldenRaster : public ::testing::TestWithParam<const char*> {};

TEST_P(GoldenRaster, MatchesReferencePixels) {
  const std::string stem = GetParam();
  const std::string golden = std::string(VORLA_SHARED_DIR) + "/golden/" + stem + ".pbm";
  // Stays empty when neither extension is found, which leads to the skip below.
  std::string picture;
  // The extension is appended as text because the stem may hold a dot itself: replacing the
  // extension of lept_table.15 would lose the 15. If both files exist, the PNG wins, being tried
  // last.
  for (const char* ext : {".tif", ".png"})
    if (fs::exists(CorpusPath(stem + ext))) picture = CorpusPath(stem + ext);
  if (picture.empty() || !fs::exists(golden)) GTEST_SKIP() << "corpus or golden file missing";

  const std::vector<uint8_t> pbm = ReadBytes(golden);
  int width = 0, height = 0, consumed = 0;
  // The %n conversion stores how many characters were read but does not count in the return value,
  // so 2 means that width and height were both found.
  ASSERT_EQ(std::sscanf(reinterpret_cast<const char*>(pbm.data()), "P4 %d %d%n", &width, &height,
                        &consumed),
            2);
  const size_t start = size_t(consumed) + 1;  // one whitespace byte ends the header
  // PBM rows are padded to a whole byte, not to four as in the image. At width 2550 a row here
  // takes 319 bytes, while the image's row takes 320, so the two cannot be compared as blocks of
  // memory.
  const size_t rowBytes = (size_t(width) + 7) / 8;
  // The exact size also keeps the row pointers below inside the buffer, since each is computed
  // from the width and height just parsed.
  ASSERT_EQ(pbm.size(), start + rowBytes * size_t(height));

  IKImage image = IKFileLoad(picture, IKProgress{});
  ASSERT_TRUE(image);
  ASSERT_EQ(image.Layout().width, width);
  ASSERT_EQ(image.Layout().height, height);
  ASSERT_EQ(image.Layout().bitCount, 1);
  EXPECT_TRUE(test::PaddingIsPaper(image));
  // Differences are counted rather than asserted one by one, so that swapped polarity gives a
  // single failure with a number instead of a message for millions of pixels.
  long differing = 0;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = pbm.data() + start + size_t(y) * rowBytes;
    for (int x = 0; x < width; ++x) {
      // The leftmost pixel is the highest bit. Pixel 10 lies in byte 1 and is shifted down by 7 -
      // 2 = 5. A set bit is black in this format, so it maps directly to ink.
      const bool ink = (row[x >> 3] >> (7 - (x & 7))) & 1;
      if (ink != test::IsDark(image, x, y)) ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
}

// In the corpus table lept_patent is a PNG and the other five are TIFFs, so the pixel comparison
// covers both formats.
INSTANTIATE_TEST_SUITE_P(Pages, GoldenRaster,
                         ::testing::Values("lept_bois-2", "lept_feyn", "lept_harmoniam-11",
                                           "lept_patent", "lept_table.15", "tess_phototest"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           // The cast in the loop is needed because isalnum has undefined
                           // behaviour for negative values, which a plain char may hold.
                           std::string name = param.param;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// Small hand-made files whose every pixel is known.
class HandMadeFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() / ("vorla-handmade-" + std::to_string(::getpid()));
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }
  // The stream is a temporary, so it is flushed and closed at the end of its statement, before the
  // path is handed to a loader. Writing the same name again replaces the earlier file, which the
  // tests that loop over cases with one name rely on.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::string path = (m_dir / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  // The head usually comes from a string literal, which ends at its first zero byte. Binary
  // content therefore belongs in the body.
  static std::vector<uint8_t> Bytes(const std::string& head, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> all(head.begin(), head.end());
    all.insert(all.end(), body.begin(), body.end());
    return all;
  }
  // Uses EXPECT because ASSERT needs a function that returns void. A failed load is reported here
  // but still returns a null image, so callers must assert on the result before they read its
  // layout or pixels.
  IKImage Load(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::string why;
    IKImage image = IKFileLoad(Write(name, bytes), IKProgress{}, &why);
    EXPECT_TRUE(image) << name << ": " << why;
    return image;
  }
  fs::path m_dir;
};

using test::ColourAt;
using test::Rgb;

TEST_F(HandMadeFiles, PnmDepthsKeepPixelsAndRowOrder) {
  // 1 bit: 1 is black in the file; 10 pixels wide so that a row spills into a second byte.
  IKImage bits = Load("a.pbm", Bytes("P4\n10 2\n", {0x80, 0x40, 0x00, 0x80}));
  ASSERT_TRUE(bits);
  EXPECT_EQ(bits.Layout().bitCount, 1);
  // Row 0 is 80 40, which sets pixels 0 and 9; row 1 is 00 80, which sets pixel 8 alone. As the
  // rows differ, an image delivered upside down would fail here.
  EXPECT_EQ(ColourAt(bits, 0, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(ColourAt(bits, 1, 0), (Rgb{255, 255, 255}));
  EXPECT_EQ(ColourAt(bits, 9, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(ColourAt(bits, 0, 1), (Rgb{255, 255, 255}));
  EXPECT_EQ(ColourAt(bits, 8, 1), (Rgb{0, 0, 0}));
  EXPECT_TRUE(test::PaddingIsPaper(bits));

  IKImage grey = Load("b.pgm", Bytes("P5\n2 2\n255\n", {0, 100, 200, 255}));
  ASSERT_TRUE(grey);
  EXPECT_EQ(grey.Layout().bitCount, 8);
  // The two middle values tell the axes apart: swapping rows and columns would exchange 100 and
  // 200.
  EXPECT_EQ(ColourAt(grey, 1, 0), (Rgb{100, 100, 100}));
  EXPECT_EQ(ColourAt(grey, 0, 1), (Rgb{200, 200, 200}));

  // 16-bit samples are reduced to their high byte.
  IKImage deep = Load("c.pgm", Bytes("P5\n2 1\n65535\n", {0x12, 0x34, 0xAB, 0xCD}));
  ASSERT_TRUE(deep);
  EXPECT_EQ(deep.Layout().bitCount, 8);
  // PNM stores the high byte of a 16-bit sample first, so 12 34 becomes 0x12. Taking the bytes in
  // the other order would give 0x34.
  EXPECT_EQ(ColourAt(deep, 0, 0).r, 0x12);
  EXPECT_EQ(ColourAt(deep, 1, 0).r, 0xAB);

  IKImage colour =
      Load("d.ppm", Bytes("P6\n2 2\n255\n", {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3}));
  ASSERT_TRUE(colour);
  EXPECT_EQ(colour.Layout().bitCount, 24);
  // The file holds red first and has no row padding, 6 bytes a row, while the image holds blue
  // first in rows of 8 bytes. Four different colours show an error in either conversion.
  EXPECT_EQ(ColourAt(colour, 0, 0), (Rgb{255, 0, 0}));
  EXPECT_EQ(ColourAt(colour, 1, 0), (Rgb{0, 255, 0}));
  EXPECT_EQ(ColourAt(colour, 0, 1), (Rgb{0, 0, 255}));
  EXPECT_EQ(ColourAt(colour, 1, 1), (Rgb{1, 2, 3}));
}

// A bitmap file: 14-byte file header, 40-byte information header, then the rest.
std::vector<uint8_t> BmpFile(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                             const std::vector<uint8_t>& tableAndMasks,
                             const std::vector<uint8_t>& pixels, uint32_t colours = 0) {
  // The 54 zero bytes cover both headers, so fields not set below stay 0, among them the image
  // size at offset 34.
  std::vector<uint8_t> f(54, 0);
  // Bitmap fields are stored low byte first, here at a fixed offset inside the headers.
  auto put32 = [&f](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  f[0] = 'B';
  f[1] = 'M';
  put32(2, uint32_t(54 + tableAndMasks.size() + pixels.size()));
  // Pixels start right after the table or masks. With a three-entry table of 12 bytes the offset
  // is 66.
  put32(10, uint32_t(54 + tableAndMasks.size()));
  put32(14, 40);
  put32(18, uint32_t(width));
  // A negative height means rows stored from the top down. The cast keeps its two's complement
  // bits, so -2 is written as FE FF FF FF.
  put32(22, uint32_t(height));
  f[26] = 1;
  // The depth field is two bytes wide, but depths up to 32 fit in the low one and the high one
  // stays 0.
  f[28] = uint8_t(bits);
  // The tests use 0 for plain pixels, 1 for 8-bit run lengths, 3 for bit fields and 6 for bit
  // fields with an alpha mask.
  put32(30, compression);
  // 11811 pixels per metre is 300 dpi: 11811 x 0.0254 = 299.9994, rounded.
  put32(38, 11811);
  put32(42, 11811);
  // A count of 0 stands for the full table of the depth, 256 entries at 8 bits. Callers with a
  // shorter table must pass its real length, or the reader would look for entries where the pixels
  // are.
  put32(46, colours);
  f.insert(f.end(), tableAndMasks.begin(), tableAndMasks.end());
  f.insert(f.end(), pixels.begin(), pixels.end());
  return f;
}

TEST_F(HandMadeFiles, BitmapVariantsDecodeToTheSamePixels) {
  // Top-down 24-bit rows (negative height): red, green over blue, white.
  IKImage topDown = Load("td.bmp", BmpFile(2, -2, 24, 0, {},
                                           {0, 0, 255, 0, 255, 0, 0, 0,  //
                                            255, 0, 0, 255, 255, 255, 0, 0}));
  ASSERT_TRUE(topDown);
  EXPECT_EQ(topDown.XDpi(), 300);
  // Each row is two pixels of blue, green, red and then two padding bytes, so the first pixel, 0 0
  // 255, is red. A reader that ignored the sign of the height would put blue and white on top.
  EXPECT_EQ(ColourAt(topDown, 0, 0), (Rgb{255, 0, 0}));
  EXPECT_EQ(ColourAt(topDown, 1, 0), (Rgb{0, 255, 0}));
  EXPECT_EQ(ColourAt(topDown, 0, 1), (Rgb{0, 0, 255}));
  EXPECT_EQ(ColourAt(topDown, 1, 1), (Rgb{255, 255, 255}));

  // Run-length 8-bit: bottom row a run of four 1s, top row literal 2, 1, 2 and a run of one 0.
  const std::vector<uint8_t> table = {0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0};
  // The codes read in pairs: 4 1 is four pixels of index 1, 0 0 ends the row, 0 3 announces three
  // literal pixels 2 1 2 followed by a 0 that pads them to an even length, 1 0 is one pixel of
  // index 0, and 0 1 ends the picture. Skipping the pad byte is essential, or the following pairs
  // would be read out of step.
  IKImage rle =
      Load("rle.bmp", BmpFile(4, 2, 8, 1, table, {4, 1, 0, 0, 0, 3, 2, 1, 2, 0, 1, 0, 0, 1}, 3));
  ASSERT_TRUE(rle);
  EXPECT_EQ(rle.Layout().bitCount, 8);
  // Run-length rows are coded from the bottom up, so the first run is found at y = 1.
  EXPECT_EQ(ColourAt(rle, 0, 1), (Rgb{255, 255, 255}));
  EXPECT_EQ(ColourAt(rle, 3, 1), (Rgb{255, 255, 255}));
  EXPECT_EQ(ColourAt(rle, 0, 0), (Rgb{255, 0, 0}));
  EXPECT_EQ(ColourAt(rle, 1, 0), (Rgb{255, 255, 255}));
  EXPECT_EQ(ColourAt(rle, 3, 0), (Rgb{0, 0, 0}));

  // 16-bit 5-6-5 bit fields: pure red, pure green.
  IKImage fields =
      Load("565.bmp", BmpFile(2, 1, 16, 3, {0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0},
                              {0x00, 0xF8, 0xE0, 0x07}));
  ASSERT_TRUE(fields);
  EXPECT_EQ(fields.Layout().bitCount, 24);
  // Full 5-bit and 6-bit values have to reach 255. Merely shifting them up would give 248 for red
  // and 252 for green.
  EXPECT_EQ(ColourAt(fields, 0, 0), (Rgb{255, 0, 0}));
  EXPECT_EQ(ColourAt(fields, 1, 0), (Rgb{0, 255, 0}));

  // 32-bit without coding: blue, green, red, unused (whatever it holds).
  IKImage plain32 = Load("32.bmp", BmpFile(2, 1, 32, 0, {}, {10, 20, 30, 0, 40, 50, 60, 99}));
  ASSERT_TRUE(plain32);
  EXPECT_EQ(plain32.Layout().bitCount, 24);
  // The fourth byte must not be taken for alpha: this pixel has 0 there and would otherwise turn
  // white instead of keeping its colour.
  EXPECT_EQ(ColourAt(plain32, 0, 0), (Rgb{30, 20, 10}));
  EXPECT_EQ(ColourAt(plain32, 1, 0), (Rgb{60, 50, 40}));

  // 32-bit with an alpha mask: transparent pixels flatten onto white, opaque ones stay.
  IKImage alpha = Load(
      "a32.bmp", BmpFile(3, 1, 32, 6, {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF},
                         {0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 128}));
  ASSERT_TRUE(alpha);
  EXPECT_EQ(ColourAt(alpha, 0, 0), (Rgb{255, 255, 255}));
  EXPECT_EQ(ColourAt(alpha, 1, 0), (Rgb{0, 0, 0}));
  // Black at alpha 128 over white leaves 255 - 128 = 127 in each channel.
  EXPECT_EQ(ColourAt(alpha, 2, 0), (Rgb{127, 127, 127}));
}

TEST_F(HandMadeFiles, BitmapRunsWithoutEndAreRefused) {
  const std::vector<uint8_t> table = {0, 0, 0, 0, 255, 255, 255, 0};
  // Only the bottom row of two, and no end marker.
  std::string why;
  // The run fills the bottom row and 0 0 ends it, then the data stops with the top row never
  // described. Such a picture is refused as a whole rather than delivered with a made-up row.
  EXPECT_TRUE(IKFileLoad(Write("short.bmp", BmpFile(4, 2, 8, 1, table, {4, 1, 0, 0}, 2)),
                         IKProgress{}, &why)
                  .IsNull());
  EXPECT_FALSE(why.empty());
  // A run that claims more pixels than the row holds is clipped, not written past it.
  IKImage clipped = Load("long.bmp", BmpFile(2, 1, 8, 1, table, {200, 1, 0, 1}, 2));
  // The run asks for 200 pixels in a row of 2. The end marker after it is intact, so the excess
  // length is the one irregularity and the picture still loads.
  ASSERT_TRUE(clipped);
  EXPECT_EQ(ColourAt(clipped, 1, 0), (Rgb{255, 255, 255}));
}

TEST_F(HandMadeFiles, ProgressIsReportedAndCancelStopsTheLoad) {
  const std::string path = Write("p.pgm", Bytes("P5\n2 2\n255\n", {0, 100, 200, 255}));
  std::vector<int> seen;
  // The callback returns true to go on and false to cancel. Collecting the values lets the checks
  // below demand a start at 0, an end at 100 and no step backwards; repeated values are accepted.
  IKProgress watch{"VorlaScan", "\u57f7\u884c\u4e2d...", "\u4e2d\u6b62", [&seen](int percent) {
                     seen.push_back(percent);
                     return true;
                   }};
  ASSERT_TRUE(IKFileLoad(path, watch));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), 0);
  EXPECT_EQ(seen.back(), 100);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

  // 0 cancels at the first report and 100 lets everything pass but the last one, so even a picture
  // that is otherwise finished must be withheld when the final report is declined.
  for (int stopAt : {0, 10, 70, 100}) {
    IKProgress cancel{"", "", "", [stopAt](int percent) { return percent < stopAt; }};
    std::string why;
    EXPECT_TRUE(IKFileLoad(path, cancel, &why).IsNull()) << stopAt;
    EXPECT_EQ(why, "cancelled") << stopAt;
  }
}

// Five colours in the top row (red, green, blue, black, white), white below except one
// black pixel at the bottom left; written by leptonica's own GIF and lossless WebP encoders.
TEST_F(HandMadeFiles, GifAndWebpDeliverTheirColours) {
  const std::vector<uint8_t> gif = {
      0x47, 0x49, 0x46, 0x38, 0x37, 0x61, 0x05, 0x00, 0x03, 0x00, 0xa2, 0x00, 0x00, 0xff, 0x00,
      0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x03,
      0x00, 0x00, 0x03, 0x06, 0x08, 0x21, 0x43, 0xfe, 0xed, 0x25, 0x00, 0x3b};
  const std::vector<uint8_t> webp = {
      0x52, 0x49, 0x46, 0x46, 0x36, 0x00, 0x00, 0x00, 0x57, 0x45, 0x42, 0x50, 0x56,
      0x50, 0x38, 0x4c, 0x2a, 0x00, 0x00, 0x00, 0x2f, 0x04, 0x80, 0x00, 0x00, 0x27,
      0x20, 0x10, 0x48, 0xda, 0x1f, 0x7a, 0x8d, 0xf9, 0x17, 0x10, 0x14, 0xf9, 0x3f,
      0xda, 0xfc, 0x07, 0xb2, 0xa5, 0x6c, 0x50, 0xd0, 0xb6, 0x0d, 0x1b, 0xea, 0x63,
      0x32, 0x22, 0x37, 0xa2, 0xff, 0x51, 0xcc, 0x7f, 0xfa, 0x03};
  // The bytes are held by reference, so the vectors must outlive the cases, as they do in this
  // test.
  struct Case {
    const char* name;
    const std::vector<uint8_t>& bytes;
    int format;
  };
  for (const Case& c : {Case{"a.gif", gif, IK_FORMAT_GIF}, Case{"a.webp", webp, IK_FORMAT_WEBP}}) {
    const std::string path = Write(c.name, c.bytes);
    IKFileInfo info;
    ASSERT_NE(IKFileType(path, &info), 0) << c.name;
    EXPECT_EQ(info.format, c.format);
    IKImage image = Load(c.name, c.bytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(image.Layout().width, 5);
    EXPECT_EQ(image.Layout().height, 3);
    EXPECT_EQ(ColourAt(image, 0, 0), (Rgb{255, 0, 0})) << c.name;
    EXPECT_EQ(ColourAt(image, 1, 0), (Rgb{0, 255, 0})) << c.name;
    EXPECT_EQ(ColourAt(image, 2, 0), (Rgb{0, 0, 255})) << c.name;
    EXPECT_EQ(ColourAt(image, 3, 0), (Rgb{0, 0, 0})) << c.name;
    EXPECT_EQ(ColourAt(image, 4, 0), (Rgb{255, 255, 255})) << c.name;
    // The black pixel at the bottom left makes the picture unequal to its vertical mirror image,
    // so a wrong row order shows as well as a wrong colour.
    EXPECT_EQ(ColourAt(image, 0, 2), (Rgb{0, 0, 0})) << c.name;
    EXPECT_EQ(ColourAt(image, 4, 2), (Rgb{255, 255, 255})) << c.name;
  }
}

// A small TIFF, uncompressed 1 bit, 10 × 2 pixels, file bits 1000000001 / 0000000010,
// with a resolution of 1181/10 per unit.
std::vector<uint8_t> SmallTiff(uint16_t photometric, int unit) {
  // The header: II for low byte first, the number 42, and the offset 8 of the directory that
  // follows directly.
  std::vector<uint8_t> f = {'I', 'I', 42, 0, 8, 0, 0, 0};
  auto put16 = [&f](uint32_t v) {
    f.push_back(uint8_t(v));
    f.push_back(uint8_t(v >> 8));
  };
  auto put32 = [&](uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  // Unit 0 stands for a file without the resolution unit entry, which is why the entry count
  // varies.
  const uint16_t entries = unit ? 11 : 10;
  // The directory takes 2 bytes for the count, 12 for each entry and 4 for the offset of the next
  // directory. With 11 entries the two resolution values start at 8 + 2 + 132 + 4 = 146, and the
  // pixels 16 bytes later at 162. These offsets must follow any change to what is appended below.
  const uint32_t resolution = 8 + 2 + 12u * entries + 4;
  const uint32_t pixels = resolution + 16;
  // An entry is a tag, a type, a count of 1 and a four-byte value field. A 16-bit value (type 3)
  // sits in the first two of those bytes with zeros after it; for a fraction (type 5) the field
  // holds the offset of its eight bytes.
  auto entry = [&](uint16_t tag, uint16_t type, uint32_t value) {
    put16(tag);
    put16(type);
    put32(1);
    if (type == 3) {
      put16(value);
      put16(0);
    } else {
      put32(value);
    }
  };
  // TIFF wants entries in ascending order of tag, and their number must match the count written
  // here.
  put16(entries);
  entry(256, 3, 10);
  entry(257, 3, 2);
  entry(258, 3, 1);
  entry(259, 3, 1);
  entry(262, 3, photometric);
  // Both rows form a single strip: its offset, then 2 rows to the strip and 4 bytes of data.
  entry(273, 4, pixels);
  entry(278, 3, 2);
  entry(279, 4, 4);
  entry(282, 5, resolution);
  entry(283, 5, resolution + 8);
  if (unit) entry(296, 3, uint32_t(unit));
  // A next-directory offset of 0 says that there are no more pages.
  put32(0);
  // Horizontal and vertical resolution, each a numerator and a denominator: 1181 / 10 = 118.1.
  for (int i = 0; i < 2; ++i) {
    put32(1181);
    put32(10);
  }
  for (const uint8_t b : std::initializer_list<uint8_t>{0x80, 0x40, 0x00, 0x80}) f.push_back(b);
  return f;
}

// Both polarities of bilevel TIFF give the same picture; the resolution unit decides the
// dpi: centimetres are converted, "no unit" states none, a missing unit means inches.
TEST_F(HandMadeFiles, TiffPolarityAndResolutionUnits) {
  // Photometric 0 makes a set bit black, and 1 makes it white.
  struct Case {
    uint16_t photometric;
    int unit;
    bool firstPixelBlack;
    // 118.1 per centimetre is 118.1 x 2.54 = 299.97, hence 300; the same number per inch gives
    // 118.
    int dpi;
  };
  for (const Case& c : {Case{0, 3, true, 300}, Case{1, 3, false, 300}, Case{0, 1, true, 0},
                        Case{0, 0, true, 118}, Case{1, 2, false, 118}}) {
    IKImage image = Load("t.tif", SmallTiff(c.photometric, c.unit));
    ASSERT_TRUE(image);
    const std::string what =
        "photometric " + std::to_string(c.photometric) + " unit " + std::to_string(c.unit);
    EXPECT_EQ(image.Layout().bitCount, 1) << what;
    EXPECT_EQ(image.XDpi(), c.dpi) << what;
    EXPECT_EQ(image.YDpi(), c.dpi) << what;
    // The file's padding bits are 0, which means black under photometric 1. The loader must
    // therefore set them to paper itself instead of carrying them over with the row.
    EXPECT_TRUE(test::PaddingIsPaper(image)) << what;
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 10; ++x) {
        // The first pixel's bit is set, so its expected colour is that of every set bit. With
        // photometric 1 the comparison turns round: pixel 1 of row 0 has a clear bit and must be
        // dark.
        const bool bitSet = (y == 0 && (x == 0 || x == 9)) || (y == 1 && x == 8);
        EXPECT_EQ(test::IsDark(image, x, y), bitSet == c.firstPixelBlack)
            << what << " at " << x << "," << y;
      }
  }
}

// A 16 × 8 grey JPEG whose only white area is the block x 8-15, y 2-7, given each EXIF
// orientation: the block must end up where a viewer shows it.
TEST_F(HandMadeFiles, JpegOrientationIsApplied) {
  const std::vector<uint8_t> plain = {
      0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00,
      0x01, 0x00, 0x01, 0x00, 0x00, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x03, 0x02, 0x02, 0x03, 0x02,
      0x02, 0x03, 0x03, 0x03, 0x03, 0x04, 0x03, 0x03, 0x04, 0x05, 0x08, 0x05, 0x05, 0x04, 0x04,
      0x05, 0x0a, 0x07, 0x07, 0x06, 0x08, 0x0c, 0x0a, 0x0c, 0x0c, 0x0b, 0x0a, 0x0b, 0x0b, 0x0d,
      0x0e, 0x12, 0x10, 0x0d, 0x0e, 0x11, 0x0e, 0x0b, 0x0b, 0x10, 0x16, 0x10, 0x11, 0x13, 0x14,
      0x15, 0x15, 0x15, 0x0c, 0x0f, 0x17, 0x18, 0x16, 0x14, 0x18, 0x12, 0x14, 0x15, 0x14, 0xff,
      0xc0, 0x00, 0x0b, 0x08, 0x00, 0x08, 0x00, 0x10, 0x01, 0x01, 0x11, 0x00, 0xff, 0xc4, 0x00,
      0x1f, 0x00, 0x00, 0x01, 0x05, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b,
      0xff, 0xc4, 0x00, 0xb5, 0x10, 0x00, 0x02, 0x01, 0x03, 0x03, 0x02, 0x04, 0x03, 0x05, 0x05,
      0x04, 0x04, 0x00, 0x00, 0x01, 0x7d, 0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21,
      0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08,
      0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a,
      0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
      0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56,
      0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75,
      0x76, 0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93,
      0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9,
      0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6,
      0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
      0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7,
      0xf8, 0xf9, 0xfa, 0xff, 0xda, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3f, 0x00, 0xfc, 0xaa,
      0xaf, 0xdf, 0xef, 0xf8, 0x75, 0xc7, 0xec, 0xc5, 0xff, 0x00, 0x44, 0xcb, 0xff, 0x00, 0x2b,
      0xfa, 0xa7, 0xff, 0x00, 0x24, 0xd7, 0xff, 0xd9};
  struct Case {
    uint16_t orientation;
    // Size as displayed: orientations 5 to 8 exchange the axes, so 16 x 8 becomes 8 x 16.
    int width, height;
    // Upright, the centre is (11.5, 4.5). Orientation 6 turns the picture a quarter clockwise, so
    // x becomes 7 - 4.5 = 2.5 and y becomes 11.5. The block is off centre in both directions,
    // which gives the eight orientations eight different results.
    double cx, cy;  // centre of the white block as displayed
  };
  for (const Case& c :
       {Case{1, 16, 8, 11.5, 4.5}, Case{2, 16, 8, 3.5, 4.5}, Case{3, 16, 8, 3.5, 2.5},
        Case{4, 16, 8, 11.5, 2.5}, Case{5, 8, 16, 4.5, 11.5}, Case{6, 8, 16, 2.5, 11.5},
        Case{7, 8, 16, 2.5, 3.5}, Case{8, 8, 16, 4.5, 3.5}}) {
    // An EXIF block right after the start marker: a little-endian TIFF directory holding
    // only the orientation.
    std::vector<uint8_t> exif = {0xFF,
                                 0xE1,
                                 0,
                                 34,
                                 'E',
                                 'x',
                                 'i',
                                 'f',
                                 0,
                                 0,
                                 'I',
                                 'I',
                                 42,
                                 0,
                                 8,
                                 0,
                                 0,
                                 0,
                                 1,
                                 0,
                                 0x12,
                                 0x01,
                                 3,
                                 0,
                                 1,
                                 0,
                                 0,
                                 0,
                                 static_cast<uint8_t>(c.orientation),
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0};
    // The EXIF block goes between the two-byte start marker and the rest of the picture. Its
    // length field of 34 counts itself (2), the Exif name with two zeros (6) and the directory
    // data (26), but not the two marker bytes before it.
    std::vector<uint8_t> bytes(plain.begin(), plain.begin() + 2);
    bytes.insert(bytes.end(), exif.begin(), exif.end());
    bytes.insert(bytes.end(), plain.begin() + 2, plain.end());
    IKImage image = Load("o.jpg", bytes);
    ASSERT_TRUE(image) << c.orientation;
    ASSERT_EQ(image.Layout().width, c.width) << c.orientation;
    ASSERT_EQ(image.Layout().height, c.height) << c.orientation;
    // The mean position of the light pixels gives the centre of the block. JPEG is lossy, so its
    // edge may blur a little; the tolerance of 0.6 allows for that, yet stays well below the 2
    // pixels between the closest centres that share a size.
    double sx = 0, sy = 0;
    int n = 0;
    for (int32_t y = 0; y < c.height; ++y)
      for (int32_t x = 0; x < c.width; ++x)
        if (!test::IsDark(image, x, y)) {
          sx += x;
          sy += y;
          ++n;
        }
    // Without a light pixel the means below would divide by zero.
    ASSERT_GT(n, 0);
    EXPECT_NEAR(sx / n, c.cx, 0.6) << "orientation " << c.orientation;
    EXPECT_NEAR(sy / n, c.cy, 0.6) << "orientation " << c.orientation;
  }
}

// Pictures written by leptonica's PNG encoder: 2-bit grey and 2-bit palette pictures widen
// to 4 bits with their colours, an 8-bit palette is kept, and alpha is flattened onto white.
TEST_F(HandMadeFiles, PngDepthsAndTransparency) {
  using namespace test::png;
  struct Case {
    const char* name;
    const std::vector<uint8_t>& bytes;
    int depth;
    // Expected colours of the top row from left to right; their number is also the expected width.
    std::vector<Rgb> row;
  };
  const Case cases[] = {
      {"grey2.png", grey2, 4, {{0, 0, 0}, {85, 85, 85}, {170, 170, 170}, {255, 255, 255}}},
      {"palette2.png", palette2, 4, {{200, 10, 10}, {10, 200, 10}, {10, 10, 200}}},
      {"rgba.png", rgba, 24, {{255, 255, 255}, {0, 0, 255}}},
      {"palette8.png", palette8, 8, {{9, 99, 199}, {250, 240, 230}, {1, 2, 3}}},
  };
  for (const Case& c : cases) {
    const std::string path = Write(c.name, c.bytes);
    IKFileInfo info;
    ASSERT_NE(IKFileType(path, &info), 0) << c.name;
    // The type test has to announce the widened depth too: 4 for the 2-bit pictures, not the 2
    // they store.
    EXPECT_EQ(info.bitsPerPixel, c.depth) << c.name;
    IKImage image = Load(c.name, c.bytes);
    ASSERT_TRUE(image) << c.name;
    EXPECT_EQ(image.Layout().bitCount, c.depth) << c.name;
    ASSERT_EQ(image.Layout().width, int32_t(c.row.size())) << c.name;
    for (size_t x = 0; x < c.row.size(); ++x)
      EXPECT_EQ(ColourAt(image, int32_t(x), 0), c.row[x]) << c.name << " x " << x;
  }
}

// A P4 file's header ends in exactly one whitespace byte, so a first pixel byte that is
// itself a blank or a line end belongs to the picture. The kit and the tracers' own PBM
// reader must both take it as pixels, and agree on every pixel.
class PbmFirstRasterByte : public ::testing::TestWithParam<int> {};

TEST_P(PbmFirstRasterByte, IsReadAsPixels) {
  const uint8_t first = uint8_t(GetParam());
  // 12 x 2: two bytes a row, the last four bits of each row padding.
  const std::string head = "P4\n12 2\n";
  std::vector<uint8_t> file(head.begin(), head.end());
  // The second byte sets pixels 8 and 10 of row 0; row 1 has pixels 4 to 7, 9 and 11. A reader
  // that swallowed the first byte as white space would shift the whole picture by eight pixels and
  // run out of data.
  const std::vector<uint8_t> raster = {first, 0xA0, 0x0F, 0x50};
  file.insert(file.end(), raster.begin(), raster.end());

  std::string why;
  IKImage image = IKMemoryLoad(file, IKProgress{}, &why);
  ASSERT_TRUE(image) << why;
  ASSERT_EQ(image.Layout().width, 12);
  ASSERT_EQ(image.Layout().height, 2);
  EXPECT_TRUE(test::PaddingIsPaper(image));

  MonoCanvas canvas;
  ASSERT_TRUE(ReadPbm(file, canvas, why)) << why;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 12; ++x) {
      const bool ink = (raster[size_t(y * 2 + x / 8)] >> (7 - x % 8)) & 1;
      EXPECT_EQ(test::IsDark(image, x, y), ink) << "kit, pixel " << x << "," << y;
      // The canvas has its own row length, so its byte is looked up separately and not by the
      // file's two bytes a row.
      const uint8_t canvasByte = canvas.bits[size_t(y) * canvas.rowBytes + size_t(x / 8)];
      // The canvas uses the opposite polarity to the file: a clear bit is ink.
      EXPECT_EQ(((canvasByte >> (7 - x % 8)) & 1) == 0, ink) << "canvas, pixel " << x << "," << y;
    }
}

// The end of the range is excluded, so the values run from 0x09 to 0x20. They take in tab, line
// feed, carriage return and blank, along with control bytes that are not white space.
INSTANTIATE_TEST_SUITE_P(BlanksAndLineEnds, PbmFirstRasterByte, ::testing::Range(0x09, 0x21));

}  // namespace
}  // namespace vorla
