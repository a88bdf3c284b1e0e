// Drawing of the symbol path, its markers, the segments around the current vertex and the
// selected loops. Plain painting on a transparent background; every operation puts back
// the pen and brush it found.

#include "editor/PathRender.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/Units.h"
#include "editor/EditBezier.h"
#include "editor/IndexFault_p.h"

namespace vorla {

namespace {

constexpr int32_t kFlagSelected = PT_SELECTED >> 8;
constexpr int32_t kFlagAnchorMark = PT_ANCHORMARK >> 8;

bool IsAnchorType(int32_t type) { return type == PT_MOVETO || (type & PT_LINETO); }

int32_t FlagsOf(const TAG_BezierArrayEx& p) { return (p.kind >> 8) & 0xFF; }

// The conversion for every coordinate of points, computed once per value.
UnitsToPixelsTable ScreenTable(const std::vector<TAG_BezierArrayEx>& points, uint16_t resolution,
                               int32_t zoom) {
  if (points.empty()) return UnitsToPixelsTable(resolution, zoom, 0, -1);
  int32_t lo = points.front().x, hi = lo;
  for (const TAG_BezierArrayEx& p : points) {
    lo = std::min({lo, p.x, p.y});
    hi = std::max({hi, p.x, p.y});
  }
  return UnitsToPixelsTable(resolution, zoom, lo, hi);
}

Pen SolidPen(int32_t width, Color color) { return {PenStyle::Solid, width, color}; }

// For each point, whether its loop holds the point cur or a selected point. A loop runs from
// a start point to its closing point, or to the point before the next start.
std::vector<char> EditedLoopPoints(const std::vector<TAG_BezierArrayEx>& points, int32_t cur) {
  std::vector<char> edited(points.size(), 0);
  size_t start = 0;
  bool hit = false;
  const auto close = [&](size_t end) {
    if (hit)
      std::fill(edited.begin() + std::ptrdiff_t(start), edited.begin() + std::ptrdiff_t(end), 1);
    start = end;
    hit = false;
  };
  for (size_t k = 0; k < points.size(); ++k) {
    if (k > start && PointType(points[k].kind) == PT_MOVETO) close(k);
    if (static_cast<int64_t>(k) == cur || (points[k].kind & PT_SELECTED)) hit = true;
    if (points[k].kind & PT_CLOSEFIGURE) close(k + 1);
  }
  close(points.size());
  return edited;
}

}  // namespace

void DrawPointMarker(DrawingSurface& surface, int32_t x, int32_t y, int32_t type, int filled,
                     int32_t flags) {
  SurfaceStateGuard keep(surface);
  const bool selected = (flags & kFlagSelected) != 0;
  Color color = kBlue;
  if (selected)
    color = kGreen;
  else if (IsAnchorType(type) || (flags & kFlagAnchorMark))
    color = kRed;
  surface.SelectPen(SolidPen(1, color));
  if (selected || filled == 1) surface.SelectBrush({false, color});
  // Cut at the int32 range rather than wrapped, for a point converted at the limit.
  const auto at = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  const Rect box{at(int64_t{x} - kMarkerHalf), at(int64_t{y} - kMarkerHalf),
                 at(int64_t{x} + kMarkerHalf + 1), at(int64_t{y} + kMarkerHalf + 1)};
  if (IsAnchorType(type))
    surface.Rectangle(box);
  else
    surface.Ellipse(box);
}

void CEditBezier::DrawPath(DrawingSurface& surface, uint16_t resolution, int32_t zoom,
                           Markers markers) const {
  if (m_aEdit.empty() || !m_host || !m_host->EditorHasView()) return;
  SurfaceStateGuard keep(surface);
  surface.SetBkModeTransparent();
  surface.SelectPen(SolidPen(1, kBlack));
  const UnitsToPixelsTable toScreen = ScreenTable(m_aBase, resolution, zoom);
  const auto screen = [&](size_t k) { return toScreen(m_aBase[k].x, m_aBase[k].y); };
  const std::vector<char> edited =
      markers == Markers::kAll ? std::vector<char>() : EditedLoopPoints(m_aBase, m_nCurVertex);
  const auto marker = [&](size_t k, int32_t type) {
    if (markers != Markers::kAll && !edited[k]) return;
    const Point p = screen(k);
    DrawPointMarker(surface, p.x, p.y, type, 0, FlagsOf(m_aBase[k]));
  };
  bool afterLine = false;
  auto walk = PathSegments(m_aBase);
  PathSegment s;
  while (walk.Next(s)) {
    switch (s.kind) {
      case SegmentKind::kStart:
        marker(s.first, PT_MOVETO);
        surface.MoveTo(screen(s.first));
        break;
      case SegmentKind::kLine:
        marker(s.first, PointType(m_aBase[s.first].kind));
        surface.LineTo(screen(s.first));
        break;
      case SegmentKind::kBezier:
        marker(s.first, PointType(m_aBase[s.first].kind));
        marker(s.first + 1, PointType(m_aBase[s.first + 1].kind));
        // Curve ends are anchors: a red square like every other anchor.
        marker(s.last, PT_LINETO);
        surface.PolyBezierTo(screen(s.first), screen(s.first + 1), screen(s.last));
        break;
      case SegmentKind::kClose:
        // After a straight segment its end's marker is drawn once more.
        if (afterLine) marker(s.last, PointType(m_aBase[s.last].kind));
        surface.LineTo(screen(s.loopStart));
        break;
      case SegmentKind::kTruncated: IndexFault(); return;
    }
    if (s.kind != SegmentKind::kClose) afterLine = s.kind == SegmentKind::kLine;
  }
}

bool CEditBezier::IsBaseCurveEnd(int32_t index) const {
  auto walk = PathSegments(m_aBase);
  PathSegment s;
  while (walk.Next(s)) {
    if (s.kind == SegmentKind::kBezier && s.last == static_cast<size_t>(index)) return true;
  }
  return false;
}

namespace {

// The leading entries of a handle list that name points of an array of size points; a
// walk over the list stops at the first that does not.
size_t ValidPrefix(const std::vector<int32_t>& handles, size_t size) {
  size_t n = 0;
  while (n < handles.size() && handles[n] >= 0 && static_cast<size_t>(handles[n]) < size) ++n;
  return n;
}

}  // namespace

void CEditBezier::DrawCurVertex(DrawingSurface& surface, uint16_t resolution, int32_t zoom) const {
  if (m_aEdit.empty()) return;
  SurfaceStateGuard keep(surface);
  surface.SetBkModeTransparent();
  const Pen red = SolidPen(2, kRed), black = SolidPen(1, kBlack);
  surface.SelectPen(black);
  // The handle list read as a path: entry 0 places the pen, the rest are its segments.
  const auto index = [&](size_t j) { return m_aHandle[j]; };
  const auto screen = [&](size_t j) {
    const TAG_BezierArrayEx& p = m_aBase[static_cast<size_t>(index(j))];
    return ConvertPoint(p.x, p.y, 1, resolution, zoom);
  };
  const size_t count = ValidPrefix(m_aHandle, m_aBase.size());
  Point start{}, lastPoint{};
  bool haveStart = false, highlightClose = false;
  // Remembers a loop's last point; its closing line is red when it is the current one.
  const auto noteLast = [&](const PathSegment& s) {
    if (!s.closes) return;
    lastPoint = screen(s.last);
    if (index(s.last) == m_nCurVertex) highlightClose = true;
  };
  if (count > 0) surface.MoveTo(screen(0));
  auto walk = SegmentWalker([&](size_t j) { return m_aBase[static_cast<size_t>(index(j))].kind; },
                            count, 1);
  PathSegment s;
  while (walk.Next(s)) {
    if (s.kind == SegmentKind::kStart) {
      surface.SelectPen(index(s.first) == m_nCurVertex + 1 ? red : black);
      start = screen(s.first);
      surface.LineTo(start);
      haveStart = true;
    } else if (s.kind == SegmentKind::kLine) {
      surface.SelectPen(index(s.first) == m_nCurVertex + 1 ? red : black);
      surface.LineTo(screen(s.first));
      noteLast(s);
    } else if (s.kind == SegmentKind::kBezier) {
      const int32_t g = index(s.last);
      // Red when the current point is the curve's start anchor or one of its controls.
      surface.SelectPen(g - 3 <= m_nCurVertex && m_nCurVertex < g ? red : black);
      surface.PolyBezierTo(screen(s.first), screen(s.first + 1), screen(s.last));
      noteLast(s);
    } else if (s.kind == SegmentKind::kTruncated) {
      break;
    }
  }
  if (highlightClose && haveStart) {
    surface.SelectPen(red);
    surface.MoveTo(lastPoint);
    surface.LineTo(start);
  }
  if (m_nCurVertex >= 0 && static_cast<size_t>(m_nCurVertex) < m_aBase.size()) {
    const auto& cur = m_aBase[static_cast<size_t>(m_nCurVertex)];
    const Point p = ConvertPoint(cur.x, cur.y, 1, resolution, zoom);
    // A curve's end is an anchor: red, like the squares the path shows for it.
    const int32_t flags = FlagsOf(cur) | (IsBaseCurveEnd(m_nCurVertex) ? kFlagAnchorMark : 0);
    DrawPointMarker(surface, p.x, p.y, PointType(cur.kind), 1, flags);
  }
}

void CEditBezier::DrawCurVertexDotted(DrawingSurface& surface, uint16_t resolution, int32_t zoom,
                                      int enable) const {
  if (enable == 0 || m_aEdit.empty()) return;
  SurfaceStateGuard keep(surface);
  surface.SetBkModeTransparent();
  surface.SelectPen({PenStyle::Dot, 1, kBlack});
  const auto index = [&](size_t j) { return m_aHandle[j]; };
  const auto screen = [&](size_t j) {
    const TAG_BezierArrayEx& p = At(index(j));
    return ConvertPoint(p.x, p.y, 1, resolution, zoom);
  };
  const size_t count = ValidPrefix(m_aHandle, m_aEdit.size());
  Point start{}, lastPoint{};
  bool haveStart = false, closeLine = false;
  const auto noteLast = [&](const PathSegment& s) {
    if (s.closes && index(s.last) == m_nCurVertex) {
      lastPoint = screen(s.last);
      closeLine = true;
    }
  };
  if (count > 0) surface.MoveTo(screen(0));
  auto walk = SegmentWalker([&](size_t j) { return At(index(j)).kind; }, count, 1);
  PathSegment s;
  while (walk.Next(s)) {
    if (s.kind == SegmentKind::kStart) {
      start = screen(s.first);
      surface.LineTo(start);
      haveStart = true;
    } else if (s.kind == SegmentKind::kLine) {
      surface.LineTo(screen(s.first));
      noteLast(s);
    } else if (s.kind == SegmentKind::kBezier) {
      surface.PolyBezierTo(screen(s.first), screen(s.first + 1), screen(s.last));
      noteLast(s);
    } else if (s.kind == SegmentKind::kTruncated) {
      break;
    }
  }
  if (closeLine && haveStart) {
    surface.MoveTo(lastPoint);
    surface.LineTo(start);
  }
}

void CEditBezier::DrawSelectedLoops(DrawingSurface& surface, int32_t dx, int32_t dy,
                                    Color color) const {
  if (m_aEdit.empty() || !m_host || !m_host->EditorHasView()) return;
  const int32_t zoom = m_host->EditorViewZoom();
  const uint16_t resolution = m_host->EditorResolution();
  SurfaceStateGuard keep(surface);
  surface.SelectPen(SolidPen(1, color));
  // Made at the first selected point: most repaints during a gesture have none.
  std::optional<UnitsToPixelsTable> toScreen;
  const auto shifted = [&](size_t k) {
    if (!toScreen) toScreen.emplace(ScreenTable(m_aEdit, resolution, zoom));
    const Point p = (*toScreen)(m_aEdit[k].x, m_aEdit[k].y);
    return Point{p.x + dx, p.y + dy};
  };
  for (int32_t k = 0; k < Count(); ++k) {
    if (!(At(k).kind & PT_SELECTED)) continue;
    // The loop from its first selected point to its last point.
    auto walk = PathSegments(m_aEdit, static_cast<size_t>(k));
    PathSegment s;
    size_t end = m_aEdit.size() - 1;
    while (walk.Next(s)) {
      if (s.kind == SegmentKind::kStart) {
        surface.MoveTo(shifted(s.first));
        surface.LineTo(shifted(s.first));
      } else if (s.kind == SegmentKind::kLine) {
        surface.LineTo(shifted(s.first));
      } else if (s.kind == SegmentKind::kBezier) {
        surface.PolyBezierTo(shifted(s.first), shifted(s.first + 1), shifted(s.last));
      } else if (s.kind == SegmentKind::kClose) {
        surface.MoveTo(shifted(s.last));
        surface.LineTo(shifted(s.loopStart));
        end = s.last;
        break;
      } else {
        IndexFault();
        end = s.first;
        break;
      }
      // A closing point with no start to close to still ends the loop.
      if (s.closes && s.loopStart == kNoLoopStart) {
        end = s.last;
        break;
      }
    }
    k = static_cast<int32_t>(end);
  }
}

}  // namespace vorla
