// The extraction against reference outputs of the same pages made by an independent build:
// every point of every loop must be identical, in pixels and after the document's steps.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/OutlineExtraction.h"
#include "core/Pbm.h"

namespace vorla {
namespace {

const std::filesystem::path kGolden = std::filesystem::path(VORLA_SHARED_DIR) / "golden";

std::string Slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first line where the two listings part, for a readable failure.
std::string FirstDifference(const std::string& got, const std::string& want) {
  std::istringstream a(got), b(want);
  std::string la, lb;
  for (int line = 1;; ++line) {
    const bool ha = static_cast<bool>(std::getline(a, la));
    const bool hb = static_cast<bool>(std::getline(b, lb));
    if (!ha && !hb) return "no difference";
    if (!ha || !hb || la != lb)
      return "line " + std::to_string(line) + ": got '" + (ha ? la : "<end>") + "', want '" +
             (hb ? lb : "<end>") + "'";
  }
}

class GoldenPage : public ::testing::TestWithParam<const char*> {};

TEST_P(GoldenPage, ExtractionMatchesPointForPoint) {
  const std::string name = GetParam();
  const auto pbm = kGolden / (name + ".pbm");
  if (!std::filesystem::exists(pbm)) GTEST_SKIP() << "no reference page at " << pbm;
  const std::string bytes = Slurp(pbm);
  MonoCanvas canvas;
  std::string why;
  ASSERT_TRUE(ReadPbm({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, canvas, why))
      << why;
  const std::vector<uint8_t> before = canvas.bits;

  BezierPath path;
  ASSERT_EQ(BitmapToOutlines(canvas.Ref(), path), 1);
  EXPECT_EQ(canvas.bits, before) << "the caller's raster must not change";
  std::string fault;
  EXPECT_TRUE(IsWellFormedPath(path, 0, &fault)) << fault;

  const std::string raw = PathToText(path);
  const std::string wantRaw = Slurp(kGolden / (name + ".raw.txt"));
  EXPECT_TRUE(raw == wantRaw) << FirstDifference(raw, wantRaw);

  RemoveFrameLoop(path);
  PathPixelsToUnits(path, 400);
  const std::string kept = PathToText(path);
  const std::string wantKept = Slurp(kGolden / (name + ".txt"));
  EXPECT_TRUE(kept == wantKept) << FirstDifference(kept, wantKept);
}

INSTANTIATE_TEST_SUITE_P(Pages, GoldenPage,
                         ::testing::Values("lept_bois-2", "lept_feyn", "lept_harmoniam-11",
                                           "lept_patent", "lept_table.15", "tess_phototest"),
                         [](const auto& row) {
                           std::string s = row.param;
                           for (char& c : s)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return s;
                         });

}  // namespace
}  // namespace vorla
