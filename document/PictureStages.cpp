#include "document/PictureStages_p.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/CanvasLimit.h"
#include "core/Units.h"

namespace vorla {

namespace {

// Resolutions below 72 dpi are taken as unstated.
int32_t UsableDpi(int32_t dpi) { return (dpi != 0 && dpi < 72) ? 0 : dpi; }

}  // namespace

int PictureStages::PrepareCanvas(int withMargin) {
  m_originX = m_originY = 0;
  IKImage kept = std::move(m_canvasImage);
  m_canvasImage.Reset();
  int result = 0;
  IKImageInfo src;
  if (IKGetImageType(m_sourceImage, &src) == 1)
    result = withMargin ? BuildCanvasWithMargin(src) : BuildBlankCanvas(src);
  // A canvas that could not be made leaves the previous one in place.
  if (!m_canvasImage)
    m_canvasImage = std::move(kept);
  else
    IKFreeMemory(kept);
  return result;
}

int PictureStages::BuildCanvasWithMargin(const IKImageInfo& src) {
  const int t = src.bitsPerPixel;
  // At least one inch at the picture's resolution, and 10 % larger than the picture; a
  // canvas the extraction could not walk is refused before its memory is asked for.
  if (!CheckPictureTraceable(src.width, src.height, src.xDpi, src.yDpi, &m_refusal)) return 0;
  const CanvasExtent extent = MarginCanvasExtent(src.width, src.height, src.xDpi, src.yDpi);
  const auto W = static_cast<int32_t>(extent.width);
  const auto H = static_cast<int32_t>(extent.height);
  IKImage white = IKCreateImage(W, H, t, 255, 255, 255);
  if (!white) return 0;
  // The white canvas's memory becomes the pasted one's: every pixel of it is written anew.
  IKImage pasted = IKPasteCentred(std::move(white), m_sourceImage, W / 2, H / 2);
  IKImageInfo out;
  if (!pasted || IKGetImageType(pasted, &out) != 1) return 0;
  if (out.bitsPerPixel == t) {
    m_canvasImage = std::move(pasted);
  } else {
    m_canvasImage = IKConvertColor(pasted, t, 128);
    IKFreeMemory(pasted);
  }
  IKSetDpi(m_canvasImage, UsableDpi(src.xDpi), UsableDpi(src.yDpi));
  // origin = PixelsToUnits(trunc(W × 0.1 × 0.5)), the left and top margins, at the
  // document's resolution as it stands now
  m_originX = PixelsToUnits(static_cast<int32_t>(W * 0.1 * 0.5), m_resolution, 100);
  m_originY = PixelsToUnits(static_cast<int32_t>(H * 0.1 * 0.5), m_resolution, 100);
  return 1;
}

int PictureStages::BuildBlankCanvas(const IKImageInfo& src) {
  // A blank page of the picture's size, for symbol data drawn without a picture. Reported
  // as made even when it is not: the binarization after it finds no canvas and fails.
  m_canvasImage = IKCreateImage(src.width, src.height, src.bitsPerPixel, 255, 255, 255);
  IKSetDpi(m_canvasImage, src.xDpi, src.yDpi);
  return 1;
}

PictureStages::OpenStep PictureStages::BuildPictureCanvas(int32_t angle, bool autoThreshold) {
  if (autoThreshold) {
    if (PrepareCanvas(1) != 1 || Cancelled()) return OpenStep::kCanvas;
    const int chosen = AutoThresholdOf(m_canvasImage, m_sourceImage);
    if (chosen != 0) m_threshold = static_cast<uint8_t>(chosen);
    if (angle == 0) {
      // The canvas read is the one to binarize.
      if (Binarize(nullptr) != 1 || !m_binaryImage) return OpenStep::kCanvas;
      return OpenStep::kDone;
    }
    // The turned picture gets a canvas of its own; this one goes before that is built.
    m_canvasImage.Reset();
  }
  if (angle != 0) {
    IKImageInfo src;
    if (IKGetImageType(m_sourceImage, &src) != 1) return OpenStep::kCanvas;
    // Refused as the plain opening and then the rotation would refuse it, in that order.
    if (!CheckPictureTraceable(src.width, src.height, src.xDpi, src.yDpi, &m_refusal))
      return OpenStep::kCanvas;
    if (!RotationFits(angle)) return OpenStep::kRotation;
    // The turned canvas's origin is taken at the resolution the plain canvas would have
    // given the document, as when the picture is opened first and turned after.
    m_resolution = ResolutionFromDpi(UsableDpi(src.xDpi), UsableDpi(src.yDpi));
    IKImage extra;
    IKImage rotated = IKRotation(m_sourceImage, angle, m_rotated, 255, 255, 255, &extra);
    IKFreeMemory(extra);
    if (!rotated) return OpenStep::kRotation;
    m_sourceImage = std::move(rotated);
    m_rotated = 1;
  }
  // A conversion that ran out of memory leaves no binarized picture behind (there is no
  // earlier one to keep): that is a failed opening, not a canvas shown without one.
  const OpenStep failed = angle != 0 ? OpenStep::kRotation : OpenStep::kCanvas;
  if (Cancelled() || PrepareCanvas(1) != 1) return failed;
  if (Cancelled() || Binarize(nullptr) != 1 || !m_binaryImage) return failed;
  if (angle != 0) m_imageModified = 1;
  return OpenStep::kDone;
}

int PictureStages::Rotate(int32_t angle) {
  IKImage extra;
  IKImage rotated = IKRotation(m_sourceImage, angle, m_rotated, 255, 255, 255, &extra);
  IKFreeMemory(extra);
  // A rotation the kit could not make is a failure, not an unchanged success.
  if (!rotated) return 0;
  m_sourceImage = std::move(rotated);
  m_rotated = 1;
  // The unrotated binarized picture does not fit the new canvas, so a conversion that runs
  // out of memory must not leave it in place.
  m_binaryImage.Reset();
  if (Cancelled() || PrepareCanvas(1) != 1) return 0;
  if (Cancelled() || Binarize(nullptr) != 1 || !m_binaryImage) return 0;
  m_imageModified = 1;
  return 1;
}

bool PictureStages::RotationFits(int32_t angle) {
  IKImageInfo turned;
  if (IKRotationSize(m_sourceImage, angle, &turned) != 1) return true;  // the kit refuses it
  const CanvasExtent extent =
      MarginCanvasExtent(turned.width, turned.height, turned.xDpi, turned.yDpi);
  if (IsTraceableCanvas(extent)) return true;
  m_refusal = TooLargeToTraceText("the rotated picture of " + std::to_string(turned.width) + " x " +
                                      std::to_string(turned.height) + " pixels",
                                  extent);
  return false;
}

int PictureStages::Binarize(bool* converted) {
  if (converted) *converted = false;
  IKImageInfo canvas;
  if (IKGetImageType(m_canvasImage, &canvas) != 1) return 0;
  IKImage binary;
  if (canvas.bitsPerPixel == 1) {
    binary = IKCopyImage(m_canvasImage);
    m_imageModified = 0;
  } else {
    binary = IKConvertColor(m_canvasImage, 1, m_threshold);
    m_imageModified = 1;
  }
  // A failed conversion keeps the previous binarized picture.
  if (binary) {
    m_binaryImage = std::move(binary);
    if (converted) *converted = true;
  }
  // Setting the resolution detaches the image; a bilevel canvas already carries it, and
  // then the binarized image stays shared with the canvas.
  if (m_binaryImage.XDpi() != canvas.xDpi || m_binaryImage.YDpi() != canvas.yDpi)
    IKSetDpi(m_binaryImage, canvas.xDpi, canvas.yDpi);
  return 1;
}

uint16_t PictureStages::ResolutionFromDpi(int32_t xDpi, int32_t yDpi) {
  const int32_t dpi = xDpi != 0 ? xDpi : (yDpi != 0 ? yDpi : 400);
  // The resolution keeps its low 16 bits; one that truncates to 0 is no resolution at all,
  // which would make every unit conversion 0.
  const auto truncated = static_cast<uint16_t>(dpi & 0xFFFF);
  return truncated != 0 ? truncated : 400;
}

int PictureStages::AutoThresholdOf(const IKImage& canvas, const IKImage& source) {
  if (!canvas || canvas.Layout().bitCount == 1) return 0;
  const IKArea area = PictureArea(canvas, source);
  return IKAutoThreshold(canvas, &area);
}

IKArea PictureStages::PictureArea(const IKImage& canvas, const IKImage& source) {
  if (!canvas) return {};
  const DibLayout& c = canvas.Layout();
  const IKArea whole{0, 0, c.width, c.height};
  if (!source) return whole;
  const DibLayout& s = source.Layout();
  // A canvas without margin is a blank page of the picture's size.
  if (s.width == c.width && s.height == c.height) return whole;
  // As the paste placed it: centred, a 4-bit picture from the next whole byte, rows counted
  // from the bottom.
  const int32_t left = c.width / 2 - s.width / 2;
  const int32_t startX = c.bitCount == 4 ? 2 * ((left * 4 + 7) / 8) : left;
  const int32_t bottomRow = c.height / 2 - s.height / 2;
  IKArea area{startX, c.height - bottomRow - s.height, startX + s.width, c.height - bottomRow};
  area.left = std::max(area.left, 0);
  area.top = std::max(area.top, 0);
  area.right = std::min(area.right, c.width);
  area.bottom = std::min(area.bottom, c.height);
  return area;
}

}  // namespace vorla
