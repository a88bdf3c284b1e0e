#include "editor/MoveCloseLoop.h"

#include <algorithm>

#include "core/MonoRaster.h"

namespace vorla {

void CMoveCloseLoop::Reset() {
  m_figures.clear();
  m_recording = false;
  m_hasRegion = false;
  m_rcMove = {-1, -1, -1, -1};
}

void CMoveCloseLoop::BeginPath() {
  m_figures.clear();
  m_recording = true;
  m_hasRegion = false;
}

void CMoveCloseLoop::MoveTo(Point p) {
  m_position = p;
  if (m_recording) m_figures.push_back({p});
}

void CMoveCloseLoop::LineTo(Point p) {
  if (m_recording) {
    if (m_figures.empty()) m_figures.push_back({m_position});
    m_figures.back().push_back(p);
  }
  m_position = p;
}

void CMoveCloseLoop::BezierTo(Point control1, Point control2, Point end) {
  // Sixteen chords follow a loop's quarter curves closely enough for an area test.
  constexpr int kSteps = 16;
  Point samples[kSteps + 1];
  FlattenBezier(m_position, control1, control2, end, kSteps, samples);
  for (int k = 1; k <= kSteps; ++k) LineTo(samples[k]);
  m_position = end;
}

void CMoveCloseLoop::EndPath() {
  m_recording = false;
  m_hasRegion = !m_figures.empty();
}

bool CMoveCloseLoop::Contains(int32_t x, int32_t y) const {
  if (!m_hasRegion) return false;
  // Even-odd: count the edges (each figure closed) that a ray from the pixel centre to the
  // right crosses.
  const double px = x + 0.5, py = y + 0.5;
  bool inside = false;
  for (const auto& fig : m_figures) {
    const size_t n = fig.size();
    for (size_t k = 0; k < n; ++k) {
      const Point a = fig[k], b = fig[(k + 1) % n];
      if ((a.y > py) == (b.y > py)) continue;
      const double cx =
          a.x + (py - a.y) * (static_cast<double>(b.x) - a.x) / (static_cast<double>(b.y) - a.y);
      if (cx > px) inside = !inside;
    }
  }
  return inside;
}

void CMoveCloseLoop::ExtendRect(int32_t x, int32_t y) {
  if (m_rcMove.left == -1) {
    m_rcMove = {x, y, x, y};
    return;
  }
  m_rcMove.left = std::min(m_rcMove.left, x);
  m_rcMove.top = std::min(m_rcMove.top, y);
  m_rcMove.right = std::max(m_rcMove.right, x);
  m_rcMove.bottom = std::max(m_rcMove.bottom, y);
}

}  // namespace vorla
