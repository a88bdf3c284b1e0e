#pragma once
// The editing view: the binarized picture with the outlines on it, zoomed and scrolled, and
// every pointer and key gesture that edits them. It registers its commands (zoom, editing,
// display) with the main window's command router; the main window reaches it only through
// the members below.
//
// Coordinates: view pixels cover the whole zoomed canvas from (0, 0) at its top-left corner;
// client pixels are view pixels minus the scroll position; document units are 0.1 mm.

#include <QAbstractScrollArea>
#include <QImage>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Geometry.h"
#include "document/DocView.h"
#include "document/VorlaScanDoc.h"
#include "imaging/ImagingKit.h"
#include "view/EditModeTraits.h"
#include "view/GridSelDlg.h"
#include "view/LongWork.h"
#include "view/ScaledPicture_p.h"

class QPainter;

namespace vorla {

class CCommandRouter;
class IMainFrameServices;
class ScaledPicture;

// Zoom tools (m_nZoomTool).
inline constexpr int32_t ZOOMTOOL_NONE = 0;
inline constexpr int32_t ZOOMTOOL_IN = 1;
inline constexpr int32_t ZOOMTOOL_OUT = 2;
inline constexpr int32_t ZOOMTOOL_BOTH = 3;

// The fourteen zoom levels, ascending.
inline constexpr int32_t kZoomLevels[] = {10, 20, 30,  40,  50,  60,  70,
                                          80, 90, 100, 150, 200, 400, 800};

// The picture's two colours on screen.
inline constexpr QRgb kInkRgb = 0xFF8090C0u;    // RGB(128, 144, 192)
inline constexpr QRgb kPaperRgb = 0xFFFFFFFFu;  // white

class CVorlaScanView : public QAbstractScrollArea, public IDocView {
  Q_OBJECT

 public:
  CVorlaScanView(CVorlaScanDoc& doc, IMainFrameServices& frame, CCommandRouter& router,
                 QWidget* parent = nullptr);
  ~CVorlaScanView() override;

  // The edit mode (MODE_...); the main window reads its traits (TraitsOf).
  int32_t Mode() const { return m_nMode; }

  // The zoom box picked a level (queued by the main window).
  void OnSetZoom(int32_t zoom);
  // The threshold slider was let go at this position (queued by the main window).
  void OnSetThreshold(int32_t threshold);

  // IDocView
  void ResetView() override;
  void SetMode(int32_t mode) override;
  void SetZoomDirect(int32_t zoom) override;
  int32_t GetZoom() const override { return m_nZoom; }
  void RebuildDisplayImage(int32_t force) override;
  Rect GetScreenRect() const override;
  void ShowZoomInZoomBox(int32_t zoom) override;
  void RefreshAllViews() override;
  void SetBackground(int32_t state) override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;

  // ---- zoom and coordinates ----
  // The neighbouring level (direction -1 smaller, otherwise larger); 100 for a non-level.
  static int32_t NextZoom(int32_t direction, int32_t zoom);
  // 1 when the display copy exists and the extent at zoom fits in 32767 pixels both ways.
  int CanZoom(int32_t zoom) const;
  // 1 when the zoom changed; 0 when it already was that zoom, refused or not rebuilt.
  int SetZoom(int32_t zoom);
  // 1 on success; keeps the old display copy when a new one cannot be made.
  int RebuildDisplay(int32_t force);
  void ReleaseDisplayImage();
  // One zoom step keeping the clicked client point in view.
  void ZoomAbout(int32_t direction, int32_t x, int32_t y);
  // One zoom step keeping the point at the middle of the client area where it is.
  void ZoomAboutCentre(int32_t direction);
  // The largest zoom level at which the whole picture fits the view, as opening chooses it.
  int32_t FitZoom() const;
  // Repaints the whole view at once with a full paint.
  void RefreshView();
  // Client point to view pixels, kept inside the extent (1 .. W - 1, 1 .. H).
  Point ClampToImage(Point& p) const;
  int IsInImage(int32_t x, int32_t y) const;
  // View pixels to units; outside the extent (-1, -1) unless unchecked.
  Point ViewPointToUnits(Point& p, int unchecked) const;
  // Client rectangle to units, or (-1, -1, -1, -1) when it leaves the extent.
  Rect ClientRectToUnits(Rect& r) const;
  Point ScrollPos() const;
  Point Extent() const;  // image extent in view pixels at the current zoom

