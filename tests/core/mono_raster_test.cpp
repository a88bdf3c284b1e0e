#include <gtest/gtest.h>

#include <string>

#include "core/MonoRaster.h"

namespace vorla {
namespace {

TEST(MonoRaster, StartsWhiteAndCountsBlackPixels) {
  MonoRaster r(2, 3);
  EXPECT_EQ(r.Width(), 16);
  EXPECT_EQ(r.Height(), 3);
  EXPECT_TRUE(r.IsAllWhite());
  r.SetBlack(9, 1);
  r.SetBlack(9, 1);  // the same pixel twice is still one
  EXPECT_EQ(r.BlackCount(), 1u);
  // Leftmost pixel in the high bit, a clear bit is black.
  EXPECT_EQ(r.Bytes()[1 * 2 + 1], 0xBF);
  r.FillWhite();
  EXPECT_TRUE(r.IsAllWhite());
  EXPECT_TRUE(MonoRaster(0, 5).IsEmpty());
  EXPECT_TRUE(MonoRaster(3, -1).IsEmpty());
}

TEST(MonoRaster, RectangleExcludesRightAndBottomAndClips) {
  MonoRaster r(1, 8);
  r.FillRect(-2, -2, 2, 2);
  EXPECT_EQ(r.BlackCount(), 4u);
  EXPECT_TRUE(r.IsBlack(0, 0));
  EXPECT_TRUE(r.IsBlack(1, 1));
  EXPECT_FALSE(r.IsBlack(2, 1));
  EXPECT_FALSE(r.IsBlack(1, 2));
  r.FillRect(6, 6, 20, 20);  // cut at the right and bottom edges
  EXPECT_EQ(r.BlackCount(), 8u);
  r.FillRect(5, 5, 3, 3);  // inverted boxes paint nothing
  EXPECT_EQ(r.BlackCount(), 8u);
}

TEST(MonoRaster, LineIncludesBothEndsAndSurvivesHugeCoordinates) {
  MonoRaster r(4, 32);
  r.DrawLine({2, 3}, {12, 3});
  EXPECT_EQ(r.BlackCount(), 11u);
  EXPECT_TRUE(r.IsBlack(2, 3));
  EXPECT_TRUE(r.IsBlack(12, 3));
  r.FillWhite();
  // A line from far outside still crosses the raster where it should, without walking
  // billions of pixels.
  r.DrawLine({-2000000000, 10}, {2000000000, 10});
  EXPECT_EQ(r.BlackCount(), 32u);
  r.FillWhite();
  r.DrawLine({-50, -50}, {-10, -80});
  EXPECT_TRUE(r.IsAllWhite());
  r.DrawLine({5, 5}, {5, 5});
  EXPECT_EQ(r.BlackCount(), 1u);
}

struct EdgeLineCase {
  const char* name;
  Point from, to;
};

class LineAcrossAnEdge : public ::testing::TestWithParam<EdgeLineCase> {};

// A line is the same pixels wherever the raster ends: the part inside a 32 × 16 raster is
// that of the same line drawn 8 pixels further in on a raster large enough for all of it.
TEST_P(LineAcrossAnEdge, KeepsThePixelsItHasInside) {
  const EdgeLineCase& c = GetParam();
  MonoRaster small(4, 16), large(6, 32);
  small.DrawLine(c.from, c.to);
  large.DrawLine({c.from.x + 8, c.from.y + 8}, {c.to.x + 8, c.to.y + 8});
  size_t inside = 0;
  for (int32_t y = 0; y < small.Height(); ++y) {
    for (int32_t x = 0; x < small.Width(); ++x) {
      EXPECT_EQ(small.IsBlack(x, y), large.IsBlack(x + 8, y + 8)) << "pixel " << x << "," << y;
      inside += large.IsBlack(x + 8, y + 8) ? 1 : 0;
    }
  }
  EXPECT_GT(inside, 0u) << "each case has pixels inside";
  EXPECT_EQ(small.BlackCount(), inside);
}

INSTANTIATE_TEST_SUITE_P(
    MonoRaster, LineAcrossAnEdge,
    ::testing::Values(EdgeLineCase{"FromBelowTheBottomRow", {30, 16}, {2, 15}},
                      EdgeLineCase{"FromAboveTheTopRow", {30, -1}, {2, 0}},
                      EdgeLineCase{"FromLeftOfTheFirstColumn", {-1, 14}, {0, 1}},
                      EdgeLineCase{"FromRightOfTheLastColumn", {32, 14}, {31, 1}},
                      EdgeLineCase{"AcrossACorner", {-3, 5}, {5, -3}},
                      EdgeLineCase{"BothEndsOutside", {-6, 17}, {37, 14}}),
    [](const ::testing::TestParamInfo<EdgeLineCase>& p) { return std::string(p.param.name); });

TEST(MonoRaster, LongLineGrazingAnEdgeStillDrawsIt) {
  // Far longer than the raster and 0.4 pixels below the bottom row's centre along it: its
  // pixels there are that row.
  MonoRaster r(4, 16);
  r.DrawLine({-1500000, 16}, {1000000, 15});
  EXPECT_EQ(r.BlackCount(), 32u);
  for (int32_t x = 0; x < 32; ++x) EXPECT_TRUE(r.IsBlack(x, 15)) << x;
}

TEST(MonoRaster, EllipseIsTheInscribedDisc) {
  MonoRaster r(4, 32);
  r.FillEllipse(10, 10, 16, 16);  // a disc of diameter 6 centred on (13, 13)
  EXPECT_TRUE(r.IsBlack(13, 13));
  EXPECT_TRUE(r.IsBlack(10, 13));
  EXPECT_TRUE(r.IsBlack(15, 12));
  EXPECT_FALSE(r.IsBlack(16, 13));
  EXPECT_FALSE(r.IsBlack(10, 10));  // corners of the box stay white
  EXPECT_FALSE(r.IsBlack(15, 15));
  // Symmetric about the box centre.
  for (int y = 10; y < 16; ++y)
    for (int x = 10; x < 16; ++x) EXPECT_EQ(r.IsBlack(x, y), r.IsBlack(25 - x, 25 - y));
}

TEST(MonoRaster, BezierTouchesItsEndsAndMidpoint) {
  MonoRaster r(8, 64);
  r.DrawBezier({0, 60}, {0, 0}, {60, 0}, {60, 60});
  EXPECT_TRUE(r.IsBlack(0, 60));
  EXPECT_TRUE(r.IsBlack(60, 60));
  // B(0.5) = (30, 15).
  EXPECT_TRUE(r.IsBlack(30, 15) || r.IsBlack(30, 16) || r.IsBlack(30, 14));
  EXPECT_FALSE(r.IsBlack(30, 40));
}

TEST(MonoRaster, OverlapNeedsACommonBlackPixel) {
  MonoRaster a(2, 4), b(2, 4);
  a.SetBlack(3, 2);
  b.SetBlack(4, 2);
  EXPECT_FALSE(BytesOverlap(a, b, 0, 8));
  b.SetBlack(3, 2);
  EXPECT_TRUE(BytesOverlap(a, b, 0, 8));
  // Rows 0..1 do not hold row 2; rows 2..3 do.
  EXPECT_FALSE(RowsOverlap(a, b, 0, 0, 2));
  EXPECT_TRUE(RowsOverlap(a, b, 0, 2, 4));
}

TEST(MonoRaster, RowBandReachingPastTheEndComparesOnlyWhatExists) {
  // A band of whole rows that starts at left / 8 > 0 on the last rows runs past the end
  // of the bytes: the comparison must stop there (ASan checks the rest).
  MonoRaster a(4, 6), b(4, 6);
  a.SetBlack(31, 5);
  b.SetBlack(31, 5);
  EXPECT_TRUE(RowsOverlap(a, b, 24, 4, 6));
  EXPECT_TRUE(BytesOverlap(a, b, 20, 1000));
  EXPECT_FALSE(BytesOverlap(a, b, 100, 10));
  EXPECT_FALSE(BytesOverlap(a, b, -10, 5));
  // Rasters of different sizes compare their common bytes only.
  MonoRaster small(4, 2);
  EXPECT_FALSE(BytesOverlap(a, small, 0, 1000));
}

TEST(FlattenBezier, SamplesEndsAndRoundsHalfUpThenTruncates) {
  Point out[22];
  ASSERT_EQ(FlattenBezier({0, 0}, {10, 40}, {50, 40}, {60, 0}, 21, out), 22);
  EXPECT_EQ(out[0], (Point{0, 0}));
  EXPECT_EQ(out[21], (Point{60, 0}));
  // Symmetric control polygon: samples k and 21 - k mirror about x = 30.
  for (int k = 0; k < 22; ++k) EXPECT_EQ(out[k].y, out[21 - k].y) << k;
  // -5 + 0.5 truncates toward zero to -4.
  FlattenBezier({-5, -5}, {-5, -5}, {-5, -5}, {-5, -5}, 3, out);
  EXPECT_EQ(out[0], (Point{-4, -4}));
  EXPECT_EQ(out[3], (Point{-4, -4}));
  // t = 1/2 of (0,0) (0,0) (7,7) (7,7): 3.5 + 0.5 truncates to 4.
  FlattenBezier({0, 0}, {0, 0}, {7, 7}, {7, 7}, 2, out);
  EXPECT_EQ(out[1], (Point{4, 4}));
  EXPECT_EQ(FlattenBezier({0, 0}, {0, 0}, {0, 0}, {0, 0}, 0, out), 0);
}

}  // namespace
}  // namespace vorla
