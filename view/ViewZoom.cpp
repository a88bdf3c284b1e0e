// Zoom levels, the display copy, scroll geometry and the conversions between client
// pixels, view pixels and document units.
#include <QApplication>
#include <QScrollBar>
#include <algorithm>

#include "core/Units.h"
#include "document/VorlaScanDoc.h"
#include "ui/CommandRouter.h"
#include "view/MainFrameServices.h"
#include "view/ScaledPicture_p.h"
#include "view/VorlaScanView.h"

namespace vorla {

// The largest extent the scroll bars and drawing coordinates take.
constexpr int32_t kMaxExtent = 32767;

int32_t CVorlaScanView::NextZoom(int32_t direction, int32_t zoom) {
  constexpr size_t kCount = std::size(kZoomLevels);
  for (size_t i = 0; i < kCount; ++i) {
    if (kZoomLevels[i] != zoom) continue;
    if (direction == -1) return kZoomLevels[i == 0 ? 0 : i - 1];
    return kZoomLevels[i + 1 < kCount ? i + 1 : i];
  }
  return 100;
}

// The extent is worked out in 64 bits: the zoom box's message can carry any value, and the
// product of a wild zoom and a page's width does not fit in 32.
int CVorlaScanView::CanZoom(int32_t zoom) const {
  if (m_hDisplayImage.IsNull() || zoom <= 0 || zoom > UINT16_MAX) return 0;
  const int64_t w = (int64_t{zoom} * m_doc.GetImageWidth() + 50) / 100;
  const int64_t h = (int64_t{zoom} * m_doc.GetImageHeight() + 50) / 100;
  return w <= kMaxExtent && h <= kMaxExtent ? 1 : 0;
}

int CVorlaScanView::SetZoom(int32_t zoom) {
  if (zoom == m_nZoom || CanZoom(zoom) != 1) return 0;
  const uint16_t old = m_nZoom;
  m_nZoom = static_cast<uint16_t>(zoom);
  BeginWaitCursor();
  const int r = RebuildDisplay(0);
  EndWaitCursor();
  if (r == 0) {
    m_nZoom = old;
    return 0;
  }
  m_frame.ShowZoomInBox(m_nZoom);
  m_router.ScheduleUpdate();
  return r;
}

void CVorlaScanView::SetZoomDirect(int32_t zoom) {
  m_nZoom = static_cast<uint16_t>(zoom);
  RebuildDisplay(0);
}

// The display copy is the binary image with its rows stored top row first: a half turn
// mirrored left to right. It is made again only when forced or while tilting, since the
// zoom is applied while drawing.
int CVorlaScanView::RebuildDisplay(int32_t force) {
  IKImageInfo info;
  if (IKGetImageType(m_doc.GetBinaryImage(), &info) != 1) return 0;
  BeginWaitCursor();
  if (m_hDisplayImage.IsNull() || force == 1 || m_nMode == MODE_TILT) {
    IKImage copy = IKRotation(m_doc.GetBinaryImage(), 18000, 1, 0, 255, 255, 255, nullptr);
    if (copy.IsNull()) {
      EndWaitCursor();
      return 0;
    }
    ReleaseDisplayImage();
    m_hDisplayImage = std::move(copy);
  }
  UpdateScrollSizes();
  m_doc.GetEditor().RenderAnchorBitmap();
  EndWaitCursor();
  m_router.ScheduleUpdate();
  return 1;
}

void CVorlaScanView::ReleaseDisplayImage() {
  IKFreeMemory(m_hDisplayImage);
  m_scaled->Clear();
  m_bmpSnapshot = QImage();
}

void CVorlaScanView::ZoomAbout(int32_t direction, int32_t x, int32_t y) {
  const Point s = ScrollPos();
  x += s.x;
  y += s.y;
  const int32_t old = m_nZoom;
  SetZoom(NextZoom(direction, old));  // on failure the rest still runs at the old zoom
  const Point e = Extent();
  const float r = static_cast<float>(m_nZoom) / static_cast<float>(old);
  int32_t cx = static_cast<int32_t>(static_cast<float>(x) * r);
  int32_t cy = static_cast<int32_t>(static_cast<float>(y) * r);
  if (cx >= e.x) cx = e.x;
  if (cy >= e.y) cy = e.y;
  // Half the outer window, border and scroll bars included, away from the clicked point.
  const int32_t ww = width(), wh = height();
  const int32_t sx = ww < e.x ? std::max(0, cx - ww / 2) : 0;
  const int32_t sy = wh < e.y ? std::max(0, cy - wh / 2) : 0;
  horizontalScrollBar()->setValue(sx);
  verticalScrollBar()->setValue(sy);
  RefreshView();
}

void CVorlaScanView::ZoomAboutCentre(int32_t direction) {
  const Point s = ScrollPos();
  const QSize client = viewport()->size();
  // The view pixel under the middle of the client area, and where it lands at the new zoom.
  const double cx = s.x + client.width() / 2.0;
  const double cy = s.y + client.height() / 2.0;
  const int32_t old = m_nZoom;
  if (SetZoom(NextZoom(direction, old)) != 1) return;
  const double r = static_cast<double>(m_nZoom) / old;
  horizontalScrollBar()->setValue(static_cast<int>(cx * r - client.width() / 2.0));
  verticalScrollBar()->setValue(static_cast<int>(cy * r - client.height() / 2.0));
  RefreshView();
}

int32_t CVorlaScanView::FitZoom() const { return m_doc.ChooseFitZoom(GetScreenRect()); }

void CVorlaScanView::SetShowMarkers(bool all) {
  if (all == m_bShowMarkers) return;
  m_bShowMarkers = all;
  InvalidateAll(true);
  m_router.ScheduleUpdate();
}

void CVorlaScanView::RefreshView() {
  const int32_t mode = m_nMode;
  const int32_t tool = m_nZoomTool;
  SetMode(MODE_EDIT);
  m_bPainted = 0;
  InvalidateAll(true);
  PaintNow();
  SetMode(mode);
  m_nZoomTool = tool;
  UpdateCursor();
}

Point CVorlaScanView::ScrollPos() const {
  return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

Point CVorlaScanView::Extent() const { return m_doc.GetImageExtent(1, m_nZoom); }

// Right and bottom differ on purpose: x stops at W - 1, y at H.
Point CVorlaScanView::ClampToImage(Point& p) const {
  const Point s = ScrollPos();
  p.x += s.x;
  p.y += s.y;
  if (p.x <= 0) p.x = 1;
  if (p.y <= 0) p.y = 1;
  const Point e = Extent();
  if (p.x >= e.x) p.x = e.x - 1;
  if (p.y >= e.y) p.y = e.y;
  return p;
}

int CVorlaScanView::IsInImage(int32_t x, int32_t y) const {
  const Point e = Extent();
  return x >= 0 && x <= e.x && y >= 0 && y <= e.y ? 1 : 0;
}

Point CVorlaScanView::ViewPointToUnits(Point& p, int unchecked) const {
  if (unchecked != 1 && IsInImage(p.x, p.y) == 0) {
    p = {-1, -1};
    return p;
  }
  p = ConvertPoint(p.x, p.y, 0, m_doc.GetResolution(), m_nZoom);
  return p;
}

Rect CVorlaScanView::ClientRectToUnits(Rect& r) const {
  const Point s = ScrollPos();
  r = {r.left + s.x, r.top + s.y, r.right + s.x, r.bottom + s.y};
  const Point e = Extent();
  if (r.left < 0 || r.right > e.x || r.top < 0 || r.bottom > e.y) {
    r = {-1, -1, -1, -1};
    return r;
  }
  r = ConvertRect(r.left, r.top, r.right, r.bottom, 0, m_doc.GetResolution(), m_nZoom);
  return r;
}

// Extent at the zoom; page one tenth of it, line one tenth of the page.
void CVorlaScanView::UpdateScrollSizes() {
  const Point e = Extent();
  const QSize client = viewport()->size();
  QScrollBar* bars[] = {horizontalScrollBar(), verticalScrollBar()};
  const int32_t extents[] = {e.x, e.y};
  const int32_t clients[] = {client.width(), client.height()};
  for (int i = 0; i < 2; ++i) {
    const int32_t page = extents[i] / 10;
    bars[i]->setRange(0, std::max(0, extents[i] - clients[i]));
    bars[i]->setPageStep(std::max(1, page));
    bars[i]->setSingleStep(std::max(1, page / 10));
  }
}

// ---- zoom tools ----

void CVorlaScanView::ToggleZoomTool(int32_t tool) {
  if (m_nZoomTool == tool) {
    SetMode(m_nToolMode);
    return;
  }
  m_nToolMode = m_nMode;
  SetMode(MODE_EDIT);
  m_nZoomTool = tool;
  UpdateCursor();
}

// A left press with a tool: one step about the pointer; the in and out tools switch
// themselves off at their end of the range, leaving the mode as it is.
void CVorlaScanView::ZoomToolPress(Point client) {
  m_ptStart = m_ptPrev = m_ptCur = client;
  switch (m_nZoomTool) {
    case ZOOMTOOL_BOTH:
      if (CanZoom(NextZoom(+1, m_nZoom)) == 1) ZoomAbout(+1, client.x, client.y);
      break;
    case ZOOMTOOL_IN:
      if (m_nZoom < 800) ZoomAbout(+1, client.x, client.y);
      if (m_nZoom >= 800 || CanZoom(NextZoom(+1, m_nZoom)) != 1) m_nZoomTool = ZOOMTOOL_NONE;
      break;
    case ZOOMTOOL_OUT:
      if (m_nZoom > 10) ZoomAbout(-1, client.x, client.y);
      if (m_nZoom <= 10) m_nZoomTool = ZOOMTOOL_NONE;
      break;
    default: break;
  }
  UpdateCursor();
  m_router.ScheduleUpdate();
}

}  // namespace vorla
