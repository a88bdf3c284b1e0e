#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image_helpers.h"
#include "imaging/ImagingKit.h"

namespace vorla {
namespace {

using test::ColourAt;
using test::IndexAt;
using test::Rgb;

// One pixel of a colour, converted at a threshold: paper (1) or ink (0).
struct ThresholdCase {
  Rgb colour;
  int threshold;
  int expected;
};

void PrintTo(const ThresholdCase& c, std::ostream* os) { *os << c.colour << " at " << c.threshold; }

class Threshold : public ::testing::TestWithParam<ThresholdCase> {};

// Lightness is (299 R + 587 G + 114 B + 500) ÷ 1000 and the threshold value itself is
// paper: greys sit exactly on the boundary, pure colours check the weights and the
// blue-green-red byte order.
TEST_P(Threshold, DecidesPaperOrInk) {
  const ThresholdCase& c = GetParam();
  // Three pixels so that the single byte of output also has padding bits.
  IKImage source = test::ColourImage(3, 1, {c.colour, c.colour, c.colour});
  IKImage out = IKConvertColor(source, 1, c.threshold);
  ASSERT_TRUE(out);
  EXPECT_EQ(IndexAt(out, 0, 0), c.expected);
  EXPECT_EQ(IndexAt(out, 2, 0), c.expected);
  EXPECT_TRUE(test::PaddingIsPaper(out));
}

INSTANTIATE_TEST_SUITE_P(
    Pixels, Threshold,
    ::testing::Values(ThresholdCase{{127, 127, 127}, 128, 0},
                      ThresholdCase{{128, 128, 128}, 128, 1},
                      ThresholdCase{{129, 129, 129}, 128, 1}, ThresholdCase{{9, 9, 9}, 10, 0},
                      ThresholdCase{{10, 10, 10}, 10, 1}, ThresholdCase{{245, 245, 245}, 246, 0},
                      ThresholdCase{{246, 246, 246}, 246, 1}, ThresholdCase{{0, 0, 0}, 0, 1},
                      ThresholdCase{{255, 255, 255}, 256, 0},
                      // red 76, green 150, blue 29
                      ThresholdCase{{255, 0, 0}, 76, 1}, ThresholdCase{{255, 0, 0}, 77, 0},
                      ThresholdCase{{0, 255, 0}, 150, 1}, ThresholdCase{{0, 255, 0}, 151, 0},
                      ThresholdCase{{0, 0, 255}, 29, 1}, ThresholdCase{{0, 0, 255}, 30, 0}));

// Writes a colour table entry of a palette image.
void SetEntry(IKImage& image, int index, Rgb c) {
  uint8_t* e = image.MutableData() + kDibHeaderSize + 4 * index;
  e[0] = uint8_t(c.b);
  e[1] = uint8_t(c.g);
  e[2] = uint8_t(c.r);
}

void SetIndex(IKImage& image, int32_t x, int32_t y, int index) {
  const DibLayout& l = image.Layout();
  uint8_t* row = image.MutableData() + l.pixelOffset + size_t(l.height - 1 - y) * l.stride;
  switch (l.bitCount) {
    case 1:
      row[x >> 3] = uint8_t((row[x >> 3] & ~(0x80 >> (x & 7))) | (index << (7 - (x & 7))));
      break;
    case 4:
      row[x >> 1] =
          uint8_t((x & 1) ? (row[x >> 1] & 0xF0) | index : (row[x >> 1] & 0x0F) | index << 4);
      break;
    default: row[x] = uint8_t(index);
  }
}

// Palette pictures are judged by their table's colours, never by the index values.
TEST(ConvertColor, PalettePicturesUseTheirTable) {
  for (int bits : {1, 4, 8}) {
    IKImage source = IKCreateImage(13, 2, bits, 255, 255, 255);
    // A table that runs from white down: index 0 is the lightest colour.
    SetEntry(source, 0, {255, 255, 255});
    SetEntry(source, 1, {0, 0, 0});
    for (int32_t x = 0; x < 13; ++x) {
      SetIndex(source, x, 0, x % 2);
      SetIndex(source, x, 1, 0);
    }
    IKImage out = IKConvertColor(source, 1, 128);
    ASSERT_TRUE(out) << bits;
    for (int32_t x = 0; x < 13; ++x) {
      EXPECT_EQ(IndexAt(out, x, 0), x % 2 == 0 ? 1 : 0) << bits << " bits, x " << x;
      EXPECT_EQ(IndexAt(out, x, 1), 1) << bits << " bits, x " << x;
    }
    EXPECT_TRUE(test::PaddingIsPaper(out));
  }
}

TEST(ConvertColor, BilevelResultHasBlackWhiteTableAndKeepsResolution) {
  IKImage source = test::ColourImage(33, 3, std::vector<Rgb>(99, Rgb{10, 10, 10}));
  IKSetDpi(source, 300, 150);
  IKImage out = IKConvertColor(source, 1, 128);
  ASSERT_TRUE(out);
  IKImageInfo info;
  ASSERT_EQ(IKGetImageType(out, &info), 1);
  EXPECT_EQ(info.bitsPerPixel, 1);
  EXPECT_EQ(info.width, 33);
  EXPECT_EQ(info.height, 3);
  EXPECT_EQ(info.rowBytes, 8);
  EXPECT_EQ(info.xDpi, 300);
  EXPECT_EQ(info.yDpi, 150);
  const uint8_t* table = out.Data() + kDibHeaderSize;
  EXPECT_EQ(std::vector<uint8_t>(table, table + 8),
            (std::vector<uint8_t>{0, 0, 0, 0, 255, 255, 255, 0}));
  EXPECT_TRUE(test::PaddingIsPaper(out));
  EXPECT_EQ(ColourAt(out, 32, 2), (Rgb{0, 0, 0}));
}

TEST(ConvertColor, OtherDepthsKeepColoursAsNearAsTheyCan) {
  IKImage bilevel = test::BilevelImage({"#..", ".#."});
  IKImage colour = IKConvertColor(bilevel, 24, 0);
  ASSERT_TRUE(colour);
  EXPECT_EQ(colour.Layout().bitCount, 24);
  EXPECT_EQ(ColourAt(colour, 0, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(ColourAt(colour, 1, 0), (Rgb{255, 255, 255}));
  EXPECT_EQ(ColourAt(colour, 1, 1), (Rgb{0, 0, 0}));

  // Widening keeps the table and the indices.
  IKImage wide = IKConvertColor(bilevel, 8, 0);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide.Layout().bitCount, 8);
  EXPECT_EQ(ColourAt(wide, 0, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(ColourAt(wide, 2, 1), (Rgb{255, 255, 255}));

  // Colour to 8 and 4 bits gives grey levels of the lightness.
  IKImage photo = test::ColourImage(2, 1, {{255, 0, 0}, {200, 200, 200}});
  IKImage grey = IKConvertColor(photo, 8, 0);
  ASSERT_TRUE(grey);
  EXPECT_EQ(ColourAt(grey, 0, 0), (Rgb{76, 76, 76}));
  EXPECT_EQ(ColourAt(grey, 1, 0), (Rgb{200, 200, 200}));
  IKImage coarse = IKConvertColor(photo, 4, 0);
  ASSERT_TRUE(coarse);
  EXPECT_EQ(coarse.Layout().bitCount, 4);
  EXPECT_EQ(IndexAt(coarse, 0, 0), (76 * 15 + 127) / 255);
  EXPECT_EQ(IndexAt(coarse, 1, 0), (200 * 15 + 127) / 255);
}

TEST(ConvertColor, RefusesWhatItCannotMake) {
  EXPECT_TRUE(IKConvertColor(IKImage{}, 1, 128).IsNull());
  IKImage photo = test::ColourImage(1, 1, {{1, 2, 3}});
  for (int bits : {0, 2, 16, 32}) EXPECT_TRUE(IKConvertColor(photo, bits, 128).IsNull()) << bits;
}

}  // namespace
}  // namespace vorla

namespace vorla {
namespace {

// Whole rows of colours, many of them right at the threshold, at widths that fill whole
// bytes, leave a part byte and leave padding bytes: every bit follows the lightness rule,
// from the colours and from their grey, and bits and bytes past the row's pixels are paper.
TEST(ConvertColor, EveryBitOfWideRowsFollowsTheRule) {
  uint32_t state = 99;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return int(state >> 16);
  };
  for (const int32_t width : {8, 13, 16, 23, 64, 65}) {
    const int32_t height = 3;
    std::vector<test::Rgb> pixels;
    for (int32_t i = 0; i < width * height; ++i) {
      // Half the pixels grey, whose lightness is exactly their level.
      const int level = next() % 256;
      pixels.push_back(i % 2 ? test::Rgb{level, level, level}
                             : test::Rgb{next() % 256, next() % 256, next() % 256});
    }
    const IKImage source = test::ColourImage(width, height, pixels);
    const IKImage grey = IKConvertColor(source, 8, 0);
    for (const int threshold : {-3, 0, 1, 100, 128, 246, 255, 256, 1000}) {
      const IKImage out = IKConvertColor(source, 1, threshold);
      ASSERT_TRUE(out);
      const std::string what =
          "width " + std::to_string(width) + " threshold " + std::to_string(threshold);
      // The same rows as grey, a byte a pixel, give the very same bits.
      EXPECT_EQ(test::Difference(IKConvertColor(grey, 1, threshold), out), "") << what;
      for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
          const test::Rgb& c = pixels[size_t(y * width + x)];
          const int lightness = (299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000;
          ASSERT_EQ(test::IndexAt(out, x, y), lightness >= threshold ? 1 : 0)
              << what << " at " << x << "," << y;
        }
      }
      EXPECT_TRUE(test::PaddingIsPaper(out)) << what;
    }
  }
}

}  // namespace
}  // namespace vorla

namespace vorla {
namespace {

// A page large enough to be binarized in several bands at once, with an odd number of
// rows so that the last band is short: every row, those at band edges included, comes
// out as the rule says.
TEST(ConvertColor, LargePagesConvertedInBandsFollowTheRule) {
  const int32_t width = 4001, height = 1401;
  IKImage page = IKCreateImage(width, height, 24, 255, 255, 255);
  ASSERT_TRUE(page);
  const DibLayout& l = page.Layout();
  uint8_t* data = page.MutableData() + l.pixelOffset;
  uint32_t state = 5;
  for (int32_t r = 0; r < height; ++r)
    for (size_t i = 0; i < 3 * size_t(width); ++i) {
      state = state * 1103515245u + 12345u;
      data[size_t(r) * l.stride + i] = uint8_t(state >> 16);
    }
  const int threshold = 128;
  const IKImage out = IKConvertColor(page, 1, threshold);
  ASSERT_TRUE(out);
  long wrong = 0;
  for (int32_t r = 0; r < height; ++r) {
    const uint8_t* in = page.StoredRow(r);
    const uint8_t* bits = out.StoredRow(r);
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* p = in + 3 * size_t(x);
      const bool paper = (299 * p[2] + 587 * p[1] + 114 * p[0] + 500) / 1000 >= threshold;
      if (((bits[x >> 3] >> (7 - (x & 7))) & 1) != (paper ? 1 : 0)) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_TRUE(test::PaddingIsPaper(out));
}

}  // namespace
}  // namespace vorla
