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
INSTANTIATE_TEST_SUITE_P(Table, UnitConversion, ::testing::Values(
    ConversionCase{0, 400, 100, 0, 0},
    ConversionCase{0, 75, 800, 0, 0},
    ConversionCase{1, 400, 100, 2, 1},
    ConversionCase{2, 400, 100, 3, 1},
    ConversionCase{127, 400, 100, 200, 81},
    ConversionCase{254, 400, 100, 400, 161},
    ConversionCase{1000, 400, 100, 1575, 635},
    ConversionCase{254, 400, 10, 40, 1613},
    ConversionCase{1, 400, 800, 13, 0},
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
