// Writes small generated seed files for the fuzz targets, one folder per target under the
// folder given: pictures of every depth and format the kit reads, a symbol file and an
// exchange block of a small symbol, a PBM page and a path listing.
#include <leptonica/allheaders.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/Pbm.h"
#include "core/SymbolFile.h"
#include "core/SymbolRecord.h"
#include "imaging/BmpCodec.h"
#include "imaging/ImagingKit.h"

namespace {

namespace fs = std::filesystem;
using namespace vorla;

// A prefix of 0 or more goes in front as a single byte, for targets whose first input byte picks a
// setting; -1 writes the bytes alone. A file of the same name is replaced.
void Write(const fs::path& dir, const std::string& name, const std::vector<uint8_t>& bytes,
           int prefix = -1) {
  fs::create_directories(dir);
  std::ofstream out(dir / name, std::ios::binary);
  if (prefix >= 0) out.put(static_cast<char>(prefix));
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A 13 × 7 white picture with its first byte of every row cleared, so that each depth holds
// more than one value.
IKImage SmallPicture(int bits) {
  IKImage image = IKCreateImage(13, 7, bits, 255, 255, 255);
  if (!image) return image;
  uint8_t* data = image.MutableData();
  const DibLayout& layout = image.Layout();
  // The cleared byte spans eight pixels at 1 bit, two at 4 bits, one at 8 bits, and a single
  // colour channel of the first pixel at 24 bits.
  for (int32_t y = 0; y < layout.height; ++y) data[layout.pixelOffset + y * layout.stride] = 0;
  IKSetDpi(image, 300, 300);
  return image;
}

// The same picture through leptonica in the file formats it writes.
void WriteLeptonicaFormats(const fs::path& root) {
  PIX* pix = pixCreate(29, 11, 8);
  if (!pix) return;
  // A falling diagonal: integer division keeps the row inside the picture, as the last column, 28,
  // gives 308 / 29 = 10, the bottom row of 11.
  for (l_int32 x = 0; x < 29; ++x) pixSetPixel(pix, x, (x * 11) / 29, 0x40);
  PIX* bilevel = pixThresholdToBinary(pix, 128);
  struct Out {
    const char* name;
    PIX* pix;
    l_int32 format;
    const char* targets[3];
    int prefix;  // the format byte of the general decoder's target
  };
  // For leptonica_decode the prefix is an index into that target's kFormats table, so the two must
  // change together: 5 picks PNG, 0 picks GIF. A nullptr fills an unused target slot.
  const Out outs[] = {
      {"grey.png", pix, IFF_PNG, {"png_decode", "file_load", "leptonica_decode"}, 5},
      {"bilevel.png", bilevel, IFF_PNG, {"png_decode", "file_load", nullptr}, -1},
      {"grey.jpg", pix, IFF_JFIF_JPEG, {"jpeg_decode", "file_load", "leptonica_decode"}, 4},
      {"g4.tif", bilevel, IFF_TIFF_G4, {"tiff_decode", "file_load", "leptonica_decode"}, 3},
      {"lzw.tif", pix, IFF_TIFF_LZW, {"tiff_decode", "file_load", "leptonica_decode"}, 3},
      {"grey.gif", pix, IFF_GIF, {"file_load", "leptonica_decode", nullptr}, 0},
      {"grey.pgm", pix, IFF_PNM, {"file_load", "leptonica_decode", nullptr}, 1},
      {"bilevel.pbm", bilevel, IFF_PNM, {"file_load", "leptonica_decode", nullptr}, 1},
      {"grey.webp", pix, IFF_WEBP, {"file_load", "leptonica_decode", nullptr}, 2},
  };
  for (const Out& o : outs) {
    l_uint8* bytes = nullptr;
    size_t size = 0;
    // A picture that could not be made or a format that fails to encode is skipped, and the
    // remaining seeds are still written.
    if (!o.pix || pixWriteMem(&bytes, &size, o.pix, o.format) != 0 || !bytes) continue;
    const std::vector<uint8_t> file(bytes, bytes + size);
    // The buffer was allocated by leptonica, so it goes back through lept_free once the vector
    // holds a copy.
    lept_free(bytes);
    for (const char* target : o.targets) {
      if (!target) continue;
      const std::string t = target;
      // jpeg_decode also consumes its first byte: 0 means orientation 1 + 0 % 8 = 1 and, with bit
      // 3 clear, colour. Without it the target would swallow the first byte of the JPEG itself.
      const int prefix = t == "leptonica_decode" ? o.prefix : t == "jpeg_decode" ? 0 : -1;
      Write(root / t, o.name, file, prefix);
    }
  }
  pixDestroy(&bilevel);
  pixDestroy(&pix);
}

// Two loops, each opened by a type 6 point and ended by type 3: a square, and inside it a shape
// whose top edge is a curve. The three type 4 points are its two controls and its end, 80,20.
BezierPath SmallSymbol() {
  return {{0, 0, 6},   {100, 0, 2}, {100, 100, 2}, {0, 100, 3}, {20, 20, 6},
          {40, 10, 4}, {60, 10, 4}, {80, 20, 4},   {80, 80, 2}, {20, 80, 3}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds FOLDER\n");
    return 2;
  }
  const fs::path root = argv[1];
  for (const int bits : {1, 4, 8, 24}) {
    const IKImage image = SmallPicture(bits);
    if (!image) continue;
    const std::vector<uint8_t> bmp = EncodeBmp(image);
    const std::string name = "small-" + std::to_string(bits) + ".bmp";
    Write(root / "bmp_decode", name, bmp);
    Write(root / "file_load", name, bmp);
  }
  WriteLeptonicaFormats(root);

  SymbolRecord record;
  BuildRecordFromPath(SmallSymbol(), record);
  const SymbolRecord outgoing = MakeOutgoingRecord(record);
  std::vector<uint8_t> file;
  if (EncodeSymbolFile(outgoing, &file) == 1) Write(root / "symbol_file", "small.vsym", file);
  Write(root / "exchange_block", "small.block", BuildExchangeBlock(outgoing));
  SymbolRecord empty;
  // An empty path gives a block with no points, a case the small symbol cannot reach.
  BuildRecordFromPath({}, empty);
  Write(root / "exchange_block", "empty.block", BuildExchangeBlock(MakeOutgoingRecord(empty)));

  // At 13 pixels a row takes two bytes, the low three bits being padding. The rows draw a frame:
  // ff f8 sets all 13 pixels, 80 08 only the first and the last. No byte may be zero here, since
  // the string is built from a literal and would end there.
  const std::string pbm = "P4\n# small\n13 3\n\xff\xf8\x80\x08\xff\xf8";
  Write(root / "pbm", "small.pbm", std::vector<uint8_t>(pbm.begin(), pbm.end()));
  const std::string text = "# a square and a curve\n" + PathToText(SmallSymbol());
  Write(root / "path_text", "small.txt", std::vector<uint8_t>(text.begin(), text.end()));
  return 0;
}
