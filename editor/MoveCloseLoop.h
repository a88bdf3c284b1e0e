#pragma once
// The area and bounding rectangle of the selected loops, recorded when a loop move starts.
// The area is kept as the recorded outline (flattened to polygons in screen pixels) and
// read with the even-odd rule, so a loop inside another is a hole.

#include <vector>

#include "core/Geometry.h"

namespace vorla {

class CMoveCloseLoop {
 public:
  CMoveCloseLoop() = default;

  // No region; m_rcMove = (-1, -1, -1, -1).
  void Reset();

  // Recording of the outline, in the manner of a device path: a move starts a new figure;
  // every figure is closed when the path ends.
  void BeginPath();
  void MoveTo(Point p);
  void LineTo(Point p);
  void BezierTo(Point control1, Point control2, Point end);
  // Turns the recorded figures into the region; without any figure there is none.
  void EndPath();

  bool HasRegion() const { return m_hasRegion; }
  // Even-odd inside test of a pixel centre; false without a region.
  bool Contains(int32_t x, int32_t y) const;
  const std::vector<std::vector<Point>>& Figures() const { return m_figures; }

  // Grows m_rcMove by a point: the first point (left still -1) sets all four edges.
  void ExtendRect(int32_t x, int32_t y);

  // Bounding box of the selected loops' points in document units, right and bottom
  // inclusive.
  Rect m_rcMove{-1, -1, -1, -1};

 private:
  std::vector<std::vector<Point>> m_figures;
  Point m_position;
  bool m_recording = false;
  bool m_hasRegion = false;
};

}  // namespace vorla
