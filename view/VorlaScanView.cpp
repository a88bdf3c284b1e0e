#include "view/VorlaScanView.h"

#include <QApplication>
#include <QCursor>

#include "document/VorlaScanDoc.h"
#include "view/CommandRouter.h"
#include "view/MainFrameServices.h"

namespace vorla {

CVorlaScanView::CVorlaScanView(CVorlaScanDoc& doc, IMainFrameServices& frame,
                               CCommandRouter& router, QWidget* parent)
    : QAbstractScrollArea(parent), m_doc(doc), m_frame(frame), m_router(router) {
  m_doc.SetView(this);
}

CVorlaScanView::~CVorlaScanView() {
  if (m_doc.GetView() == this) m_doc.SetView(nullptr);
}

int CVorlaScanView::CanZoom(int32_t zoom) const {
  if (!m_doc.HasBinaryImage()) return 0;
  const Point extent = m_doc.GetImageExtent(1, zoom);
  return extent.x <= 32767 && extent.y <= 32767 ? 1 : 0;
}

void CVorlaScanView::OnSetZoom(int32_t zoom) { SetZoomDirect(zoom); }
void CVorlaScanView::OnSetThreshold(int32_t threshold) { m_frame.SetThresholdPos(threshold); }

void CVorlaScanView::ResetView() { viewport()->update(); }
void CVorlaScanView::SetMode(int32_t mode) { m_nMode = mode; }
void CVorlaScanView::SetZoomDirect(int32_t zoom) { m_nZoom = zoom; }
void CVorlaScanView::RebuildDisplayImage(int32_t) { viewport()->update(); }

Rect CVorlaScanView::GetScreenRect() const {
  const QPoint origin = viewport()->mapToGlobal(QPoint(0, 0));
  return Rect{origin.x(), origin.y(), origin.x() + viewport()->width(),
              origin.y() + viewport()->height()};
}

void CVorlaScanView::ShowZoomInZoomBox(int32_t zoom) { m_frame.ShowZoomInBox(zoom); }
void CVorlaScanView::RefreshAllViews() { viewport()->update(); }
void CVorlaScanView::SetBackground(int32_t state) { m_nBackground = state; }
void CVorlaScanView::BeginWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
void CVorlaScanView::EndWaitCursor() { QApplication::restoreOverrideCursor(); }

}  // namespace vorla
