#pragma once
// Document units are 0.1 mm (254 to the inch); pixels are image pixels at zoom 100 or
// screen pixels at the view's zoom. The two directions are not inverse to each other.

#include <cstdint>

#include "core/Geometry.h"

namespace vorla {

constexpr int32_t kUnitsPerInch = 254;

// q = v × r ÷ 254 × z ÷ 100 in double, rounded to single precision, then half away from
// zero through single precision again, then truncated.
int32_t UnitsToPixels(int32_t value, uint16_t resolution, int32_t zoom);
// q = v × 254 ÷ r ÷ z × 100, rounded the same way.
int32_t PixelsToUnits(int32_t value, uint16_t resolution, int32_t zoom);

// toPixels nonzero: units to pixels; zero: pixels to units.
int32_t ConvertLength(int32_t value, int toPixels, uint16_t resolution, int32_t zoom);
Point ConvertPoint(int32_t x, int32_t y, int toPixels, uint16_t resolution, int32_t zoom);
Rect ConvertRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int toPixels,
                 uint16_t resolution, int32_t zoom);

}  // namespace vorla
