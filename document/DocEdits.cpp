// The document's side of editing: forwards the view uses to query and draw the engine, and
// the undoable edits. Every edit is one step of the history: snapshot, engine operation,
// then commit the working copy into the path, or pop the snapshot again so that a refused
// edit leaves no trace.
#include "document/VorlaScanDoc.h"

#include "core/Units.h"
#include "document/UndoStep_p.h"

namespace vorla {

namespace {

// (zoom × v + 50) ÷ 100, truncating, as the image extent is scaled.
int32_t ScaleByZoom(int32_t v, int32_t zoom) {
  return static_cast<int32_t>((int64_t{zoom} * v + 50) / 100);
}

}  // namespace

void CVorlaScanDoc::DrawSelectedLoops(DrawingSurface& surface, const Point* erase,
                                      const Point* draw) const {
  if (erase) m_editor.DrawSelectedLoops(surface, erase->x, erase->y, kWhite);
  if (draw) m_editor.DrawSelectedLoops(surface, draw->x, draw->y, kBlack);
}

Rect CVorlaScanDoc::GetPathBounds(int toScreen, int32_t zoom) const {
  const Rect r = m_editor.GetMoveRect();
  if (toScreen) return ConvertRect(r.left, r.top, r.right, r.bottom, 1, m_resolution, zoom);
  return {ScaleByZoom(r.left, zoom), ScaleByZoom(r.top, zoom), ScaleByZoom(r.right, zoom),
          ScaleByZoom(r.bottom, zoom)};
}

// The step rolls back on leaving the edit unless this committed it.
int CVorlaScanDoc::FinishEdit(UndoStep& step, int result) {
  m_lastEngineResult = result;
  if (result == 1) {
    StorePathFromEditor();
    step.Commit();
  }
  return result;
}

int CVorlaScanDoc::AddCircle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  UndoStep step(*this);
  return FinishEdit(step, m_editor.AddCircle(left, top, right, bottom)) == 1 ? 1 : 0;
}

int CVorlaScanDoc::MoveSelectedLoops(int32_t dx, int32_t dy) {
  UndoStep step(*this);
  return FinishEdit(step, m_editor.MoveSelectedLoops(dx, dy)) == 1 ? 1 : 0;
}

int CVorlaScanDoc::AddVertex() {
  UndoStep step(*this);
  const int result = FinishEdit(step, m_editor.AddVertex());
  // A refused vertex must not stay current: the point it named may be gone after undo.
  if (result != 1) m_editor.SetCurVertex(-1);
  RefreshViews();
  return result;
}

// These three report 1 to the view whatever the engine did; only a change is repainted.
int CVorlaScanDoc::DeleteCurVertex() {
  UndoStep step(*this);
  if (FinishEdit(step, m_editor.DeleteCurVertex()) == 1) RefreshViews();
  return 1;
}

int CVorlaScanDoc::ToggleLineCurve() {
  UndoStep step(*this);
  if (FinishEdit(step, m_editor.ToggleLineCurve()) == 1) RefreshViews();
  return 1;
}

int CVorlaScanDoc::AddVertexAtPoint(int32_t x, int32_t y, int32_t diameter, SegmentHit* hit) {
  UndoStep step(*this);
  if (FinishEdit(step, m_editor.AddVertexAtPoint(x, y, diameter, hit)) == 1) RefreshViews();
  return 1;
}

int CVorlaScanDoc::DeleteSelectedLoops() {
  // Nothing selected: no step in the history at all.
  if (!m_editor.HasSelectedLoop()) {
    m_lastEngineResult = 0;
    return 0;
  }
  UndoStep step(*this);
  return FinishEdit(step, m_editor.DeleteSelectedLoops()) == 1 ? 1 : 0;
}

int CVorlaScanDoc::AddPolygonLoop(const std::vector<Point>& points) {
  UndoStep step(*this);
  return FinishEdit(step, m_editor.AddPolygonLoop(points)) == 1 ? 1 : 0;
}

int CVorlaScanDoc::SetWorkingState(const IKImage& bilevel, BezierPath path) {
  IKImageInfo info;
  if (IKGetImageType(bilevel, &info) != 1 || info.bitsPerPixel != 1) return 0;
  ClearAll();
  m_undo.RemoveAllUndoData();
  m_sourceImage = bilevel;
  m_canvasImage = bilevel;
  m_binaryImage = bilevel;
  UpdateImageInfo();
  m_path = std::move(path);
  return 1;
}

int CVorlaScanDoc::SetWorkingState(int32_t width, int32_t height, uint16_t resolution,
                                   BezierPath path) {
  IKImage page = IKCreateImage(width, height, 1, 255, 255, 255);
  if (!page) return 0;
  IKSetDpi(page, resolution, resolution);
  return SetWorkingState(page, std::move(path));
}

void CVorlaScanDoc::RefreshViews() const {
  if (m_view) m_view->RefreshAllViews();
}

}  // namespace vorla
