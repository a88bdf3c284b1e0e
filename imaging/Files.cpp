// Picture files: the type is found from the content, decoding goes through leptonica
// (bitmap files through the kit's own reader, JPEG and PNG files through libjpeg and libpng
// directly, TIFF files leptonica refuses through libtiff), and every picture is delivered
// as a packed bitmap of 1, 4, 8 or 24 bits per pixel with its stated resolution.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "core/FileIo.h"
#include "core/Pbm.h"
#include "imaging/BmpCodec.h"
#include "imaging/ColourOrigin_p.h"
#include "imaging/Decoders.h"
#include "imaging/ExifOrientation.h"
#include "imaging/ImagingKit.h"
#include "imaging/PixBridge.h"

namespace vorla {

namespace {

constexpr const char* kCancelled = "cancelled";

// Null image, why set to text.
IKImage Refused(std::string* why, const std::string& text);
// The progress callback's answer; true (go on) when there is no callback.
bool Continue(const IKProgress& progress, int percent);
// The format from the file's first bytes, never from its name.
IKFormat FormatOfContent(const std::vector<uint8_t>& bytes);
// Depth at which IKFileLoad delivers a picture of these samples.
uint16_t DeliveredBits(l_int32 bitsPerSample, l_int32 samplesPerPixel);
// What a GIF states before its first picture's data: the size of the logical screen and of
// the first image, and the bits a pixel of the colour table it is drawn with (the global
// one, else the first image's own), as leptonica delivers it: 1, 2, 4 or 8.
struct GifHeader {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits = 8;
};

// The header of a GIF read without decoding it; false when it cannot be read.
bool ReadGifHeader(const std::vector<uint8_t>& bytes, GifHeader* out);
// A JPEG decoded straight into the bitmap when it can be, else through leptonica; null
// with why set on failure or cancel.
// With grey a colour JPEG decoded straight into the bitmap comes as its lightness, and
// madeGrey says so.
IKImage DecodeJpeg(const std::vector<uint8_t>& bytes, const IKProgress& progress, std::string* why,
                   bool grey, bool* madeGrey);
// A PNG decoded straight into the bitmap; null with why set on failure or cancel.
IKImage DecodePng(const std::vector<uint8_t>& bytes, const IKProgress& progress, std::string* why);
// A TIFF through leptonica, and through libtiff when leptonica cannot decode it; null with
// why set on failure or cancel.
IKImage DecodeTiff(std::vector<uint8_t> bytes, const IKProgress& progress, std::string* why);
// A binary PBM (P4) read with the same header reader as the tracers' own PBM pages;
// null with why set on failure or cancel.
IKImage DecodePbm(std::vector<uint8_t> bytes, const IKProgress& progress, std::string* why);
bool IsBinaryPbm(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] == '4';
}
// Why a file of this format could not be decoded.
std::string DamagedText(IKFormat format);
// The loading both IKMemoryLoad and IKMemoryLoadForTrace do. A compressed file (JPEG, PNG)
// smaller than the colour picture it gives is handed back in file, to be kept beside it and
// decoded again once the picture itself is let go of; with forTrace a colour JPEG comes as
// its grey, and grey says so.
IKImage LoadFromMemory(std::vector<uint8_t> bytes, const IKProgress& progress, std::string* why,
                       bool forTrace, std::shared_ptr<const std::vector<uint8_t>>* file,
                       bool* grey);

}  // namespace

int IKFileType(const std::string& path, IKFileInfo* info) {
  SilenceLeptonica();
  if (info) *info = IKFileInfo{};
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, &bytes, kMaxPictureFileBytes)) return 0;
  const IKFormat format = FormatOfContent(bytes);
  if (format == IK_FORMAT_UNKNOWN) return 0;
  if (format == IK_FORMAT_BMP)
    return ReadBmpInfo(bytes.data(), bytes.size(), info, nullptr) ? 1 : 0;
  // Leptonica learns a GIF's header by decoding the whole picture; the header says enough.
  GifHeader gif;
  if (format == IK_FORMAT_GIF && ReadGifHeader(bytes, &gif)) {
    if (info) {
      info->bitsPerPixel = DeliveredBits(gif.bits, 1);
      info->format = format;
      info->width = gif.width;
      info->height = gif.height;
    }
    return 1;
  }
  l_int32 found = 0, w = 0, h = 0, bps = 0, spp = 0, colourMap = 0;
  if (pixReadHeaderMem(bytes.data(), bytes.size(), &found, &w, &h, &bps, &spp, &colourMap) != 0)
    return 0;
  if (info) {
    // Size as stored; the resolution is known once the picture is loaded.
    info->bitsPerPixel = DeliveredBits(bps, spp);
    info->format = format;
    info->width = w;
    info->height = h;
  }
  return 1;
}

