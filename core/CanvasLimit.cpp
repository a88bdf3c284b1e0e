#include "core/CanvasLimit.h"

#include <algorithm>

namespace vorla {

namespace {

constexpr int64_t kDefaultDpi = 400;

std::string SizeText(int64_t w, int64_t h) { return std::to_string(w) + " x " + std::to_string(h); }

}  // namespace

CanvasExtent MarginCanvasExtent(int64_t w, int64_t h, int64_t xDpi, int64_t yDpi) {
  const int64_t dx = xDpi > 0 ? xDpi : kDefaultDpi;
  const int64_t dy = yDpi > 0 ? yDpi : kDefaultDpi;
  return {std::max(dx, (w + 8) * 11 / 10), std::max(dy, h * 11 / 10)};
}

bool IsTraceableCanvas(const CanvasExtent& canvas) {
  return canvas.width > 0 && canvas.height > 0 && canvas.width <= kMaxCanvasWidth &&
         canvas.height <= kMaxCanvasHeight;
}

std::string TooLargeToTraceText(const std::string& what, const CanvasExtent& canvas) {
  return what + " is too large to trace: its working canvas would be " +
         SizeText(canvas.width, canvas.height) + " pixels, and outlines are traced on at most " +
         SizeText(kMaxCanvasWidth, kMaxCanvasHeight) + " pixels";
}

bool CheckPictureTraceable(int64_t w, int64_t h, int64_t xDpi, int64_t yDpi, std::string* why) {
  const CanvasExtent canvas = MarginCanvasExtent(w, h, xDpi, yDpi);
  if (IsTraceableCanvas(canvas)) return true;
  if (why) *why = TooLargeToTraceText("the picture of " + SizeText(w, h) + " pixels", canvas);
  return false;
}

}  // namespace vorla
