#include "view/PainterSurface_p.h"

#include <QPainterPath>
#include <algorithm>

namespace vorla {

QColor ToQColor(Color c) { return QColor(c.r, c.g, c.b); }

PainterSurface::PainterSurface(QPainter& painter, const QRect& visible)
    : m_painter(painter), m_visible(visible.adjusted(-4, -4, 4, 4)) {
  m_painter.setRenderHint(QPainter::Antialiasing, false);
  SelectPen(m_pen);
  m_painter.setBrush(Qt::NoBrush);
}

void PainterSurface::SelectPen(const Pen& pen) {
  m_pen = pen;
  QPen qpen(ToQColor(pen.color));
  qpen.setWidth(std::max<int32_t>(pen.width, 1));
  qpen.setCosmetic(true);
  if (pen.style == PenStyle::Dot) qpen.setDashPattern({1.0, 1.0});
  qpen.setCapStyle(Qt::FlatCap);
  m_painter.setPen(qpen);
}

bool PainterSurface::Outside(int32_t left, int32_t top, int32_t right, int32_t bottom) const {
  return right < m_visible.left() || left > m_visible.right() || bottom < m_visible.top() ||
         top > m_visible.bottom();
}

void PainterSurface::LineTo(Point p) {
  const Point from = m_pos;
  m_pos = p;
  if (Outside(std::min(from.x, p.x), std::min(from.y, p.y), std::max(from.x, p.x),
              std::max(from.y, p.y)))
    return;
  m_painter.drawLine(from.x, from.y, p.x, p.y);
}

void PainterSurface::PolyBezierTo(Point control1, Point control2, Point end) {
  const Point from = m_pos;
  m_pos = end;
  // The curve lies inside the hull of its four points.
  const int32_t l = std::min({from.x, control1.x, control2.x, end.x});
  const int32_t r = std::max({from.x, control1.x, control2.x, end.x});
  const int32_t t = std::min({from.y, control1.y, control2.y, end.y});
  const int32_t b = std::max({from.y, control1.y, control2.y, end.y});
  if (Outside(l, t, r, b)) return;
  QPainterPath path(QPointF(from.x, from.y));
  path.cubicTo(control1.x, control1.y, control2.x, control2.y, end.x, end.y);
  m_painter.setBrush(Qt::NoBrush);
  m_painter.drawPath(path);
}

// Right and bottom edges are excluded: the outline runs along left .. right - 1.
void PainterSurface::Rectangle(const Rect& box) {
  const int32_t l = std::min(box.left, box.right), r = std::max(box.left, box.right);
  const int32_t t = std::min(box.top, box.bottom), b = std::max(box.top, box.bottom);
  if (r - l < 1 || b - t < 1 || Outside(l, t, r, b)) return;
  if (!m_brush.hollow) m_painter.fillRect(QRect(l, t, r - l, b - t), ToQColor(m_brush.color));
  m_painter.setBrush(Qt::NoBrush);
  m_painter.drawRect(QRect(l, t, r - l - 1, b - t - 1));
}

void PainterSurface::Ellipse(const Rect& box) {
  const int32_t l = std::min(box.left, box.right), r = std::max(box.left, box.right);
  const int32_t t = std::min(box.top, box.bottom), b = std::max(box.top, box.bottom);
  if (r - l < 1 || b - t < 1 || Outside(l, t, r, b)) return;
  if (m_brush.hollow) {
    m_painter.setBrush(Qt::NoBrush);
  } else {
    m_painter.setBrush(ToQColor(m_brush.color));
  }
  m_painter.drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
  m_painter.setBrush(Qt::NoBrush);
}

}  // namespace vorla
