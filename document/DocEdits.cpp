// The edits the view makes through the document. Each one is a step of the undo history:
// snapshot, engine operation, then either the engine's working copy becomes the path or
// the snapshot is popped again, so a refused edit leaves no trace.
#include "core/Units.h"
#include "document/VorlaScanDoc.h"

namespace vorla {

void CVorlaScanDoc::DrawSelectedLoops(DrawingSurface& surface, const Point* erase,
                                      const Point* draw) const {
  if (erase) m_editor.DrawSelectedLoops(surface, erase->x, erase->y, kWhite);
  if (draw) m_editor.DrawSelectedLoops(surface, draw->x, draw->y, kBlack);
}

Rect CVorlaScanDoc::GetPathBounds(int toScreen, int32_t zoom) const {
  const Rect r = m_editor.GetMoveRect();
  if (toScreen) return ConvertRect(r.left, r.top, r.right, r.bottom, 1, m_resolution, zoom);
  // (zoom × v + 50) ÷ 100, as the picture's extent is scaled
  auto scale = [zoom](int32_t v) { return static_cast<int32_t>((int64_t(zoom) * v + 50) / 100); };
  return {scale(r.left), scale(r.top), scale(r.right), scale(r.bottom)};
}

namespace {

// The wrapper's ending: store on success, pop the snapshot otherwise.
bool Finish(CVorlaScanDoc& doc, int engineResult) {
  if (engineResult == 1) {
    doc.StorePathFromEditor();
    return true;
  }
  doc.Undo();
  return false;
}

}  // namespace

int CVorlaScanDoc::AddCircle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  PushUndo();
  return Finish(*this, m_editor.AddCircle(left, top, right, bottom)) ? 1 : 0;
}

int CVorlaScanDoc::MoveSelectedLoops(int32_t dx, int32_t dy) {
  PushUndo();
  return Finish(*this, m_editor.MoveSelectedLoops(dx, dy)) ? 1 : 0;
}

int CVorlaScanDoc::AddVertex() {
  PushUndo();
  const int result = m_editor.AddVertex();
  if (result == 1) {
    StorePathFromEditor();
    if (m_view) m_view->RefreshAllViews();
  } else {
    // A refused vertex leaves no current vertex behind.
    m_editor.SetCurVertex(-1);
    if (m_view) m_view->RefreshAllViews();
    Undo();
  }
  return result;
}

int CVorlaScanDoc::DeleteCurVertex() {
  PushUndo();
  if (Finish(*this, m_editor.DeleteCurVertex()) && m_view) m_view->RefreshAllViews();
  return 1;
}

int CVorlaScanDoc::ToggleLineCurve() {
  PushUndo();
  if (Finish(*this, m_editor.ToggleLineCurve()) && m_view) m_view->RefreshAllViews();
  return 1;
}

int CVorlaScanDoc::AddVertexAtPoint(int32_t x, int32_t y, int32_t diameter, SegmentHit* hit) {
  PushUndo();
  if (Finish(*this, m_editor.AddVertexAtPoint(x, y, diameter, hit)) && m_view)
    m_view->RefreshAllViews();
  return 1;
}

int CVorlaScanDoc::DeleteSelectedLoops() {
  if (m_editor.HasSelectedLoop() != 1) return 0;
  PushUndo();
  return Finish(*this, m_editor.DeleteSelectedLoops()) ? 1 : 0;
}

int CVorlaScanDoc::AddPolygonLoop(const std::vector<Point>& points) {
  PushUndo();
  return Finish(*this, m_editor.AddPolygonLoop(points)) ? 1 : 0;
}

}  // namespace vorla
