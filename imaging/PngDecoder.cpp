// PNG files decoded by libpng straight into the packed bitmap, at the depths leptonica's
// reader leads to, with libpng's complaints kept off standard error. libpng reports fatal
// errors by calling the error handler, which must not return: it jumps back to the guard
// around each call into the library, and nothing with a destructor lives in the frames it
// leaves.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <new>

#include "imaging/Decoders.h"
#include "imaging/PixBridge.h"

namespace vorla {

namespace {

// The file's bytes as libpng reads them.
struct MemorySource {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t at = 0;
};

// One read, destroyed however decoding ends.
struct PngReading {
  png_structp png = nullptr;
  png_infop info = nullptr;
  MemorySource source;
  int passes = 1;  // 7 for an interlaced picture
  PngReading();
  ~PngReading() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
  PngReading(const PngReading&) = delete;
  PngReading& operator=(const PngReading&) = delete;
};

// How one decoded row becomes a row of the bitmap.
enum class RowKind {
  kBytes,      // 8 or 24 bits copied as they are
  kOneBit,     // copied, inverted when asked, padding set to paper
  kFourBit,    // copied, the unused nibble cleared
  kTwoToFour,  // each 2-bit index widened to a nibble, through a lookup
  kRgba,       // blue, green, red, alpha flattened onto white
  kGreyAlpha,  // grey, alpha flattened onto white
};

// What the header leads to: the bitmap's depth and table, and the row conversion.
struct Plan {
  int32_t width = 0, height = 0;
  int bits = 0;
  std::vector<DibColour> palette;
  RowKind kind = RowKind::kBytes;
  bool invert = false;    // 1-bit rows
  uint8_t padBit = 0;     // 1-bit rows: the paper index
  uint8_t widen[4] = {};  // 2-bit rows: nibble for each index
  bool interlaced = false;
  size_t rowBytes = 0;  // as libpng delivers them
  int32_t xDpi = 0, yDpi = 0;
};

// Whether every chunk up to the end chunk fits in the bytes after it. libpng asks for a
// chunk's memory before reading its data, so a length running past the file, which it would
// find cut short anyway, is refused first.
bool ChunksFitTheFile(const uint8_t* data, size_t size);
// Runs step with fatal libpng errors caught; false when one happened.
template <class Step>
bool Guarded(PngReading& r, Step&& step);
// Header read and transforms set; false when the header cannot be read.
bool ReadHeader(PngReading& r, const uint8_t* data, size_t size);
// Depth, table and row conversion for the header read.
Plan PlanFor(PngReading& r);
// Resolution in dots per inch from pixels per metre, 0 when no unit is stated.
int32_t DpiOf(png_uint_32 pixelsPerMetre);
// Every row decoded and placed, the end of the file read; false on a fatal error.
bool DecodeRows(PngReading& r, const Plan& plan, std::vector<uint8_t>* rows, uint8_t* pixels);
// One decoded row written as the bitmap's row out.
void PlaceRow(const Plan& plan, const uint8_t* in, uint8_t* out, size_t stride);

}  // namespace

PngOutcome DecodePngDirect(const uint8_t* data, size_t size, IKImage* out, std::string* why) {
  out->Reset();
  if (why) why->clear();
  PngReading r;
  if (!r.png || !r.info) return PngOutcome::kOutOfMemory;
  if (!ChunksFitTheFile(data, size)) return PngOutcome::kDamaged;
  if (!ReadHeader(r, data, size)) return PngOutcome::kDamaged;
  const Plan plan = PlanFor(r);
  const std::string tooLarge =
      PictureSizeRefusal(plan.width, plan.height, plan.bits, plan.xDpi, plan.yDpi);
  if (!tooLarge.empty()) {
    if (why) *why = tooLarge;
    return PngOutcome::kTooLarge;
  }
  // Deflate expands at most 1032 to 1, and every row holds a filter byte and at least a bit
  // a pixel: a file too small to hold the rows it claims is cut short, known before the
  // picture's memory is asked for.
  constexpr size_t kMaxDeflateRatio = 1032;
  const size_t leastRaw = size_t(plan.height) * (1 + (size_t(plan.width) + 7) / 8);
  if (size * kMaxDeflateRatio < leastRaw) return PngOutcome::kDamaged;

  std::vector<uint8_t> bytes =
      NewDibBytes(plan.width, plan.height, plan.bits, plan.palette, plan.xDpi, plan.yDpi);
  if (bytes.empty()) return PngOutcome::kOutOfMemory;
  // Interlaced rows are only whole after the last pass, so the whole picture is kept.
  std::vector<uint8_t> rows;
  try {
    rows.resize(plan.rowBytes * (plan.interlaced ? size_t(plan.height) : 1) + 1);
  } catch (const std::bad_alloc&) {
    return PngOutcome::kOutOfMemory;
  }
  const size_t offset = kDibHeaderSize + 4 * plan.palette.size();
  if (!DecodeRows(r, plan, &rows, bytes.data() + offset)) return PngOutcome::kDamaged;

  *out = IKImage::FromDib(std::move(bytes));
  if (!*out) return PngOutcome::kTooLarge;
  IKSetDpi(*out, plan.xDpi, plan.yDpi);
  return PngOutcome::kDone;
}

// Stages.
namespace {

[[noreturn]] void LeaveOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void StaySilent(png_structp, png_const_charp) {}

// Reads on from the bytes; running past their end is damage.
void ReadFromMemory(png_structp png, png_bytep to, png_size_t count) {
  auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
  if (count > source->size - source->at) png_error(png, "truncated");
  std::memcpy(to, source->data + source->at, count);
  source->at += count;
}

PngReading::PngReading() {
  png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, LeaveOnError, StaySilent);
  if (png) info = png_create_info_struct(png);
}

template <class Step>
bool Guarded(PngReading& r, Step&& step) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  step();
  return true;
}

