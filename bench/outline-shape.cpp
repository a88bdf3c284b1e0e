// outline-shape [--disc CX CY R] (--listing FILE UNITS_PER_PIXEL | --svg FILE)
// The shape measures of one outline, on one line:
//   "pieces P joins J slight S signs C crossings X [rms E]"
// from either an "x y kind" listing (vorla-outlines) at the given units per pixel, or an
// SVG whose paths use M, L, C, Z (absolute or relative) inside at most one group transform
// of translate and scale, as potrace writes them. With --disc, E is the rms radial error of
// the flattened loops against the circle, in pixels. Exit status: 0 done, 2 unreadable.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/LoopShape.h"
#include "core/Path.h"

namespace {

using vorla::BezierPath;

bool ReadListing(const char* name, BezierPath& path) {
  std::ifstream in(name);
  if (!in) return false;
  vorla::TAG_BezierArray p;
  while (in >> p.x >> p.y >> p.kind) path.push_back(p);
  return true;
}

// The number after "name(" in text, for the first and second argument.
bool Transform(const std::string& text, const char* name, double& a, double& b) {
  const size_t at = text.find(name);
  if (at == std::string::npos) return false;
  return std::sscanf(text.c_str() + at + std::char_traits<char>::length(name), "(%lf%*[ ,]%lf", &a,
                     &b) == 2;
}

// The SVG's paths as a BezierPath in tenths of a pixel (potrace's own grid), y down.
bool ReadSvg(const char* name, BezierPath& path, double& unitsPerPixel) {
  std::ifstream in(name);
  if (!in) return false;
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  double tx = 0, ty = 0, sx = 1, sy = 1;
  Transform(text, "translate", tx, ty);
  Transform(text, "scale", sx, sy);
  unitsPerPixel = 10;
  auto point = [&](double x, double y, int32_t kind) {
    return vorla::TAG_BezierArray{static_cast<int32_t>(std::lround(10 * (tx + sx * x))),
                                  static_cast<int32_t>(std::lround(10 * (ty + sy * y))), kind};
  };
  for (size_t at = text.find(" d=\""); at != std::string::npos; at = text.find(" d=\"", at)) {
    at += 4;
    const size_t end = text.find('"', at);
    std::string d = text.substr(at, end - at);
    for (char& ch : d)
      if (ch == ',') ch = ' ';
    // Letters stand apart from the numbers.
    std::string spaced;
    for (char ch : d) {
      if (std::isalpha(static_cast<unsigned char>(ch)) && ch != 'e') {
        spaced += ' ';
        spaced += ch;
        spaced += ' ';
      } else if (ch == '-' && !spaced.empty() && spaced.back() != ' ' && spaced.back() != 'e') {
        spaced += " -";
      } else {
        spaced += ch;
      }
    }
    std::istringstream words(spaced);
    std::string word;
    char cmd = 0;
    double cx = 0, cy = 0, startX = 0, startY = 0;
    std::vector<double> nums;
    auto flush = [&](bool closing) {
      const bool rel = std::islower(static_cast<unsigned char>(cmd)) != 0;
      const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(cmd)));
      const size_t per = up == 'C' ? 6 : 2;
      for (size_t i = 0; i + per <= nums.size(); i += per) {
        const double ox = rel ? cx : 0, oy = rel ? cy : 0;
        if (up == 'M' && i == 0) {
          cx = ox + nums[i];
          cy = oy + nums[i + 1];
          startX = cx;
          startY = cy;
          path.push_back(point(cx, cy, vorla::PT_MOVETO));
        } else if (up == 'M' || up == 'L') {
          cx = ox + nums[i];
          cy = oy + nums[i + 1];
          path.push_back(point(cx, cy, vorla::PT_LINETO));
        } else if (up == 'C') {
          for (int k = 0; k < 3; ++k)
            path.push_back(
                point(ox + nums[i + 2 * k], oy + nums[i + 2 * k + 1], vorla::PT_BEZIERTO));
          cx = ox + nums[i + 4];
          cy = oy + nums[i + 5];
        }
      }
      nums.clear();
      if (closing && !path.empty() && vorla::PointType(path.back().kind) != vorla::PT_MOVETO) {
        path.back().kind |= vorla::PT_CLOSEFIGURE;
        cx = startX;
        cy = startY;
      }
    };
    while (words >> word) {
      if (word.size() == 1 && std::isalpha(static_cast<unsigned char>(word[0]))) {
        const bool closing = word[0] == 'z' || word[0] == 'Z';
        flush(closing);
        if (!closing) cmd = word[0];
        continue;
      }
      nums.push_back(std::strtod(word.c_str(), nullptr));
    }
    flush(false);
  }
  return true;
}

