#include "core/SvgExport.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "core/Path.h"

namespace vorla {

namespace {

void AppendInt(std::string& out, int64_t v) {
  char buf[24];
  const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  out.append(buf, end);
}

// Units of 0.1 mm as millimetres: the integer part, then one decimal unless it is 0.
std::string Millimetres(int32_t units) {
  std::string out;
  const int64_t v = units;
  if (v < 0) out += '-';
  const int64_t magnitude = v < 0 ? -v : v;
  AppendInt(out, magnitude / 10);
  if (magnitude % 10 != 0) {
    out += '.';
    AppendInt(out, magnitude % 10);
  }
  return out + "mm";
}

// Turns the walker's figures into path data; one line per loop keeps the text readable.
class PathDataWriter : public PathVisitor {
 public:
  explicit PathDataWriter(const BezierPath& path) : m_path(path) {}

  void MoveTo(size_t i) override {
    if (m_started) m_data += '\n';
    m_started = true;
    m_data += 'M';
    AppendPoint(i);
  }
  void LineTo(size_t i) override {
    if (!m_started) return;
    m_data += 'L';
    AppendPoint(i);
  }
  void BezierTo(size_t first) override {
    if (!m_started) return;
    m_data += 'C';
    AppendPoint(first);
    m_data += ' ';
    AppendPoint(first + 1);
    m_data += ' ';
    AppendPoint(first + 2);
  }
  void Close(size_t, size_t) override { m_data += 'Z'; }

  const std::string& Data() const { return m_data; }

 private:
  void AppendPoint(size_t i) {
    AppendInt(m_data, m_path[i].x);
    m_data += ' ';
    AppendInt(m_data, m_path[i].y);
  }

  const BezierPath& m_path;
  std::string m_data;
  bool m_started = false;
};

}  // namespace

std::string SymbolToSvg(const SymbolRecord& outgoing) {
  const BezierPath path = PathOf(outgoing);
  PathDataWriter writer(path);
  WalkPath(path, writer);

  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"";
  svg += Millimetres(outgoing.header.width);
  svg += "\" height=\"";
  svg += Millimetres(outgoing.header.height);
  svg += "\" viewBox=\"0 0 ";
  AppendInt(svg, outgoing.header.width);
  svg += ' ';
  AppendInt(svg, outgoing.header.height);
  svg += "\">\n";
  svg += "<path fill=\"#000000\" fill-rule=\"evenodd\" stroke=\"none\" d=\"";
  svg += writer.Data();
  svg += "\"/>\n</svg>\n";
  return svg;
}

}  // namespace vorla
