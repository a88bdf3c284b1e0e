#pragma once
// The drawing surface the engine paints the path on: pens with a style, width and colour,
// solid brushes, the current position, lines, cubic Beziers, rectangles and ellipses.
// The view implements it on its painter; tests and benchmarks record the calls.

#include <cstdint>

#include "core/Geometry.h"

namespace vorla {

struct Color {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Color kBlack{0, 0, 0};
inline constexpr Color kWhite{255, 255, 255};
inline constexpr Color kRed{255, 0, 0};
inline constexpr Color kBlue{0, 0, 255};
inline constexpr Color kGreen{0, 164, 0};

enum class PenStyle { Solid, Dot };

struct Pen {
  PenStyle style = PenStyle::Solid;
  int32_t width = 1;
  Color color = kBlack;
  friend bool operator==(const Pen&, const Pen&) = default;
};

// hollow: interiors are left unpainted (the surface's default brush).
struct Brush {
  bool hollow = true;
  Color color = kWhite;
  friend bool operator==(const Brush&, const Brush&) = default;
};

class DrawingSurface {
 public:
  virtual ~DrawingSurface() = default;

  // Text and dotted pens leave the gaps unpainted.
  virtual void SetBkModeTransparent() = 0;
  virtual Pen CurrentPen() const = 0;
  virtual void SelectPen(const Pen& pen) = 0;
  virtual Brush CurrentBrush() const = 0;
  virtual void SelectBrush(const Brush& brush) = 0;

  virtual void MoveTo(Point p) = 0;
  // A line from the current position to p, which becomes the current position.
  virtual void LineTo(Point p) = 0;
  // A cubic Bezier from the current position; end becomes the current position.
  virtual void PolyBezierTo(Point control1, Point control2, Point end) = 0;
  // Box with right and bottom edges excluded; outline with the pen, inside with the brush.
  virtual void Rectangle(const Rect& box) = 0;
  virtual void Ellipse(const Rect& box) = 0;
};

// Puts back the pen and brush a drawing operation found on the surface.
class SurfaceStateGuard {
 public:
  explicit SurfaceStateGuard(DrawingSurface& surface)
      : m_surface(surface), m_pen(surface.CurrentPen()), m_brush(surface.CurrentBrush()) {}
  ~SurfaceStateGuard() {
    m_surface.SelectPen(m_pen);
    m_surface.SelectBrush(m_brush);
  }
  SurfaceStateGuard(const SurfaceStateGuard&) = delete;
  SurfaceStateGuard& operator=(const SurfaceStateGuard&) = delete;

 private:
  DrawingSurface& m_surface;
  Pen m_pen;
  Brush m_brush;
};

}  // namespace vorla
