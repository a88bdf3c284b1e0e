#pragma once
// A drawing surface that keeps every drawing call with the pen and brush in effect, for
// tests that check geometry, colours and order, and for benchmarks. With recording off it
// only counts.

#include <cstddef>
#include <string>
#include <vector>

#include "editor/DrawingSurface.h"

namespace vorla {

enum class DrawOp { MoveTo, LineTo, Bezier, Rectangle, Ellipse };

struct DrawCall {
  DrawOp op = DrawOp::MoveTo;
  // MoveTo/LineTo: pts[0]; Bezier: control 1, control 2, end; shapes: box.
  Point pts[3] = {};
  Rect box = {};
  Pen pen;
  Brush brush;
};

class RecordingSurface : public DrawingSurface {
 public:
  explicit RecordingSurface(bool record = true) : m_record(record) {}

  void SetBkModeTransparent() override { m_transparent = true; }
  Pen CurrentPen() const override { return m_pen; }
  void SelectPen(const Pen& pen) override { m_pen = pen; }
  Brush CurrentBrush() const override { return m_brush; }
  void SelectBrush(const Brush& brush) override { m_brush = brush; }

  void MoveTo(Point p) override;
  void LineTo(Point p) override;
  void PolyBezierTo(Point control1, Point control2, Point end) override;
  void Rectangle(const Rect& box) override;
  void Ellipse(const Rect& box) override;

  const std::vector<DrawCall>& Calls() const { return m_calls; }
  size_t CallCount() const { return m_count; }
  bool IsTransparent() const { return m_transparent; }
  Point Position() const { return m_position; }
  void Clear();

 private:
  void Add(DrawCall call);

  bool m_record;
  bool m_transparent = false;
  Pen m_pen;
  Brush m_brush;
  Point m_position;
  std::vector<DrawCall> m_calls;
  size_t m_count = 0;
};

// One line per call, for failure messages: "line 3,4 pen solid/1/255,0,0"; shapes add
// their brush.
std::string Describe(const DrawCall& call);

}  // namespace vorla
