// The pixel hit test of segments: the committed anchors as 3 × 3 squares, a disc around
// the click, and the candidate segments drawn one by one at the binarized picture's grid.

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "core/Units.h"
#include "editor/EditBezier.h"
#include "editor/IndexFault_p.h"

namespace vorla {

namespace {

// One click's test: the disc, the segments drawn so far and the pen, over a picture of
// W × H pixels whose rows are B bytes long.
class SegmentProbe {
 public:
  SegmentProbe(int32_t x, int32_t y, int32_t d, const IKImageInfo& info)
      : m_x(x),
        m_y(y),
        m_h(d / 2),
        m_width(info.width),
        m_height(info.height),
        m_disc(info.rowBytes, info.height),
        m_segments(info.rowBytes, info.height) {
    m_disc.FillEllipse(Clamp(int64_t{x} - m_h), Clamp(int64_t{y} - m_h), Clamp(int64_t{x} + m_h),
                       Clamp(int64_t{y} + m_h));
  }

  // Whether the disc shares a pixel with an anchor square. The disc bitmap is white
  // outside the disc's rows, so those rows decide it.
  bool TouchesAnchor(const MonoRaster& anchors) const {
    if (anchors.IsEmpty()) return false;
    return RowsOverlap(m_disc, anchors, 0, Clamp(std::max<int64_t>(int64_t{m_y} - m_h, 0)),
                       Clamp(std::min<int64_t>(int64_t{m_y} + m_h + 1, m_height)));
  }

  void MoveTo(Point p) { m_pen = p; }

  // A straight segment from the pen to p: drawn and compared when the click lies in its
  // widened box; the pen ends on p either way.
  bool Line(Point p) {
    const Rect box = BoxOf({m_pen, p});
    if (!Contains(box)) {
      m_pen = p;
      return false;
    }
    m_segments.DrawLine(m_pen, p);
    m_pen = p;
    return Overlaps(box);
  }

  // A curve from the pen; when the rasterized curve left every pixel white, the 22 points
  // of its flattening are drawn instead.
  bool Curve(Point c1, Point c2, Point end) {
    const Point start = m_pen;
    const Rect box = BoxOf({start, c1, c2, end});
    m_pen = end;
    if (!Contains(box)) return false;
    m_segments.DrawBezier(start, c1, c2, end);
    if (m_segments.IsAllWhite()) {
      Point flat[22];
      FlattenBezier(start, c1, c2, end, 21, flat);
      m_segments.DrawPolyline(flat, 22);
    }
    return Overlaps(box);
  }

  // Nothing drawn yet at all: a line that should have been drawn fell outside the raster.
  bool NothingDrawn() const { return m_segments.IsAllWhite(); }
  bool PenWouldDraw(Point to) const { return Contains(BoxOf({m_pen, to})); }

 private:
  // Bounding box of the positions, widened by h on every side and clipped to the picture.
  Rect BoxOf(std::initializer_list<Point> pts) const {
    Rect b{pts.begin()->x, pts.begin()->y, pts.begin()->x, pts.begin()->y};
    for (const Point& p : pts) {
      b.left = std::min(b.left, p.x);
      b.top = std::min(b.top, p.y);
      b.right = std::max(b.right, p.x);
      b.bottom = std::max(b.bottom, p.y);
    }
    // Widened in 64 bits: a point converted at a high resolution may sit at the int32 limit.
    return {Clamp(std::max<int64_t>(int64_t{b.left} - m_h, 0)),
            Clamp(std::max<int64_t>(int64_t{b.top} - m_h, 0)),
            Clamp(std::min<int64_t>(int64_t{b.right} + m_h, m_width)),
            Clamp(std::min<int64_t>(int64_t{b.bottom} + m_h, m_height))};
  }
  static int32_t Clamp(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  }
  // Right and bottom edges excluded.
  bool Contains(const Rect& b) const {
    return b.left <= m_x && m_x < b.right && b.top <= m_y && m_y < b.bottom;
  }
  // The whole rows of the box, from its left byte on.
  bool Overlaps(const Rect& b) const {
    return b.bottom > b.top && RowsOverlap(m_segments, m_disc, b.left, b.top, b.bottom);
  }

  int32_t m_x, m_y, m_h, m_width, m_height;
  MonoRaster m_disc;
  MonoRaster m_segments;
  Point m_pen{0, 0};
};

}  // namespace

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
  if (info.width <= 0 || info.height <= 0 || info.rowBytes <= 0) return finish(0);

  SegmentProbe probe(x, y, d, info);
  // A click on or next to an anchor never selects a segment.
  if (probe.TouchesAnchor(m_bmpAnchors)) return finish(0);

  const uint16_t r = HitResolution();
  const auto pixel = [&](int32_t k) {
    const auto& p = m_aBase[static_cast<size_t>(k)];
    return Point{UnitsToPixels(p.x, r, 100), UnitsToPixels(p.y, r, 100)};
  };
  const auto hit = [&](int32_t a, int32_t b) {
    hitFirst = a;
    hitLast = b;
    return finish(1);
  };
  const auto size = static_cast<int32_t>(m_aBase.size());
  bool open = false;
  int32_t startIndex = -1;
  Point start{};
  for (int32_t k = 0; k < size; ++k) {
    const int32_t t = PointType(m_aBase[static_cast<size_t>(k)].kind);
    int32_t lastIndex = k;
    bool afterCurve = false;
    if (t == PT_MOVETO) {
      start = pixel(k);
      probe.MoveTo(start);
      startIndex = k;
      open = true;
      continue;
    } else if (t & PT_LINETO) {
      if (probe.Line(pixel(k))) return hit(k - 1, k);
    } else if (t & PT_BEZIERTO) {
      if (k + 2 >= size) return finish(IndexFault());
      if (probe.Curve(pixel(k), pixel(k + 1), pixel(k + 2))) return hit(k - 1, k + 2);
      lastIndex = k + 2;
      afterCurve = true;
      k += 2;
    } else {
      continue;
    }
    if (!(PointType(m_aBase[static_cast<size_t>(lastIndex)].kind) & PT_CLOSEFIGURE) || !open)
      continue;
    // The loop's implied closing line back to its start.
    open = false;
    const bool drawn = probe.PenWouldDraw(start);
    const bool touched = probe.Line(start);
    if (drawn && afterCurve && probe.NothingDrawn()) failedClose = true;
    if (touched) return hit(startIndex, lastIndex);
  }
  return finish(0);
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

uint16_t CEditBezier::HitResolution() const {
  const uint16_t r = m_host ? m_host->EditorResolution() : 0;
  return r != 0 ? r : 400;
}

}  // namespace vorla
