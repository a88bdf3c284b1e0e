#pragma once
// Measures of a page that help the user choose settings: the grey level that separates ink
// from paper, and how far the lines of a bilevel page lean. Nothing here changes an image.

#include <cstdint>

#include "imaging/ImagingKit.h"

namespace vorla {

// A pixel rectangle counted from the top-left of the picture as displayed; right and bottom
// are exclusive.
struct IKArea {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// The kit's threshold range; the slider offers the same.
constexpr int kAutoThresholdLowest = 10;
constexpr int kAutoThresholdHighest = 246;
// What a picture with a single grey level gets: nothing separates ink from paper there.
constexpr int kAutoThresholdDefault = 128;

// The threshold (as IKConvertColor takes it: lightness at or above it is paper) that splits
// the lightness histogram of area (clipped to the image; the whole image when null) into two
// classes of the greatest between-class variance (Otsu's criterion), clamped to 10-246.
// Where several splits are equally good, the one halfway between them. Lightness is the
// kit's one formula, so the threshold means what binarization makes of it. 0 for a null or
// bilevel image or an empty area.
int IKAutoThreshold(const IKImage& image, const IKArea* area = nullptr);

// A proposal to straighten a bilevel page.
struct IKSkewEstimate {
  // The angle, in hundredths of a degree, that IKRotation takes to make the page's lines
  // level: the lines' slope measured clockwise on screen. Set even when not proposed.
  int32_t angle = 0;
  // How clearly the ink lines up at that angle and at no other: 0 for no structure, towards
  // 1 for clean lines of text (0.85 and more on scanned text pages).
  double confidence = 0;
  // 1 when the page should be turned by angle.
  int proposed = 0;
};

// The range searched, either way from level, and the limits of a proposal: a confidence
// below the floor, or an angle within the level band, proposes nothing.
constexpr int32_t kSkewSearchRange = 1500;
constexpr double kSkewConfidenceFloor = 0.75;
constexpr int32_t kSkewLevelBand = 10;

// Estimates the slant of the ink lines of a bilevel image: a coarse search over ±15 degrees
// on a reduced profile of the rows, finer steps at full resolution around the best, then the
// offset between the page's two halves for what is left.
// 1 when a rotation is proposed; 0 when not, or for an image that is not bilevel. estimate
// may be null.
int IKEstimateSkew(const IKImage& bilevel, IKSkewEstimate* estimate);

}  // namespace vorla
