// DXF output: the loops flattened into polygons, then written group code by group code.
#include "core/DxfExport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "core/Path.h"

namespace vorla {

namespace {

constexpr double kUnitsPerMillimetre = 10.0;

// Collects each figure of the walk as a polygon in document units.
class PolygonCollector : public PathVisitor {
 public:
  explicit PolygonCollector(const BezierPath& path) : m_path(path) {}

  void MoveTo(size_t i) override {
    Finish();
    m_open = true;
    Add(At(i));
  }
  void LineTo(size_t i) override {
    if (m_open) Add(At(i));
  }
  void BezierTo(size_t first) override {
    if (!m_open || m_current.empty()) return;
    Flatten(m_current.back(), At(first), At(first + 1), At(first + 2));
  }
  void Close(size_t, size_t) override { Finish(); }

  std::vector<std::vector<DxfPoint>> Take() {
    Finish();
    return std::move(m_polygons);
  }

 private:
  DxfPoint At(size_t i) const { return {double(m_path[i].x), double(m_path[i].y)}; }

  void Add(const DxfPoint& p) {
    if (!m_current.empty() && m_current.back().x == p.x && m_current.back().y == p.y) return;
    m_current.push_back(p);
  }

  // A cubic's points at n equal steps of its parameter. With L the larger second difference
  // of the control points, |B''| ≤ 6 L, and a chord over a step h strays at most
  // h² ÷ 8 · 6 L from the curve; n = ⌈√(3 L ÷ (4 · flatness))⌉ keeps that within the flatness.
  void Flatten(const DxfPoint p0, const DxfPoint p1, const DxfPoint p2, const DxfPoint p3) {
    const double l = std::max(std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y),
                              std::hypot(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y));
    const int n = std::clamp(int(std::ceil(std::sqrt(3 * l / (4 * kDxfFlatness)))), 1, 4096);
    for (int k = 1; k <= n; ++k) {
      const double t = double(k) / n, u = 1 - t;
      const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
      Add({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
    }
  }

  void Finish() {
    if (m_current.size() > 1 && m_current.front().x == m_current.back().x &&
        m_current.front().y == m_current.back().y)
      m_current.pop_back();
    if (m_current.size() >= 3) m_polygons.push_back(std::move(m_current));
    m_current.clear();
    m_open = false;
  }

  const BezierPath& m_path;
  std::vector<std::vector<DxfPoint>> m_polygons;
  std::vector<DxfPoint> m_current;
  bool m_open = false;
};

// Group code and value, one line each.
class DxfWriter {
 public:
  void Code(int code, const std::string& value) {
    Int(code);
    m_text += value;
    m_text += "\r\n";
  }
  void Code(int code, int64_t value) {
    Int(code);
    Int(value);
  }
  void Real(int code, double value) {
    Int(code);
    char buf[32];
    // Three decimals are a micrometre; the drawing needs no finer.
    const double rounded = std::round(value * 1000) / 1000;
    const auto end = std::to_chars(buf, buf + sizeof buf, rounded == 0 ? 0.0 : rounded,
                                   std::chars_format::fixed, 3)
                         .ptr;
    m_text.append(buf, end);
    m_text += "\r\n";
  }
  std::string Take() { return std::move(m_text); }

 private:
  void Int(int64_t v) {
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    m_text.append(buf, end);
    m_text += "\r\n";
  }
  std::string m_text;
};

constexpr char kLayer[] = "OUTLINES";

}  // namespace

std::vector<std::vector<DxfPoint>> SymbolToPolygons(const SymbolRecord& outgoing) {
  const BezierPath path = PathOf(outgoing);
  PolygonCollector collector(path);
  WalkPath(path, collector);
  std::vector<std::vector<DxfPoint>> polygons = collector.Take();
  // Units to millimetres, y turned up: CAD drawings grow upward from their origin.
  const double height = outgoing.header.height;
  for (auto& polygon : polygons)
    for (DxfPoint& p : polygon)
      p = {p.x / kUnitsPerMillimetre, (height - p.y) / kUnitsPerMillimetre};
  return polygons;
}

std::string SymbolToDxf(const SymbolRecord& outgoing) {
  const std::vector<std::vector<DxfPoint>> polygons = SymbolToPolygons(outgoing);
  DxfWriter w;
  w.Code(0, "SECTION");
  w.Code(2, "HEADER");
  w.Code(9, "$ACADVER");
  w.Code(1, "AC1009");
  w.Code(9, "$INSUNITS");
  w.Code(70, 4);
  w.Code(9, "$EXTMIN");
  w.Real(10, 0);
  w.Real(20, 0);
  w.Real(30, 0);
  w.Code(9, "$EXTMAX");
  w.Real(10, outgoing.header.width / kUnitsPerMillimetre);
  w.Real(20, outgoing.header.height / kUnitsPerMillimetre);
  w.Real(30, 0);
  w.Code(0, "ENDSEC");

  w.Code(0, "SECTION");
  w.Code(2, "TABLES");
  w.Code(0, "TABLE");
  w.Code(2, "LAYER");
  w.Code(70, 1);
  w.Code(0, "LAYER");
  w.Code(2, kLayer);
  w.Code(70, 0);
  w.Code(62, 7);
  w.Code(6, "CONTINUOUS");
  w.Code(0, "ENDTAB");
  w.Code(0, "ENDSEC");

  w.Code(0, "SECTION");
  w.Code(2, "ENTITIES");
  for (const auto& polygon : polygons) {
    w.Code(0, "POLYLINE");
    w.Code(8, kLayer);
    w.Code(66, 1);
    w.Real(10, 0);
    w.Real(20, 0);
    w.Real(30, 0);
    w.Code(70, 1);  // closed
    for (const DxfPoint& p : polygon) {
      w.Code(0, "VERTEX");
      w.Code(8, kLayer);
      w.Real(10, p.x);
      w.Real(20, p.y);
      w.Real(30, 0);
    }
    w.Code(0, "SEQEND");
    w.Code(8, kLayer);
  }
  w.Code(0, "ENDSEC");
  w.Code(0, "EOF");
  return w.Take();
}

}  // namespace vorla
