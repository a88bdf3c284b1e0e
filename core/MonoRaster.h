#pragma once
// A one-bit-per-pixel raster for pixel hit tests: rows of whole bytes, top row first, the
// leftmost pixel in the high bit. A set bit is white (paper), a clear bit black (ink), so
// two rasters share a black pixel where a byte pair has (a | b) != 0xFF.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Geometry.h"

namespace vorla {

class MonoRaster {
 public:
  MonoRaster() = default;
  // rowBytes × 8 pixels wide and height pixels high, all white. Non-positive sizes give an
  // empty raster.
  MonoRaster(int32_t rowBytes, int32_t height);

  bool IsEmpty() const { return m_bytes.empty(); }
  int32_t Width() const { return m_rowBytes * 8; }
  int32_t Height() const { return m_height; }
  int32_t RowBytes() const { return m_rowBytes; }
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }

  void FillWhite();
  // Kept as a count so that "still entirely white" costs nothing to ask.
  bool IsAllWhite() const { return m_black == 0; }
  size_t BlackCount() const { return m_black; }
  bool IsBlack(int32_t x, int32_t y) const;

  // Every drawing call clips to the raster; pixels outside it are ignored.
  void SetBlack(int32_t x, int32_t y);
  // Right and bottom edges excluded.
  void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // The ellipse inscribed in the box, right and bottom edges excluded; a pixel is inside
  // when its centre is.
  void FillEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // A one-pixel line, both end points included.
  void DrawLine(Point from, Point to);
  void DrawPolyline(const Point* points, size_t count);
  // A cubic Bezier, flattened finely enough that neighbouring samples touch.
  void DrawBezier(Point p0, Point p1, Point p2, Point p3);

 private:
  void PlotClipped(int64_t x, int64_t y);

  int32_t m_rowBytes = 0;
  int32_t m_height = 0;
  std::vector<uint8_t> m_bytes;
  size_t m_black = 0;
};

// Whether the two rasters share a black pixel in the byteCount bytes that start at byte
// offset start of both. The range is cut to the shorter raster, so a band that reaches
// past the end compares only what exists.
bool BytesOverlap(const MonoRaster& a, const MonoRaster& b, int64_t start, int64_t byteCount);

// The whole rows top..bottom-1 from byte left / 8 on, as the segment hit test compares
// them: (bottom - top) × rowBytes bytes from offset top × rowBytes + left / 8.
bool RowsOverlap(const MonoRaster& a, const MonoRaster& b, int32_t left, int32_t top,
                 int32_t bottom);

// n + 1 samples of the cubic Bezier p0..p3 at t = k / n into out; returns n + 1 (0 when n
// is not positive). Each coordinate is computed in extended precision, then 0.5 is added
// and the sum truncated toward zero.
int FlattenBezier(Point p0, Point p1, Point p2, Point p3, int n, Point* out);

}  // namespace vorla
