// The working canvas: the picture centred on a larger white image, so that every shape is
// surrounded by paper and a rotated picture keeps its corners; and the tilt correction that
// rotates the picture and rebuilds canvas and binarized image.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "core/CanvasLimit.h"
#include "core/Units.h"
#include "document/VorlaScanDoc.h"

namespace vorla {

namespace {

// Resolutions below 72 dpi are taken as unstated.
int32_t UsableDpi(int32_t dpi) { return (dpi != 0 && dpi < 72) ? 0 : dpi; }

// Bytes to copy per picture row (g) and the picture's stored row stride (f) for its depth;
// false for depths the canvas does not take.
bool RowSizes(int32_t w, int bits, size_t* g, size_t* f) {
  const size_t uw = size_t(w);
  switch (bits) {
    case 1:
      *g = (uw + 7) / 8;
      *f = ((uw + 31) / 32) * 4;
      return true;
    case 4:
      *g = (4 * uw + 7) / 8;
      *f = ((4 * uw + 31) / 32) * 4;
      return true;
    case 8:
      *g = uw;
      *f = ((8 * uw + 31) / 32) * 4;
      return true;
    case 24:
      *g = 3 * uw;
      *f = ((3 * uw + 3) / 4) * 4;
      return true;
    default:
      return false;
  }
}

// Whether the picture is bilevel with white as its first colour, i.e. bit 1 means ink.
bool IsWhiteFirstBilevel(const IKImage& picture) {
  const DibLayout& l = picture.Layout();
  if (l.bitCount != 1 || l.paletteEntries < 1) return false;
  const uint8_t* e = picture.Data() + kDibHeaderSize;
  return e[0] == 255 && e[1] == 255 && e[2] == 255;
}

// Fill byte for the paper around the picture: 255, or for an 8-bit picture the index of its
// first white colour.
uint8_t FillValue(const IKImage& picture) {
  const DibLayout& l = picture.Layout();
  if (l.bitCount != 8) return 255;
  const uint8_t* palette = picture.Data() + kDibHeaderSize;
  for (uint32_t i = 0; i < l.paletteEntries; ++i) {
    const uint8_t* e = palette + 4 * i;
    if (e[0] == 255 && e[1] == 255 && e[2] == 255) return static_cast<uint8_t>(i);
  }
  return 255;
}

// Copies n bytes of src into a row at column col, complemented when invert, clipped to
// the row's u bytes.
void PutBytes(uint8_t* row, size_t u, int64_t col, const uint8_t* src, size_t n, bool invert) {
  const int64_t begin = std::max<int64_t>(col, 0);
  const int64_t end = std::min<int64_t>(col + int64_t(n), int64_t(u));
  if (begin >= end) return;
  const uint8_t* from = src + (begin - col);
  uint8_t* to = row + begin;
  const size_t count = size_t(end - begin);
  if (!invert) {
    std::memcpy(to, from, count);
    return;
  }
  for (size_t i = 0; i < count; ++i) to[i] = uint8_t(~from[i]);
}

// Sets bytes [col, col + n) of a row to value, clipped to [0, u).
void FillBytes(uint8_t* row, size_t u, int64_t col, size_t n, uint8_t value) {
  const int64_t begin = std::max<int64_t>(col, 0);
  const int64_t end = std::min<int64_t>(col + int64_t(n), int64_t(u));
  if (begin < end) std::memset(row + begin, value, size_t(end - begin));
}

// The picture centred at (cx, cy) on a canvas of the canvas's size, depth and table, the
// rest paper. A canvas no other handle shares gives its own memory for the result.
IKImage PasteOnto(IKImage canvas, const IKImage& picture, int32_t cx, int32_t cy);

}  // namespace

int CVorlaScanDoc::PrepareCanvas(int withMargin) {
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

int CVorlaScanDoc::BuildCanvasWithMargin(const IKImageInfo& src) {
  const int t = src.bitsPerPixel;
  // At least one inch at the picture's resolution, and 10 % larger than the picture; a
  // canvas the extraction could not walk is refused before its memory is asked for.
  if (!CheckPictureTraceable(src.width, src.height, src.xDpi, src.yDpi, &m_refusal)) return 0;
  const CanvasExtent extent = MarginCanvasExtent(src.width, src.height, src.xDpi, src.yDpi);
  const auto W = static_cast<int32_t>(extent.width);
  const auto H = static_cast<int32_t>(extent.height);
  BeginWait();
  IKImage white = IKCreateImage(W, H, t, 255, 255, 255);
  EndWait();
  if (!white) return 0;
  // The white canvas's memory becomes the pasted one's: every pixel of it is written anew.
  IKImage pasted = PasteOnto(std::move(white), m_sourceImage, W / 2, H / 2);
  IKImageInfo out;
  if (!pasted || IKGetImageType(pasted, &out) != 1) return 0;
  if (out.bitsPerPixel == t) {
    m_canvasImage = std::move(pasted);
  } else {
    BeginWait();
    m_canvasImage = IKConvertColor(pasted, t, 128);
    EndWait();
    IKFreeMemory(pasted);
  }
  IKSetDpi(m_canvasImage, UsableDpi(src.xDpi), UsableDpi(src.yDpi));
  // origin = PixelsToUnits(trunc(W × 0.1 × 0.5)), the left and top margins, at the
  // document's resolution as it stands now
  m_originX = PixelsToUnits(static_cast<int32_t>(W * 0.1 * 0.5), m_resolution, 100);
  m_originY = PixelsToUnits(static_cast<int32_t>(H * 0.1 * 0.5), m_resolution, 100);
  return 1;
}

CVorlaScanDoc::OpenStep CVorlaScanDoc::BuildPictureCanvas(int32_t angle) {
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
  if (PrepareCanvas(1) != 1 || Binarize() != 1)
    return angle != 0 ? OpenStep::kRotation : OpenStep::kCanvas;
  if (angle != 0) m_imageModified = 1;
  return OpenStep::kDone;
}

int CVorlaScanDoc::BuildBlankCanvas(const IKImageInfo& src) {
  // A blank page of the picture's size, for symbol data drawn without a picture. Reported
  // as made even when it is not: the binarization after it finds no canvas and fails.
  m_canvasImage = IKCreateImage(src.width, src.height, src.bitsPerPixel, 255, 255, 255);
  IKSetDpi(m_canvasImage, src.xDpi, src.yDpi);
  return 1;
}

IKImage CVorlaScanDoc::PastePicture(const IKImage& canvas, const IKImage& picture, int32_t cx,
                                    int32_t cy) {
  return PasteOnto(canvas, picture, cx, cy);
}

namespace {

IKImage PasteOnto(IKImage canvas, const IKImage& picture, int32_t cx, int32_t cy) {
  if (!canvas || !picture || canvas.Size() < kDibHeaderSize) return {};
  const uint8_t* c = canvas.Data();
  if (uint32_t(c[0] | c[1] << 8 | c[2] << 16 | c[3] << 24) != kDibHeaderSize) return {};

  const DibLayout& s = picture.Layout();
  size_t g = 0;
  size_t f = 0;
  if (!RowSizes(s.width, s.bitCount, &g, &f)) return {};

  const DibLayout r = canvas.Layout();
  const uint8_t F = FillValue(picture);
  // R: the canvas's header and colour table; its pixel bytes are all rewritten below, so
  // a shared canvas's are made as fill rather than copied, and an unshared one's reused.
  std::vector<uint8_t> fresh;
  uint8_t* base = nullptr;
  if (canvas.ShareCount() == 1) {
    base = canvas.MutableData();
  } else {
    try {
      fresh.reserve(canvas.Size());
      fresh.assign(canvas.Data(), canvas.Data() + r.pixelOffset);
      fresh.resize(canvas.Size(), F);
    } catch (const std::bad_alloc&) {
      return {};
    }
    base = fresh.data();
  }

  // A bilevel picture whose first colour is white stores ink as 1; complementing it gives
  // the canvas's own convention, 1 = paper, and keeps the canvas's black-white table.
  const bool invert = IsWhiteFirstBilevel(picture);
  if (!invert) {
    const size_t entries = std::min(s.paletteEntries, r.paletteEntries);
    std::memcpy(base + kDibHeaderSize, picture.Data() + kDibHeaderSize, 4 * entries);
  }

  // u = R's image size ÷ R's height
  const size_t u = r.sizeImage / size_t(r.height);
  uint8_t* pixels = base + r.pixelOffset;

  // A 1- or 4-bit picture starts on the next whole byte.
  const int64_t left = int64_t(cx) - s.width / 2;
  const int64_t startCol = s.bitCount == 24 ? 3 * left : (left * r.bitCount + 7) / 8;
  const int64_t startRow = int64_t(cy) - s.height / 2;
  const int unusedBits = (s.bitCount == 1 && s.width % 8 != 0) ? 8 - s.width % 8 : 0;
  const bool oddNibble = s.bitCount == 4 && s.width % 2 != 0;

  // Each canvas row is written once: fill around the picture's bytes, the picture's own
  // row padding included, and the picture's row between.
  const size_t pixelEnd = canvas.Size() - r.pixelOffset;
  for (int32_t dstRow = 0; dstRow < r.height; ++dstRow) {
    uint8_t* out = pixels + size_t(dstRow) * u;
    const int64_t row = int64_t(dstRow) - startRow;
    if (row < 0 || row >= s.height) {
      std::memset(out, F, u);
      continue;
    }
    FillBytes(out, u, 0, size_t(std::max<int64_t>(startCol, 0)), F);
    PutBytes(out, u, startCol, picture.StoredRow(int32_t(row)), g, invert);
    const int64_t last = startCol + int64_t(g) - 1;
    if (g > 0 && last >= 0 && last < int64_t(u)) {
      // Pixels past the picture's right edge in its last byte become paper.
      if (unusedBits) out[last] = uint8_t(out[last] | ((1u << unusedBits) - 1));
      // The unused half-byte of an odd-width 4-bit row takes the fill colour.
      if (oddNibble) out[last] = uint8_t((out[last] & 0xF0) | (F & 0x0F));
    }
    const int64_t after = std::max<int64_t>(startCol + int64_t(g), 0);
    if (after < int64_t(u)) FillBytes(out, u, after, u - size_t(after), F);
  }
  // Bytes past the last row, if the canvas holds any, are fill as well.
  if (pixelEnd > u * size_t(r.height))
    std::memset(pixels + u * size_t(r.height), F, pixelEnd - u * size_t(r.height));
  if (fresh.empty()) return canvas;
  return IKImage::FromDib(std::move(fresh));
}

}  // namespace

int CVorlaScanDoc::RotatePicture(int32_t angle) {
  m_refusal.clear();
  // A rotation whose canvas could not be traced is refused before the rotation is made.
  if (!RotationFits(angle)) return 0;
  PushUndo();
  IKImage extra;
  IKImage rotated = IKRotation(m_sourceImage, angle, m_rotated, 255, 255, 255, &extra);
  IKFreeMemory(extra);
  // A rotation the kit could not make is a failure, not an unchanged success.
  const bool turned = !rotated.IsNull();
  if (turned) m_sourceImage = std::move(rotated);
  m_rotated = 1;
  if (turned && PrepareCanvas(1) == 1 && Binarize() == 1 && m_view) {
    m_imageModified = 1;
    UpdateImageInfo();
    m_view->RebuildDisplayImage(0);
    m_view->RefreshAllViews();
    return 1;
  }
  ClearAll();
  RollBack();
  return 0;
}

bool CVorlaScanDoc::RotationFits(int32_t angle) {
  IKImageInfo turned;
  if (IKRotationSize(m_sourceImage, angle, &turned) != 1) return true;  // the kit refuses it
  const CanvasExtent extent =
      MarginCanvasExtent(turned.width, turned.height, turned.xDpi, turned.yDpi);
  if (IsTraceableCanvas(extent)) return true;
  m_refusal = TooLargeToTraceText("the rotated picture of " + std::to_string(turned.width) +
                                      " x " + std::to_string(turned.height) + " pixels",
                                  extent);
  return false;
}

}  // namespace vorla