  // ---- modes and gestures ----
  void SelectVertex(int32_t index);
  // Rounds p (units) to the nearest grid point when snapping is on.
  void SnapToGrid(Point& p, int onlyIfAnchor) const;
  void UpdateCursor();
  void InvalidateLineBand(Point p1, Point p2);
  void UpdateGesture(Point q);
  // Tilt angle in hundredths of a degree of the line d, or -1 for a line of no length.
  static int32_t TiltAngle(Point d);

  // ---- painting ----
  // Paints the region rect (client pixels) of the view onto painter, whose origin is the
  // client area's top-left corner.
  void OnDraw(QPainter& painter, const QRect& rect);
  void TakeSnapshot();
  void ToggleBackground();

  // ---- state for the main window and tests ----
  int32_t ZoomTool() const { return m_nZoomTool; }
  int32_t Background() const { return m_nBackground; }
  bool HasDisplayImage() const { return !m_hDisplayImage.IsNull(); }
  bool PolygonInput() const { return m_bPolygonInput != 0; }
  const std::vector<Point>& PolygonPoints() const { return m_polyPoints; }
  const CGridSelDlg& GridDialog() const { return m_gridDlg; }
  Point GestureStart() const { return m_ptStart; }
  Point GestureCurrent() const { return m_ptCur; }
  // How often the scaled picture was made; repaints at one zoom reuse it.
  int PictureBuilds() const;
  // Runs a zoom tool command's toggle (32789, 32790, 32804).
  void ToggleZoomTool(int32_t tool);
  // Whether every point of the outlines gets its marker, or only those of the loops being
  // edited (the current vertex's and the selected ones).
  void SetShowMarkers(bool all);
  bool ShowMarkers() const { return m_bShowMarkers; }
  // The window's long work (the document's long operations run through it).
  CLongWork& LongWork() { return m_longWork; }
  // A rotation of the picture by angle hundredths of a degree as long work, the display and
  // the view following it: 1 turned, 0 failed (the user was told), -1 cancelled or refused.
  int RunRotation(CVorlaScanDoc::PictureWork work);
  // The document's work as long work: prepare (when given) and the run on the worker, the
  // finish here. The finish's result (1 done, 0 failed), 0 when the work ran out of memory,
  // -1 when it was cancelled, overtaken or refused (other work under way, or prepare said no).
  using PrepareWork = std::function<bool(CVorlaScanDoc::PictureWork&, const CancelFlag&)>;
  int RunDocumentWork(CVorlaScanDoc::PictureWork work, const QString& text,
                      PrepareWork prepare = {});
  // After the document's history took a step (undo or redo): the display copy, the slider
  // and the picture follow it.
  void AfterHistoryStep();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  // One mode's pointer handlers, chosen by m_nMode (ViewPointer.cpp).
  struct PointerHandlers {
    void (CVorlaScanView::*press)(Point view, Point units);
    // units may come back snapped to the grid; the readout shows them.
    void (CVorlaScanView::*move)(Point view, Point& units, bool left);
    void (CVorlaScanView::*release)(Point client, Rect band, Point offset);
  };
  static const PointerHandlers& HandlersFor(int32_t mode);

  void RegisterCommands();
  void UpdateScrollSizes();
  void Capture();
  void Release();
  void InvalidateAll(bool erase = false);
  void InvalidateClient(const QRect& r);
  void PaintNow();
  void InvalidateVertexFrame(const Rect& unitsFrame);
  void WriteReadout(Point units);
  int32_t GridSpacingUnits() const { return m_gridDlg.m_nSpacing * 10; }
  bool GridSnap() const { return m_gridDlg.m_bSnap == 1; }

  // Zoom tool pointer handling (ViewZoom.cpp).
  void ZoomToolPress(Point client);