IKImage IKFileLoad(const std::string& path, const IKProgress& progress, std::string* why) {
  SilenceLeptonica();
  if (why) why->clear();
  if (!Continue(progress, 0)) return Refused(why, kCancelled);
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, &bytes, kMaxPictureFileBytes, why)) return {};
  return IKMemoryLoad(std::move(bytes), progress, why);
}

IKImage IKMemoryLoad(std::vector<uint8_t> bytes, const IKProgress& progress, std::string* why) {
  std::shared_ptr<const std::vector<uint8_t>> file;
  bool grey = false;
  IKImage image = LoadFromMemory(std::move(bytes), progress, why, false, &file, &grey);
  if (image && file) image.m_body->file = std::move(file);
  return image;
}

IKImage IKFileLoadForTrace(const std::string& path, const IKProgress& progress, std::string* why) {
  SilenceLeptonica();
  if (why) why->clear();
  if (!Continue(progress, 0)) return Refused(why, kCancelled);
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, &bytes, kMaxPictureFileBytes, why)) return {};
  return IKMemoryLoadForTrace(std::move(bytes), progress, why);
}

IKImage IKMemoryLoadForTrace(std::vector<uint8_t> bytes, const IKProgress& progress,
                             std::string* why) {
  std::shared_ptr<const std::vector<uint8_t>> file;
  bool grey = false;
  IKImage image = LoadFromMemory(std::move(bytes), progress, why, true, &file, &grey);
  if (!image || !file) return image;
  if (!grey) {
    image.m_body->file = std::move(file);
    return image;
  }
  image.m_body->origin = std::make_shared<const IKImage::ColourOrigin>(
      IKImage::ColourOrigin{IKImage(), std::move(file), {}});
  return image;
}

int IKBmpFileSave(const std::string& path, const IKImage& image, const IKProgress& progress,
                  std::string* why) {
  if (!image) {
    if (why) *why = "no picture to save";
    return 0;
  }
  if (!Continue(progress, 0)) {
    if (why) *why = kCancelled;
    return 0;
  }
  const std::vector<uint8_t> file = EncodeBmp(image);
  if (!Continue(progress, 50)) {
    if (why) *why = kCancelled;
    return 0;
  }
  if (!WriteFileAtomically(path, file, why)) return 0;
  Continue(progress, 100);
  return 1;
}

// Stages.
namespace {

IKImage Refused(std::string* why, const std::string& text) {
  if (why) *why = text;
  return {};
}

bool Continue(const IKProgress& progress, int percent) {
  return !progress.report || progress.report(percent);
}

IKFormat FormatFromLeptonica(l_int32 format) {
  if (L_FORMAT_IS_TIFF(format)) return IK_FORMAT_TIFF;
  switch (format) {
    case IFF_BMP: return IK_FORMAT_BMP;
    case IFF_JFIF_JPEG: return IK_FORMAT_JPEG;
    case IFF_PNG: return IK_FORMAT_PNG;
    case IFF_PNM: return IK_FORMAT_PNM;
    case IFF_GIF: return IK_FORMAT_GIF;
    case IFF_WEBP: return IK_FORMAT_WEBP;
    default: return IK_FORMAT_UNKNOWN;
  }
}

IKFormat FormatOfContent(const std::vector<uint8_t>& bytes) {
  if (LooksLikeBmp(bytes.data(), bytes.size())) return IK_FORMAT_BMP;
  // Leptonica looks at up to 12 bytes; a shorter file is padded so it reads no further.
  uint8_t head[16] = {};
  if (!bytes.empty()) std::memcpy(head, bytes.data(), std::min(bytes.size(), sizeof head));
  l_int32 format = IFF_UNKNOWN;
  if (findFileFormatBuffer(head, &format) != 0) return IK_FORMAT_UNKNOWN;
  return FormatFromLeptonica(format);
}

uint16_t DeliveredBits(l_int32 bitsPerSample, l_int32 samplesPerPixel) {
  if (samplesPerPixel >= 2) return 24;  // colour, or grey with alpha flattened to colour
  switch (bitsPerSample) {
    case 1: return 1;
    case 2:
    case 4: return 4;
    default: return 8;  // 8, and 16 reduced to 8
  }
}

// Offset of the first sample of a binary grey PNM with samples wider than a byte, or 0.
size_t WideGreyPnmData(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 3 || bytes[0] != 'P' || bytes[1] != '5') return 0;
  size_t p = 2;
  long fields[3] = {0, 0, 0};
  for (long& field : fields) {
    while (p < bytes.size() && (std::isspace(bytes[p]) || bytes[p] == '#')) {
      if (bytes[p] == '#')
        while (p < bytes.size() && bytes[p] != '\n') ++p;
      else
        ++p;
    }
    if (p >= bytes.size() || !std::isdigit(bytes[p])) return 0;
    while (p < bytes.size() && std::isdigit(bytes[p]) && field < 1000000)
      field = field * 10 + (bytes[p++] - '0');
  }
  return fields[2] > 255 && p < bytes.size() ? p + 1 : 0;
}

