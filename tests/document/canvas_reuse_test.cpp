// The canvas built while a picture is opened reuses the white canvas's memory; it must hold
// exactly what pasting onto a shared white canvas gives (for a colour picture, the lightness
// of that paste), for every depth, odd widths and row padding, pictures wider than a whole
// number of bytes, and tables whose white is not the last entry; and the binarized picture
// must be the one the pasted canvas gives at any threshold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/HeadlessView.h"
#include "document/VorlaScanDoc.h"
#include "tests/document/DocFixtures.h"

namespace vorla {
namespace {

using test::MakeDib;
using test::SameBytes;

// Rows of noise, each stride bytes, padding included: whatever the picture's padding
// holds must not reach the canvas.
std::vector<uint8_t> Noise(size_t bytes, uint32_t seed) {
  std::vector<uint8_t> out(bytes);
  for (uint8_t& b : out) {
    seed = seed * 1103515245u + 12345u;
    b = uint8_t(seed >> 16);
  }
  return out;
}

struct ReuseCase {
  const char* name;
  int32_t w, h;
  int bits;
  std::vector<uint32_t> palette;
  int32_t dpi;
};

void PrintTo(const ReuseCase& c, std::ostream* os) { *os << c.name; }

class CanvasReuse : public ::testing::TestWithParam<ReuseCase> {
 protected:
  // The case's picture of noise.
  static IKImage Picture(const ReuseCase& c) {
    const size_t stride = ((size_t(c.w) * size_t(c.bits) + 31) / 32) * 4;
    return MakeDib(c.w, c.h, c.bits, c.palette, Noise(stride * size_t(c.h), uint32_t(c.w)), c.dpi);
  }
  // The picture pasted on a shared white canvas of the document's canvas size and depth.
  static IKImage PastedOnShared(const IKImage& picture, const IKImage& canvas, int bits) {
    const DibLayout& l = canvas.Layout();
    const IKImage white = IKCreateImage(l.width, l.height, bits, 255, 255, 255);
    IKImage pasted = CVorlaScanDoc::PastePicture(white, picture, l.width / 2, l.height / 2);
    EXPECT_EQ(white.Layout().width, l.width) << "the shared canvas is left as it was";
    if (pasted) IKSetDpi(pasted, canvas.XDpi(), canvas.YDpi());
    return pasted;
  }
};

TEST_P(CanvasReuse, SameAsPastingOnASharedCanvas) {
  const ReuseCase& c = GetParam();
  const IKImage picture = Picture(c);
  ASSERT_TRUE(picture);
  CVorlaScanDoc doc;
  ASSERT_EQ(doc.AcquireImage(picture), 1);
  ASSERT_EQ(doc.PrepareCanvas(1), 1);
  const IKImage& canvas = doc.GetCanvasImage();
  ASSERT_TRUE(canvas);

  IKImage expected = PastedOnShared(picture, canvas, c.bits);
  ASSERT_TRUE(expected);
  if (c.bits == 24) {
    expected = IKConvertColor(expected, 8, 128);
    IKSetDpi(expected, canvas.XDpi(), canvas.YDpi());
  }
  EXPECT_TRUE(SameBytes(canvas, expected));
}

TEST_P(CanvasReuse, BinarizedAsThePastedCanvasAtAnyThreshold) {
  const ReuseCase& c = GetParam();
  const IKImage picture = Picture(c);
  ASSERT_TRUE(picture);
  HeadlessView view;
  CVorlaScanDoc doc;
  doc.SetView(&view);
  ASSERT_EQ(doc.OpenPicture(picture, "noise"), 1);
  const IKImage pasted = PastedOnShared(picture, doc.GetCanvasImage(), c.bits);
  ASSERT_TRUE(pasted);
  for (const int t : {0, 1, 64, 127, 128, 129, 200, 254, 255}) {
    ASSERT_EQ(doc.SetThreshold(static_cast<uint8_t>(t)), 1) << t;
    IKImage expected =
        c.bits == 1 ? IKCopyImage(pasted) : IKConvertColor(pasted, 1, doc.GetThreshold());
    IKSetDpi(expected, pasted.XDpi(), pasted.YDpi());
    EXPECT_TRUE(SameBytes(doc.GetBinaryImage(), expected)) << "threshold " << t;
  }
}

const std::vector<uint32_t> kBlackWhite = {0x000000, 0xFFFFFF};
const std::vector<uint32_t> kWhiteBlack = {0xFFFFFF, 0x000000};

std::vector<uint32_t> Greys(int n, int whiteAt) {
  std::vector<uint32_t> table;
  for (int i = 0; i < n; ++i) table.push_back(uint32_t(i * 255 / (n - 1)) * 0x010101u / 2);
  if (whiteAt >= 0) table[size_t(whiteAt)] = 0xFFFFFF;
  return table;
}

INSTANTIATE_TEST_SUITE_P(
    Depths, CanvasReuse,
    ::testing::Values(ReuseCase{"Bilevel", 101, 37, 1, kBlackWhite, 300},
                      ReuseCase{"BilevelWhiteFirst", 99, 40, 1, kWhiteBlack, 0},
                      ReuseCase{"BilevelWholeBytes", 64, 20, 1, kBlackWhite, 200},
                      ReuseCase{"FourBitOdd", 53, 31, 4, Greys(16, 9), 0},
                      ReuseCase{"EightBitWhiteInside", 77, 45, 8, Greys(256, 17), 150},
                      ReuseCase{"EightBitNoWhite", 60, 30, 8, Greys(256, -1), 0},
                      ReuseCase{"ColourOdd", 83, 41, 24, {}, 400},
                      ReuseCase{"ColourWide", 640, 12, 24, {}, 72}),
    [](const ::testing::TestParamInfo<ReuseCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace vorla
