// Pictures the program could not trace, and files that cannot hold what they claim, are refused
// from their headers with one sentence that is the same in every format; the bitmap reader
// takes nothing from outside its header and its file, whatever the header says.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/SymbolFile.h"
#include "imaging/BmpCodec.h"
#include "imaging/ImagingKit.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (size_t k = 0; k < 4; ++k) b[at + k] = uint8_t(v >> (8 * k));
}
void PutBe32(Bytes& b, size_t at, uint32_t v) {
  for (size_t k = 0; k < 4; ++k) b[at + k] = uint8_t(v >> (8 * (3 - k)));
}

// A bitmap file: the file header, an information header of headerSize bytes stating the
// rest, then tail (masks, table, pixels) as given; the pixels start right after the header
// unless pixelOffset says otherwise.
Bytes Bmp(uint32_t headerSize, int32_t w, int32_t h, uint16_t bits, uint32_t compression,
          const Bytes& tail, uint32_t pixelOffset = 0, uint32_t pelsPerMetre = 0) {
  Bytes b(14 + headerSize, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 10, pixelOffset ? pixelOffset : 14 + headerSize);
  Put32(b, 14, headerSize);
  if (headerSize == 12) {
    Put16(b, 18, uint32_t(w));
    Put16(b, 20, uint32_t(h));
    Put16(b, 22, 1);
    Put16(b, 24, bits);
  } else {
    Put32(b, 18, uint32_t(w));
    Put32(b, 22, uint32_t(h));
    Put16(b, 26, 1);
    Put16(b, 28, bits);
    if (headerSize >= 40) {
      Put32(b, 30, compression);
      Put32(b, 38, pelsPerMetre);
      Put32(b, 42, pelsPerMetre);
    }
  }
  b.insert(b.end(), tail.begin(), tail.end());
  Put32(b, 2, uint32_t(b.size()));
  return b;
}

// A 1-bit grey PNG stating w × h whose data is a few bytes: its header is whole (the
// checksum recomputed), its picture data far too short.
Bytes Png(uint32_t w, uint32_t h) {
  Bytes b = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0,
             0,    0,   0,   0,   0,    0,    0,    1,    0, 0, 0, 0,  0,   0,   0,   0};
  PutBe32(b, 16, w);
  PutBe32(b, 20, h);
  PutBe32(b, 29, Crc32(b.data() + 12, 17));
  const Bytes rest = {0, 0, 0, 2, 'I', 'D', 'A', 'T', 0x78, 0x9c, 0,    0,    0,
                      0, 0, 0, 0, 0,   'I', 'E', 'N', 'D',  0xae, 0x42, 0x60, 0x82};
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}

// A little-endian TIFF stating a w × h bilevel G4 page with one tiny strip.
Bytes G4Tiff(uint32_t w, uint32_t h) {
  struct Entry {
    uint16_t tag, type;
    uint32_t value;
  };
  const Entry entries[] = {{256, 4, w}, {257, 4, h}, {258, 3, 1}, {259, 3, 4}, {262, 3, 0},
                           {273, 4, 8}, {277, 3, 1}, {278, 4, h}, {279, 4, 16}};
  const size_t n = sizeof entries / sizeof entries[0];
  Bytes b(8 + 16 + 2 + 12 * n + 4, 0);
  b[0] = b[1] = 'I';
  b[2] = 42;
  Put32(b, 4, 24);  // the IFD after 16 bytes of strip data
  Put16(b, 24, uint32_t(n));
  for (size_t i = 0; i < n; ++i) {
    const size_t at = 26 + 12 * i;
    Put16(b, at, entries[i].tag);
    Put16(b, at + 2, entries[i].type);
    Put32(b, at + 4, 1);
    if (entries[i].type == 3)
      Put16(b, at + 8, entries[i].value);
    else
      Put32(b, at + 8, entries[i].value);
  }
  return b;
}

// A GIF whose screen and first image state w × h, with a token of picture data.
Bytes Gif(uint16_t w, uint16_t h) {
  Bytes b = {'G',  'I', 'F', '8',  '9',  'a', 0, 0, 0, 0, 0x80, 0, 0,    0,    0, 0,
             255,  255, 255, 0x21, 0xf9, 4,   0, 0, 0, 0, 0,  // a graphic control extension
             0x2c, 0,   0,   0,    0,    0,   0, 0, 0, 0, 2,    2, 0x4c, 0x01, 0, 0x3b};
  Put16(b, 6, w);
  Put16(b, 8, h);
  Put16(b, 32, w);
  Put16(b, 34, h);
  return b;
}

class PictureLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() / ("vorla-limits-" + std::to_string(::getpid()));
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }

  std::string Load(const std::string& name, const Bytes& bytes) const {
    const std::string path = (m_dir / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::string why;
    EXPECT_TRUE(IKFileLoad(path, IKProgress{}, &why).IsNull()) << name;
    return why;
  }
  fs::path m_dir;
};

