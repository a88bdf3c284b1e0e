#pragma once
// The engine's drawing surface on a QPainter. Shapes wholly outside the area being painted
// are skipped before they reach the painter: a full page holds tens of thousands of markers
// and most of them are off screen at large zooms.

#include <QPainter>
#include <QRect>

#include "editor/DrawingSurface.h"

namespace vorla {

class PainterSurface final : public DrawingSurface {
 public:
  // visible: the area being painted, in the painter's coordinates.
  PainterSurface(QPainter& painter, const QRect& visible);

  void SetBkModeTransparent() override {}
  Pen CurrentPen() const override { return m_pen; }
  void SelectPen(const Pen& pen) override;
  Brush CurrentBrush() const override { return m_brush; }
  void SelectBrush(const Brush& brush) override { m_brush = brush; }

  void MoveTo(Point p) override { m_pos = p; }
  void LineTo(Point p) override;
  void PolyBezierTo(Point control1, Point control2, Point end) override;
  void Rectangle(const Rect& box) override;
  void Ellipse(const Rect& box) override;

 private:
  bool Outside(int32_t left, int32_t top, int32_t right, int32_t bottom) const;

  QPainter& m_painter;
  QRect m_visible;  // widened by the widest pen
  Pen m_pen;
  Brush m_brush;
  Point m_pos;
};

QColor ToQColor(Color c);

}  // namespace vorla