// Some leptonica versions read 16-bit binary grey PNM samples low byte first, although the
// format stores them high byte first. The decoded samples are compared with the file's
// own bytes, and swapped back when they came out reversed.
void RepairWideGreyPnm(PIX* pix, const std::vector<uint8_t>& bytes) {
  const size_t data = WideGreyPnmData(bytes);
  if (!data || pixGetDepth(pix) != 16) return;
  const l_int32 w = pixGetWidth(pix), h = pixGetHeight(pix);
  for (l_int32 i = 0; i < w * h && data + 2 * size_t(i) + 1 < bytes.size(); ++i) {
    const uint8_t hi = bytes[data + 2 * size_t(i)], lo = bytes[data + 2 * size_t(i) + 1];
    if (hi == lo) continue;
    l_uint32 value = 0;
    pixGetPixel(pix, i % w, i / w, &value);
    if (value == (l_uint32(hi) << 8 | lo)) return;
    if (value != (l_uint32(lo) << 8 | hi)) return;
    l_uint32* words = pixGetData(pix);
    const size_t count = size_t(pixGetWpl(pix)) * size_t(h);
    for (size_t j = 0; j < count; ++j)
      words[j] = (words[j] & 0xFF00FF00u) >> 8 | (words[j] & 0x00FF00FFu) << 8;
    return;
  }
}

// Decodes with leptonica. JPEG damage makes the decoder fail rather than return a
// partly grey picture.
PixPtr DecodeWithLeptonica(const std::vector<uint8_t>& bytes, IKFormat format) {
  if (format == IK_FORMAT_JPEG) {
    l_int32 warnings = 0;
    PixPtr pix(pixReadMemJpeg(bytes.data(), bytes.size(), 0, 1, &warnings, 0));
    if (!pix || warnings > 0) return nullptr;
    return pix;
  }
  // The first page only; leptonica applies a TIFF's Orientation tag itself.
  if (format == IK_FORMAT_TIFF) {
    PixPtr pix(pixReadMemTiff(bytes.data(), bytes.size(), 0));
    // Resolution unit 1 says the numbers are only an aspect ratio: no resolution stated.
    // Leptonica converts centimetres and takes a missing unit as inches, as TIFF defines.
    constexpr uint16_t kResolutionUnit = 296;
    if (pix && TiffShortTag(bytes.data(), bytes.size(), kResolutionUnit, 2) == 1) {
      pixSetXRes(pix.get(), 0);  // pixSetResolution ignores zero
      pixSetYRes(pix.get(), 0);
    }
    return pix;
  }
  PixPtr pix(pixReadMem(bytes.data(), bytes.size()));
  if (pix && format == IK_FORMAT_PNM) RepairWideGreyPnm(pix.get(), bytes);
  return pix;
}

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

int32_t GifTableBits(uint8_t flags) {
  const int colours = 2 << (flags & 7);
  return colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8;
}

// The header of a GIF read without decoding it. Leptonica's own header reader decodes the
// whole file to learn it, which for a large picture costs as much as the load itself. False
// when the header cannot be read.
bool ReadGifHeader(const std::vector<uint8_t>& bytes, GifHeader* out) {
  if (bytes.size() < 13 || std::memcmp(bytes.data(), "GIF", 3) != 0) return false;
  GifHeader h;
  h.width = Le16(&bytes[6]);
  h.height = Le16(&bytes[8]);
  const bool globalTable = (bytes[10] & 0x80) != 0;
  if (globalTable) h.bits = GifTableBits(bytes[10]);
  size_t p = 13;
  if (globalTable) p += 3 * (size_t(2) << (bytes[10] & 7));
  // Extensions (0x21, label, sub-blocks) come before the first image descriptor (0x2C).
  while (p < bytes.size() && bytes[p] == 0x21) {
    p += 2;
    while (p < bytes.size() && bytes[p] != 0) p += size_t(bytes[p]) + 1;
    ++p;
  }
  if (p + 10 > bytes.size() || bytes[p] != 0x2C) return false;
  h.width = std::max<int32_t>(h.width, Le16(&bytes[p + 5]));
  h.height = std::max<int32_t>(h.height, Le16(&bytes[p + 7]));
  if (!globalTable && (bytes[p + 9] & 0x80)) h.bits = GifTableBits(bytes[p + 9]);
  *out = h;
  return true;
}