std::string TooLargeToTrace(int64_t w, int64_t h, int64_t canvasW, int64_t canvasH) {
  return "the picture of " + std::to_string(w) + " x " + std::to_string(h) +
         " pixels is too large to trace: its working canvas would be " + std::to_string(canvasW) +
         " x " + std::to_string(canvasH) +
         " pixels, and outlines are traced on at most 32736 x 32767 pixels";
}

TEST_F(PictureLimits, TinyFilesClaimingVastPicturesAreRefusedWithOneSentence) {
  const Bytes white1 = {255, 255, 255, 0, 0, 0, 0, 0};  // a 1-bit table, white then black
  Bytes rle4Table(64, 0);
  Bytes rle8Table(1024, 0);
  struct Case {
    const char* name;
    Bytes file;
    std::string why;
  };
  const Case cases[] = {
      {"rle4.bmp",
       Bmp(40, 46000, 46000, 4, 2,
           [&] {
             Bytes t = rle4Table;
             t.insert(t.end(), {0, 0, 0, 1});
             return t;
           }()),
       TooLargeToTrace(46000, 46000, 50608, 50600)},
      {"rle8.bmp",
       Bmp(40, 32000, 32000, 8, 1,
           [&] {
             Bytes t = rle8Table;
             t.insert(t.end(), {0, 1});
             return t;
           }()),
       TooLargeToTrace(32000, 32000, 35208, 35200)},
      {"cut.bmp", Bmp(40, 131072, 65536, 1, 0, white1),
       TooLargeToTrace(131072, 65536, 144188, 72089)},
      {"g4.tif", G4Tiff(131072, 65536), TooLargeToTrace(131072, 65536, 144188, 72089)},
      {"screen.gif", Gif(32000, 32000), TooLargeToTrace(32000, 32000, 35208, 35200)},
      // Within the kit's old limit, but the margin takes it past what can be traced.
      {"wide.bmp",
       Bmp(40, 30000, 1, 1, 0,
           [&] {
             Bytes t = white1;
             t.resize(t.size() + 3752, 0xFF);
             return t;
           }()),
       TooLargeToTrace(30000, 1, 33008, 400)},
      // A stated resolution of 65536 dpi makes an inch of canvas 65536 pixels.
      {"dpi.bmp",
       Bmp(
           40, 8, 8, 1, 0,
           [&] {
             Bytes t = white1;
             t.resize(t.size() + 32, 0xFF);
             return t;
           }(),
           0, 2580158),
       TooLargeToTrace(8, 8, 65536, 65536)},
  };
  for (const Case& c : cases) EXPECT_EQ(Load(c.name, c.file), c.why) << c.name;
}

TEST_F(PictureLimits, SameClaimSameSentenceInEveryFormat) {
  const std::string expected = TooLargeToTrace(40000, 30000, 44008, 33000);
  EXPECT_EQ(Load("claim.bmp", Bmp(40, 40000, 30000, 1, 0, {255, 255, 255, 0, 0, 0, 0, 0})),
            expected);
  EXPECT_EQ(Load("claim.png", Png(40000, 30000)), expected);
  EXPECT_EQ(Load("claim.tif", G4Tiff(40000, 30000)), expected);
  EXPECT_EQ(Load("claim.gif", Gif(40000, 30000)), expected);
}

