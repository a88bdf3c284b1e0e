// Keyboard editing: Delete, Escape, the arrow keys that nudge the current vertex or the
// selected loops, and F8. An arrow key starts a keyboard gesture; its release commits the
// whole series of nudges, auto-repeat included, as one undo step.
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>

#include "core/Units.h"
#include "document/VorlaScanDoc.h"
#include "ui/CommandIds.h"
#include "ui/CommandRouter.h"
#include "view/MainFrameServices.h"
#include "view/VorlaScanView.h"

namespace vorla {
namespace {

// How long a released arrow key's commit waits for the press a held key sends with its
// release: longer than their delivery apart, shorter than the keyboard's repeat interval.
constexpr int kRepeatWaitMs = 25;

bool IsArrow(int key) {
  return key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
}

// Rounds v down to a multiple of g (v and g positive in practice; truncating division).
int32_t DownTo(int32_t v, int32_t g) { return (v / g) * g; }

}  // namespace

void CVorlaScanView::keyPressEvent(QKeyEvent* event) {
  if (m_hDisplayImage.IsNull()) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  Release();
  const int key = event->key();
  if (m_keyReleased != 0) {
    // Some platforms report a held key as releases and presses that are not marked as
    // repeats; a press of the released key at the release's moment continues its gesture.
    if (key == m_keyReleased && event->timestamp() == m_keyReleasedAt)
      m_keyReleased = 0;
    else
      CommitReleasedKey();
  }
  if (key == Qt::Key_Delete) {
    if (!m_doc.HasPath()) {
      QAbstractScrollArea::keyPressEvent(event);
      return;
    }
    m_bMoved = 0;
    if (m_nMode == MODE_EDIT || m_nMode == MODE_ADD_VERTEX) {
      if (m_doc.GetEditor().HasSelectedLoop() == 1) {
        const int32_t mode = m_nMode;
        m_router.Execute(cmd::kDeleteLoop);
        SetMode(mode);
      } else if (m_doc.GetEditor().GetCurVertex() != -1) {
        m_router.Execute(cmd::kDeleteVertex);
      }
    }
    m_router.ScheduleUpdate();
    return;
  }
  if (key == Qt::Key_Escape) {
    CancelGesture();
    m_router.ScheduleUpdate();
    return;
  }
  if (IsArrow(key)) {
    if (m_nMode == MODE_EDIT || m_nMode == MODE_ADD_VERTEX) BeginKeyGesture();
    if (m_nMode == MODE_MOVE_VERTEX) {
      m_keyHeld = key;
      NudgeVertex(key, event->modifiers());
    } else if (m_nMode == MODE_MOVE_LOOPS) {
      m_keyHeld = key;
      NudgeLoops(key, event->modifiers());
    }
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void CVorlaScanView::keyReleaseEvent(QKeyEvent* event) {
  // Auto-repeat sends a release before every repeated press: the gesture goes on.
  if (event->isAutoRepeat() || m_hDisplayImage.IsNull()) {
    QAbstractScrollArea::keyReleaseEvent(event);
    return;
  }
  const int key = event->key();
  if (IsArrow(key)) {
    if (m_keyHeld == key && (m_nMode == MODE_MOVE_VERTEX || m_nMode == MODE_MOVE_LOOPS)) {
      // The commit waits a moment for a repeated press that the platform sent with this
      // release; it may reach us a little after the release, never at the next repeat.
      m_keyReleased = key;
      m_keyReleasedAt = event->timestamp();
      // Only the wait of the latest release may commit; an earlier one's has been answered.
      const quint64 serial = ++m_keyReleaseSerial;
      QTimer::singleShot(kRepeatWaitMs, this, [this, serial] {
        if (serial == m_keyReleaseSerial) CommitReleasedKey();
      });
      return;
    }
    EndKeyGesture(key);
    m_router.ScheduleUpdate();
    return;
  }
  if (key == Qt::Key_F8) {
    if (m_doc.IsCurVertexAnchor() == 1 && m_doc.GetEditor().GetCurVertex() != -1 &&
        m_doc.AddVertex() == 1)
      InvalidateAll();
    m_router.ScheduleUpdate();
    return;
  }
  QAbstractScrollArea::keyReleaseEvent(event);
}

// The first arrow press in mode 3 or 5: the current vertex (mode 4) or, without one, the
// selected loops (mode 11) start moving.
void CVorlaScanView::BeginKeyGesture() {
  m_nKeyMode = m_nMode;
  if (m_doc.GetEditor().GetCurVertex() != -1) {
    TakeSnapshot();
    SetMode(MODE_MOVE_VERTEX);
    m_ptStart = m_ptPrev = m_ptCur;
    return;
  }
  if (m_doc.GetEditor().HasSelectedLoop() == 1 && m_doc.MakeMoveRegion() == 1) {
    const Rect b = m_doc.GetPathBounds(1, m_nZoom);
    m_ptStart = m_ptPrev = m_ptCur = {b.left, b.top};
    SetMode(MODE_MOVE_LOOPS);
    m_nMoveX = m_nMoveY = 0;
    TakeSnapshot();
  }
}

// Shift 100 units, Ctrl 1, otherwise 10, or with snapping on an anchor onto the next grid
// line in the key's direction. The vertex stays inside the picture.
void CVorlaScanView::NudgeVertex(int key, Qt::KeyboardModifiers mods) {
  CEditBezier& editor = m_doc.GetEditor();
  const Rect before = editor.GetCurVertexRect();
  if (before.left == before.right && before.top == before.bottom) return;
  const Point e = m_doc.GetImageExtent(0, 100);
  Point p;
  if (editor.GetCurVertexPos(&p) != 1) return;
  int32_t sx = 10, sy = 10;
  if (mods & Qt::ShiftModifier) {
    sx = sy = 100;
  } else if (mods & Qt::ControlModifier) {
    sx = sy = 1;
  } else if (GridSnap() && m_doc.IsCurVertexAnchor() == 1 && GridSpacingUnits() > 0) {
    const int32_t g = GridSpacingUnits();
    const int32_t rx = p.x % g, ry = p.y % g;
    sx = rx == 0 ? g : (key == Qt::Key_Left ? rx : g - rx);
    sy = ry == 0 ? g : (key == Qt::Key_Up ? ry : g - ry);
  }
  switch (key) {
    case Qt::Key_Left: p.x = std::max(0, p.x - sx); break;
    case Qt::Key_Up: p.y = std::max(0, p.y - sy); break;
    case Qt::Key_Right: p.x += sx; break;
    default: p.y += sy; break;
  }
  if (p.x >= e.x) p.x = e.x - 1;
  if (p.y >= e.y) p.y = e.y - 1;
  WriteReadout(p);
  if (editor.MoveCurVertex(p.x, p.y) != 1) return;
  InvalidateVertexFrame(before);
  InvalidateVertexFrame(editor.GetCurVertexRect());
  m_bMoved = 1;
}

// The loops move only on release; until then the paint shows them shifted. A step that
// would leave the picture is refused, not shortened.
void CVorlaScanView::NudgeLoops(int key, Qt::KeyboardModifiers mods) {
  const Point e = m_doc.GetImageExtent(0, 100);
  Rect b = m_doc.GetPathBounds(0, 100);
  b = {b.left + m_nMoveX, b.top + m_nMoveY, b.right + m_nMoveX, b.bottom + m_nMoveY};
  const bool plain = !(mods & (Qt::ShiftModifier | Qt::ControlModifier));
  const int32_t g = GridSpacingUnits();
  const bool snap = plain && GridSnap() && g > 0;
  int32_t step = 10;
  if (mods & Qt::ShiftModifier) {
    step = 100;
  } else if (mods & Qt::ControlModifier) {
    step = 1;
  } else if (snap) {
    step = g;
  }
  int32_t dx = 0, dy = 0;
  switch (key) {
    case Qt::Key_Left: dx = b.left - step < 0 ? 0 : -step; break;
    case Qt::Key_Up: dy = b.top - step < 0 ? 0 : -step; break;
    case Qt::Key_Right: dx = b.right + step > e.x ? 0 : step; break;
    default: dy = b.bottom + step > e.y ? 0 : step; break;
  }
  if (snap) {
    // Onto the next grid line in the direction of the step.
    const auto toGrid = [g](int32_t edge, int32_t d) {
      if (d > 0) return DownTo(edge + g, g) - edge;
      if (d < 0) {
        int32_t x = DownTo(edge, g);
        if (x == edge) x -= g;
        return x - edge;
      }
      return 0;
    };
    dx = toGrid(b.left, dx);
    dy = toGrid(b.top, dy);
  }
  m_nMoveX += dx;
  m_nMoveY += dy;
  WriteReadout({b.left + dx, b.top + dy});
  m_ptCur = ConvertPoint(b.left + dx, b.top + dy, 1, m_doc.GetResolution(), m_nZoom);
  InvalidateAll();
}

void CVorlaScanView::CommitReleasedKey() {
  if (m_keyReleased == 0) return;
  const int key = m_keyReleased;
  m_keyReleased = 0;
  EndKeyGesture(key);
  m_router.ScheduleUpdate();
}

// The key's release commits: a moved vertex or the accumulated loop offset becomes one
// undo step, and the mode the gesture started in comes back.
void CVorlaScanView::EndKeyGesture(int /*key*/) {
  if (m_nMode == MODE_MOVE_VERTEX && m_keyHeld != 0) {
    m_keyHeld = 0;
    Release();
    if (m_doc.IsPathChanged() == 1) {
      m_doc.PushUndo();
      m_doc.StorePathFromEditor();
      InvalidateAll(true);
    }
    SetMode(m_nKeyMode);
    return;
  }
  if (m_nMode == MODE_MOVE_LOOPS && m_keyHeld != 0) {
    m_keyHeld = 0;
    BeginWaitCursor();
    Point d = {m_ptCur.x - m_ptStart.x, m_ptCur.y - m_ptStart.y};
    ViewPointToUnits(d, 1);
    m_ptStart = m_ptPrev = m_ptCur = d;
    const Rect b = m_doc.GetPathBounds(0, 100);
    if (m_nMoveX != 0 || m_nMoveY != 0) m_doc.MoveSelectedLoops(m_nMoveX, m_nMoveY);
    WriteReadout({b.left + m_nMoveX, b.top + m_nMoveY});
    m_nMoveX = m_nMoveY = 0;
    SetMode(m_nKeyMode);
    InvalidateAll(true);
    EndWaitCursor();
  }
}

}  // namespace vorla
