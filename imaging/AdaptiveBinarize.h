#pragma once
// Binarization that follows the page: the paper's own level is estimated everywhere, the
// page is evened out by it, and ink is what stands out from the paper near it. Stains,
// shadows and light that falls off across the page then stop deciding what is ink.

#include <cstdint>

#include "imaging/ImagingKit.h"
#include "imaging/PageAnalysis.h"

namespace vorla {

// The offset's range: the slider's range (10-246) around its middle, 128.
constexpr int kAdaptiveOffsetLowest = -118;
constexpr int kAdaptiveOffsetHighest = 118;
constexpr int kAdaptiveOffsetMiddle = 128;

// How a picture is binarized: one threshold for the whole page, or the adaptive method with
// its offset. The document keeps it beside the threshold, and an undo step takes both.
enum class BinarizeKind : int32_t { kThreshold = 0, kAdaptive = 1 };
struct BinarizeChoice {
  BinarizeKind kind = BinarizeKind::kThreshold;
  int32_t offset = 0;  // adaptive only, kAdaptiveOffsetLowest-kAdaptiveOffsetHighest
  bool operator==(const BinarizeChoice&) const = default;
};

// What the binarization found, for reports.
struct IKAdaptiveReport {
  // The split of the evened page's lightness (0-255, at or above it is paper), the offset
  // applied; 0 when the page shows no ink against its paper.
  int level = 0;
  // Ink pixels in the area.
  int64_t inkPixels = 0;
};

// A bilevel image of the image's size and resolution (bit 1 paper, table black and white):
// inside area (clipped; the whole image when null) ink is told from paper by its contrast to
// the paper around it, outside it everything is paper. offset (clamped to the range above)
// moves the split: positive takes fainter marks as ink, negative only stronger ones. A page
// with no contrast at all is paper when it is light, ink when it is dark. Null for a null or
// bilevel image, an empty area, or when memory runs out. report may be null.
IKImage IKAdaptiveBinarize(const IKImage& image, const IKArea* area, int offset,
                           IKAdaptiveReport* report = nullptr);

}  // namespace vorla
