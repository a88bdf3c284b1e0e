#include "core/MonoRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vorla {

MonoRaster::MonoRaster(int32_t rowBytes, int32_t height) {
  if (rowBytes <= 0 || height <= 0) return;
  m_rowBytes = rowBytes;
  m_height = height;
  m_bytes.assign(static_cast<size_t>(rowBytes) * static_cast<size_t>(height), 0xFF);
}

void MonoRaster::FillWhite() {
  std::fill(m_bytes.begin(), m_bytes.end(), uint8_t{0xFF});
  m_black = 0;
}

bool MonoRaster::IsBlack(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= Width() || y >= m_height) return false;
  const size_t at =
      static_cast<size_t>(y) * static_cast<size_t>(m_rowBytes) + static_cast<size_t>(x / 8);
  return (m_bytes[at] & (0x80u >> (x % 8))) == 0;
}

void MonoRaster::PlotClipped(int64_t x, int64_t y) {
  if (x < 0 || y < 0 || x >= Width() || y >= m_height) return;
  const size_t at =
      static_cast<size_t>(y) * static_cast<size_t>(m_rowBytes) + static_cast<size_t>(x / 8);
  const auto bit = static_cast<uint8_t>(0x80u >> (x % 8));
  if (m_bytes[at] & bit) {
    m_bytes[at] = static_cast<uint8_t>(m_bytes[at] & ~bit);
    ++m_black;
  }
}

void MonoRaster::SetBlack(int32_t x, int32_t y) { PlotClipped(x, y); }

void MonoRaster::FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const int32_t x0 = std::max(left, 0), x1 = std::min(right, Width());
  const int32_t y0 = std::max(top, 0), y1 = std::min(bottom, m_height);
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x) PlotClipped(x, y);
}

void MonoRaster::FillEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  if (right == left || bottom == top) return;
  // Centre and radii of the box [left, right) × [top, bottom); pixel (x, y) is inside when
  // ((x + 0.5 - cx) / a)² + ((y + 0.5 - cy) / b)² ≤ 1.
  const double cx = (static_cast<double>(left) + right) / 2.0;
  const double cy = (static_cast<double>(top) + bottom) / 2.0;
  const double a = (static_cast<double>(right) - left) / 2.0;
  const double b = (static_cast<double>(bottom) - top) / 2.0;
  const int32_t y0 = std::max(top, 0), y1 = std::min(bottom, m_height);
  const int32_t x0 = std::max(left, 0), x1 = std::min(right, Width());
  for (int32_t y = y0; y < y1; ++y) {
    const double ny = (y + 0.5 - cy) / b;
    for (int32_t x = x0; x < x1; ++x) {
      const double nx = (x + 0.5 - cx) / a;
      if (nx * nx + ny * ny <= 1.0) PlotClipped(x, y);
    }
  }
}

namespace {

// Liang-Barsky: cuts the segment to the box [lo, xHi] × [lo, yHi]; false when nothing is
// left.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, double lo, double xHi,
                 double yHi) {
  double t0 = 0.0, t1 = 1.0;
  const double dx = x1 - x0, dy = y1 - y0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - lo, xHi - x0, y0 - lo, yHi - y0};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0.0) {
      if (q[k] < 0.0) return false;
      continue;
    }
    const double t = q[k] / p[k];
    if (p[k] < 0.0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
  }
  const double sx = x0, sy = y0;
  x0 = sx + t0 * dx;
  y0 = sy + t0 * dy;
  x1 = sx + t1 * dx;
  y1 = sy + t1 * dy;
  return true;
}

}  // namespace

void MonoRaster::DrawLine(Point from, Point to) {
  if (IsEmpty()) return;
  int64_t x = from.x, y = from.y, xe = to.x, ye = to.y;
  // The end points are whole pixels: the line runs from them and only its pixels are
  // clipped, so a line just outside an edge keeps the pixels it has inside. A line far
  // longer than the raster is first cut one pixel outside every edge, to bound the steps.
  const int64_t reach = 2 * (int64_t{Width()} + m_height);
  if (std::max(std::llabs(xe - x), std::llabs(ye - y)) > reach) {
    double fx = from.x, fy = from.y, tx = to.x, ty = to.y;
    if (!ClipSegment(fx, fy, tx, ty, -1.0, Width(), m_height)) return;
    x = std::llround(fx);
    y = std::llround(fy);
    xe = std::llround(tx);
    ye = std::llround(ty);
  }
  // Bresenham; every step plots one pixel.
  const int64_t dx = std::llabs(xe - x), dy = -std::llabs(ye - y);
  const int64_t sx = x < xe ? 1 : -1, sy = y < ye ? 1 : -1;
  int64_t err = dx + dy;
  for (;;) {
    PlotClipped(x, y);
    if (x == xe && y == ye) break;
    const int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

void MonoRaster::DrawPolyline(const Point* points, size_t count) {
  if (count == 1) DrawLine(points[0], points[0]);
  for (size_t k = 1; k < count; ++k) DrawLine(points[k - 1], points[k]);
}

void MonoRaster::DrawBezier(Point p0, Point p1, Point p2, Point p3) {
  // The curve lies inside its control polygon, so a step count of a quarter of the
  // polygon's length keeps samples a few pixels apart; the lines between them fill in.
  const auto len = [](Point a, Point b) {
    return std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
  };
  const double polygon = len(p0, p1) + len(p1, p2) + len(p2, p3);
  const int n = static_cast<int>(std::clamp(std::ceil(polygon / 4.0), 1.0, 4096.0));
  std::vector<Point> samples(static_cast<size_t>(n) + 1);
  FlattenBezier(p0, p1, p2, p3, n, samples.data());
  DrawPolyline(samples.data(), samples.size());
}

bool BytesOverlap(const MonoRaster& a, const MonoRaster& b, int64_t start, int64_t byteCount) {
  const auto size = static_cast<int64_t>(std::min(a.Bytes().size(), b.Bytes().size()));
  const int64_t from = std::max<int64_t>(start, 0);
  const int64_t to = std::min(start + std::max<int64_t>(byteCount, 0), size);
  const uint8_t* pa = a.Bytes().data();
  const uint8_t* pb = b.Bytes().data();
  for (int64_t k = from; k < to; ++k)
    if ((pa[k] | pb[k]) != 0xFF) return true;
  return false;
}

bool RowsOverlap(const MonoRaster& a, const MonoRaster& b, int32_t left, int32_t top,
                 int32_t bottom) {
  const int64_t rowBytes = a.RowBytes();
  return BytesOverlap(a, b, int64_t{top} * rowBytes + left / 8, (int64_t{bottom} - top) * rowBytes);
}

int FlattenBezier(Point p0, Point p1, Point p2, Point p3, int n, Point* out) {
  if (n <= 0) return 0;
  // B(t) = (1-t)³ p0 + 3t(1-t)² p1 + 3t²(1-t) p2 + t³ p3, then + 0.5 truncated toward zero.
  const auto coord = [](long double t, int32_t c0, int32_t c1, int32_t c2, int32_t c3) {
    const long double u = 1.0L - t;
    const long double v =
        u * u * u * c0 + 3.0L * t * u * u * c1 + 3.0L * t * t * u * c2 + t * t * t * c3;
    return static_cast<int32_t>(v + 0.5L);
  };
  for (int k = 0; k <= n; ++k) {
    const long double t = static_cast<long double>(k) / n;
    out[k] = {coord(t, p0.x, p1.x, p2.x, p3.x), coord(t, p0.y, p1.y, p2.y, p3.y)};
  }
  return n + 1;
}

}  // namespace vorla
