// How far the ink lines of a bilevel page lean, from projection profiles of its rows.
//
// Lines of text that slope by θ (clockwise on screen, rows counted downward) follow
// y = y0 + x tan θ. Shearing every column back by x tan θ makes them level, and the profile
// of the rows (ink per row) then has its steepest sides, at the tops and bottoms of the lines.
// The page is cut into vertical strips; each strip's row counts are
// computed once and shifted as a whole, so one trial angle costs one pass over
// strips × rows counts rather than over the pixels.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "imaging/PageAnalysis.h"

namespace vorla {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The coarse sweep works on strips of 16 pixels and rows taken four at a time, in steps of
// a fifth of a degree; the finer steps on strips of 8 pixels and single rows. A strip must be
// narrow against its rows: at 15 degrees a line drops a quarter of its width across it, and a
// wider strip smears the profile until the coarse best lands more than a step off.
constexpr int32_t kCoarseStripBytes = 2;
constexpr int32_t kCoarseRows = 4;
constexpr double kCoarseStep = 0.2;
constexpr int32_t kFineStripBytes = 1;
constexpr double kMediumSpan = 0.5, kMediumStep = 0.05;
constexpr double kFineSpan = 0.05, kFineStep = 0.01;

// Ink counts of a page cut into strips: counts[s * rows + r] for strip s and row r, the
// strip's centre at centres[s] pixels from the middle of the ink.
struct StripCounts {
  int32_t rows = 0;
  int32_t rowPixels = 1;  // picture rows per profile row
  std::vector<float> counts;
  std::vector<double> centres;
};

// The smallest box of whole bytes and rows that holds all ink; false for a blank page.
struct InkBox {
  int32_t firstByte = 0, endByte = 0;
  int32_t top = 0, bottom = 0;  // rows from the top; bottom exclusive
};
bool FindInk(const IKImage& image, InkBox* box);
// The ink of box cut into strips of stripBytes bytes and groups of rowPixels rows.
StripCounts CountStrips(const IKImage& image, const InkBox& box, int32_t stripBytes,
                        int32_t rowPixels);
// How sharply the rows' profile peaks when the strips are sheared back by the angle.
double ProfileScore(const StripCounts& strips, double degrees, std::vector<float>& profile);
// What the score would be if no two strips met: the sum of each strip's own squared
// differences of neighbouring rows.
double OwnScore(const StripCounts& strips);
// How sure the estimate is, from the coarse sweep and the fine strips at the angle found.
double Confidence(const StripCounts& coarse, const std::vector<double>& sweep,
                  const StripCounts& fine, double angle);
// The angle of the best score in [from, to] at the step, and the scores on the way.
double BestAngle(const StripCounts& strips, double from, double to, double step,
                 std::vector<double>* scores);
// The peak of the parabola through three equally spaced scores, as a fraction of the step
// from the middle one, within half a step.
double ParabolaPeak(double before, double at, double after);

// Ink is the darker of the two colours of the table (bit 0 when there is no table).
int InkBit(const IKImage& image) {
  const DibLayout& l = image.Layout();
  if (l.paletteEntries < 2) return 0;
  const uint8_t* e = image.Data() + kDibHeaderSize;
  const int light0 = e[0] * 114 + e[1] * 587 + e[2] * 299;
  const int light1 = e[4] * 114 + e[5] * 587 + e[6] * 299;
  return light1 < light0 ? 1 : 0;
}

// The ink bits of one byte of a row, those past the picture's width left out.
inline unsigned InkByte(uint8_t byte, int inkBit, unsigned used) {
  return (inkBit ? byte : uint8_t(~byte)) & used;
}

inline unsigned UsedBits(const DibLayout& l, int32_t byteIndex) {
  const int32_t bitsLeft = l.width - 8 * byteIndex;
  return bitsLeft >= 8 ? 0xFFu : (0xFFu << (8 - bitsLeft)) & 0xFFu;
}

}  // namespace

