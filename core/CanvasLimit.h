#pragma once
// What can be traced: the outline extraction walks a 1-bit raster whose coordinates are 16-bit
// signed, so the working canvas (the picture with its white margin) must stay within 32767
// pixels a side. The kit refuses a picture from its header, the canvas refuses before it asks
// for pixel memory, and the extraction refuses a larger raster, all by this one rule and, where
// a reason is given, with the one sentence below.

#include <cstdint>
#include <string>

namespace vorla {

// The largest side of a raster the extraction walks.
inline constexpr int32_t kMaxTraceSide = 32767;
// The extraction reads a canvas row as whole 32-bit words (row bytes × 8 pixels), so the
// canvas's width is bounded by the words that fit the limit: 32736.
inline constexpr int32_t kMaxCanvasWidth = kMaxTraceSide / 32 * 32;
inline constexpr int32_t kMaxCanvasHeight = kMaxTraceSide;

// A canvas size, wide enough for any claim a file can make.
struct CanvasExtent {
  int64_t width = 0;
  int64_t height = 0;
};

// The working canvas with margin for a picture of w × h pixels at xDpi × yDpi (0 or less:
// none stated, taken as 400): at least one inch, and 10 % larger than the picture.
// W = max(dx, (w + 8) × 11 ÷ 10), H = max(dy, h × 11 ÷ 10), truncating.
CanvasExtent MarginCanvasExtent(int64_t w, int64_t h, int64_t xDpi, int64_t yDpi);

// Whether the extraction can walk a canvas of this size.
bool IsTraceableCanvas(const CanvasExtent& canvas);

// The refusal: "<what> is too large to trace: its working canvas would be W x H pixels, and
// outlines are traced on at most 32736 x 32767 pixels". what names the thing and its size,
// as "the picture of 30000 x 20000 pixels".
std::string TooLargeToTraceText(const std::string& what, const CanvasExtent& canvas);

// A picture of w × h pixels checked by its canvas with margin; false with why set to the
// sentence when it cannot be traced.
bool CheckPictureTraceable(int64_t w, int64_t h, int64_t xDpi, int64_t yDpi, std::string* why);

}  // namespace vorla
