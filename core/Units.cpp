#include "core/Units.h"

#include <cmath>
#include <limits>

namespace vorla {

namespace {

// Both single-precision roundings are part of the result: they decide some halves.
int32_t RoundHalfAwayThroughFloat(double q, int32_t sign) {
  const float single = static_cast<float>(q);
  const float shifted = sign < 0 ? single - 0.5f : single + 0.5f;
  // A zero resolution or zoom gives an infinite quotient; keep the conversion defined.
  if (!std::isfinite(shifted)) return 0;
  constexpr float kMax = 2147483520.0f;  // largest float below 2^31
  if (shifted >= kMax) return std::numeric_limits<int32_t>::max();
  if (shifted <= -kMax) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(shifted);
}

}  // namespace

int32_t UnitsToPixels(int32_t value, uint16_t resolution, int32_t zoom) {
  const double q = static_cast<double>(value) * resolution / 254.0 * zoom / 100.0;
  return RoundHalfAwayThroughFloat(q, value);
}

int32_t PixelsToUnits(int32_t value, uint16_t resolution, int32_t zoom) {
  const double q = static_cast<double>(value) * 254.0 / resolution / zoom * 100.0;
  return RoundHalfAwayThroughFloat(q, value);
}

int32_t ConvertLength(int32_t value, int toPixels, uint16_t resolution, int32_t zoom) {
  return toPixels ? UnitsToPixels(value, resolution, zoom) : PixelsToUnits(value, resolution, zoom);
}

Point ConvertPoint(int32_t x, int32_t y, int toPixels, uint16_t resolution, int32_t zoom) {
  return {ConvertLength(x, toPixels, resolution, zoom),
          ConvertLength(y, toPixels, resolution, zoom)};
}

UnitsToPixelsTable::UnitsToPixelsTable(uint16_t resolution, int32_t zoom, int32_t lo, int32_t hi)
    : m_resolution(resolution), m_zoom(zoom), m_lo(lo) {
  if (hi < lo || int64_t{hi} - lo + 1 > kMaxEntries) return;
  m_pixels.resize(static_cast<size_t>(int64_t{hi} - lo + 1));
  for (size_t i = 0; i < m_pixels.size(); ++i)
    m_pixels[i] =
        UnitsToPixels(static_cast<int32_t>(lo + static_cast<int64_t>(i)), resolution, zoom);
}

Rect ConvertRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int toPixels,
                 uint16_t resolution, int32_t zoom) {
  return {ConvertLength(left, toPixels, resolution, zoom),
          ConvertLength(top, toPixels, resolution, zoom),
          ConvertLength(right, toPixels, resolution, zoom),
          ConvertLength(bottom, toPixels, resolution, zoom)};
}

}  // namespace vorla
