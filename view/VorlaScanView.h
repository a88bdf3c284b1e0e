#pragma once
// The editing view: the binarized picture with the outlines on it, zoomed and scrolled, and
// every pointer and key gesture that edits them. It registers its commands (zoom, editing,
// display) with the main window's command router; the main window reaches it only through
// the members below.

#include <QAbstractScrollArea>
#include <cstdint>

#include "document/DocView.h"

namespace vorla {

class CVorlaScanDoc;
class CCommandRouter;
class IMainFrameServices;

class CVorlaScanView : public QAbstractScrollArea, public IDocView {
  Q_OBJECT

 public:
  CVorlaScanView(CVorlaScanDoc& doc, IMainFrameServices& frame, CCommandRouter& router,
                 QWidget* parent = nullptr);
  ~CVorlaScanView() override;

  CVorlaScanDoc& GetDocument() const { return m_doc; }
  // The edit mode; the main window's busy rule reads it (2, 5, 8, 10 are busy).
  int32_t Mode() const { return m_nMode; }

  // 1 when the picture can be shown at this zoom (the main window's zoom box lists only those).
  int CanZoom(int32_t zoom) const;

  // The zoom box picked a level (queued by the main window).
  void OnSetZoom(int32_t zoom);
  // The threshold slider was let go at this position (queued by the main window).
  void OnSetThreshold(int32_t threshold);

  // IDocView
  void ResetView() override;
  void SetMode(int32_t mode) override;
  void SetZoomDirect(int32_t zoom) override;
  int32_t GetZoom() const override { return m_nZoom; }
  void RebuildDisplayImage(int32_t keepScroll) override;
  Rect GetScreenRect() const override;
  void ShowZoomInZoomBox(int32_t zoom) override;
  void RefreshAllViews() override;
  void SetBackground(int32_t state) override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;

 private:
  CVorlaScanDoc& m_doc;
  IMainFrameServices& m_frame;
  CCommandRouter& m_router;
  int32_t m_nMode = 0;
  int32_t m_nZoom = 100;
  int32_t m_nBackground = kBackgroundPicture;
};

}  // namespace vorla
