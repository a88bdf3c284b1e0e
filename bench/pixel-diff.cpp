// pixel-diff PAGE.pbm RENDER.ppm [DIFF.ppm]
// Counts the pixels of a page whose colour a rendering (binary PPM, as rsvg-convert's PNG
// turned into PPM) gets wrong: "differing ink" on one line. A rendering darker than half
// grey counts as ink. With DIFF.ppm, writes the page with lost ink in red and added ink in
// blue, for looking at. Exit status: 0 done, 2 unreadable input or different sizes.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "core/Pbm.h"

namespace {

bool ReadAll(const char* name, std::vector<uint8_t>& bytes) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

// A binary PPM: width, height and where the pixels start; false when it is not one.
bool ParsePpm(const std::vector<uint8_t>& b, int& w, int& h, size_t& at) {
  if (b.size() < 2 || b[0] != 'P' || b[1] != '6') return false;
  at = 2;
  int fields[3] = {0, 0, 0};
  for (int& f : fields) {
    while (at < b.size() &&
           (b[at] == ' ' || b[at] == '\n' || b[at] == '\r' || b[at] == '\t' || b[at] == '#')) {
      if (b[at] == '#')
        while (at < b.size() && b[at] != '\n') ++at;
      else
        ++at;
    }
    if (at >= b.size() || b[at] < '0' || b[at] > '9') return false;
    while (at < b.size() && b[at] >= '0' && b[at] <= '9') f = f * 10 + (b[at++] - '0');
  }
  ++at;
  w = fields[0];
  h = fields[1];
  return fields[2] == 255 && w > 0 && h > 0 && b.size() >= at + size_t(w) * size_t(h) * 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: pixel-diff PAGE.pbm RENDER.ppm [DIFF.ppm]\n";
    return 2;
  }
  std::vector<uint8_t> pbm, ppm;
  std::string why;
  vorla::MonoCanvas page;
  if (!ReadAll(argv[1], pbm) || !vorla::ReadPbm(pbm, page, why)) {
    std::cerr << "pixel-diff: cannot read " << argv[1] << " " << why << "\n";
    return 2;
  }
  int w = 0, h = 0;
  size_t at = 0;
  if (!ReadAll(argv[2], ppm) || !ParsePpm(ppm, w, h, at)) {
    std::cerr << "pixel-diff: cannot read " << argv[2] << "\n";
    return 2;
  }
  if (w < page.imageWidth || h != page.height) {
    std::cerr << "pixel-diff: the rendering is " << w << "x" << h << ", the page "
              << page.imageWidth << "x" << page.height << "\n";
    return 2;
  }
  std::vector<uint8_t> diff;
  if (argc == 4) diff.resize(size_t(page.imageWidth) * size_t(h) * 3);
  long long differing = 0, ink = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < page.imageWidth; ++x) {
      const bool pageInk =
          ((page.bits[size_t(y) * page.rowBytes + size_t(x / 8)] >> (7 - x % 8)) & 1) == 0;
      const uint8_t* p = &ppm[at + (size_t(y) * size_t(w) + size_t(x)) * 3];
      const bool renderInk = (p[0] + p[1] + p[2]) < 3 * 128;
      ink += pageInk;
      differing += pageInk != renderInk;
      if (!diff.empty()) {
        uint8_t* d = &diff[(size_t(y) * size_t(page.imageWidth) + size_t(x)) * 3];
        const uint8_t g = pageInk ? 0 : 255;
        d[0] = d[1] = d[2] = g;
        if (pageInk && !renderInk) d[0] = 255, d[1] = 0, d[2] = 0;
        if (!pageInk && renderInk) d[0] = 0, d[1] = 0, d[2] = 255;
      }
    }
  }
  std::printf("%lld %lld\n", differing, ink);
  if (!diff.empty()) {
    std::ofstream out(argv[3], std::ios::binary);
    out << "P6\n" << page.imageWidth << " " << h << "\n255\n";
    out.write(reinterpret_cast<const char*>(diff.data()), std::streamsize(diff.size()));
  }
  return 0;
}