TEST_F(PictureLimits, FilesThatCannotHoldTheirPixelsAreRefusedAsTruncated) {
  const Bytes white1 = {255, 255, 255, 0, 0, 0, 0, 0};
  Bytes rle8(1024, 0);
  rle8.insert(rle8.end(), {10, 3, 0, 0, 10, 3});  // two rows of 20000, then the file ends
  EXPECT_EQ(Load("cut1.bmp", Bmp(40, 20000, 20000, 1, 0, white1)), "the bitmap file is truncated");
  EXPECT_EQ(Load("cutrle.bmp", Bmp(40, 20000, 20000, 8, 1, rle8)), "the bitmap file is truncated");
  EXPECT_EQ(Load("cut.png", Png(20000, 20000)),
            "the PNG file is damaged, truncated or of a kind that cannot be read");

  // A real JPEG's frame made 15000 x 15000, cut 300 bytes into its data.
  std::ifstream in(std::string(VORLA_SHARED_DIR) + "/corpus/lept_marge.jpg", std::ios::binary);
  Bytes jpeg{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (jpeg.empty()) GTEST_SKIP() << "corpus file missing: lept_marge.jpg";
  size_t frame = 0, scan = 0;
  for (size_t i = 2; i + 9 < jpeg.size() && scan == 0; ++i) {
    if (jpeg[i] != 0xFF) continue;
    if (jpeg[i + 1] >= 0xC0 && jpeg[i + 1] <= 0xC2) frame = i;
    if (jpeg[i + 1] == 0xDA) scan = i;
  }
  ASSERT_TRUE(frame != 0 && scan > frame);
  for (const size_t at : {frame + 5, frame + 7}) {
    jpeg[at] = 15000 >> 8;
    jpeg[at + 1] = 15000 & 0xFF;
  }
  jpeg.resize(scan + 300);
  EXPECT_EQ(Load("cut.jpg", jpeg),
            "the JPEG file is damaged, truncated or of a kind that cannot be read");
}

// Every header size, depth and compression, with tails from none to a whole table, read
// from a buffer that ends exactly where the file does: the address sanitizer catches any
// read outside it. Each is refused with a reason or gives a well-formed picture.
TEST(BmpHeaderGenerator, EveryHeaderDepthAndCompressionStaysInsideTheFile) {
  const uint32_t headerSizes[] = {12, 16, 39, 40, 52, 56, 64, 108, 124};
  const uint16_t depths[] = {0, 1, 2, 4, 8, 16, 24, 32};
  const uint32_t compressions[] = {0, 1, 2, 3, 4, 5, 6};
  const size_t tails[] = {0, 2, 4, 8, 12, 16, 64, 1032};
  int decoded = 0, refused = 0;
  for (const uint32_t headerSize : headerSizes)
    for (const uint16_t bits : depths)
      for (const uint32_t compression : compressions)
        for (const size_t tail : tails) {
          const Bytes file = Bmp(headerSize, 3, 2, bits, compression, Bytes(tail, 0x11));
          const Bytes exact(file.begin(), file.end());
          std::string why;
          IKFileInfo info;
          ReadBmpInfo(exact.data(), exact.size(), &info, &why);
          const IKImage image = DecodeBmp(exact.data(), exact.size(), &why);
          if (!image) {
            EXPECT_FALSE(why.empty());
            ++refused;
            continue;
          }
          ++decoded;
          DibLayout layout;
          EXPECT_TRUE(ReadDibLayout(image.Data(), image.Size(), &layout))
              << headerSize << " " << bits << " " << compression << " " << tail;
        }
  EXPECT_GT(decoded, 0);
  EXPECT_GT(refused, 0);
}

TEST(BmpHeaderGenerator, AlphaMaskAHeaderHasNoRoomForIsAbsent) {
  // 52 bytes hold the red, green and blue masks; a 66-byte file ends right after them.
  const Bytes bare = Bmp(52, 1, 1, 32, 6, {});
  std::string why;
  const Bytes exact66 = [&] {
    Bytes b = bare;
    Put32(b, 54, 0x00FF0000);
    Put32(b, 58, 0x0000FF00);
    Put32(b, 62, 0x000000FF);
    return b;
  }();
  ASSERT_EQ(exact66.size(), 66u);
  EXPECT_TRUE(DecodeBmp(exact66.data(), exact66.size(), &why).IsNull());
  EXPECT_EQ(why, "the bitmap file is truncated");

  // With its pixel, whose top byte would be a fourth mask's alpha, it is opaque blue-green-red.
  Bytes withPixel = exact66;
  withPixel.insert(withPixel.end(), {0x30, 0x20, 0x10, 0x00});
  Put32(withPixel, 2, uint32_t(withPixel.size()));
  const IKImage image = DecodeBmp(withPixel.data(), withPixel.size(), &why);
  ASSERT_FALSE(image.IsNull()) << why;
  const uint8_t* px = image.StoredRow(0);
  EXPECT_EQ(px[0], 0x30);
  EXPECT_EQ(px[1], 0x20);
  EXPECT_EQ(px[2], 0x10);
}

}  // namespace
}  // namespace vorla

#include <leptonica/allheaders.h>

namespace vorla {
namespace {

// A GIF's type, size and delivered depth come from its header without decoding it; they
// must be what the load then delivers, for every table size leptonica writes.
TEST_F(PictureLimits, GifTypeFromTheHeaderIsWhatTheLoadDelivers) {
  for (const l_int32 depth : {1, 2, 4, 8}) {
    PIX* pix = pixCreate(37, 21, depth);
    ASSERT_NE(pix, nullptr);
    PIXCMAP* map = pixcmapCreateRandom(depth, 0, 0);
    pixSetColormap(pix, map);
    pixSetPixel(pix, 3, 4, (1u << depth) - 1);
    l_uint8* data = nullptr;
    size_t size = 0;
    const l_int32 written = pixWriteMemGif(&data, &size, pix);
    pixDestroy(&pix);
    if (written != 0 || data == nullptr) GTEST_SKIP() << "leptonica writes no GIF here";
    const Bytes gif(data, data + size);
    lept_free(data);
    const std::string path = (m_dir / ("d" + std::to_string(depth) + ".gif")).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(gif.data()), std::streamsize(gif.size()));
    IKFileInfo info;
    ASSERT_NE(IKFileType(path, &info), 0) << depth;
    EXPECT_EQ(info.format, IK_FORMAT_GIF);
    std::string why;
    const IKImage image = IKFileLoad(path, IKProgress{}, &why);
    ASSERT_FALSE(image.IsNull()) << depth << ": " << why;
    IKImageInfo loaded;
    IKGetImageType(image, &loaded);
    EXPECT_EQ(info.width, loaded.width) << depth;
    EXPECT_EQ(info.height, loaded.height) << depth;
    EXPECT_EQ(info.bitsPerPixel, loaded.bitsPerPixel) << depth;
  }
}

}  // namespace
}  // namespace vorla
