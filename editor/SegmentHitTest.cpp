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
      : m_x(x), m_y(y), m_h(d / 2), m_width(info.width), m_height(info.height),
        m_disc(info.rowBytes, info.height), m_segments(info.rowBytes, info.height) {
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
  bool open = false, afterCurve = false;
  auto walk = PathSegments(m_aBase);
  PathSegment s;
  while (walk.Next(s)) {
    const auto from = static_cast<int32_t>(s.first), to = static_cast<int32_t>(s.last);
    switch (s.kind) {
      case SegmentKind::kStart:
        probe.MoveTo(pixel(from));
        open = true;
        break;
      case SegmentKind::kLine:
        if (probe.Line(pixel(from))) return hit(from - 1, from);
        break;
      case SegmentKind::kBezier:
        if (probe.Curve(pixel(from), pixel(from + 1), pixel(to))) return hit(from - 1, to);
        break;
      case SegmentKind::kClose: {
        // The loop's implied closing line back to its start, tested once per loop.
        if (!open) break;
        open = false;
        const Point start = pixel(static_cast<int32_t>(s.loopStart));
        const bool drawn = probe.PenWouldDraw(start);
        const bool touched = probe.Line(start);
        if (drawn && afterCurve && probe.NothingDrawn()) failedClose = true;
        if (touched) return hit(static_cast<int32_t>(s.loopStart), to);
        break;
      }
      case SegmentKind::kTruncated: return finish(IndexFault());
    }
    if (s.kind != SegmentKind::kClose) afterCurve = s.kind == SegmentKind::kBezier;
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
  // The anchors: loop starts, line ends and curve ends; a cut curve has none.
  auto walk = PathSegments(m_aBase);
  PathSegment s;
  while (walk.Next(s)) {
    if (s.kind == SegmentKind::kClose) continue;
    if (s.kind == SegmentKind::kTruncated) break;
    const auto& p = m_aBase[s.last];
    // In 64 bits: a converted point may sit at the int32 limit.
    const int64_t px = UnitsToPixels(p.x, r, 100), py = UnitsToPixels(p.y, r, 100);
    // A 3 × 3 square centred on the anchor, cut at the picture's edges.
    m_bmpAnchors.FillRect(static_cast<int32_t>(std::max<int64_t>(px - 1, 0)),
                          static_cast<int32_t>(std::max<int64_t>(py - 1, 0)),
                          static_cast<int32_t>(std::min<int64_t>(px + 2, width - 1)),
                          static_cast<int32_t>(std::min<int64_t>(py + 2, height - 1)));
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