bool ChunksFitTheFile(const uint8_t* data, size_t size) {
  // After the 8-byte signature: length (4 bytes, big-endian), type (4), data, CRC (4).
  size_t at = 8;
  while (size >= 8 && at <= size - 8) {
    const uint32_t length = uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 |
                            uint32_t(data[at + 2]) << 8 | uint32_t(data[at + 3]);
    if (uint64_t{length} + 4 > size - at - 8) return false;
    if (std::memcmp(data + at + 4, "IEND", 4) == 0) return true;
    at += size_t{length} + 12;
  }
  return true;  // a chunk header cut short is left to libpng
}

bool ReadHeader(PngReading& r, const uint8_t* data, size_t size) {
  r.source = MemorySource{data, size, 0};
  return Guarded(r, [&] {
    png_set_read_fn(r.png, &r.source, ReadFromMemory);
    png_read_info(r.png, r.info);
    const png_byte type = png_get_color_type(r.png, r.info);
    // 16-bit samples keep their high byte; colour comes in the bitmap's blue, green, red.
    if (png_get_bit_depth(r.png, r.info) == 16) png_set_strip_16(r.png);
    if (type == PNG_COLOR_TYPE_RGB || type == PNG_COLOR_TYPE_RGB_ALPHA) png_set_bgr(r.png);
    r.passes = png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
  });
}

bool IsBlack(const DibColour& c) { return c.red == 0 && c.green == 0 && c.blue == 0; }
bool IsWhite(const DibColour& c) { return c.red == 255 && c.green == 255 && c.blue == 255; }

// The stored table, entries past what the depth can index dropped, each flattened by
// its transparency.
std::vector<DibColour> StoredPalette(PngReading& r, int depth) {
  png_colorp colours = nullptr;
  int count = 0;
  png_get_PLTE(r.png, r.info, &colours, &count);
  png_bytep alpha = nullptr;
  int alphas = 0;
  if (png_get_valid(r.png, r.info, PNG_INFO_tRNS))
    png_get_tRNS(r.png, r.info, &alpha, &alphas, nullptr);
  std::vector<DibColour> palette;
  for (int i = 0; i < count && i < (1 << depth); ++i)
    palette.push_back(FlattenOnWhite(colours[i].red, colours[i].green, colours[i].blue,
                                     alpha && i < alphas ? alpha[i] : 255));
  return palette;
}

