// Outline extraction on small hand-made rasters whose loops can be followed by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/OutlineExtraction.h"
#include "core/Pbm.h"

namespace vorla {
namespace {

// A paper raster in the program's layout (paper 1, ink 0, rows padded to 32-bit words).
class Raster {
 public:
  Raster(int32_t width, int32_t height)
      : width_(width), height_(height), rowBytes_((width + 31) / 32 * 4),
        bits_(static_cast<size_t>(rowBytes_ * height), 0xFF) {}

  void Ink(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { Fill(x0, y0, x1, y1, false); }
  void Paper(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { Fill(x0, y0, x1, y1, true); }
  MonoBitmapRef Ref() const { return {bits_.data(), rowBytes_, width_, height_, 1, 1}; }
  const std::vector<uint8_t>& bits() const { return bits_; }

 private:
  void Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool paper) {
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x) {
        uint8_t& byte = bits_[static_cast<size_t>(y * rowBytes_ + x / 8)];
        const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
        byte = paper ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
      }
  }
  int32_t width_, height_;
  ptrdiff_t rowBytes_;
  std::vector<uint8_t> bits_;
};

std::string Trace(const Raster& r) {
  BezierPath path;
  EXPECT_EQ(BitmapToOutlines(r.Ref(), path), 1);
  std::string why;
  EXPECT_TRUE(IsWellFormedPath(path, 0, &why)) << why;
  return PathToText(path);
}

// A rectangular paper region left..right x top..bottom enclosed by ink, an even number of
// pixels wide. The first unvisited pixel of its top row has ink above (code 4), and its walk
// circles the 2 x 2 block below-right of it in 9 steps, too short to keep; block by block
// this marks rows top and top + 1 entirely. The first start with ink only to its left
// (code 2) is then (left, top + 2): the kept walk runs down the left side, along the bottom,
// up the right side and back along the top, all corners sharp.
std::string PaperBox(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const std::string l = std::to_string(left), t = std::to_string(top);
  const std::string r = std::to_string(right), b = std::to_string(bottom);
  const std::string start = l + " " + std::to_string(top + 2);
  return start + " 6\n" + l + " " + b + " 2\n" + r + " " + b + " 2\n" + r + " " + t + " 2\n" + l +
         " " + t + " 2\n" + start + " 3\n";
}

// The frame of a W x H page: the paper inside the two-pixel border the extraction clears.
std::string Frame(int32_t w, int32_t h) { return PaperBox(2, 2, w - 3, h - 3); }

TEST(OutlineExtraction, BlankPageYieldsOnlyTheFrame) {
  EXPECT_EQ(Trace(Raster(40, 30)), Frame(40, 30));
  EXPECT_EQ(Trace(Raster(64, 64)), Frame(64, 64));
}

// With an odd paper width the block walks along the top row leave its last pixel unmarked.
// That pixel has ink to its right (code 6), so the frame's walk starts there and runs left
// along the top first: the search from code 7 round to 2 finds the left neighbour.
TEST(OutlineExtraction, OddWidthFrameStartsAtTheTopRightCorner) {
  EXPECT_EQ(Trace(Raster(41, 30)), "38 2 6\n2 2 2\n2 27 2\n38 27 2\n38 2 3\n");
}

TEST(OutlineExtraction, AllInkYieldsNothing) {
  Raster r(64, 64);
  r.Ink(0, 0, 63, 63);
  EXPECT_EQ(Trace(r), "");
}

TEST(OutlineExtraction, SpecksVanish) {
  // A lone paper pixel in ink has no paper neighbour at all; the hole around a 3 x 3 ink dot
  // and a 4 x 4 paper counter are both walked in about a dozen steps.
  Raster lone(64, 64);
  lone.Ink(0, 0, 63, 63);
  lone.Paper(30, 30, 30, 30);
  EXPECT_EQ(Trace(lone), "");
  Raster dot(64, 64);
  dot.Ink(20, 20, 22, 22);
  EXPECT_EQ(Trace(dot), Frame(64, 64));
  Raster counter(64, 64);
  counter.Ink(0, 0, 63, 63);
  counter.Paper(30, 30, 33, 33);
  EXPECT_EQ(Trace(counter), "");
}

// An ink square at 20..29: row 19 above it only makes short walks (paper below them is ink,
// code 0), so the hole's walk starts at (19, 20), the first pixel with ink to its right
// (code 6). It goes over the top to the right, hugging the ink one pixel out, and the
// one-pixel diagonal cuts at the corners fall within the tolerance.
TEST(OutlineExtraction, InkSquareIsAHoleOfThePaper) {
  Raster r(64, 64);
  r.Ink(20, 20, 29, 29);
  EXPECT_EQ(Trace(r), Frame(64, 64) + "19 20 6\n29 19 2\n30 29 2\n20 30 2\n19 20 3\n");
}

// A paper counter 28..41 inside an ink ring 20..49: two loops besides the frame, the outer
// hole first (its top row is met first), then the counter, walked like the frame.
TEST(OutlineExtraction, RingWithCounter) {
  Raster r(64, 64);
  r.Ink(20, 20, 49, 49);
  r.Paper(28, 28, 41, 41);
  EXPECT_EQ(Trace(r), Frame(64, 64) + "19 20 6\n49 19 2\n50 49 2\n20 50 2\n19 20 3\n" +
                          PaperBox(28, 28, 41, 41));
}

// Paper is 8-connected: between two ink squares that touch only at a corner the walk slips
// through the diagonal, so each square is a hole of its own.
TEST(OutlineExtraction, DiagonalNeighboursAreSeparateHoles) {
  Raster r(64, 64);
  r.Ink(10, 10, 19, 19);
  r.Ink(20, 20, 29, 29);
  EXPECT_EQ(Trace(r), Frame(64, 64) + "9 10 6\n19 9 2\n20 19 2\n10 20 2\n9 10 3\n" +
                          "30 20 6\n29 30 2\n19 29 2\n20 19 2\n30 20 3\n");
}

TEST(OutlineExtraction, CallersRasterUntouchedIncludingItsBorder) {
  Raster r(64, 48);
  r.Ink(0, 0, 63, 0);  // ink on the border the extraction clears in its own copy
  r.Ink(30, 20, 40, 30);
  const auto before = r.bits();
  BezierPath path;
  ASSERT_EQ(BitmapToOutlines(r.Ref(), path), 1);
  EXPECT_EQ(r.bits(), before);
}

TEST(OutlineExtraction, BottomUpRowsThroughANegativeStep) {
  Raster r(64, 64);
  r.Ink(20, 20, 29, 29);
  const std::string expected = Trace(r);
  // The same picture stored bottom row first.
  const MonoBitmapRef top = r.Ref();
  std::vector<uint8_t> flipped(r.bits().size());
  const auto rowBytes = static_cast<size_t>(top.rowStep);
  for (int32_t y = 0; y < top.height; ++y)
    std::copy_n(top.topRow + rowBytes * static_cast<size_t>(y), rowBytes,
                flipped.begin() +
                    static_cast<ptrdiff_t>(rowBytes * static_cast<size_t>(top.height - 1 - y)));
  MonoBitmapRef bottomUp = top;
  bottomUp.topRow = flipped.data() + rowBytes * static_cast<size_t>(top.height - 1);
  bottomUp.rowStep = -top.rowStep;
  BezierPath path;
  ASSERT_EQ(BitmapToOutlines(bottomUp, path), 1);
  EXPECT_EQ(PathToText(path), expected);
}

TEST(OutlineExtraction, TinyRastersAreAllFrame) {
  for (int32_t side = 1; side <= 5; ++side) {
    Raster r(side, side);
    BezierPath path = {{1, 1, PT_MOVETO}};
    EXPECT_EQ(BitmapToOutlines(r.Ref(), path), 1) << side;
    EXPECT_TRUE(path.empty()) << side;
  }
}

struct RefusalCase {
  const char* name;
  int32_t width, height, planes, bitsPerPixel;
  ptrdiff_t rowStep;  // 0: the width's own row bytes
  int expected;
};

class RasterValidation : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RasterValidation, RefusesWithAnEmptyPath) {
  const auto& c = GetParam();
  const ptrdiff_t rowBytes = c.rowStep ? c.rowStep : (c.width + 31) / 32 * 4;
  const size_t rows = static_cast<size_t>(c.height > 0 ? c.height : 1);
  std::vector<uint8_t> bits(static_cast<size_t>(rowBytes > 0 ? rowBytes : 1) * rows, 0xFF);
  const MonoBitmapRef ref{bits.data(), rowBytes, c.width, c.height, c.planes, c.bitsPerPixel};
  BezierPath path = {{1, 1, PT_MOVETO}, {2, 2, PT_LINETO | PT_CLOSEFIGURE}};
  EXPECT_EQ(BitmapToOutlines(ref, path), c.expected);
  if (c.expected == 0) {
    EXPECT_TRUE(path.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RasterValidation,
                         ::testing::Values(RefusalCase{"WidthAtLimitOfWalk", 32767, 8, 1, 1, 0, 1},
                                           RefusalCase{"Width32768", 32768, 8, 1, 1, 0, 0},
                                           RefusalCase{"Height32768", 8, 32768, 1, 1, 0, 0},
                                           RefusalCase{"Width47245", 47245, 8, 1, 1, 0, 0},
                                           RefusalCase{"Height47245", 8, 47245, 1, 1, 0, 0},
                                           RefusalCase{"TwoPlanes", 64, 64, 2, 1, 0, 0},
                                           RefusalCase{"Depth2", 64, 64, 1, 2, 0, 0},
                                           RefusalCase{"Depth8ReadAsBits", 64, 64, 1, 8, 0, 1},
                                           RefusalCase{"ZeroWidth", 0, 8, 1, 1, 4, 0},
                                           RefusalCase{"NegativeHeight", 8, -1, 1, 1, 4, 0},
                                           RefusalCase{"RowsShorterThanWidth", 64, 8, 1, 1, 4, 0}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(OutlineExtraction, NullPixelsRefused) {
  BezierPath path = {{1, 1, PT_MOVETO}};
  EXPECT_EQ(BitmapToOutlines({nullptr, 8, 64, 64, 1, 1}, path), 0);
  EXPECT_TRUE(path.empty());
}

TEST(OutlineDocumentSteps, RemoveFrameLoopDropsThroughTheFirstClose) {
  BezierPath path = {{0, 0, PT_MOVETO},
                     {1, 0, PT_LINETO},
                     {0, 0, PT_LINETO | PT_CLOSEFIGURE},
                     {5, 5, PT_MOVETO},
                     {6, 5, PT_BEZIERTO},
                     {6, 6, PT_BEZIERTO},
                     {5, 5, PT_BEZIERTO | PT_CLOSEFIGURE}};
  RemoveFrameLoop(path);
  EXPECT_EQ(path, (BezierPath{{5, 5, PT_MOVETO},
                              {6, 5, PT_BEZIERTO},
                              {6, 6, PT_BEZIERTO},
                              {5, 5, PT_BEZIERTO | PT_CLOSEFIGURE}}));
  RemoveFrameLoop(path);
  EXPECT_TRUE(path.empty());
  RemoveFrameLoop(path);  // nothing left to remove is no fault
  EXPECT_TRUE(path.empty());
}

TEST(OutlineDocumentSteps, PixelsToUnitsKeepsKinds) {
  BezierPath path = {
      {0, 400, PT_MOVETO}, {127, -2, PT_LINETO}, {1000, 1, PT_LINETO | PT_CLOSEFIGURE}};
  PathPixelsToUnits(path, 400);
  EXPECT_EQ(
      path,
      (BezierPath{{0, 254, PT_MOVETO}, {81, -1, PT_LINETO}, {635, 1, PT_LINETO | PT_CLOSEFIGURE}}));
  BezierPath at600 = {{600, 0, PT_MOVETO}};
  PathPixelsToUnits(at600, 600);
  EXPECT_EQ(at600[0].x, 254);
}

}  // namespace
}  // namespace vorla