// Why the size the headers state cannot be delivered, checked before any pixel memory is
// asked for, so that a file claiming a vast picture is refused at once; empty when it can.
// Headers that cannot be read are left for the decoder to refuse.
std::string SizeRefusal(const std::vector<uint8_t>& bytes, IKFormat format) {
  GifHeader gif;
  if (format == IK_FORMAT_GIF && ReadGifHeader(bytes, &gif))
    return PictureSizeRefusal(gif.width, gif.height, DeliveredBits(gif.bits, 1));
  l_int32 found = 0, w = 0, h = 0, bps = 0, spp = 0, colourMap = 0;
  if (pixReadHeaderMem(bytes.data(), bytes.size(), &found, &w, &h, &bps, &spp, &colourMap) != 0)
    return {};
  return PictureSizeRefusal(w, h, DeliveredBits(bps, spp));
}

const char* FormatName(IKFormat format) {
  switch (format) {
    case IK_FORMAT_TIFF: return "TIFF";
    case IK_FORMAT_JPEG: return "JPEG";
    case IK_FORMAT_PNG: return "PNG";
    case IK_FORMAT_PNM: return "PNM";
    case IK_FORMAT_GIF: return "GIF";
    case IK_FORMAT_WEBP: return "WebP";
    default: return "picture";
  }
}

std::string DamagedText(IKFormat format) {
  return std::string("the ") + FormatName(format) +
         " file is damaged, truncated or of a kind that cannot be read";
}

IKImage LoadFromMemory(std::vector<uint8_t> bytes, const IKProgress& progress, std::string* why,
                       bool forTrace, std::shared_ptr<const std::vector<uint8_t>>* file,
                       bool* grey) {
  SilenceLeptonica();
  file->reset();
  *grey = false;
  if (why) why->clear();
  if (!Continue(progress, 10)) return Refused(why, kCancelled);
  const IKFormat format = FormatOfContent(bytes);
  if (format == IK_FORMAT_UNKNOWN)
    return Refused(why, "the file is not a picture of a known format");
  // The bytes go where they may be kept; decoders that take them over get them from there.
  auto held = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
  std::vector<uint8_t>& data = *held;
  IKImage image = format == IK_FORMAT_BMP    ? DecodeBmp(data.data(), data.size(), why)
                  : format == IK_FORMAT_JPEG ? DecodeJpeg(data, progress, why, forTrace, grey)
                  : format == IK_FORMAT_PNG  ? DecodePng(data, progress, why)
                  : format == IK_FORMAT_TIFF ? DecodeTiff(std::move(data), progress, why)
                  : format == IK_FORMAT_PNM && IsBinaryPbm(data)
                      ? DecodePbm(std::move(data), progress, why)
                      : DecodeThroughLeptonica(std::move(data), format, progress, why);
  std::shared_ptr<const std::vector<uint8_t>> kept;
  if (format == IK_FORMAT_JPEG || format == IK_FORMAT_PNG) kept = std::move(held);
  if (!image) return {};
  // The colour picture's size, whether it was made or only its grey.
  IKImageInfo info;
  IKGetImageType(image, &info);
  const int bits = *grey ? 24 : info.bitsPerPixel;
  const size_t colourBytes = kDibHeaderSize + DibStride(info.width, 24) * size_t(info.height);
  if (kept && bits == 24 && kept->size() < colourBytes) {
    *file = std::move(kept);
  } else if (*grey) {
    // A file too large to be worth keeping: the colour picture is made after all.
    return LoadFromMemory(std::vector<uint8_t>(*kept), progress, why, false, file, grey);
  }
  // The headers were judged before decoding, some without their resolution; a vast stated
  // resolution makes a vast canvas, refused by the same rule now that it is known.
  const std::string tooLarge =
      PictureSizeRefusal(info.width, info.height, bits, info.xDpi, info.yDpi);
  if (!tooLarge.empty()) return Refused(why, tooLarge);
  if (!Continue(progress, 100)) return Refused(why, kCancelled);
  return image;
}

