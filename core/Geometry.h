#pragma once
// Small value types shared by every layer: integer points and rectangles.

#include <cstdint>

namespace vorla {

struct Point {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// Edges as stored; whether right and bottom are inclusive is said where a rectangle is used.
struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace vorla
