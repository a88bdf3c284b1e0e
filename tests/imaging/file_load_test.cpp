#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/ImagingKit.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;

std::string CorpusPath(const std::string& name) {
  return std::string(VORLA_SHARED_DIR) + "/corpus/" + name;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What loading each corpus file must deliver; depth 0 marks a file leptonica cannot
// decode (tiles, old-style JPEG in TIFF, G3 without line ends), which must be refused.
struct CorpusCase {
  const char* file;
  int format;
  int depth;
  int width;
  int height;
  int dpi;
};

void PrintTo(const CorpusCase& c, std::ostream* os) { *os << c.file; }

class CorpusLoad : public ::testing::TestWithParam<CorpusCase> {};

TEST_P(CorpusLoad, DeliversDepthSizeAndResolution) {
  const CorpusCase& c = GetParam();
  const std::string path = CorpusPath(c.file);
  if (!fs::exists(path)) GTEST_SKIP() << "corpus file missing: " << path;

  IKFileInfo info;
  ASSERT_NE(IKFileType(path, &info), 0);
  EXPECT_EQ(info.format, c.format);

  std::string why;
  IKImage image = IKFileLoad(path, IKProgress{}, &why);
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
        CorpusCase{"libtiff_ojpeg_zackthecat_subsamp22_single_strip.tiff", T, 0, 0, 0, 0},
        CorpusCase{"libtiff_quad-lzw-compat.tiff", T, 24, 512, 384, 0},
        CorpusCase{"libtiff_ref_o-testfax3_bug54_1dnoEOL.tiff", T, 1, 1728, 2320, 300},
        CorpusCase{"pillow_copyleft.tiff", T, 24, 220, 220, 72},
        CorpusCase{"pillow_tiff_tiled_planar_lzw.tiff", T, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<CorpusCase>& param) {
      std::string name = param.param.file;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

}  // namespace
}  // namespace vorla
