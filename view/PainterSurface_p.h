#pragma once
// The engine's drawing surface on a QPainter. A full page holds tens of thousands of markers,
// each drawn with its own pen selected and put back around it, and most of them off screen
// at large zooms: so shapes wholly outside the area being painted are skipped, and a pen
// reaches the painter only when a shape is really drawn with it. The painter's brush stays
// empty between shapes; a filled shape sets and clears it.

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <utility>
#include <vector>

#include "editor/DrawingSurface.h"

namespace vorla {

class PainterSurface final : public DrawingSurface {
 public:
  // visible: the area being painted, in the painter's coordinates.
  PainterSurface(QPainter& painter, const QRect& visible);

  void SetBkModeTransparent() override {}
  Pen CurrentPen() const override { return m_pen; }
  void SelectPen(const Pen& pen) override { m_pen = pen; }
  Brush CurrentBrush() const override { return m_brush; }
  void SelectBrush(const Brush& brush) override { m_brush = brush; }

  void MoveTo(Point p) override { m_pos = p; }
  void LineTo(Point p) override;
  void PolyBezierTo(Point control1, Point control2, Point end) override;
  void Rectangle(const Rect& box) override;
  void Ellipse(const Rect& box) override;

 private:
  bool Outside(int32_t left, int32_t top, int32_t right, int32_t bottom) const;
  // Gives the painter the selected pen unless it already holds it.
  void ApplyPen();
  void Fill(const QRect& r, Color c);
  void FillDirect(const QRect& r, Color c);
  void OutlineDirect(const QRect& r);
  bool LineDirect(Point from, Point to);
  // A w × h ellipse in the selected pen and brush, on transparent.
  const QImage& Sprite(int32_t w, int32_t h);

  struct EllipseSprite {
    int32_t w;
    int32_t h;
    Pen pen;
    Brush brush;
    QImage image;
  };

  QPainter& m_painter;
  QRect m_visible;  // widened by the widest pen
  Pen m_pen;
  Pen m_painterPen;  // what the painter holds
  bool m_penApplied = false;
  std::vector<std::pair<Pen, QPen>> m_pens;  // the few pens of a paint, made once each
  std::vector<EllipseSprite> m_sprites;
  // The painter's image when markers can be written into it directly, else null.
  QImage* m_direct = nullptr;
  uchar* m_bits = nullptr;
  qsizetype m_stride = 0;
  QPoint m_shift;      // painter coordinates to image pixels
  QRect m_directClip;  // image pixels that may be written
  bool m_lineDirect = false;
  Brush m_brush;
  Point m_pos;
};

QColor ToQColor(Color c);

}  // namespace vorla