int IKEstimateSkew(const IKImage& bilevel, IKSkewEstimate* estimate) {
  IKSkewEstimate result;
  if (estimate) *estimate = result;
  if (!bilevel || bilevel.Layout().bitCount != 1) return 0;
  InkBox box;
  if (!FindInk(bilevel, &box)) return 0;

  const double range = kSkewSearchRange / 100.0;
  const StripCounts coarse = CountStrips(bilevel, box, kCoarseStripBytes, kCoarseRows);
  std::vector<double> sweep;
  const double rough = BestAngle(coarse, -range, range, kCoarseStep, &sweep);

  const StripCounts fine = CountStrips(bilevel, box, kFineStripBytes, 1);

  const double medium = BestAngle(fine, std::max(-range, rough - kMediumSpan),
                                  std::min(range, rough + kMediumSpan), kMediumStep, nullptr);
  std::vector<double> last;
  const double from = std::max(-range, medium - kFineSpan);
  double angle = BestAngle(fine, from, std::min(range, medium + kFineSpan), kFineStep, &last);
  const auto at = size_t(std::lround((angle - from) / kFineStep));
  if (at > 0 && at + 1 < last.size())
    angle += kFineStep * ParabolaPeak(last[at - 1], last[at], last[at + 1]);

  result.confidence = Confidence(coarse, sweep, fine, angle);
  result.angle = int32_t(std::lround(angle * 100));
  result.proposed = result.confidence >= kSkewConfidenceFloor &&
                            std::abs(result.angle) > kSkewLevelBand
                        ? 1
                        : 0;
  if (estimate) *estimate = result;
  return result.proposed;
}

