#include "view/PainterSurface_p.h"

#include <QPainterPath>
#include <algorithm>
#include <cstdlib>
#include <utility>

namespace vorla {

QColor ToQColor(Color c) { return QColor(c.r, c.g, c.b); }

PainterSurface::PainterSurface(QPainter& painter, const QRect& visible)
    : m_painter(painter), m_visible(visible.adjusted(-4, -4, 4, 4)) {
  m_painter.setRenderHint(QPainter::Antialiasing, false);
  m_painter.setBrush(Qt::NoBrush);
  // Markers may be written straight into an opaque image that is only shifted.
  QPaintDevice* device = painter.device();
  if (device == nullptr || device->devType() != QInternal::Image) return;
  auto* image = static_cast<QImage*>(device);
  const QTransform t = painter.deviceTransform();
  if (t.type() > QTransform::TxTranslate || image->devicePixelRatio() != 1.0 ||
      (image->format() != QImage::Format_RGB32 &&
       image->format() != QImage::Format_ARGB32_Premultiplied))
    return;
  m_direct = image;
  m_bits = image->bits();
  m_stride = image->bytesPerLine();
  m_shift = QPoint(static_cast<int>(t.dx()), static_cast<int>(t.dy()));
  m_directClip = image->rect();
  if (painter.hasClipping())
    m_directClip &= painter.clipBoundingRect().toAlignedRect().translated(m_shift);
  // Lines are written straight only where the clip is one rectangle, so that none reaches
  // between the rectangles of an update region.
  m_lineDirect = !painter.hasClipping() || painter.clipRegion().rectCount() <= 1;
}

// An opaque rectangle straight into the image, clipped.
void PainterSurface::FillDirect(const QRect& r, Color c) {
  const int l = std::max(r.left() + m_shift.x(), m_directClip.left());
  const int rt = std::min(r.right() + m_shift.x(), m_directClip.right());
  const int t = std::max(r.top() + m_shift.y(), m_directClip.top());
  const int b = std::min(r.bottom() + m_shift.y(), m_directClip.bottom());
  if (l > rt || t > b) return;
  const QRgb v = qRgb(c.r, c.g, c.b);
  for (int y = t; y <= b; ++y) {
    auto* line = reinterpret_cast<QRgb*>(m_bits + qsizetype(y) * m_stride);
    std::fill(line + l, line + rt + 1, v);
  }
}

// A rectangle wholly inside the image in image pixels: the pen's one-pixel outline and the
// brush inside, row by row, as Fill would leave them.
void PainterSurface::OutlineDirect(const QRect& r) {
  const QRgb pen = qRgb(m_pen.color.r, m_pen.color.g, m_pen.color.b);
  const QRgb brush = qRgb(m_brush.color.r, m_brush.color.g, m_brush.color.b);
  const int l = r.left(), rt = r.right();
  for (int y = r.top(); y <= r.bottom(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(m_bits + qsizetype(y) * m_stride);
    if (y == r.top() || y == r.bottom()) {
      std::fill(line + l, line + rt + 1, pen);
      continue;
    }
    line[l] = pen;
    line[rt] = pen;
    if (!m_brush.hollow) std::fill(line + l + 1, line + rt, brush);
  }
}

void PainterSurface::Fill(const QRect& r, Color c) {
  if (m_direct) {
    FillDirect(r, c);
  } else {
    m_painter.fillRect(r, ToQColor(c));
  }
}

void PainterSurface::ApplyPen() {
  if (m_penApplied && m_pen == m_painterPen) return;
  auto it = std::find_if(m_pens.begin(), m_pens.end(),
                         [this](const std::pair<Pen, QPen>& p) { return p.first == m_pen; });
  if (it == m_pens.end()) {
    QPen qpen(ToQColor(m_pen.color));
    qpen.setWidth(std::max<int32_t>(m_pen.width, 1));
    qpen.setCosmetic(true);
    if (m_pen.style == PenStyle::Dot) qpen.setDashPattern({1.0, 1.0});
    qpen.setCapStyle(Qt::FlatCap);
    m_pens.emplace_back(m_pen, qpen);
    it = m_pens.end() - 1;
  }
  m_painter.setPen(it->second);
  m_painterPen = m_pen;
  m_penApplied = true;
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
  if (LineDirect(from, p)) return;
  ApplyPen();
  m_painter.drawLine(from.x, from.y, p.x, p.y);
}

// The painter's one-pixel line with flat ends, for the lines it is plain to compute:
// horizontal, vertical and at most one pixel long. The painter walks the longer axis upwards
// and leaves out the last pixel on it; a line of no length is one pixel.
bool PainterSurface::LineDirect(Point from, Point to) {
  if (!m_direct || !m_lineDirect || m_pen.style != PenStyle::Solid || m_pen.width > 1) return false;
  const int64_t dx = int64_t{to.x} - from.x, dy = int64_t{to.y} - from.y;
  const bool axis = dx == 0 || dy == 0;
  if (!axis && (std::abs(dx) > 1 || std::abs(dy) > 1)) return false;
  Point a = from, b = to;
  const bool alongX = std::abs(dx) >= std::abs(dy);
  if (alongX ? dx < 0 : dy < 0) std::swap(a, b);
  const QPoint first(a.x + m_shift.x(), a.y + m_shift.y());
  const int length = static_cast<int>(std::max<int64_t>(std::abs(alongX ? dx : dy), 1));
  const QRect covered = alongX ? QRect(first, QSize(length, 1)) : QRect(first, QSize(1, length));
  if (!m_directClip.contains(covered)) return false;
  const QRgb v = qRgb(m_pen.color.r, m_pen.color.g, m_pen.color.b);
  for (int y = covered.top(); y <= covered.bottom(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(m_bits + qsizetype(y) * m_stride);
    std::fill(line + covered.left(), line + covered.right() + 1, v);
  }
  return true;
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
  ApplyPen();
  QPainterPath path(QPointF(from.x, from.y));
  path.cubicTo(control1.x, control1.y, control2.x, control2.y, end.x, end.y);
  m_painter.drawPath(path);
}

// Right and bottom edges are excluded: the outline runs along left .. right - 1. With the
// one-pixel solid pen of every marker the outline is four filled strips, which costs the
// painter no pen change between a marker and the line after it.
void PainterSurface::Rectangle(const Rect& box) {
  const int32_t l = std::min(box.left, box.right), r = std::max(box.left, box.right);
  const int32_t t = std::min(box.top, box.bottom), b = std::max(box.top, box.bottom);
  if (r - l < 1 || b - t < 1 || Outside(l, t, r, b)) return;
  if (m_pen.style == PenStyle::Solid && m_pen.width <= 1 && m_direct &&
      m_directClip.contains(QRect(l + m_shift.x(), t + m_shift.y(), r - l, b - t))) {
    OutlineDirect(QRect(l + m_shift.x(), t + m_shift.y(), r - l, b - t));
    return;
  }
  if (!m_brush.hollow) Fill(QRect(l, t, r - l, b - t), m_brush.color);
  if (m_pen.style == PenStyle::Solid && m_pen.width <= 1) {
    Fill(QRect(l, t, r - l, 1), m_pen.color);
    Fill(QRect(l, b - 1, r - l, 1), m_pen.color);
    Fill(QRect(l, t, 1, b - t), m_pen.color);
    Fill(QRect(r - 1, t, 1, b - t), m_pen.color);
    return;
  }
  ApplyPen();
  m_painter.drawRect(QRect(l, t, r - l - 1, b - t - 1));
}

// Small ellipses (the markers of control points) are drawn once each into a sprite and then
// copied; larger ones go to the painter directly.
void PainterSurface::Ellipse(const Rect& box) {
  const int32_t l = std::min(box.left, box.right), r = std::max(box.left, box.right);
  const int32_t t = std::min(box.top, box.bottom), b = std::max(box.top, box.bottom);
  if (r - l < 1 || b - t < 1 || Outside(l, t, r, b)) return;
  constexpr int32_t kSpriteMax = 32;
  if (r - l <= kSpriteMax && b - t <= kSpriteMax) {
    m_painter.drawImage(QPoint(l, t), Sprite(r - l, b - t));
    return;
  }
  ApplyPen();
  if (m_brush.hollow) {
    m_painter.drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
    return;
  }
  m_painter.setBrush(ToQColor(m_brush.color));
  m_painter.drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
  m_painter.setBrush(Qt::NoBrush);
}

const QImage& PainterSurface::Sprite(int32_t w, int32_t h) {
  for (const EllipseSprite& s : m_sprites) {
    if (s.w == w && s.h == h && s.pen == m_pen && s.brush == m_brush) return s.image;
  }
  EllipseSprite s{w, h, m_pen, m_brush, QImage(w, h, QImage::Format_ARGB32_Premultiplied)};
  s.image.fill(Qt::transparent);
  {
    QPainter p(&s.image);
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen qpen(ToQColor(m_pen.color));
    qpen.setWidth(std::max<int32_t>(m_pen.width, 1));
    qpen.setCosmetic(true);
    if (m_pen.style == PenStyle::Dot) qpen.setDashPattern({1.0, 1.0});
    qpen.setCapStyle(Qt::FlatCap);
    p.setPen(qpen);
    if (!m_brush.hollow) p.setBrush(ToQColor(m_brush.color));
    p.drawEllipse(QRect(0, 0, w - 1, h - 1));
  }
  m_sprites.push_back(std::move(s));
  return m_sprites.back().image;
}

}  // namespace vorla
