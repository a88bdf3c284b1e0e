#pragma once
// Document units are 0.1 mm (254 to the inch); pixels are image pixels at zoom 100 or
// screen pixels at the view's zoom. The two directions are not inverse to each other.

#include <cstddef>
#include <cstdint>
#include <vector>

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

// UnitsToPixels at one resolution and zoom for every value of [lo, hi], looked up instead of
// computed: a paint converts tens of thousands of points that share a few thousand
// coordinates. Values outside the range are converted as usual, with the same results.
class UnitsToPixelsTable {
 public:
  // An empty or too wide range (over kMaxEntries values) makes no table.
  UnitsToPixelsTable(uint16_t resolution, int32_t zoom, int32_t lo, int32_t hi);

  int32_t operator()(int32_t value) const {
    const int64_t i = int64_t{value} - m_lo;
    if (i >= 0 && i < static_cast<int64_t>(m_pixels.size()))
      return m_pixels[static_cast<size_t>(i)];
    return UnitsToPixels(value, m_resolution, m_zoom);
  }
  Point operator()(int32_t x, int32_t y) const { return {(*this)(x), (*this)(y)}; }

  static constexpr int64_t kMaxEntries = int64_t{1} << 20;

 private:
  uint16_t m_resolution;
  int32_t m_zoom;
  int32_t m_lo;
  std::vector<int32_t> m_pixels;
};

}  // namespace vorla
