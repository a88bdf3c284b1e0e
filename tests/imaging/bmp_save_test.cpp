/*
 * Checks a saved bitmap twice over: raw header fields are read straight from the file's bytes,
 * then the file is loaded through the kit and compared pixel by pixel with the image that was
 * saved. Checking the bytes apart from the loader catches a header mistake that saving and loading
 * share. The second test makes saves fail in several ways and looks at the folder afterwards. Both
 * work in a per-process folder that the fixture creates and removes.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image_helpers.h"
#include "imaging/ImagingKit.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;
using test::ColourAt;

class BmpSave : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() / ("vorla-bmpsave-" + std::to_string(::getpid()));
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }
  std::string PathOf(const char* name) const { return (m_dir / name).string(); }
  static std::vector<uint8_t> Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Joins four bytes low byte first, whatever the host's byte order. It does no bounds check; the
  // 54-byte size check before its use covers the last field read, bytes 42 to 45.
  static uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
  }
  fs::path m_dir;
};

// A picture of every depth with odd widths, every pixel different from its neighbour.
IKImage Pattern(int bits, int32_t width, int32_t height) {
  IKImage image = IKCreateImage(width, height, bits, 255, 255, 255);
  uint8_t* data = image.MutableData();
  const DibLayout& l = image.Layout();
  // As 37 is odd, the byte values run through all 256 before repeating, so a shifted byte shows.
  // Row padding gets filled too, which does not matter above 1 bit because only pixels are
  // compared.
  for (size_t i = 0; i < l.stride * size_t(height); ++i)
    data[l.pixelOffset + i] = uint8_t(i * 37 + 11);
  if (bits == 1) {  // keep the padding bits paper, as the kit's own images have them
    for (int32_t r = 0; r < height; ++r)
      for (size_t bit = size_t(width); bit < l.stride * 8; ++bit)
        data[l.pixelOffset + size_t(r) * l.stride + bit / 8] |= uint8_t(0x80 >> (bit & 7));
  }
  return image;
}

TEST_F(BmpSave, WritesStandardFilesThatLoadBackUnchanged) {
  for (int bits : {1, 4, 8, 24}) {
    for (int32_t width : {1, 13, 32, 37}) {
      IKImage image = Pattern(bits, width, 5);
      IKSetDpi(image, 300, 200);
      const std::string path = PathOf("out.bmp");
      std::string why;
      ASSERT_EQ(IKBmpFileSave(path, image, IKProgress{}, &why), 1) << why;

      const std::vector<uint8_t> file = Read(path);
      ASSERT_GE(file.size(), 54u);
      EXPECT_EQ(file[0], 'B');
      EXPECT_EQ(file[1], 'M');
      EXPECT_EQ(U32(file, 2), file.size());
      // The image in memory begins at the information header, so its pixels lie 14 bytes further
      // on in the file, past the file header.
      EXPECT_EQ(U32(file, 10), 14 + image.Layout().pixelOffset);
      EXPECT_EQ(U32(file, 14), 40u);
      EXPECT_EQ(U32(file, 38), 11811u);  // 300 dpi in pixels per metre
      EXPECT_EQ(U32(file, 42), 7874u);   // 200 dpi

      IKImage back = IKFileLoad(path, IKProgress{}, &why);
      ASSERT_TRUE(back) << why;
      // 11811 pixels per metre times 0.0254 is 299.9994, so the loader must round; cutting off
      // would give 299.
      EXPECT_EQ(back.XDpi(), 300);
      EXPECT_EQ(back.YDpi(), 200);
      ASSERT_EQ(back.Layout().bitCount, bits);
      ASSERT_EQ(back.Layout().width, width);
      for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < width; ++x)
          ASSERT_EQ(ColourAt(back, x, y), ColourAt(image, x, y))
              << bits << " bits, width " << width << " at " << x << "," << y;
    }
  }
}

// A save that does not complete leaves the file that was there.
TEST_F(BmpSave, FailedSaveKeepsTheExistingFile) {
  const std::string path = PathOf("keep.bmp");
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  std::ofstream(path, std::ios::binary).write("old", 3);
  IKImage image = Pattern(8, 16, 16);

  // Goes on below 50 percent and returns false from there, which asks the save to stop part way.
  IKProgress cancel{"VorlaScan", "\u6a94\u6848\u5132\u5b58\u4e2d", "\u4e2d\u6b62",
                    [](int percent) { return percent < 50; }};
  std::string why;
  EXPECT_EQ(IKBmpFileSave(path, image, cancel, &why), 0);
  EXPECT_EQ(why, "cancelled");
  EXPECT_EQ(Read(path), old);

  EXPECT_EQ(IKBmpFileSave(path, IKImage{}, IKProgress{}, &why), 0);
  EXPECT_EQ(Read(path), old);

  // The target is a folder: the write cannot replace it, and it stays.
  const std::string folder = PathOf("folder.bmp");
  fs::create_directories(folder);
  EXPECT_EQ(IKBmpFileSave(folder, image, IKProgress{}, &why), 0);
  EXPECT_TRUE(fs::is_directory(folder));

  EXPECT_EQ(IKBmpFileSave(PathOf("no/such/folder/x.bmp"), image, IKProgress{}, &why), 0);
  EXPECT_FALSE(why.empty());
  // Nothing half-written is left beside the target.
  for (const auto& entry : fs::directory_iterator(m_dir))
    EXPECT_TRUE(entry.path().filename() == "keep.bmp" || entry.path().filename() == "folder.bmp")
        << entry.path();
}

}  // namespace
}  // namespace vorla
