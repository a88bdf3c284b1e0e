// The direct PNG decoder against the general one through leptonica: for every corpus PNG,
// the hand-made fixtures and pictures of every colour type, depth and interlacing written
// here, both must give the same bytes (header, table, pixels and row padding) and the same
// resolution. Damage must be refused with nothing printed on standard error.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "image_helpers.h"
#include "imaging/Decoders.h"
#include "imaging/ImagingKit.h"
#include "png_fixtures.h"

namespace vorla {
namespace {

using test::Difference;
using test::StderrCapture;

std::vector<uint8_t> CorpusBytes(const std::string& name) {
  std::ifstream in(std::string(VORLA_SHARED_DIR) + "/corpus/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string TempPath(const std::string& stem) {
  return ::testing::TempDir() + stem + std::to_string(::getpid()) + ".png";
}

IKImage Reference(const std::vector<uint8_t>& bytes) {
  std::string why;
  IKImage image = DecodeThroughLeptonica(bytes, IK_FORMAT_PNG, IKProgress{}, &why);
  EXPECT_TRUE(image) << why;
  return image;
}

IKImage Direct(const std::vector<uint8_t>& bytes) {
  IKImage image;
  EXPECT_EQ(DecodePngDirect(bytes.data(), bytes.size(), &image), PngOutcome::kDone);
  return image;
}

// A PNG to write: its header, table, transparency and resolution; the samples are noise.
struct PngRecipe {
  const char* name;
  int colourType;
  int depth;
  uint32_t width, height;
  bool interlaced = false;
  std::vector<png_color> palette = {};
  std::vector<png_byte> alpha = {};  // tRNS of a palette picture
  int greyKey = -1;                  // tRNS of a grey picture
  int unit = -1;                     // pHYs unit; -1 for no pHYs chunk
  uint32_t xPpm = 0, yPpm = 0;
};

void PrintTo(const PngRecipe& recipe, std::ostream* os) { *os << recipe.name; }

void AppendBytes(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}
void FlushNothing(png_structp) {}

std::vector<uint8_t> Encoded(const PngRecipe& recipe) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "could not write " << recipe.name;
    return {};
  }
  png_set_write_fn(png, &out, AppendBytes, FlushNothing);
  png_set_IHDR(png, info, recipe.width, recipe.height, recipe.depth, recipe.colourType,
               recipe.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The noise may use every index, so a short table is filled up with dark grey.
  std::vector<png_color> palette = recipe.palette;
  if (!palette.empty()) {
    palette.resize(size_t(1) << recipe.depth, png_color{10, 10, 10});
    png_set_PLTE(png, info, palette.data(), int(palette.size()));
  }
  png_color_16 key{};
  key.gray = png_uint_16(recipe.greyKey);
  if (!recipe.alpha.empty())
    png_set_tRNS(png, info, recipe.alpha.data(), int(recipe.alpha.size()), nullptr);
  else if (recipe.greyKey >= 0)
    png_set_tRNS(png, info, nullptr, 0, &key);
  if (recipe.unit >= 0) png_set_pHYs(png, info, recipe.xPpm, recipe.yPpm, recipe.unit);
  png_write_info(png, info);
  const int passes = png_set_interlace_handling(png);
  std::vector<std::vector<png_byte>> rows(recipe.height,
                                          std::vector<png_byte>(png_get_rowbytes(png, info)));
  uint32_t state = 7;
  for (auto& row : rows)
    for (png_byte& b : row) {
      state = state * 1103515245u + 12345u;
      b = png_byte(state >> 16);
    }
  for (int pass = 0; pass < passes; ++pass)
    for (auto& row : rows) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<png_color> FullPalette(int depth) {
  std::vector<png_color> palette;
  for (int i = 0; i < (1 << depth); ++i)
    palette.push_back({png_byte(i * 37), png_byte(255 - i), png_byte(i * 11 + 5)});
  return palette;
}

const std::vector<png_color> kBlackWhite = {{0, 0, 0}, {255, 255, 255}};
const std::vector<png_color> kWhiteBlack = {{255, 255, 255}, {0, 0, 0}};
constexpr int kGrey = PNG_COLOR_TYPE_GRAY, kPalette = PNG_COLOR_TYPE_PALETTE,
              kRgb = PNG_COLOR_TYPE_RGB, kRgba = PNG_COLOR_TYPE_RGB_ALPHA,
              kGreyAlpha = PNG_COLOR_TYPE_GRAY_ALPHA;

class WrittenPngs : public ::testing::TestWithParam<PngRecipe> {};

TEST_P(WrittenPngs, SameAsLeptonica) {
  const std::vector<uint8_t> bytes = Encoded(GetParam());
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(Difference(Direct(bytes), Reference(bytes)), "");
}

// Widths that leave part of a row's last byte and word unused; resolutions in metres
// (300 and 96 dpi, and unequal), without a unit, and absent.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, WrittenPngs,
    ::testing::Values(
        PngRecipe{"grey1", kGrey, 1, 13, 5, false, {}, {}, -1, 1, 11811, 11811},
        PngRecipe{"grey1_interlaced", kGrey, 1, 37, 9, true},
        PngRecipe{"grey2", kGrey, 2, 5, 3, false, {}, {}, -1, 1, 3780, 7559},
        PngRecipe{"grey4", kGrey, 4, 7, 3},
        PngRecipe{"grey8", kGrey, 8, 9, 4, false, {}, {}, -1, 0, 5000, 5000},
        PngRecipe{"grey16", kGrey, 16, 6, 3},
        PngRecipe{"grey16_interlaced", kGrey, 16, 11, 10, true},
        PngRecipe{"palette1_black_white", kPalette, 1, 13, 3, false, kBlackWhite},
        PngRecipe{"palette1_white_black", kPalette, 1, 45, 3, false, kWhiteBlack},
        PngRecipe{"palette2", kPalette, 2, 5, 3, false, FullPalette(2)},
        PngRecipe{"palette4_interlaced", kPalette, 4, 7, 9, true, FullPalette(4)},
        PngRecipe{"palette8", kPalette, 8, 9, 3, false, FullPalette(8), {}, -1, 1, 2835, 2835},
        PngRecipe{"rgb8", kRgb, 8, 5, 3}, PngRecipe{"rgb16_interlaced", kRgb, 16, 10, 9, true},
        PngRecipe{"rgba8", kRgba, 8, 6, 4}, PngRecipe{"rgba16", kRgba, 16, 3, 3},
        PngRecipe{"grey_alpha8_interlaced", kGreyAlpha, 8, 7, 8, true},
        PngRecipe{"grey_alpha16", kGreyAlpha, 16, 4, 2}),
    [](const ::testing::TestParamInfo<PngRecipe>& param) { return std::string(param.param.name); });

class CorpusPngs : public ::testing::TestWithParam<const char*> {};

// Through IKFileLoad: the direct decoder is the one taken.
TEST_P(CorpusPngs, SameAsLeptonica) {
  const std::vector<uint8_t> bytes = CorpusBytes(GetParam());
  if (bytes.empty()) GTEST_SKIP() << "corpus file missing";
  const std::string path = TempPath("vorla-png-");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  const IKImage loaded = IKFileLoad(path, IKProgress{});
  std::remove(path.c_str());
  EXPECT_EQ(Difference(loaded, Reference(bytes)), "");
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusPngs,
                         ::testing::Values("lept_arabic.png", "lept_barcode-128-300.png",
                                           "lept_copernicus.png", "lept_keystone.png",
                                           "lept_patent.png", "lept_topotest.png",
                                           "ocrmypdf_baiona.png", "ocrmypdf_typewriter.png"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           std::string name = param.param;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST(PngDirect, HandMadeFixturesSameAsLeptonica) {
  using namespace test::png;
  for (const auto* bytes : {&grey2, &palette2, &rgba, &palette8})
    EXPECT_EQ(Difference(Direct(*bytes), Reference(*bytes)), "") << bytes - &grey2;
}

// Transparency in a table, or a transparent grey value, flattens onto white within the
// picture's own depth, as the type test states it; a 1-bit table of two colours stays a
// 1-bit picture. (Leptonica widens these to full colour, or loses the picture.)
TEST(PngDirect, TransparentTablesAndGreyKeysKeepTheDepth) {
  const std::vector<png_color> three = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}};
  struct Case {
    PngRecipe recipe;
    int depth;
    std::vector<test::Rgb> table;  // the first entries of the delivered table
  };
  const Case cases[] = {
      {PngRecipe{"palette8_alpha", kPalette, 8, 4, 2, false, three, {0, 128}},
       8,
       {{255, 255, 255}, {127, 227, 127}, {0, 0, 200}}},
      {PngRecipe{"palette2_alpha", kPalette, 2, 4, 2, false, three, {255, 0}},
       4,
       {{200, 0, 0}, {255, 255, 255}, {0, 0, 200}}},
      {PngRecipe{"palette1_colour", kPalette, 1, 9, 2, false, {{200, 0, 0}, {0, 0, 200}}},
       1,
       {{200, 0, 0}, {0, 0, 200}}},
      {PngRecipe{"grey8_key", kGrey, 8, 4, 2, false, {}, {}, 100}, 8, {{0, 0, 0}, {1, 1, 1}}},
      {PngRecipe{"grey2_key", kGrey, 2, 4, 2, false, {}, {}, 1},
       4,
       {{0, 0, 0}, {17, 17, 17}, {34, 34, 34}, {51, 51, 51}, {68, 68, 68}, {255, 255, 255}}},
  };
  const std::string path = TempPath("vorla-key-");
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = Encoded(c.recipe);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    IKFileInfo info;
    ASSERT_EQ(IKFileType(path, &info), 1) << c.recipe.name;
    const IKImage image = IKFileLoad(path, IKProgress{});
    ASSERT_TRUE(image) << c.recipe.name;
    EXPECT_EQ(image.Layout().bitCount, c.depth) << c.recipe.name;
    EXPECT_EQ(info.bitsPerPixel, c.depth) << c.recipe.name << ": type test and load disagree";
    for (size_t i = 0; i < c.table.size(); ++i) {
      const uint8_t* e = image.Data() + kDibHeaderSize + 4 * i;
      EXPECT_EQ((test::Rgb{e[2], e[1], e[0]}), c.table[i]) << c.recipe.name << " entry " << i;
    }
  }
  std::remove(path.c_str());
  // The grey key 100 is white; its neighbours keep their grey.
  const IKImage grey = Direct(Encoded(PngRecipe{"grey8_key", kGrey, 8, 4, 2, false, {}, {}, 100}));
  ASSERT_TRUE(grey);
  const uint8_t* table = grey.Data() + kDibHeaderSize;
  EXPECT_EQ(table[4 * 100], 255);
  EXPECT_EQ(table[4 * 99], 99);
  EXPECT_EQ(table[4 * 101], 101);
}

// The chunk CRC over its type and data, so that a changed header still reads as intact.
uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutBigEndian(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}

// IHDR is the first chunk: length at 8, type at 12, width at 16, height at 20, CRC at 29.
std::vector<uint8_t> WithSize(std::vector<uint8_t> bytes, uint32_t width, uint32_t height) {
  PutBigEndian(bytes.data() + 16, width);
  PutBigEndian(bytes.data() + 20, height);
  PutBigEndian(bytes.data() + 29, Crc32(bytes.data() + 12, 17));
  return bytes;
}

// Offset of the first IDAT chunk's data, and its length.
size_t IdatData(const std::vector<uint8_t>& bytes, uint32_t* length) {
  for (size_t p = 8; p + 8 <= bytes.size();) {
    const uint32_t n = uint32_t(bytes[p]) << 24 | uint32_t(bytes[p + 1]) << 16 |
                       uint32_t(bytes[p + 2]) << 8 | bytes[p + 3];
    if (std::string(bytes.begin() + long(p) + 4, bytes.begin() + long(p) + 8) == "IDAT") {
      *length = n;
      return p + 8;
    }
    p += 12 + n;
  }
  return 0;
}

// Cut short anywhere, with a chunk whose CRC fails, or with compressed data scrambled
// (CRC made right again), a file is refused as damaged, its output reset, and libpng's
// complaints never reach standard error, through the decoder or through IKFileLoad.
TEST(PngDirect, DamageIsRefusedSilently) {
  const std::vector<uint8_t> whole = Encoded(PngRecipe{"rgb", kRgb, 8, 64, 64});
  ASSERT_FALSE(whole.empty());
  uint32_t idatLength = 0;
  const size_t idat = IdatData(whole, &idatLength);
  ASSERT_GT(idat, 0u);
  ASSERT_GT(idatLength, 200u);
  std::vector<uint8_t> badCrc = whole;
  badCrc[idat + idatLength / 2] ^= 0x55;
  std::vector<uint8_t> scrambled = whole;
  uint32_t state = 99;
  for (size_t i = idat + 20; i < idat + 120; ++i) {
    state = state * 1103515245u + 12345u;
    scrambled[i] = uint8_t(state >> 16);
  }
  PutBigEndian(scrambled.data() + idat + idatLength,
               Crc32(scrambled.data() + idat - 4, idatLength + 4));
  auto cut = [&](size_t n) { return std::vector<uint8_t>(whole.begin(), whole.begin() + long(n)); };
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> damaged = {
      {"signature only", cut(8)},
      {"inside the header", cut(20)},
      {"inside the data", cut(idat + idatLength / 2)},
      {"without its end", cut(whole.size() - 12)},
      {"bad CRC", badCrc},
      {"scrambled data", scrambled},
  };
  const std::string path = TempPath("vorla-bad-");
  for (const auto& [what, bytes] : damaged) {
    StderrCapture capture;
    IKImage image = IKCreateImage(2, 2, 8, 0, 0, 0);  // must be reset
    const PngOutcome outcome = DecodePngDirect(bytes.data(), bytes.size(), &image);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::string why;
    const IKImage loaded = IKFileLoad(path, IKProgress{}, &why);
    const std::string printed = capture.Text();
    EXPECT_EQ(outcome, PngOutcome::kDamaged) << what;
    EXPECT_TRUE(image.IsNull()) << what;
    EXPECT_TRUE(loaded.IsNull()) << what;
    EXPECT_FALSE(why.empty()) << what;
    EXPECT_EQ(printed, "") << what;
  }
  std::remove(path.c_str());
}

// The process's peak of address space in kB, from the kernel's own account.
long PeakAddressSpaceKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmPeak:", 0) == 0) return std::stol(line.substr(7));
  return -1;
}

