// vorlatrace's choice of tracer, despeckle area and fidelity report, run as a user would.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RunTool.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;
using test::RunTool;

// A PBM page of width × height with ink boxes [x0, x1) × [y0, y1).
void WritePbm(const fs::path& file, int width, int height,
              const std::vector<std::vector<int>>& boxes) {
  // A raw PBM row is padded to whole bytes: 120 pixels take (120 + 7) / 8 = 15.
  const int rowBytes = (width + 7) / 8;
  std::vector<unsigned char> bits(size_t(rowBytes) * size_t(height), 0);
  // The leftmost pixel of a byte is its highest bit, and a set bit is ink. For x = 90 that is byte
  // 11 and 0x80 >> 2 = 0x20. Nothing is clipped, so a box must lie inside the page.
  for (const auto& b : boxes)
    for (int y = b[1]; y < b[3]; ++y)
      for (int x = b[0]; x < b[2]; ++x)
        bits[size_t(y) * size_t(rowBytes) + size_t(x / 8)] |=
            static_cast<unsigned char>(0x80 >> (x % 8));
  std::ofstream out(file, std::ios::binary);
  out << "P4\n" << width << " " << height << "\n";
  out.write(reinterpret_cast<const char*>(bits.data()), std::streamsize(bits.size()));
}

class VorlatraceTrace : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps runs of the same test from other builds on this machine apart.
    dir = fs::path(::testing::TempDir()) /
          ("vorlatrace_trace_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
           std::to_string(getpid()));
    // Process ids are reused, so a folder left by a run that never reached TearDown could still be
    // here, and its files would upset the checks that an output does not exist.
    fs::remove_all(dir);
    fs::create_directories(dir);
    page = dir / "page.pbm";
    // A 40 × 20 block and a speck of two pixels, at the 400 dpi of a page that states none.
    WritePbm(page, 120, 80, {{20, 30, 60, 50}, {90, 40, 92, 41}});
  }
  void TearDown() override { fs::remove_all(dir); }
  test::ToolResult Run(const std::vector<std::string>& args) {
    return RunTool("vorlatrace", args, dir);
  }

  fs::path dir;
  fs::path page;
};

// The "x y kind" lines after the header of the text output.
std::vector<std::vector<long>> Points(const std::string& text) {
  // Reading stops at the first thing that is not a number, or at the end. Output with a header
  // alone therefore gives an empty list.
  std::istringstream in(text);
  std::string header;
  std::getline(in, header);
  std::vector<std::vector<long>> points;
  long x, y, kind;
  while (in >> x >> y >> kind) points.push_back({x, y, kind});
  return points;
}

// A point of kind 6 starts a loop, so counting those counts the loops; each comparison adds 0 or
// 1.
size_t Loops(const std::vector<std::vector<long>>& points) {
  size_t loops = 0;
  for (const auto& p : points) loops += p[2] == 6;
  return loops;
}

TEST_F(VorlatraceTrace, FaithfulTracerDropsTheSpeckUnlessToldNotTo) {
  test::ToolResult r = Run({"--trace", "faithful", "-o", "-", page.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto points = Points(r.out);
  // One starting point and one end point for each of the four edges. The speck would add points of
  // its own.
  ASSERT_EQ(points.size(), 5u) << "the block only: four straight edges";
  for (const auto& p : points) EXPECT_TRUE(p[2] == 6 || p[2] == 2 || p[2] == 3);
  // 40 × 20 pixels at 400 dpi are 25.4 × 12.7 units; each corner is rounded on its own.
  long width = 0, height = 0;
  // Both extents are measured from the first point and never drop below 0, so the sizes below come
  // out right only if the path starts at the corner with the smallest x and y.
  for (const auto& p : points) {
    width = std::max(width, p[0] - points[0][0]);
    height = std::max(height, p[1] - points[0][1]);
  }
  // 40 / 400 inch is 2.54 mm, or 25.4 units of a tenth of a millimetre. Rounding the two ends
  // separately can give 25 or 26, and 12.7 likewise 12 or 13.
  EXPECT_TRUE(width == 25 || width == 26) << r.out;
  EXPECT_TRUE(height == 12 || height == 13) << r.out;
  // With an area of 0 the two-pixel speck is kept and becomes the second loop. This run also
  // covers the spelling with an equals sign.
  r = Run({"--trace=faithful", "--despeckle=0", "-o", "-", page.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Loops(Points(r.out)), 2u) << "block and speck";
  // The standard extraction is unchanged by the new options.
  const test::ToolResult standard = Run({"-o", "-", page.string()});
  // Naming the default tracer must give the same text, character for character, as leaving the
  // option out.
  const test::ToolResult named = Run({"--trace", "standard", "-o", "-", page.string()});
  ASSERT_EQ(standard.status, 0);
  EXPECT_EQ(named.out, standard.out);
}

TEST_F(VorlatraceTrace, ReportIsOneLinePerPictureInTextOrJson) {
  test::ToolResult r = Run({"--trace", "faithful", "--report=json", page.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("{\"input\":\"" + page.string() + "\",\"trace\":\"faithful\""), 0u) << r.out;
  // The block has 40 × 20 = 800 pixels and the speck 2 × 1. The count is of the picture's ink, so
  // it includes the speck that the faithful tracer leaves out of the path at its default setting.
  EXPECT_NE(r.out.find("\"ink_pixels\":802,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"specks\":1,\"specks_lost\":0,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"largest_deviation_mm\":"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.back(), '\n');
  // The first line break is also the last character, so the report is exactly one line.
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);

  // The same page given twice is reported twice; repeated inputs are not merged.
  r = Run({"--report", page.string(), page.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    EXPECT_EQ(line.find(page.string() + ": standard, "), 0u) << line;
    EXPECT_NE(line.find("ink pixels differ"), std::string::npos) << line;
  }
  EXPECT_EQ(count, 2);
}

TEST_F(VorlatraceTrace, ReportMovesAsideWhenTheTextGoesToStandardOutput) {
  const test::ToolResult r = Run({"--trace", "faithful", "--report", "-o", "-", page.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // Searching backwards from position 0 can only match at the very start, so this fails if a
  // report line comes before the header.
  EXPECT_EQ(r.out.rfind("# ", 0), 0u) << "only the points on standard output";
  EXPECT_EQ(r.out.find("differ"), std::string::npos);
  EXPECT_NE(r.err.find(page.string() + ": faithful, "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(" of 802 ink pixels differ"), std::string::npos) << r.err;
}

TEST_F(VorlatraceTrace, BadValuesAreRefusedBeforeAnythingIsWritten) {
  const std::string out = (dir / "o.txt").string();
  const std::vector<std::vector<std::string>> cases = {
      {"--trace", "fancy", page.string()},  {"--trace"},
      {"--trace=", page.string()},          {"--despeckle", "-1", page.string()},
      {"--despeckle", "2x", page.string()}, {"--despeckle=", page.string()},
      {"--report=xml", page.string()},      {"--trace", "Faithful", page.string()},
  };
  // Each case is copied because the output option is put in front of it.
  for (std::vector<std::string> args : cases) {
    // A valid output comes first, so the run has a file it could have written by mistake. It also
    // moves the case's own first argument to args[2], which the messages below print.
    args.insert(args.begin(), {"-o", out});
    const test::ToolResult r = Run(args);
    EXPECT_EQ(r.status, 2) << args[2];
    EXPECT_NE(r.err.find("vorlatrace: "), std::string::npos) << args[2];
    EXPECT_FALSE(fs::exists(out)) << args[2];
  }
}

}  // namespace
}  // namespace vorla
