#include <gtest/gtest.h>

#include "core/Units.h"

namespace vorla {
namespace {

struct ConversionCase {
  int32_t value;
  uint16_t resolution;
  int32_t zoom;
  int32_t toPixels;
  int32_t toUnits;
};

class UnitConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(UnitConversion, BothDirectionsAndSymmetry) {
  const auto& c = GetParam();
  EXPECT_EQ(UnitsToPixels(c.value, c.resolution, c.zoom), c.toPixels);
  EXPECT_EQ(PixelsToUnits(c.value, c.resolution, c.zoom), c.toUnits);
  // Rounding is half away from zero, so negating the input negates the result.
  EXPECT_EQ(UnitsToPixels(-c.value, c.resolution, c.zoom), -c.toPixels);
  EXPECT_EQ(PixelsToUnits(-c.value, c.resolution, c.zoom), -c.toUnits);
  EXPECT_EQ(ConvertLength(c.value, 1, c.resolution, c.zoom), c.toPixels);
  EXPECT_EQ(ConvertLength(c.value, 0, c.resolution, c.zoom), c.toUnits);
}

// Values worked out by hand from q = v*r/254*z/100 (and v*254/r/z*100), rounded half away.
INSTANTIATE_TEST_SUITE_P(
    Table, UnitConversion,
    ::testing::Values(ConversionCase{0, 400, 100, 0, 0}, ConversionCase{0, 75, 800, 0, 0},
                      ConversionCase{1, 400, 100, 2, 1}, ConversionCase{2, 400, 100, 3, 1},
                      ConversionCase{127, 400, 100, 200, 81},
                      ConversionCase{254, 400, 100, 400, 161},
                      ConversionCase{1000, 400, 100, 1575, 635},
                      ConversionCase{254, 400, 10, 40, 1613}, ConversionCase{1, 400, 800, 13, 0},
                      ConversionCase{254, 600, 100, 600, 108},
                      ConversionCase{400, 400, 100, 630, 254}));

TEST(UnitConversion, ExamplesOfTheContract) {
  EXPECT_EQ(UnitsToPixels(-1, 400, 100), -2);
  EXPECT_EQ(UnitsToPixels(-127, 400, 100), -200);
  // Not inverse: there and back moves the value.
  EXPECT_EQ(PixelsToUnits(UnitsToPixels(1, 400, 100), 400, 100), 1);
  EXPECT_EQ(UnitsToPixels(PixelsToUnits(2, 400, 100), 400, 100), 2);
  EXPECT_EQ(UnitsToPixels(PixelsToUnits(1, 400, 100), 400, 100), 2);
}

TEST(UnitConversion, DegenerateResolutionOrZoomStaysDefined) {
  EXPECT_EQ(PixelsToUnits(10, 0, 100), 0);
  EXPECT_EQ(PixelsToUnits(10, 400, 0), 0);
  EXPECT_EQ(UnitsToPixels(10, 0, 100), 0);
  EXPECT_EQ(UnitsToPixels(2147483647, 65535, 800), 2147483647);
}

TEST(UnitConversion, PointsAndRectanglesConvertEachCoordinate) {
  EXPECT_EQ(ConvertPoint(127, -1, 1, 400, 100), (Point{200, -2}));
  EXPECT_EQ(ConvertRect(1, 2, 127, 254, 1, 400, 100), (Rect{2, 3, 200, 400}));
  EXPECT_EQ(ConvertRect(1, 2, 127, 254, 0, 400, 100), (Rect{1, 1, 81, 161}));
}

}  // namespace
}  // namespace vorla

namespace vorla {
namespace {

// The table gives what the conversion gives, inside its range (where the halves decided by
// single precision lie) and outside it, at every zoom level and common resolutions.
TEST(UnitsToPixelsTable, SameAsTheConversion) {
  for (const int dpi : {72, 150, 200, 254, 300, 400, 600, 1200}) {
    const auto resolution = static_cast<uint16_t>(dpi);
    for (const int32_t zoom : {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 150, 200, 400, 800}) {
      const UnitsToPixelsTable table(resolution, zoom, -300, 6000);
      for (int32_t v = -400; v <= 6100; ++v)
        ASSERT_EQ(table(v), UnitsToPixels(v, resolution, zoom))
            << v << " " << resolution << " " << zoom;
    }
  }
  const UnitsToPixelsTable none(400, 100, 10, 5);  // empty range: every value converted
  EXPECT_EQ(none(7), UnitsToPixels(7, 400, 100));
  const UnitsToPixelsTable wide(400, 100, INT32_MIN, INT32_MAX);  // too wide: no table
  EXPECT_EQ(wide(INT32_MAX), UnitsToPixels(INT32_MAX, 400, 100));
  EXPECT_EQ(wide(INT32_MIN), UnitsToPixels(INT32_MIN, 400, 100));
  EXPECT_EQ(wide(123, -45), (Point{UnitsToPixels(123, 400, 100), UnitsToPixels(-45, 400, 100)}));
}

}  // namespace
}  // namespace vorla