// A chunk claiming more than the file holds is damage, refused before its memory is asked
// for (found by the PNG fuzz target: a 10 KB file whose text chunk claimed 1.6 GB, which
// libpng allocated and filled before finding the file cut short).
TEST(PngDirect, ChunkLongerThanTheFileIsRefusedWithoutItsMemory) {
  const std::vector<uint8_t> small = Encoded(PngRecipe{"grey1", kGrey, 1, 8, 8});
  ASSERT_GT(small.size(), 33u);
  std::vector<uint8_t> bytes(small.begin(), small.begin() + 33);  // signature and header
  const uint8_t text[] = {0x61, 0x0A, 0x39, 0x38, 't', 'E', 'X', 't', 'S', 'o', 'f', 't', 0};
  bytes.insert(bytes.end(), std::begin(text), std::end(text));
  bytes.insert(bytes.end(), small.begin() + 33, small.end());
  const long before = PeakAddressSpaceKb();
  ASSERT_GT(before, 0);
  IKImage image;
  EXPECT_EQ(DecodePngDirect(bytes.data(), bytes.size(), &image), PngOutcome::kDamaged);
  EXPECT_TRUE(image.IsNull());
  EXPECT_LT(PeakAddressSpaceKb() - before, 256 * 1024) << "kB more address space at the peak";
}

// A header stating more than the kit holds is refused before pixel memory is asked for:
// too wide, too tall, and within both sides but too many bytes.
TEST(PngDirect, VastPictureIsRefusedFromItsHeader) {
  const std::vector<uint8_t> small = Encoded(PngRecipe{"grey1", kGrey, 1, 8, 8});
  ASSERT_FALSE(small.empty());
  for (const auto& [w, h] :
       {std::pair<uint32_t, uint32_t>{200000, 8}, {8, 200000}, {100000, 100000}}) {
    const std::vector<uint8_t> vast = WithSize(small, w, h);
    IKImage image;
    EXPECT_EQ(DecodePngDirect(vast.data(), vast.size(), &image), PngOutcome::kTooLarge)
        << w << " x " << h;
    EXPECT_TRUE(image.IsNull());
  }
  // The unchanged header reads again once the CRC is recomputed the same way.
  const std::vector<uint8_t> same = WithSize(small, 8, 8);
  EXPECT_EQ(same, small);
}

}  // namespace
}  // namespace vorla