// The rms of |p - centre| - r over points every tenth of a pixel along the flattened loops.
double DiscError(const BezierPath& path, double unitsPerPixel, double cx, double cy, double r) {
  double sum = 0;
  size_t count = 0;
  auto add = [&](double x, double y) {
    const double e = std::hypot(x - cx, y - cy) - r;
    sum += e * e;
    ++count;
  };
  auto walk = vorla::PathSegments(path);
  vorla::PathSegment s;
  double x0 = 0, y0 = 0;
  auto at = [&](size_t j, double& x, double& y) {
    x = path[j].x / unitsPerPixel;
    y = path[j].y / unitsPerPixel;
  };
  while (walk.Next(s)) {
    double x = 0, y = 0;
    if (s.kind == vorla::SegmentKind::kStart) {
      at(s.first, x0, y0);
      continue;
    }
    if (s.kind == vorla::SegmentKind::kBezier) {
      double x1, y1, x2, y2, x3, y3;
      at(s.first, x1, y1);
      at(s.first + 1, x2, y2);
      at(s.first + 2, x3, y3);
      const double len = std::hypot(x1 - x0, y1 - y0) + std::hypot(x2 - x1, y2 - y1) +
                         std::hypot(x3 - x2, y3 - y2);
      const int steps = std::max(1, static_cast<int>(len * 10));
      for (int k = 1; k <= steps; ++k) {
        const double u = static_cast<double>(k) / steps, v = 1 - u;
        add(v * v * v * x0 + 3 * u * v * v * x1 + 3 * u * u * v * x2 + u * u * u * x3,
            v * v * v * y0 + 3 * u * v * v * y1 + 3 * u * u * v * y2 + u * u * u * y3);
      }
      x0 = x3;
      y0 = y3;
      continue;
    }
    if (s.kind == vorla::SegmentKind::kTruncated) break;
    at(s.kind == vorla::SegmentKind::kClose ? s.loopStart : s.first, x, y);
    const int steps = std::max(1, static_cast<int>(std::hypot(x - x0, y - y0) * 10));
    for (int k = 1; k <= steps; ++k) {
      const double u = static_cast<double>(k) / steps;
      add(x0 + u * (x - x0), y0 + u * (y - y0));
    }
    x0 = x;
    y0 = y;
  }
  return count ? std::sqrt(sum / static_cast<double>(count)) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool disc = false;
  double cx = 0, cy = 0, r = 0;
  if (args.size() >= 4 && args[0] == "--disc") {
    disc = true;
    cx = std::atof(args[1].c_str());
    cy = std::atof(args[2].c_str());
    r = std::atof(args[3].c_str());
    args.erase(args.begin(), args.begin() + 4);
  }
  BezierPath path;
  double unitsPerPixel = 1;
  bool read = false;
  if (args.size() == 3 && args[0] == "--listing") {
    unitsPerPixel = std::atof(args[2].c_str());
    read = unitsPerPixel > 0 && ReadListing(args[1].c_str(), path);
  } else if (args.size() == 2 && args[0] == "--svg") {
    read = ReadSvg(args[1].c_str(), path, unitsPerPixel);
  } else {
    std::cerr << "usage: outline-shape [--disc CX CY R] (--listing FILE UNITS_PER_PIXEL | --svg "
                 "FILE)\n";
    return 2;
  }
  vorla::ShapeOptions options;
  options.unitsPerPixel = unitsPerPixel;
  vorla::ShapeReport report;
  if (!read || !vorla::MeasureShape(path, options, report)) {
    std::cerr << "outline-shape: cannot read " << args[1] << "\n";
    return 2;
  }
  std::cout << "pieces " << report.pieces << " joins " << report.joins << " slight "
            << report.slightJoins << " signs " << report.signChanges << " crossings "
            << report.crossings;
  if (disc) std::cout << " rms " << DiscError(path, unitsPerPixel, cx, cy, r);
  std::cout << "\n";
  return 0;
}