// Index of the lighter of a 1-bit table's two entries: the paper value for padding bits.
uint8_t LighterIndex(const std::vector<DibColour>& palette) {
  if (palette.size() < 2) return 1;
  auto light = [](const DibColour& c) { return Lightness(c.red, c.green, c.blue); };
  return light(palette[1]) >= light(palette[0]) ? 1 : 0;
}

// Grey pictures get the evenly spaced ramp (2 bits on the 16-level one, index v → 5v); a
// grey value marked transparent shows as white paper.
void PlanGrey(PngReading& r, int depth, Plan* plan) {
  plan->bits = depth == 2 ? 4 : depth;
  plan->palette = GreyRamp(1 << plan->bits);
  plan->kind = depth == 1   ? RowKind::kOneBit
               : depth == 2 ? RowKind::kTwoToFour
               : depth == 4 ? RowKind::kFourBit
                            : RowKind::kBytes;
  for (int v = 0; v < 4; ++v) plan->widen[v] = static_cast<uint8_t>(5 * v);
  plan->padBit = 1;
  png_color_16p key = nullptr;
  if (png_get_valid(r.png, r.info, PNG_INFO_tRNS) &&
      png_get_tRNS(r.png, r.info, nullptr, nullptr, &key) && key) {
    // The key is stated at the stored depth; 16-bit samples have been cut to their high byte.
    const int stored = png_get_bit_depth(r.png, r.info);
    int index = stored == 16 ? key->gray >> 8 : key->gray;
    if (depth == 2) index *= 5;
    if (index < int(plan->palette.size())) plan->palette[size_t(index)] = {255, 255, 255};
    if (depth == 1) plan->padBit = LighterIndex(plan->palette);
  }
}

// Palette pictures keep their table; a 1-bit black and white one is stored black first.
void PlanPalette(PngReading& r, int depth, Plan* plan) {
  plan->bits = depth == 2 ? 4 : depth;
  plan->palette = StoredPalette(r, depth);
  plan->kind = depth == 1   ? RowKind::kOneBit
               : depth == 2 ? RowKind::kTwoToFour
               : depth == 4 ? RowKind::kFourBit
                            : RowKind::kBytes;
  for (int v = 0; v < 4; ++v) plan->widen[v] = static_cast<uint8_t>(v);
  if (depth == 1 && plan->palette.size() == 2 && !png_get_valid(r.png, r.info, PNG_INFO_tRNS)) {
    const DibColour a = plan->palette[0], b = plan->palette[1];
    if ((IsBlack(a) && IsWhite(b)) || (IsWhite(a) && IsBlack(b))) {
      plan->invert = IsWhite(a);
      plan->palette = {{0, 0, 0}, {255, 255, 255}};
    }
  }
  if (plan->palette.empty()) plan->palette.push_back({0, 0, 0});
  plan->padBit = plan->invert ? 1 : LighterIndex(plan->palette);
}

Plan PlanFor(PngReading& r) {
  Plan plan;
  plan.width = static_cast<int32_t>(png_get_image_width(r.png, r.info));
  plan.height = static_cast<int32_t>(png_get_image_height(r.png, r.info));
  plan.interlaced = png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE;
  plan.rowBytes = png_get_rowbytes(r.png, r.info);
  plan.xDpi = DpiOf(png_get_x_pixels_per_meter(r.png, r.info));
  plan.yDpi = DpiOf(png_get_y_pixels_per_meter(r.png, r.info));
  const int depth = png_get_bit_depth(r.png, r.info);  // after cutting 16 bits to 8
  switch (png_get_color_type(r.png, r.info)) {
    case PNG_COLOR_TYPE_GRAY: PlanGrey(r, depth, &plan); break;
    case PNG_COLOR_TYPE_PALETTE: PlanPalette(r, depth, &plan); break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      plan.bits = 24;
      plan.kind = RowKind::kGreyAlpha;
      break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      plan.bits = 24;
      plan.kind = RowKind::kRgba;
      break;
    default:  // colour: a transparent colour key is not applied
      plan.bits = 24;
      plan.kind = RowKind::kBytes;
  }
  return plan;
}

