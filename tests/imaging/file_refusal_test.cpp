#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/ImagingKit.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;

// Damaged copies of corpus files, made in a private folder.
class DamagedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() / ("vorla-damaged-" + std::to_string(::getpid()));
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }

  static std::vector<uint8_t> Corpus(const std::string& name) {
    std::ifstream in(std::string(VORLA_SHARED_DIR) + "/corpus/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::string path = (m_dir / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  fs::path m_dir;
};

// One file of each format and coding; each is cut at several lengths, and must then be
// refused with a reason rather than delivered in part.
const char* const kSamples[] = {
    "bmpsuite_pal1.bmp",
    "bmpsuite_pal4rle.bmp",
    "bmpsuite_pal8os2.bmp",
    "bmpsuite_rgb16-565.bmp",
    "pillow_hopper_rle8.bmp",
    "lept_marge.jpg",
    "lept_lucasta.047.jpg",
    "lept_barcode-128-300.png",
    "ocrmypdf_baiona.png",
    "lept_feyn.tif",
    "libtiff_lzw-single-strip.tiff",
    "pillow_copyleft.tiff",
    "libtiff_minisblack-1c-16b.tiff",
    "lept_jpeg-coded.tif",
    "lept_test1.bmp",
    "libtiff_ref_o-testfax3_bug54_1dnoEOL.tiff",
};

// Each sample is its own case, so that one missing corpus file skips only itself.
class DamagedSample : public DamagedFiles, public ::testing::WithParamInterface<const char*> {};

TEST_P(DamagedSample, TruncatedFileIsRefused) {
  const char* name = GetParam();
  const std::vector<uint8_t> whole = Corpus(name);
  if (whole.empty()) GTEST_SKIP() << "corpus file missing: " << name;
  for (const double keep : {0.0, 0.01, 0.3, 0.7, 0.97}) {
    const size_t length = std::min(whole.size() - 1, size_t(double(whole.size()) * keep));
    const std::string path =
        Write("cut.bin", std::vector<uint8_t>(whole.begin(), whole.begin() + long(length)));
    std::string why;
    IKImage image = IKFileLoad(path, IKProgress{}, &why);
    EXPECT_TRUE(image.IsNull()) << name << " cut to " << length << " of " << whole.size();
    EXPECT_FALSE(why.empty()) << name << " cut to " << length;
  }
}

TEST_P(DamagedSample, DamagedHeaderIsRefused) {
  const char* name = GetParam();
  std::vector<uint8_t> bytes = Corpus(name);
  if (bytes.size() < 64) GTEST_SKIP() << "corpus file missing: " << name;
  // The format's signature survives; the header fields after it do not.
  for (size_t i = 4; i < 40; ++i) bytes[i] = 0xFF;
  std::string why;
  EXPECT_TRUE(IKFileLoad(Write("header.bin", bytes), IKProgress{}, &why).IsNull()) << name;
  EXPECT_FALSE(why.empty()) << name;
}

std::string SampleName(const ::testing::TestParamInfo<const char*>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, DamagedSample, ::testing::ValuesIn(kSamples), SampleName);

// Formats whose data is checked (checksums, entropy codes) must notice damage inside
// the compressed data, not only at its end.
class DamagedCompressedSample : public DamagedSample {};

TEST_P(DamagedCompressedSample, DamageInsideTheDataIsRefused) {
  const char* name = GetParam();
  std::vector<uint8_t> bytes = Corpus(name);
  if (bytes.empty()) GTEST_SKIP() << "corpus file missing: " << name;
  uint32_t state = 12345;
  for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 200; ++i) {
    state = state * 1103515245u + 12345u;
    bytes[i] = uint8_t(state >> 16);
  }
  std::string why;
  EXPECT_TRUE(IKFileLoad(Write("inside.bin", bytes), IKProgress{}, &why).IsNull()) << name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, DamagedCompressedSample,
                         ::testing::Values("lept_marge.jpg", "lept_lucasta.047.jpg",
                                           "ocrmypdf_baiona.png", "lept_barcode-128-300.png"),
                         SampleName);

TEST_F(DamagedFiles, UnknownEmptyAndMissingFilesAreRefused) {
  const std::string text = Write("notes.bmp", {'h', 'e', 'l', 'l', 'o', '\n'});
  const std::string empty = Write("empty.tif", {});
  const std::string missing = (m_dir / "absent.png").string();
  for (const std::string& path : {text, empty, missing, m_dir.string()}) {
    IKFileInfo info;
    info.format = 77;
    EXPECT_EQ(IKFileType(path, &info), 0) << path;
    EXPECT_EQ(info.format, IK_FORMAT_UNKNOWN) << path;
    std::string why;
    EXPECT_TRUE(IKFileLoad(path, IKProgress{}, &why).IsNull()) << path;
    EXPECT_FALSE(why.empty()) << path;
  }
}

// A file that claims a picture far larger than the kit holds is refused from its header,
// before memory for it is asked for.
TEST_F(DamagedFiles, VastPicturesAreRefusedFromTheirHeader) {
  for (const char* head : {"P6\n20000 20000\n255\n", "P5\n40000 40000\n255\n"}) {
    std::vector<uint8_t> bytes(head, head + std::strlen(head));
    bytes.resize(bytes.size() + 4096, 0);
    std::string why;
    EXPECT_TRUE(IKFileLoad(Write("vast.pnm", bytes), IKProgress{}, &why).IsNull()) << head;
    EXPECT_EQ(why.rfind("the picture of ", 0), 0u) << head << ": " << why;
    EXPECT_NE(why.find(" is too large to "), std::string::npos) << head << ": " << why;
  }
}

// The type comes from the content: a PNG named .bmp is a PNG.
TEST_F(DamagedFiles, TypeComesFromContentNotName) {
  const std::vector<uint8_t> png = Corpus("lept_barcode-128-300.png");
  if (png.empty()) GTEST_SKIP() << "corpus file missing";
  const std::string path = Write("really-a-png.bmp", png);
  IKFileInfo info;
  ASSERT_NE(IKFileType(path, &info), 0);
  EXPECT_EQ(info.format, IK_FORMAT_PNG);
  EXPECT_TRUE(IKFileLoad(path, IKProgress{}));
}

}  // namespace
}  // namespace vorla
