// The pixel hit test of segments: the committed anchors as 3 × 3 squares, a disc around
// the click, and the candidate segments drawn one by one at the binarized picture's grid.

#include <algorithm>

#include "core/Units.h"
#include "editor/EditBezier.h"

namespace vorla {

uint16_t CEditBezier::HitResolution() const {
  const uint16_t r = m_host ? m_host->EditorResolution() : 0;
  return r != 0 ? r : 400;
}

void CEditBezier::RenderAnchorBitmap() {
  m_bmpAnchors = MonoRaster();
  if (!m_host || !m_host->EditorHasView()) return;
  IKImageInfo info;
  if (!m_host->EditorPictureInfo(&info)) return;
  m_bmpAnchors = MonoRaster(info.rowBytes, info.height);
  if (m_bmpAnchors.IsEmpty()) return;
  const uint16_t r = HitResolution();
  const int32_t width = m_bmpAnchors.Width(), height = m_bmpAnchors.Height();
  const auto size = static_cast<int32_t>(m_aBase.size());
  for (int32_t k = 0; k < size; ++k) {
    const int32_t t = PointType(m_aBase[static_cast<size_t>(k)].kind);
    int32_t anchor;
    if (t == PT_MOVETO || (t & (PT_CLOSEFIGURE | PT_LINETO))) {
      anchor = k;
    } else if (t & PT_BEZIERTO) {
      anchor = k + 2;
      k += 2;
      if (anchor >= size) break;
    } else {
      continue;
    }
    const auto& p = m_aBase[static_cast<size_t>(anchor)];
    const int32_t px = UnitsToPixels(p.x, r, 100), py = UnitsToPixels(p.y, r, 100);
    // A 3 × 3 square centred on the anchor, cut at the picture's edges.
    m_bmpAnchors.FillRect(std::max(px - 1, 0), std::max(py - 1, 0), std::min(px + 2, width - 1),
                          std::min(py + 2, height - 1));
  }
}

int CEditBezier::FlattenBezier(Point p0, Point p1, Point p2, Point p3, int n, Point* out) {
  return vorla::FlattenBezier(p0, p1, p2, p3, n, out);
}

int CEditBezier::HitTestSegment(int32_t x, int32_t y, int32_t d, int32_t* first, int32_t* last,
                                bool* failedAtBezierClose) const {
  int32_t hitFirst = -1, hitLast = -1;
  bool failedClose = false;
  const auto finish = [&](int result) {
    if (first) *first = hitFirst;
    if (last) *last = hitLast;
    if (failedAtBezierClose) *failedAtBezierClose = failedClose;
    return result;
  };
  if (!m_host || !m_host->EditorHasView()) return finish(0);
  IKImageInfo info;
  if (!m_host->EditorPictureInfo(&info)) return finish(0);
  const int32_t W = info.width, H = info.height, B = info.rowBytes;
  if (W <= 0 || H <= 0 || B <= 0) return finish(0);
  const uint16_t r = HitResolution();
  const int32_t h = d / 2;

  MonoRaster disc(B, H);
  disc.FillEllipse(x - h, y - h, x + h, y + h);
  // A click on or next to an anchor never selects a segment. The disc bitmap is white
  // outside the disc's rows, so those rows decide it.
  if (!m_bmpAnchors.IsEmpty() &&
      RowsOverlap(disc, m_bmpAnchors, 0, std::max(y - h, 0), std::min(y + h + 1, H)))
    return finish(0);

  MonoRaster segments(B, H);
  Point pen{0, 0};
  const auto pixel = [&](int32_t k) {
    const auto& p = m_aBase[static_cast<size_t>(k)];
    return Point{UnitsToPixels(p.x, r, 100), UnitsToPixels(p.y, r, 100)};
  };
  // Bounding box of the positions, widened by h and clipped to the picture.
  const auto boxOf = [&](std::initializer_list<Point> pts) {
    Rect b{pts.begin()->x, pts.begin()->y, pts.begin()->x, pts.begin()->y};
    for (const Point& p : pts) {
      b.left = std::min(b.left, p.x);
      b.top = std::min(b.top, p.y);
      b.right = std::max(b.right, p.x);
      b.bottom = std::max(b.bottom, p.y);
    }
    return Rect{std::max(b.left - h, 0), std::max(b.top - h, 0), std::min(b.right + h, W),
                std::min(b.bottom + h, H)};
  };
  const auto contains = [&](const Rect& b) {
    return b.left <= x && x < b.right && b.top <= y && y < b.bottom;
  };
  const auto overlaps = [&](const Rect& b) {
    return b.bottom > b.top && RowsOverlap(segments, disc, b.left, b.top, b.bottom);
  };

  const auto size = static_cast<int32_t>(m_aBase.size());
  bool open = false;
  int32_t startIndex = -1;
  Point start{}, previous{};
  // The closing line from the loop's last point (the pen's position) to its start.
  const auto closingHit = [&](int32_t lastIndex, bool afterBezier) {
    open = false;
    const Rect box = boxOf({pen, start});
    if (!contains(box)) {
      pen = start;
      return false;
    }
    segments.DrawLine(pen, start);
    pen = start;
    if (afterBezier && segments.IsAllWhite()) failedClose = true;
    if (!overlaps(box)) return false;
    hitFirst = startIndex;
    hitLast = lastIndex;
    return true;
  };

  for (int32_t k = 0; k < size; ++k) {
    const int32_t t = PointType(m_aBase[static_cast<size_t>(k)].kind);
    if (t == PT_MOVETO) {
      pen = previous = start = pixel(k);
      startIndex = k;
      open = true;
    } else if (t & PT_LINETO) {
      const Point p = pixel(k);
      const Rect box = boxOf({previous, p});
      if (contains(box)) {
        segments.DrawLine(pen, p);
        pen = p;
        if (overlaps(box)) {
          hitFirst = k - 1;
          hitLast = k;
          return finish(1);
        }
      }
      pen = previous = p;
      if ((t & PT_CLOSEFIGURE) && open && closingHit(k, false)) return finish(1);
    } else if (t & PT_BEZIERTO) {
      if (k + 2 >= size) break;
      const Point c1 = pixel(k), c2 = pixel(k + 1), end = pixel(k + 2);
      const Rect box = boxOf({previous, c1, c2, end});
      if (contains(box)) {
        segments.DrawBezier(pen, c1, c2, end);
        if (segments.IsAllWhite()) {
          Point flat[22];
          vorla::FlattenBezier(previous, c1, c2, end, 21, flat);
          segments.DrawPolyline(flat, 22);
        }
        pen = end;
        if (overlaps(box)) {
          hitFirst = k - 1;
          hitLast = k + 2;
          return finish(1);
        }
      }
      pen = previous = end;
      const bool closes = (PointType(m_aBase[static_cast<size_t>(k + 2)].kind) & PT_CLOSEFIGURE);
      if (closes && open && closingHit(k + 2, true)) return finish(1);
      k += 2;
    }
  }
  return finish(0);
}

}  // namespace vorla