// Pixels per metre to dots per inch as ⌊ppm ÷ 39.37 + 0.5⌋, computed as leptonica does
// (a float quotient, then doubles) so that both readers state the same resolution.
int32_t DpiOf(png_uint_32 pixelsPerMetre) {
  return static_cast<int32_t>(std::lround(static_cast<float>(pixelsPerMetre) / 39.37));
}

bool DecodeRows(PngReading& r, const Plan& plan, std::vector<uint8_t>* rows, uint8_t* pixels) {
  const size_t stride = DibStride(plan.width, plan.bits);
  uint8_t* const buffer = rows->data();
  return Guarded(r, [&] {
    // Stored row r of the bitmap is picture row h − 1 − r.
    auto place = [&](int32_t y, const uint8_t* row) {
      PlaceRow(plan, row, pixels + size_t(plan.height - 1 - y) * stride, stride);
    };
    if (plan.interlaced) {
      for (int pass = 0; pass < r.passes; ++pass)
        for (int32_t y = 0; y < plan.height; ++y)
          png_read_row(r.png, buffer + size_t(y) * plan.rowBytes, nullptr);
      for (int32_t y = 0; y < plan.height; ++y) place(y, buffer + size_t(y) * plan.rowBytes);
    } else {
      for (int32_t y = 0; y < plan.height; ++y) {
        png_read_row(r.png, buffer, nullptr);
        place(y, buffer);
      }
    }
    // Damage after the picture data, a missing end included, is damage too.
    png_read_end(r.png, nullptr);
  });
}

// Alpha flattened onto white as leptonica blends it, c' = ⌊(1 − f)·255 + f·c⌋ with
// f = a ÷ 255 held in a float, so that both readers give the same colours.
uint8_t OnWhite(uint8_t c, uint8_t a) {
  const auto f = static_cast<float>(static_cast<float>(a) / 255.);
  return static_cast<uint8_t>((1.0 - f) * 255 + f * static_cast<float>(c));
}

void PlaceRow(const Plan& plan, const uint8_t* in, uint8_t* out, size_t stride) {
  const auto w = static_cast<size_t>(plan.width);
  switch (plan.kind) {
    case RowKind::kBytes: std::memcpy(out, in, w * size_t(plan.bits / 8)); break;
    case RowKind::kFourBit:
      std::memcpy(out, in, (w + 1) / 2);
      if (w & 1) out[w / 2] &= 0xF0;
      break;
    case RowKind::kTwoToFour:
      for (size_t x = 0; x < w; ++x) {
        const uint8_t v = plan.widen[(in[x >> 2] >> (2 * (3 - (x & 3)))) & 3];
        out[x >> 1] = static_cast<uint8_t>(out[x >> 1] | ((x & 1) ? v : v << 4));
      }
      break;
    case RowKind::kOneBit: {
      const size_t whole = w / 8, tail = w % 8;
      const uint8_t flip = plan.invert ? 0xFF : 0;
      for (size_t i = 0; i < whole; ++i) out[i] = in[i] ^ flip;
      // Bits past the last pixel, to the end of the row, are paper.
      const uint8_t pad = plan.padBit ? 0xFF : 0;
      if (tail) {
        const auto keep = static_cast<uint8_t>(0xFF << (8 - tail));
        out[whole] = static_cast<uint8_t>(((in[whole] ^ flip) & keep) | (pad & ~keep));
      }
      for (size_t i = whole + (tail ? 1 : 0); i < stride; ++i) out[i] = pad;
      break;
    }
    case RowKind::kRgba:
      for (size_t x = 0; x < w; ++x)
        for (size_t c = 0; c < 3; ++c) out[3 * x + c] = OnWhite(in[4 * x + c], in[4 * x + 3]);
      break;
    case RowKind::kGreyAlpha:
      for (size_t x = 0; x < w; ++x) {
        const uint8_t v = OnWhite(in[2 * x], in[2 * x + 1]);
        out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = v;
      }
      break;
  }
}

}  // namespace

}  // namespace vorla
