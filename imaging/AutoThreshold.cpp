// The automatic threshold: Otsu's split of the lightness histogram.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "imaging/Otsu_p.h"
#include "imaging/PageAnalysis.h"
#include "imaging/PixBridge.h"

namespace vorla {

namespace {

using Histogram = LevelHistogram;

// The area clipped to the image, in rows counted from the top; false when nothing is left.
bool ClipArea(const IKImage& image, const IKArea* area, IKArea* clipped);
// Lightness counts of the pixels in area.
Histogram LightnessHistogram(const IKImage& image, const IKArea& area);
}  // namespace

int IKAutoThreshold(const IKImage& image, const IKArea* area) {
  if (!image || image.Layout().bitCount == 1) return 0;
  IKArea clipped;
  if (!ClipArea(image, area, &clipped)) return 0;
  const int t = OtsuThreshold(LightnessHistogram(image, clipped));
  if (t == 0) return kAutoThresholdDefault;
  return std::clamp(t, kAutoThresholdLowest, kAutoThresholdHighest);
}

// Stages.
namespace {

bool ClipArea(const IKImage& image, const IKArea* area, IKArea* clipped) {
  const DibLayout& l = image.Layout();
  IKArea a = area ? *area : IKArea{0, 0, l.width, l.height};
  a.left = std::max(a.left, 0);
  a.top = std::max(a.top, 0);
  a.right = std::min(a.right, l.width);
  a.bottom = std::min(a.bottom, l.height);
  *clipped = a;
  return a.left < a.right && a.top < a.bottom;
}

Histogram LightnessHistogram(const IKImage& image, const IKArea& area) {
  const DibLayout& l = image.Layout();
  // Four interleaved tallies, so that runs of equal pixels do not wait on one counter.
  std::vector<std::array<uint32_t, 256>> tally(4, std::array<uint32_t, 256>{});
  Histogram total{};
  auto flush = [&] {
    for (auto& t : tally) {
      for (size_t i = 0; i < 256; ++i) total[i] += t[i];
      t.fill(0);
    }
  };
  // A tally of 32 bits holds any one row band of fewer than 2^32 pixels; flush per row.
  if (l.bitCount == 24) {
    // S = 299 R + 587 G + 114 B through three tables, lightness (S + 500) ÷ 1000.
    std::array<uint32_t, 256> r{}, g{}, b{};
    for (uint32_t v = 0; v < 256; ++v) {
      r[v] = 299 * v + 500;
      g[v] = 587 * v;
      b[v] = 114 * v;
    }
    for (int32_t y = area.top; y < area.bottom; ++y) {
      const uint8_t* p = image.RowFromTop(y) + 3 * size_t(area.left);
      const int32_t n = area.right - area.left;
      for (int32_t x = 0; x < n; ++x, p += 3)
        ++tally[size_t(x & 3)][(r[p[2]] + g[p[1]] + b[p[0]]) / 1000];
      flush();
    }
    return total;
  }
  // Palette pictures: the lightness of each index once, then counts per index.
  const uint8_t* table = image.Data() + kDibHeaderSize;
  std::vector<uint8_t> light(size_t(1) << l.bitCount, 255);
  for (size_t i = 0; i < light.size(); ++i) {
    const uint8_t* e = table + 4 * (i < l.paletteEntries ? i : 0);
    light[i] = static_cast<uint8_t>(Lightness(e[2], e[1], e[0]));
  }
  std::vector<uint64_t> perIndex(light.size(), 0);
  for (int32_t y = area.top; y < area.bottom; ++y) {
    const uint8_t* row = image.RowFromTop(y);
    for (int32_t x = area.left; x < area.right; ++x) {
      const unsigned index = l.bitCount == 8 ? row[x] : (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xFu;
      ++perIndex[index];
    }
  }
  for (size_t i = 0; i < light.size(); ++i) total[light[i]] += perIndex[i];
  return total;
}

}  // namespace

// With ink the levels 0..k and paper k+1..255, Otsu's between-class variance is
//   σ²(k) = (μ_T ω(k) − μ(k))² ÷ (ω(k) (1 − ω(k)))
// with ω(k) the share and μ(k) the first moment of the levels up to k, μ_T the mean. The
// threshold is k + 1, since the kit takes a lightness equal to the threshold as paper.
// Two-level pages have a plateau of equally good k between their levels: take its middle.
int OtsuThreshold(const Histogram& histogram) {
  double n = 0, moment = 0;
  for (size_t i = 0; i < 256; ++i) {
    n += double(histogram[i]);
    moment += double(i) * double(histogram[i]);
  }
  if (n == 0) return 0;
  const double mean = moment / n;
  std::array<double, 256> variance{};
  double best = 0, omega = 0, mu = 0;
  for (size_t k = 0; k < 255; ++k) {
    omega += double(histogram[k]) / n;
    mu += double(k) * double(histogram[k]) / n;
    if (omega <= 0 || omega >= 1) continue;
    const double d = mean * omega - mu;
    variance[k] = d * d / (omega * (1 - omega));
    best = std::max(best, variance[k]);
  }
  if (best <= 0) return 0;
  // Rounding makes equal splits differ in their last bits.
  const double nearBest = best * (1 - 1e-9);
  size_t first = 255, last = 0;
  for (size_t k = 0; k < 255; ++k) {
    if (variance[k] < nearBest) continue;
    first = std::min(first, k);
    last = k;
  }
  return int((first + last) / 2 + 1);
}

}  // namespace vorla