  // Pointer handlers by mode (ViewPointer.cpp).
  void PressEdit(Point view, Point units);
  void PressTilt(Point view, Point units);
  void PressPolygon(Point view, Point units);
  void PressCircle(Point view, Point units);
  void PressOther(Point view, Point units);
  void MoveRubberBand(Point view, Point& units, bool left);
  void MoveLoops(Point view, Point& units, bool left);
  void MoveTilt(Point view, Point& units, bool left);
  void MovePolygon(Point view, Point& units, bool left);
  void MoveCircle(Point view, Point& units, bool left);
  void MoveVertex(Point view, Point& units, bool left);
  void ReleaseRubberBand(Point client, Rect band, Point offset);
  void ReleaseLoops(Point client, Rect band, Point offset);
  void ReleaseTilt(Point client, Rect band, Point offset);
  void ReleasePolygon(Point client, Rect band, Point offset);
  void ReleaseCircle(Point client, Rect band, Point offset);
  void ReleaseAddVertex(Point client, Rect band, Point offset);
  void ReleaseVertex(Point client, Rect band, Point offset);
  void FinishPolygon(Point client);
  void CancelGesture();

  // Keys (ViewKeys.cpp).
  void BeginKeyGesture();
  void NudgeVertex(int key, Qt::KeyboardModifiers mods);
  void NudgeLoops(int key, Qt::KeyboardModifiers mods);
  void EndKeyGesture(int key);
  // Commits the gesture of a released arrow key unless its key came back as a repeat.
  void CommitReleasedKey();

  // Painting (ViewPaint.cpp).
  void FullPaint(QPainter& painter, const QRect& viewRect);
  void FastPaint(QPainter& painter, const QRect& viewRect);
  void PaintPicture(QPainter& painter, const QRect& viewRect);
  void PaintGrid(QPainter& painter);
  void PaintSurround(QPainter& painter, const QRect& clientRect);
  void PaintSnapshot(QPainter& painter);

  // Command handlers (ViewCommands.cpp).
  void OnZoomCommand(int32_t zoom);
  void OnGridSettings();
  void OnExtract();
  void OnEditMode();
  void OnAddVertexMode();
  void OnDeleteVertex();
  void OnToggleLineCurve();
  void OnAddPolygon();
  void OnAddCircle();
  void OnDeleteLoop();
  void OnUndo();
  void OnRedo();
  void OnTurnQuarter(bool left);
  void OnAutoThreshold();
  void OnAutoStraighten();
  // The fidelity summary of the outlines now in the document, in the background: the status
  // bar shows it once measured, unless the document changed meanwhile.
  void StartFidelitySummary();

  CVorlaScanDoc& m_doc;
  IMainFrameServices& m_frame;
  CCommandRouter& m_router;

  Point m_ptStart;
  Point m_ptPrev;
  Point m_ptCur;
  int32_t m_bMoved = 0;
  uint16_t m_nZoom = 0;
  int32_t m_nZoomTool = ZOOMTOOL_NONE;
  IKImage m_hDisplayImage;
  int32_t m_nBackground = kBackgroundPicture;
  CGridSelDlg m_gridDlg;
  uint32_t m_gridColor = 0;  // 0x00BBGGRR
  std::vector<Point> m_polyPoints;
  int32_t m_nMoveX = 0;
  int32_t m_nMoveY = 0;
  int32_t m_nMode = MODE_IDLE;
  int32_t m_nKeyMode = MODE_EDIT;
  int32_t m_nToolMode = MODE_EDIT;
  int32_t m_bPainted = 0;
  QImage m_bmpSnapshot;
  int32_t m_bDragArmed = 0;
  int32_t m_bPolygonInput = 0;
  bool m_bShowMarkers = true;
  CLongWork m_longWork{this};

  // The display copy scaled to the zoom for the band around what is on screen.
  std::unique_ptr<ScaledPicture> m_scaled;
  QImage m_paintBuffer;  // the client area, painted before it goes to the window
  bool m_erasePending = false;
  int m_waitDepth = 0;
  int m_keyHeld = 0;  // the arrow key whose gesture is under way, 0 for none
  // An arrow key released while its gesture runs, whose commit waits for the events queued
  // with the release: a press of the same key at the same moment is the key repeating.
  int m_keyReleased = 0;
  quint64 m_keyReleasedAt = 0;
  quint64 m_keyReleaseSerial = 0;
};

}  // namespace vorla