IKImage DecodeJpeg(const std::vector<uint8_t>& bytes, const IKProgress& progress, std::string* why,
                   bool grey, bool* madeGrey) {
  IKImage image;
  const int orientation = ExifOrientation(bytes.data(), bytes.size());
  std::string tooLarge;
  switch (DecodeJpegDirect(bytes.data(), bytes.size(), orientation, &image, &tooLarge, grey,
                           madeGrey)) {
    case JpegOutcome::kDone: break;
    case JpegOutcome::kNotHandled:
      return DecodeThroughLeptonica(bytes, IK_FORMAT_JPEG, progress, why);
    case JpegOutcome::kTooLarge: return Refused(why, tooLarge);
    case JpegOutcome::kOutOfMemory: return Refused(why, "not enough memory for the picture");
    case JpegOutcome::kDamaged: return Refused(why, DamagedText(IK_FORMAT_JPEG));
  }
  if (!Continue(progress, 70)) return Refused(why, kCancelled);
  return image;
}

IKImage DecodePng(const std::vector<uint8_t>& bytes, const IKProgress& progress, std::string* why) {
  IKImage image;
  std::string tooLarge;
  switch (DecodePngDirect(bytes.data(), bytes.size(), &image, &tooLarge)) {
    case PngOutcome::kDone: break;
    case PngOutcome::kTooLarge: return Refused(why, tooLarge);
    case PngOutcome::kOutOfMemory: return Refused(why, "not enough memory for the picture");
    case PngOutcome::kDamaged: return Refused(why, DamagedText(IK_FORMAT_PNG));
  }
  if (!Continue(progress, 70)) return Refused(why, kCancelled);
  return image;
}

IKImage DecodeTiff(std::vector<uint8_t> bytes, const IKProgress& progress, std::string* why) {
  const std::string tooLarge = SizeRefusal(bytes, IK_FORMAT_TIFF);
  if (!tooLarge.empty()) return Refused(why, tooLarge);
  PixPtr pix = DecodeWithLeptonica(bytes, IK_FORMAT_TIFF);
  if (!pix) {
    IKImage image = DecodeTiffThroughLibtiff(bytes, why);
    if (!image) return {};
    if (!Continue(progress, 70)) return Refused(why, kCancelled);
    return image;
  }
  std::vector<uint8_t>().swap(bytes);  // the file is not needed while the bitmap is built
  if (!Continue(progress, 70)) return Refused(why, kCancelled);
  return DibFromPix(pix.get(), why);
}

IKImage DecodePbm(std::vector<uint8_t> bytes, const IKProgress& progress, std::string* why) {
  const std::string tooLarge = SizeRefusal(bytes, IK_FORMAT_PNM);
  if (!tooLarge.empty()) return Refused(why, tooLarge);
  PbmLayout layout;
  std::string reason;
  if (!ReadPbmHeader(bytes, layout, reason)) return Refused(why, DamagedText(IK_FORMAT_PNM));
  PixPtr pix(pixCreate(l_int32(layout.width), l_int32(layout.height), 1));
  if (!pix) return Refused(why, "not enough memory for the picture");
  // Both keep 1 as black; leptonica's words hold the leftmost pixel in the top byte.
  l_uint32* words = pixGetData(pix.get());
  const l_int32 wpl = pixGetWpl(pix.get());
  for (int64_t y = 0; y < layout.height; ++y) {
    const uint8_t* row = bytes.data() + layout.start + size_t(y) * layout.fileRowBytes;
    l_uint32* line = words + y * wpl;
    for (size_t i = 0; i < layout.fileRowBytes; ++i) SET_DATA_BYTE(line, i, row[i]);
  }
  std::vector<uint8_t>().swap(bytes);  // the file is not needed while the bitmap is built
  if (!Continue(progress, 70)) return Refused(why, kCancelled);
  return DibFromPix(pix.get(), why);
}

}  // namespace

// Decodes a file that is not a bitmap file: its stated size checked first, the camera's
// orientation of a JPEG applied (leptonica applies a TIFF's itself), and the pix delivered
// as a packed bitmap. Null with why set on any failure, cancelling included.
IKImage DecodeThroughLeptonica(std::vector<uint8_t> bytes, IKFormat format,
                               const IKProgress& progress, std::string* why) {
  const std::string tooLarge = SizeRefusal(bytes, format);
  if (!tooLarge.empty()) return Refused(why, tooLarge);
  PixPtr pix = DecodeWithLeptonica(bytes, format);
  if (!pix) return Refused(why, DamagedText(format));
  const int orientation =
      format == IK_FORMAT_JPEG ? ExifOrientation(bytes.data(), bytes.size()) : 1;
  std::vector<uint8_t>().swap(bytes);  // the file is not needed while the bitmap is built
  if (!Continue(progress, 70)) return Refused(why, kCancelled);
  return DibFromPix(pix.get(), why, orientation);
}

}  // namespace vorla
