// Painting: the grey surround, the picture (or white paper), the grid, the outlines and
// the current vertex; during a gesture the snapshot taken at its start with the gesture's
// feedback over it.
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <algorithm>

#include "core/Units.h"
#include "document/VorlaScanDoc.h"
#include "view/PainterSurface_p.h"
#include "view/ScaledPicture_p.h"
#include "view/VorlaScanView.h"

namespace vorla {
namespace {

// The colour of grey (disabled) text, which surrounds the canvas.
QColor SurroundColor(const QWidget& w) {
  return w.palette().color(QPalette::Disabled, QPalette::WindowText);
}

QColor FromColorRef(uint32_t bgr) {
  return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

QRect Ordered(Point a, Point b) {
  return QRect(QPoint(std::min(a.x, b.x), std::min(a.y, b.y)),
               QPoint(std::max(a.x, b.x), std::max(a.y, b.y)));
}

// The smallest grid spacing in millimetres drawn at a zoom, 0 when every spacing is.
int32_t MinGridSpacing(int32_t zoom, uint16_t resolution) {
  struct Row {
    int32_t zoom;
    int32_t low;   // resolution below 200 dpi
    int32_t high;  // 200 dpi and above
  };
  static constexpr Row kRows[] = {{10, 20, 10}, {20, 10, 5}, {30, 8, 4}, {40, 5, 3},
                                  {50, 4, 2},   {60, 4, 2},  {70, 3, 2}, {80, 2, 0},
                                  {90, 2, 0},   {100, 2, 0}, {150, 2, 0}};
  for (const Row& r : kRows)
    if (r.zoom == zoom) return resolution < 200 ? r.low : r.high;
  return 0;
}

QPen DottedPen(const QColor& color) {
  QPen pen(color);
  pen.setWidth(1);
  pen.setCosmetic(true);
  pen.setCapStyle(Qt::FlatCap);
  pen.setDashPattern({1.0, 1.0});
  return pen;
}

}  // namespace

void CVorlaScanView::OnDraw(QPainter& painter, const QRect& rect) {
  const Point s = ScrollPos();
  painter.save();
  painter.translate(-s.x, -s.y);
  const QRect viewRect = rect.translated(s.x, s.y);
  const bool fast =
      m_bPainted == 1 && TraitsOf(m_nMode).paintsOverSnapshot && !m_bmpSnapshot.isNull();
  if (fast) {
    FastPaint(painter, viewRect);
  } else {
    FullPaint(painter, viewRect);
    m_bPainted = 1;
  }
  painter.restore();
}

void CVorlaScanView::FullPaint(QPainter& painter, const QRect& viewRect) {
  PaintSurround(painter, viewRect);
  PaintPicture(painter, viewRect);
  PaintGrid(painter);
  PainterSurface surface(painter, viewRect);
  CEditBezier& editor = m_doc.GetEditor();
  editor.DrawPath(surface, m_doc.GetResolution(), m_nZoom,
                  m_bShowMarkers ? CEditBezier::Markers::kAll : CEditBezier::Markers::kEditedLoops);
  editor.DrawCurVertex(surface, m_doc.GetResolution(), m_nZoom);
}

// The client area right of and below the canvas.
void CVorlaScanView::PaintSurround(QPainter& painter, const QRect& viewRect) {
  const Point e = Extent();
  const QRegion outside = QRegion(viewRect) - QRegion(0, 0, e.x, e.y);
  const QColor grey = SurroundColor(*this);
  for (const QRect& r : outside) painter.fillRect(r, grey);
}

void CVorlaScanView::PaintPicture(QPainter& painter, const QRect& viewRect) {
  if (!m_doc.HasBinaryImage()) return;
  const Point e = Extent();
  const QRect canvas = QRect(0, 0, e.x, e.y) & viewRect;
  painter.fillRect(canvas, QColor::fromRgb(kPaperRgb));
  // Hidden, made for symbol data, or no display copy: white paper.
  if (m_nBackground == 0 || !m_doc.HasPicture() || m_hDisplayImage.IsNull()) return;
  // The picture covers w × z ÷ 100 by h × z ÷ 100 pixels; its padding bits never show.
  const DibLayout& layout = m_hDisplayImage.Layout();
  const QRect picture(0, 0, static_cast<int>(int64_t{layout.width} * m_nZoom / 100),
                      static_cast<int>(int64_t{layout.height} * m_nZoom / 100));
  const QRect need = picture & viewRect;
  if (need.isEmpty()) return;
  // Keep a quarter of the client area around what shows, so that scrolling a little reuses
  // the band.
  const Point s = ScrollPos();
  const QSize c = viewport()->size();
  const QRect band = QRect(QPoint(s.x, s.y), c)
                         .adjusted(-c.width() / 4, -c.height() / 4, c.width() / 4, c.height() / 4) &
                     picture;
  m_scaled->Draw(painter, m_hDisplayImage, m_nZoom, need, band, kInkRgb, kPaperRgb);
}

// Lines one step apart from one step off the corner, the step in single precision; only the
// visible parts are drawn, starting on an even pixel so that the dots stay in phase.
void CVorlaScanView::PaintGrid(QPainter& painter) {
  if (!m_doc.HasBinaryImage() || m_gridDlg.m_bDisp == 0) return;
  const int32_t g = m_gridDlg.m_nSpacing;
  const uint16_t resolution = m_doc.GetResolution();
  if (g < MinGridSpacing(m_nZoom, resolution)) return;
  const float step = static_cast<float>(g / 25.4 * resolution * m_nZoom / 100);
  if (!(step >= 1.0f)) return;
  const Point e = Extent();
  const QRect clip = painter.clipBoundingRect().toAlignedRect().isEmpty()
                         ? QRect(0, 0, e.x, e.y)
                         : painter.clipBoundingRect().toAlignedRect();
  const QRect visible = clip & QRect(0, 0, e.x, e.y);
  if (visible.isEmpty()) return;
  painter.save();
  painter.setPen(DottedPen(FromColorRef(m_gridColor)));
  const int x0 = visible.left() & ~1, x1 = visible.right() + 1;
  const int y0 = visible.top() & ~1, y1 = visible.bottom() + 1;
  float acc = step;
  for (int32_t y = static_cast<int32_t>(acc); y < e.y; y = static_cast<int32_t>(acc)) {
    if (y >= visible.top() && y <= visible.bottom()) painter.drawLine(x0, y, x1, y);
    if (y > visible.bottom()) break;
    acc = acc + step;
  }
  acc = step;
  for (int32_t x = static_cast<int32_t>(acc); x < e.x; x = static_cast<int32_t>(acc)) {
    if (x >= visible.left() && x <= visible.right()) painter.drawLine(x, y0, x, y1);
    if (x > visible.right()) break;
    acc = acc + step;
  }
  painter.restore();
}

void CVorlaScanView::FastPaint(QPainter& painter, const QRect& viewRect) {
  PaintSnapshot(painter);
  painter.save();
  QPen black(Qt::black);
  black.setWidth(1);
  black.setCosmetic(true);
  painter.setPen(black);
  painter.setBrush(Qt::NoBrush);
  const bool drawn = !(m_ptStart == m_ptCur);
  switch (m_nMode) {
    case MODE_SELECT_RECT:
      if (drawn) {
        const QRect r = Ordered(m_ptStart, m_ptCur);
        // Right and bottom edges excluded, as every rectangle here.
        painter.drawRect(QRect(r.left(), r.top(), r.width() - 2, r.height() - 2));
        m_ptPrev = m_ptCur;
      }
      break;
    case MODE_TILT:
      if (drawn) {
        painter.drawLine(m_ptStart.x, m_ptStart.y, m_ptCur.x, m_ptCur.y);
        m_ptPrev = m_ptCur;
      }
      break;
    case MODE_ADD_POLYGON:
      if (drawn) {
        painter.drawLine(m_ptStart.x, m_ptStart.y, m_ptCur.x, m_ptCur.y);
        m_ptPrev = m_ptCur;
      }
      if (!m_polyPoints.empty()) {
        QPolygon line;
        for (const Point& u : m_polyPoints) {
          const Point p = ConvertPoint(u.x, u.y, 1, m_doc.GetResolution(), m_nZoom);
          line << QPoint(p.x, p.y);
        }
        painter.drawPolyline(line);
      }
      break;
    case MODE_ADD_CIRCLE:
      if (drawn || !(m_ptPrev == m_ptStart)) {
        const QRect r = Ordered(m_ptStart, m_ptCur);
        if (r.width() > 1 && r.height() > 1)
          painter.drawEllipse(QRect(r.left(), r.top(), r.width() - 2, r.height() - 2));
        m_ptPrev = m_ptCur;
      }
      break;
    default: break;
  }
  painter.restore();
  PainterSurface surface(painter, viewRect);
  m_doc.GetEditor().DrawCurVertexDotted(surface, m_doc.GetResolution(), m_nZoom, m_bMoved);
  const Point offset{m_ptCur.x - m_ptStart.x, m_ptCur.y - m_ptStart.y};
  m_doc.DrawSelectedLoops(surface, nullptr, &offset);
}

// The snapshot covers the client area exactly.
void CVorlaScanView::PaintSnapshot(QPainter& painter) {
  const Point s = ScrollPos();
  painter.drawImage(QPoint(s.x, s.y), m_bmpSnapshot);
}

// What the client area shows now: a full paint into an image of its size. The painted flag
// is left as it was, since the window itself has not been painted.
void CVorlaScanView::TakeSnapshot() {
  // The old snapshot goes first: what is still to be painted must be painted in full, not
  // copied from the snapshot of an earlier gesture.
  m_bmpSnapshot = QImage();
  PaintNow();
  QImage shot(viewport()->size(), QImage::Format_RGB32);
  if (shot.isNull()) {
    m_bmpSnapshot = QImage();
    return;
  }
  const int32_t painted = m_bPainted;
  {
    QPainter painter(&shot);
    const Point s = ScrollPos();
    painter.translate(-s.x, -s.y);
    FullPaint(painter, QRect(QPoint(s.x, s.y), shot.size()));
  }
  m_bPainted = painted;
  m_bmpSnapshot = std::move(shot);
}

// Commands 32828 and 32809: picture shown or hidden.
void CVorlaScanView::ToggleBackground() {
  m_nBackground = m_nBackground == kBackgroundPicture ? 0 : kBackgroundPicture;
  const int32_t mode = m_nMode;
  SetMode(MODE_EDIT);
  InvalidateAll();
  PaintNow();
  SetMode(mode);
}

}  // namespace vorla
