// Drawing of the symbol path, its markers, the segments around the current vertex and the
// selected loops. Plain painting on a transparent background; every operation puts back
// the pen and brush it found.

#include "editor/PathRender.h"

#include "core/Units.h"
#include "editor/EditBezier.h"
#include "editor/IndexFault_p.h"

namespace vorla {

namespace {

constexpr int32_t kFlagSelected = PT_SELECTED >> 8;
constexpr int32_t kFlagAnchorMark = PT_ANCHORMARK >> 8;

bool IsAnchorType(int32_t type) { return type == PT_MOVETO || (type & PT_LINETO); }

int32_t FlagsOf(const TAG_BezierArrayEx& p) { return (p.kind >> 8) & 0xFF; }

Point ToScreen(const TAG_BezierArrayEx& p, uint16_t resolution, int32_t zoom) {
  return {UnitsToPixels(p.x, resolution, zoom), UnitsToPixels(p.y, resolution, zoom)};
}

Pen SolidPen(int32_t width, Color color) { return {PenStyle::Solid, width, color}; }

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
  const Rect box{x - kMarkerHalf, y - kMarkerHalf, x + kMarkerHalf + 1, y + kMarkerHalf + 1};
  if (IsAnchorType(type))
    surface.Rectangle(box);
  else
    surface.Ellipse(box);
}

void CEditBezier::DrawPath(DrawingSurface& surface, uint16_t resolution, int32_t zoom) {
  if (m_aEdit.empty() || !m_host || !m_host->EditorHasView()) return;
  SurfaceStateGuard keep(surface);
  surface.SetBkModeTransparent();
  surface.SelectPen(SolidPen(1, kBlack));
  const auto size = m_aBase.size();
  const auto marker = [&](Point p, int32_t type, const TAG_BezierArrayEx& point) {
    DrawPointMarker(surface, p.x, p.y, type, 0, FlagsOf(point));
  };
  Point start{};
  bool haveStart = false;
  for (size_t k = 0; k < size; ++k) {
    const auto& pt = m_aBase[k];
    const int32_t t = PointType(pt.kind);
    const Point p = ToScreen(pt, resolution, zoom);
    if (t == PT_MOVETO) {
      marker(p, t, pt);
      surface.MoveTo(p);
      start = p;
      haveStart = true;
    } else if (t & PT_LINETO) {
      marker(p, t, pt);
      surface.LineTo(p);
      if ((t & PT_CLOSEFIGURE) && haveStart) {
        marker(p, t, pt);
        surface.LineTo(start);
      }
    } else if (t & PT_BEZIERTO) {
      if (k + 2 >= size) {
        IndexFault();
        break;
      }
      const auto& c2 = m_aBase[k + 1];
      auto& end = m_aBase[k + 2];
      const Point q1 = ToScreen(c2, resolution, zoom), q2 = ToScreen(end, resolution, zoom);
      marker(p, t, pt);
      marker(q1, PointType(c2.kind), c2);
      // Curve ends are anchors: marked so that they are drawn red wherever they appear.
      end.kind |= PT_ANCHORMARK;
      marker(q2, PT_LINETO, end);
      surface.PolyBezierTo(p, q1, q2);
      if ((PointType(end.kind) & PT_CLOSEFIGURE) && haveStart) surface.LineTo(start);
      k += 2;
    }
  }
}

void CEditBezier::DrawCurVertex(DrawingSurface& surface, uint16_t resolution, int32_t zoom) const {
  if (m_aEdit.empty()) return;
  SurfaceStateGuard keep(surface);
  surface.SetBkModeTransparent();
  const Pen red = SolidPen(2, kRed), black = SolidPen(1, kBlack);
  surface.SelectPen(black);
  const auto baseSize = static_cast<int32_t>(m_aBase.size());
  const auto valid = [&](int32_t e) { return e >= 0 && e < baseSize; };
  const auto point = [&](int32_t e) -> const TAG_BezierArrayEx& {
    return m_aBase[static_cast<size_t>(e)];
  };
  const auto screen = [&](int32_t e) { return ToScreen(point(e), resolution, zoom); };
  Point start{}, lastPoint{};
  bool haveStart = false, highlightClose = false;
  // Remembers a loop's last point; its closing line is red when it is the current one.
  const auto noteLast = [&](int32_t e) {
    if (!(PointType(point(e).kind) & PT_CLOSEFIGURE)) return;
    lastPoint = screen(e);
    if (e == m_nCurVertex) highlightClose = true;
  };
  const auto count = m_aHandle.size();
  for (size_t j = 0; j < count; ++j) {
    const int32_t e = m_aHandle[j];
    if (!valid(e)) break;
    if (j == 0) {
      surface.MoveTo(screen(e));
      continue;
    }
    const int32_t t = PointType(point(e).kind);
    if (t == PT_MOVETO) {
      surface.SelectPen(e == m_nCurVertex + 1 ? red : black);
      surface.LineTo(screen(e));
      start = screen(e);
      haveStart = true;
    } else if (t & PT_LINETO) {
      surface.SelectPen(e == m_nCurVertex + 1 ? red : black);
      surface.LineTo(screen(e));
      noteLast(e);
    } else if (t & PT_BEZIERTO) {
      if (j + 2 >= count || !valid(m_aHandle[j + 1]) || !valid(m_aHandle[j + 2])) break;
      const int32_t g = m_aHandle[j + 2];
      // Red when the current point is the curve's start anchor or one of its controls.
      surface.SelectPen(g - 3 <= m_nCurVertex && m_nCurVertex < g ? red : black);
      surface.PolyBezierTo(screen(e), screen(m_aHandle[j + 1]), screen(g));
      noteLast(g);
      j += 2;
    }
  }
  if (highlightClose && haveStart) {
    surface.SelectPen(red);
    surface.MoveTo(lastPoint);
    surface.LineTo(start);
  }
  if (m_nCurVertex >= 0 && valid(m_nCurVertex)) {
    const auto& cur = point(m_nCurVertex);
    const Point p = screen(m_nCurVertex);
    DrawPointMarker(surface, p.x, p.y, PointType(cur.kind), 1, FlagsOf(cur));
  }
}

void CEditBezier::DrawCurVertexDotted(DrawingSurface& surface, uint16_t resolution, int32_t zoom,
                                      int enable) const {
  if (enable == 0 || m_aEdit.empty()) return;
  SurfaceStateGuard keep(surface);
  surface.SetBkModeTransparent();
  surface.SelectPen({PenStyle::Dot, 1, kBlack});
  const auto valid = [&](int32_t e) { return InEdit(e); };
  const auto screen = [&](int32_t e) { return ToScreen(At(e), resolution, zoom); };
  Point start{}, lastPoint{};
  bool haveStart = false, closeLine = false;
  const auto noteLast = [&](int32_t e) {
    if ((TypeOf(e) & PT_CLOSEFIGURE) && e == m_nCurVertex) {
      lastPoint = screen(e);
      closeLine = true;
    }
  };
  const auto count = m_aHandle.size();
  for (size_t j = 0; j < count; ++j) {
    const int32_t e = m_aHandle[j];
    if (!valid(e)) break;
    if (j == 0) {
      surface.MoveTo(screen(e));
      continue;
    }
    const int32_t t = TypeOf(e);
    if (t == PT_MOVETO) {
      surface.LineTo(screen(e));
      start = screen(e);
      haveStart = true;
    } else if (t & PT_LINETO) {
      surface.LineTo(screen(e));
      noteLast(e);
    } else if (t & PT_BEZIERTO) {
      if (j + 2 >= count || !valid(m_aHandle[j + 1]) || !valid(m_aHandle[j + 2])) break;
      surface.PolyBezierTo(screen(e), screen(m_aHandle[j + 1]), screen(m_aHandle[j + 2]));
      noteLast(m_aHandle[j + 2]);
      j += 2;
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
  const auto shifted = [&](int32_t k) {
    const Point p = ToScreen(At(k), resolution, zoom);
    return Point{p.x + dx, p.y + dy};
  };
  for (int32_t k = 0; k < Count(); ++k) {
    if (!(At(k).kind & PT_SELECTED)) continue;
    Point start{};
    int32_t j = k;
    for (; j < Count(); ++j) {
      int32_t t = TypeOf(j);
      const Point p = shifted(j);
      Point last = p;
      if (t == PT_MOVETO) {
        surface.MoveTo(p);
        surface.LineTo(p);
        start = p;
      } else if (t & PT_LINETO) {
        surface.LineTo(p);
      } else if (t & PT_BEZIERTO) {
        if (j + 2 >= Count()) {
          IndexFault();
          break;
        }
        last = shifted(j + 2);
        surface.PolyBezierTo(p, shifted(j + 1), last);
        j += 2;
        t = TypeOf(j);
      }
      if (t & PT_CLOSEFIGURE) {
        surface.MoveTo(last);
        surface.LineTo(start);
        break;
      }
    }
    k = j;
  }
}

}  // namespace vorla