// Stages.
namespace {

bool FindInk(const IKImage& image, InkBox* box) {
  const DibLayout& l = image.Layout();
  const int inkBit = InkBit(image);
  const auto bytes = int32_t((l.width + 7) / 8);
  box->firstByte = bytes;
  box->endByte = 0;
  box->top = l.height;
  box->bottom = 0;
  const unsigned lastUsed = UsedBits(l, bytes - 1);
  for (int32_t y = 0; y < l.height; ++y) {
    const uint8_t* row = image.RowFromTop(y);
    int32_t first = -1, end = -1;
    for (int32_t b = 0; b < bytes; ++b) {
      if (InkByte(row[b], inkBit, b + 1 == bytes ? lastUsed : 0xFFu) == 0) continue;
      if (first < 0) first = b;
      end = b + 1;
    }
    if (first < 0) continue;
    box->firstByte = std::min(box->firstByte, first);
    box->endByte = std::max(box->endByte, end);
    box->top = std::min(box->top, y);
    box->bottom = y + 1;
  }
  return box->firstByte < box->endByte;
}

StripCounts CountStrips(const IKImage& image, const InkBox& box, int32_t stripBytes,
                        int32_t rowPixels) {
  const DibLayout& l = image.Layout();
  const int inkBit = InkBit(image);
  StripCounts s;
  s.rowPixels = rowPixels;
  s.rows = (box.bottom - box.top + rowPixels - 1) / rowPixels;
  const int32_t strips = (box.endByte - box.firstByte + stripBytes - 1) / stripBytes;
  s.counts.assign(size_t(strips) * size_t(s.rows), 0.0f);
  const double middle = 4.0 * (box.firstByte + box.endByte);
  for (int32_t k = 0; k < strips; ++k) {
    const int32_t b0 = box.firstByte + k * stripBytes;
    const int32_t b1 = std::min(box.endByte, b0 + stripBytes);
    s.centres.push_back(4.0 * (b0 + b1) - middle);
  }
  for (int32_t y = box.top; y < box.bottom; ++y) {
    const uint8_t* row = image.RowFromTop(y);
    const auto r = size_t((y - box.top) / rowPixels);
    for (int32_t k = 0; k < strips; ++k) {
      const int32_t b0 = box.firstByte + k * stripBytes;
      const int32_t b1 = std::min(box.endByte, b0 + stripBytes);
      int n = 0;
      for (int32_t b = b0; b < b1; ++b) n += std::popcount(InkByte(row[b], inkBit, UsedBits(l, b)));
      s.counts[size_t(k) * size_t(s.rows) + r] += float(n);
    }
  }
  return s;
}

// Strip s moves up by its centre × tan θ, rounded to whole profile rows. Whole rows, not a
// share between two or finer steps: scanned and rotated pages are made of whole pixel rows,
// and a line's stair steps line up only when the strips move as the pixels did; a shared
// move also smooths the profile at every angle but level, and the search would favour level.
// Level lines of text give the profile steep sides at their tops and bottoms, so the score
// is the sum of squared differences of neighbouring rows (the differential criterion of
// projection-profile skew detection). The profile is built as those differences at once: a
// strip's row of c ink pixels, moved to row p, adds c at p and takes it off again at p + 1.
//   score(θ) = Σ_j D_θ(j)²,  D_θ(r + m_s) += c_s(r),  D_θ(r + 1 + m_s) −= c_s(r),
// with m_s = round(−x_s tan θ ÷ rowPixels).
double ProfileScore(const StripCounts& strips, double degrees, std::vector<float>& profile) {
  const double slope = std::tan(degrees * kPi / 180.0) / strips.rowPixels;
  const double reach = strips.centres.empty()
                           ? 0
                           : std::max(std::abs(strips.centres.front()),
                                      std::abs(strips.centres.back())) *
                                 std::abs(slope);
  const auto pad = int32_t(std::ceil(reach)) + 2;
  profile.assign(size_t(strips.rows + 1) + 2 * size_t(pad), 0.0f);
  const auto rows = size_t(strips.rows);
  for (size_t k = 0; k < strips.centres.size(); ++k) {
    const auto shift = int32_t(std::lround(-strips.centres[k] * slope));
    float* out = profile.data() + pad + shift;
    const float* in = strips.counts.data() + k * rows;
    for (size_t r = 0; r < rows; ++r) {
      out[r] += in[r];
      out[r + 1] -= in[r];
    }
  }
  double score = 0;
  for (const float d : profile) score += double(d) * double(d);
  return score;
}

double OwnScore(const StripCounts& strips) {
  double score = 0;
  const auto rows = size_t(strips.rows);
  for (size_t k = 0; k < strips.centres.size(); ++k) {
    const float* in = strips.counts.data() + k * rows;
    double before = 0;
    for (size_t r = 0; r < rows; ++r) {
      score += (in[r] - before) * (in[r] - before);
      before = in[r];
    }
    score += before * before;
  }
  return score;
}

// Each strip alone scores the same at every angle; what strips add by meeting each other is
// what lines make. Two shares of it, the lower one taken:
//   lining up = 1 − own ÷ score(θ) on the fine strips: structureless ink (noise, speckle)
//     adds little to what the strips score alone, lines of text many times as much;
//   peculiar = 1 − (mean − own) ÷ (best − own) over the coarse sweep: blobs of a
//     photograph meet at every angle, lines of text at one.
// Text pages come out at 0.85 and more, noise near 0.2, most photographs and drawings
// between.
double Confidence(const StripCounts& coarse, const std::vector<double>& sweep,
                  const StripCounts& fine, double angle) {
  std::vector<float> profile;
  const double fineScore = ProfileScore(fine, angle, profile);
  const double lining = fineScore > 0 ? 1 - OwnScore(fine) / fineScore : 0;
  double mean = 0, best = 0;
  for (const double v : sweep) {
    mean += v;
    best = std::max(best, v);
  }
  mean /= double(std::max<size_t>(sweep.size(), 1));
  const double own = OwnScore(coarse);
  const double peculiar = best > own ? 1 - (mean - own) / (best - own) : 0;
  return std::clamp(std::min(lining, peculiar), 0.0, 1.0);
}

double BestAngle(const StripCounts& strips, double from, double to, double step,
                 std::vector<double>* scores) {
  std::vector<float> profile;
  const auto n = int32_t(std::floor((to - from) / step + 1e-9)) + 1;
  double bestAngle = 0, bestScore = -1, bestDistance = 0;
  for (int32_t i = 0; i < n; ++i) {
    const double a = from + i * step;
    const double s = ProfileScore(strips, a, profile);
    if (scores) scores->push_back(s);
    // Equal scores (a page of one dot) go to the angle nearest level.
    if (s > bestScore || (s == bestScore && std::abs(a) < bestDistance)) {
      bestScore = s;
      bestAngle = a;
      bestDistance = std::abs(a);
    }
  }
  return bestAngle;
}

// Through (−1, a), (0, b), (1, c): peak at (a − c) ÷ (2 (a − 2b + c)).
double ParabolaPeak(double before, double at, double after) {
  const double curvature = before - 2 * at + after;
  if (curvature >= 0) return 0;
  return std::clamp((before - after) / (2 * curvature), -0.5, 0.5);
}

}  // namespace

}  // namespace vorla
