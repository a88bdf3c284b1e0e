// The commands the view answers: one table of identifier, enable rule, check rule and
// handler, registered with the main window's router. The router evaluates the rules before
// every execution and at the idle update, so a disabled command never runs.
#include <QApplication>
#include <vector>

#include "document/VorlaScanDoc.h"
#include "ui/AppMessageBox.h"
#include "ui/CommandIds.h"
#include "ui/CommandRouter.h"
#include "ui/StringTable.h"
#include "view/FidelitySummary.h"
#include "view/MainFrameServices.h"
#include "view/VorlaScanView.h"

namespace vorla {

void CVorlaScanView::RegisterCommands() {
  using Rule = std::function<bool()>;
  // P: no polygon input; D: the display copy exists.
  const Rule P = [this] { return m_bPolygonInput == 0; };
  const auto D = [this] { return !m_hDisplayImage.IsNull(); };
  const auto zoomLevel = [this, P](int id, int32_t zoom) {
    return CommandRule{id, [this, P, zoom] { return P() && CanZoom(zoom) == 1; },
                       [this, zoom] { return m_nZoom == zoom; },
                       [this, zoom] { OnZoomCommand(zoom); }};
  };
  const auto bar = [this, P](int id, int index) {
    return CommandRule{id, P, [this, index] { return m_frame.IsBarVisible(index); },
                       [this, index] { m_frame.ToggleBar(index); }};
  };
  const auto tool = [this](int32_t value) {
    return [this, value] { return m_nZoomTool == value; };
  };
  const auto modeIs = [this](int32_t mode) {
    return [this, mode] { return m_nMode == mode && m_nZoomTool == ZOOMTOOL_NONE; };
  };
  const auto canEnlarge = [this, P] {
    return P() && CanZoom(NextZoom(+1, m_nZoom)) == 1 && m_nZoom != 800;
  };
  const auto canReduce = [this, P] {
    return P() && CanZoom(NextZoom(-1, m_nZoom)) == 1 && m_nZoom != 10;
  };
  const auto pictureWithoutPath = [this, P] {
    return P() && m_doc.HasPicture() && m_doc.HasBinaryImage() && !m_doc.HasPath();
  };
  const auto editing = [this, P, D] { return P() && D() && m_nMode >= MODE_TILT; };
  const auto anchor = [this] { return m_doc.IsCurVertexAnchor() == 1; };

  const std::vector<CommandRule> table = {
      // id, enabled, checked, handler
      {cmd::kZoomEnlarge, canEnlarge, {}, [this] { OnZoomCommand(NextZoom(+1, m_nZoom)); }},
      {cmd::kZoomReduce, canReduce, {}, [this] { OnZoomCommand(NextZoom(-1, m_nZoom)); }},
      zoomLevel(cmd::kZoom10, 10),
      zoomLevel(cmd::kZoom20, 20),
      zoomLevel(cmd::kZoom30, 30),
      zoomLevel(cmd::kZoom40, 40),
      zoomLevel(cmd::kZoom50, 50),
      zoomLevel(cmd::kZoom60, 60),
      zoomLevel(cmd::kZoom70, 70),
      zoomLevel(cmd::kZoom80, 80),
      zoomLevel(cmd::kZoom90, 90),
      zoomLevel(cmd::kZoom100, 100),
      zoomLevel(cmd::kZoom150, 150),
      zoomLevel(cmd::kZoom200, 200),
      zoomLevel(cmd::kZoom400, 400),
      zoomLevel(cmd::kZoom800, 800),
      {cmd::kZoomStandard, P, {}, [this] { OnZoomCommand(100); }},
      {cmd::kZoomInTool, canEnlarge, tool(ZOOMTOOL_IN), [this] { ToggleZoomTool(ZOOMTOOL_IN); }},
      {cmd::kZoomOutTool, canReduce, tool(ZOOMTOOL_OUT), [this] { ToggleZoomTool(ZOOMTOOL_OUT); }},
      {cmd::kZoomTool, [this, P] { return P() && CanZoom(m_nZoom) == 1; }, tool(ZOOMTOOL_BOTH),
       [this] { ToggleZoomTool(ZOOMTOOL_BOTH); }},
      {cmd::kZoomBox, [P, D] { return P() && D(); }, {}, {}},
      {cmd::kGridSettings,
       [this, P] { return P() && m_nMode != MODE_ADD_POLYGON; },
       {},
       [this] { OnGridSettings(); }},
      {cmd::kToggleBackground, [this, P] { return P() && m_doc.HasPicture(); },
       [this] { return m_nBackground == kBackgroundPicture; }, [this] { ToggleBackground(); }},
      {cmd::kToggleBackgroundAlt,
       [this, P] { return P() && m_doc.HasPicture(); },
       {},
       [this] { ToggleBackground(); }},
      {cmd::kTilt, pictureWithoutPath,
       [this] { return m_nMode == MODE_TILT && m_nZoomTool == ZOOMTOOL_NONE; },
       [this] { SetMode(MODE_TILT); }},
      {cmd::kAutoStraighten, pictureWithoutPath, {}, [this] { OnAutoStraighten(); }},
      {cmd::kExtract, pictureWithoutPath, {}, [this] { OnExtract(); }},
      {cmd::kExtractAlt, pictureWithoutPath, {}, [this] { OnExtract(); }},
      {cmd::kThresholdLabel,
       [this, P] { return P() && m_doc.SourceNeedsThreshold() == 1 && !m_doc.HasPath(); },
       {},
       {}},
      {cmd::kThresholdSlider,
       [this, P] { return P() && m_doc.SourceNeedsThreshold() == 1 && !m_doc.HasPath(); },
       {},
       {}},
      {cmd::kAutoThreshold,
       [this, P] { return P() && m_doc.SourceNeedsThreshold() == 1 && !m_doc.HasPath(); },
       {},
       [this] { OnAutoThreshold(); }},
      {cmd::kAdaptiveThreshold,
       [this, P] { return P() && m_doc.SourceNeedsThreshold() == 1 && !m_doc.HasPath(); },
       [this] { return m_doc.IsAdaptive(); }, [this] { OnAdaptiveThreshold(); }},
      {cmd::kEdit, editing,
       [this] {
         return (m_nMode == MODE_EDIT || m_nMode == MODE_MOVE_VERTEX ||
                 m_nMode == MODE_SELECT_RECT) &&
                m_nZoomTool == ZOOMTOOL_NONE;
       },
       [this] { OnEditMode(); }},
      {cmd::kAddVertex, editing, modeIs(MODE_ADD_VERTEX), [this] { OnAddVertexMode(); }},
      {cmd::kDeleteVertex, anchor, {}, [this] { OnDeleteVertex(); }},
      {cmd::kToggleLineCurve, anchor, {}, [this] { OnToggleLineCurve(); }},
      // Stays enabled during polygon input: it is the command that started it.
      {cmd::kAddPolygon, [this, D] { return D() && m_nMode >= MODE_TILT; },
       modeIs(MODE_ADD_POLYGON), [this] { OnAddPolygon(); }},
      {cmd::kAddCircle, editing, modeIs(MODE_ADD_CIRCLE), [this] { OnAddCircle(); }},
      {cmd::kDeleteLoop,
       [this] { return m_doc.GetEditor().HasSelectedLoop() == 1; },
       {},
       [this] { OnDeleteLoop(); }},
      {cmd::kUndo,
       [this, P] { return P() && m_doc.CanUndo() && !TraitsOf(m_nMode).endsOnEscape; },
       {},
       [this] { OnUndo(); }},
      bar(cmd::kImageBar, IMainFrameServices::kImageBarIndex),
      bar(cmd::kSymbolBar, IMainFrameServices::kSymbolBarIndex),
      bar(cmd::kToolBar, IMainFrameServices::kToolBarIndex),
      bar(cmd::kStatusBar, IMainFrameServices::kStatusBarIndex),
  };
  for (const CommandRule& rule : table) m_router.Add(rule);
}

// ---- handlers ----

// Every zoom command repaints in full, whether the zoom changed or not.
void CVorlaScanView::OnZoomCommand(int32_t zoom) {
  SetZoom(zoom);
  RefreshView();
}

void CVorlaScanView::OnGridSettings() {
  if (m_gridDlg.exec() == QDialog::Accepted) InvalidateAll();
}

void CVorlaScanView::OnExtract() {
  BeginWaitCursor();
  const int r = m_doc.ExtractOutlines();
  m_doc.LoadPathIntoEditor();
  EndWaitCursor();
  if (r == 1) {
    InvalidateAll(true);
    FidelityReport report;
    if (m_doc.MeasurePathFidelity(report) == 1)
      m_frame.ShowStatusText(FidelitySummary(report, m_doc.GetTraceMode() == TraceMode::kFaithful));
  } else {
    AppMessageBox(VorlaString(str::kCannotMakeSymbol), m_frame.AppTitle(), MB_OK);
  }
}

void CVorlaScanView::OnEditMode() {
  SelectVertex(-1);
  SetMode(MODE_EDIT);
}

void CVorlaScanView::OnAddVertexMode() {
  if (m_nMode == MODE_TILT) return;
  if (m_nMode == MODE_ADD_POLYGON || m_nMode == MODE_ADD_CIRCLE) {
    Release();
    m_polyPoints.clear();
    // Leaving polygon input here ends its command lock too.
    m_bPolygonInput = 0;
    SelectVertex(-1);
    m_ptStart = m_ptPrev = m_ptCur;
  }
  SetMode(MODE_ADD_VERTEX);
  m_doc.GetEditor().SetCurVertex(-1);
  InvalidateAll();
}

void CVorlaScanView::OnDeleteVertex() {
  if (TraitsOf(m_nMode).endsOnEscape) return;
  if (m_doc.IsCurVertexAnchor() == 1) m_doc.DeleteCurVertex();
  SetMode(MODE_EDIT);
}

void CVorlaScanView::OnToggleLineCurve() {
  if (TraitsOf(m_nMode).endsOnEscape) return;
  if (m_doc.IsCurVertexAnchor() == 1) m_doc.ToggleLineCurve();
  SetMode(MODE_EDIT);
}

void CVorlaScanView::OnAddPolygon() {
  if (m_nMode == MODE_ADD_POLYGON && m_nZoomTool == ZOOMTOOL_NONE) return;
  SetMode(MODE_EDIT);
  SelectVertex(-1);
  TakeSnapshot();
  SetMode(MODE_ADD_POLYGON);
}

void CVorlaScanView::OnAddCircle() {
  SetMode(MODE_EDIT);
  SelectVertex(-1);
  TakeSnapshot();
  SetMode(MODE_ADD_CIRCLE);
}

void CVorlaScanView::OnDeleteLoop() {
  if (m_doc.DeleteSelectedLoops() != 1) return;
  InvalidateAll(true);
  SetMode(MODE_EDIT);
  SelectVertex(-1);
  TakeSnapshot();
}

void CVorlaScanView::OnUndo() {
  const BinarizeChoice choice = m_doc.GetBinarization();
  const uint8_t threshold = m_doc.GetThreshold();
  m_doc.Undo();
  RebuildDisplay(1);
  m_frame.SetThresholdPos(SliderPosition());
  if (!(m_doc.GetBinarization() == choice) || m_doc.GetThreshold() != threshold) ShowBinarization();
  const int32_t mode = m_nMode;
  SetMode(MODE_EDIT);
  InvalidateAll(true);
  PaintNow();
  SetMode(mode);
}

// The slider moves to the threshold the picture's own grey levels give, and the change is
// applied as a release of the slider applies it; the page then has one threshold again.
void CVorlaScanView::OnAutoThreshold() {
  const int threshold = m_doc.ComputeAutoThreshold();
  if (threshold == 0) return;
  m_frame.SetThresholdPos(threshold);
  ChangeBinarization([this, threshold] { return m_doc.SetThreshold(uint8_t(threshold)); });
}

void CVorlaScanView::OnAdaptiveThreshold() {
  if (m_doc.IsAdaptive()) {
    const uint8_t kept = m_doc.GetThreshold();
    ChangeBinarization([this, kept] { return m_doc.SetThreshold(kept); });
  } else {
    ChangeBinarization([this] { return m_doc.SetAdaptive(0); });
  }
}

int CVorlaScanView::SliderPosition() const {
  const BinarizeChoice& b = m_doc.GetBinarization();
  return b.kind == BinarizeKind::kAdaptive ? kAdaptiveOffsetMiddle + b.offset
                                           : m_doc.GetThreshold();
}

void CVorlaScanView::ShowBinarization() {
  const BinarizeChoice& b = m_doc.GetBinarization();
  QString text;
  if (m_doc.SourceNeedsThreshold() != 1)
    text = VorlaString(str::kBinarizedBilevel);
  else if (b.kind == BinarizeKind::kAdaptive)
    text = VorlaString(str::kBinarizedAdaptive)
               .arg(b.offset > 0 ? QStringLiteral("+%1").arg(b.offset) : QString::number(b.offset));
  else
    text = VorlaString(str::kBinarizedThreshold).arg(m_doc.GetThreshold());
  m_frame.ShowStatusText(text);
}

// The tilt correction by the estimated lean of the lines instead of a drawn line.
void CVorlaScanView::OnAutoStraighten() {
  BeginWaitCursor();
  IKSkewEstimate estimate;
  const int r = m_doc.AutoStraighten(&estimate);
  // The rotation made a new canvas; the display copy follows it.
  if (r == 1) RebuildDisplay(1);
  EndWaitCursor();
  if (r == 1) {
    m_frame.ShowStatusText(
        VorlaString(str::kStraightened).arg(QString::number(estimate.angle / 100.0, 'f', 2)));
  } else if (r == -1) {
    m_frame.ShowStatusText(VorlaString(str::kNothingToStraighten));
  } else {
    AppMessageBox(VorlaString(str::kAbort), m_frame.AppTitle(), MB_OK);
  }
  SetMode(MODE_EDIT);
  InvalidateAll();
  m_router.ScheduleUpdate();
}

// UM_SETTHRESHOLD: a position outside 0-255 is no setting at all and fails.
void CVorlaScanView::OnSetThreshold(int32_t threshold) {
  if (threshold < 0 || threshold > 255) {
    ChangeBinarization([] { return 0; });
  } else if (m_doc.IsAdaptive()) {
    ChangeBinarization(
        [this, threshold] { return m_doc.SetAdaptive(threshold - kAdaptiveOffsetMiddle); });
  } else {
    ChangeBinarization(
        [this, threshold] { return m_doc.SetThreshold(static_cast<uint8_t>(threshold)); });
  }
}

// A failed change is rolled back so that the history, its oldest step included, is as it
// was before the attempt.
template <class Change>
void CVorlaScanView::ChangeBinarization(Change&& change) {
  BeginWaitCursor();
  m_doc.PushUndo();
  const int r = change();
  if (r == 1) {
    m_frame.SetThresholdPos(SliderPosition());
    ShowBinarization();
    RebuildDisplay(1);
    const int32_t mode = m_nMode;
    SetMode(MODE_EDIT);
    InvalidateAll();
    PaintNow();
    SetMode(mode);
  } else {
    m_doc.RollBack();
    RebuildDisplay(1);
    m_frame.SetThresholdPos(SliderPosition());
    AppMessageBox(VorlaString(str::kAbort), m_frame.AppTitle(), MB_OK);
  }
  EndWaitCursor();
  m_router.ScheduleUpdate();
}

}  // namespace vorla
