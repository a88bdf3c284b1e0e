#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/BmpCodec.h"

namespace vorla {
namespace {

// The bitmap reader is the kit's own code, so it gets the hostile inputs: every corpus
// bitmap with bytes changed at random in its headers, its table and its pixel data. Each
// must either be refused or give a well-formed image; out-of-bounds reads show up under
// the address sanitizer.
// Each file is its own case, so that one missing corpus file skips only itself.
class BmpDecodeMutations : public ::testing::TestWithParam<const char*> {};

TEST_P(BmpDecodeMutations, NeverReadPastTheFileOrDeliverBrokenImages) {
  const char* name = GetParam();
  std::ifstream in(std::string(VORLA_SHARED_DIR) + "/corpus/" + name, std::ios::binary);
  const std::vector<uint8_t> original{std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>()};
  if (original.empty()) GTEST_SKIP() << "corpus file missing: " << name;
  // Seeded by the name, so each file gets its own mutations and a failure repeats.
  uint32_t state = 2463534242u;
  for (const char* c = name; *c; ++c) state = state * 31u + uint8_t(*c);
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  int decoded = 0;
  for (int round = 0; round < 400; ++round) {
    std::vector<uint8_t> bytes = original;
    const int changes = 1 + int(next() % 4);
    for (int i = 0; i < changes; ++i) {
      // Most changes hit the first 128 bytes, where the sizes and offsets live.
      const size_t span = next() % 4 == 0 ? bytes.size() : std::min<size_t>(128, bytes.size());
      bytes[next() % span] = uint8_t(next());
    }
    if (next() % 5 == 0) bytes.resize(next() % bytes.size());
    // Exactly the bytes of the file: a copy with no slack after it.
    const std::vector<uint8_t> exact(bytes.begin(), bytes.end());
    std::string why;
    IKImage image = DecodeBmp(exact.data(), exact.size(), &why);
    if (!image) {
      EXPECT_FALSE(why.empty()) << name << " round " << round;
      continue;
    }
    ++decoded;
    DibLayout layout;
    ASSERT_TRUE(ReadDibLayout(image.Data(), image.Size(), &layout)) << name << " round " << round;
  }
  EXPECT_GT(decoded, 0) << name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, BmpDecodeMutations,
                         ::testing::Values("bmpsuite_pal1.bmp", "bmpsuite_pal4rle.bmp",
                                           "bmpsuite_pal8os2.bmp", "bmpsuite_rgb16-565.bmp",
                                           "pillow_hopper_rle8.bmp", "lept_test1.bmp"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           std::string n = p.param;
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

}  // namespace
}  // namespace vorla
