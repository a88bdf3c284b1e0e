// vorlatrace's automatic choices and drawing formats: -t auto, --deskew, --deskew=report,
// and -o with .pdf, .eps and .dxf, on pictures the test writes itself.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/cli/RunTool.h"
#include "tests/core/DxfReader.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;
using test::ReadTextFile;
using test::RunTool;
using test::ToolResult;
using test::WriteBmp;

// Lines of word blocks that slope by degrees (clockwise on screen), ink 40 on paper 230.
int SlantedText(int x, int y, double degrees) {
  const double along = y - (x - 500) * std::tan(degrees * 3.14159265358979 / 180);
  const int line = int(std::floor((along - 40) / 30));
  const double within = along - 40 - 30 * line;
  const bool word = (x / 7 + line * 5) % 11 < 8;
  return line >= 0 && line < 14 && within < 14 && x > 40 && x < 960 && word ? 40 : 230;
}

class VorlatraceAutoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder of this process's own: other checkouts may run the same tests at once.
    std::string name = (fs::path(::testing::TempDir()) / "vorlatrace_auto_XXXXXX").string();
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    dir = name;
    // A light grey square (200) on white: paper at the default 128, ink to a threshold
    // chosen from the picture.
    pale = dir / "pale.bmp";
    WriteBmp(pale, 80, 60,
             [](int x, int y) { return x >= 20 && x < 60 && y >= 15 && y < 45 ? 200 : 255; });
    slanted = dir / "slanted.bmp";
    WriteBmp(slanted, 1000, 560, [](int x, int y) { return SlantedText(x, y, 2.5); });
  }
  void TearDown() override { fs::remove_all(dir); }

  ToolResult Run(const std::vector<std::string>& args) { return RunTool("vorlatrace", args, dir); }

  fs::path dir, pale, slanted;
};

TEST_F(VorlatraceAutoTest, AutoThresholdFindsThePaleSquare) {
  const ToolResult fixed = Run({"-o", "-", pale.string()});
  ASSERT_EQ(fixed.status, 0) << fixed.err;
  EXPECT_EQ(fixed.out.find(" 6\n"), std::string::npos) << "no loop: nothing is ink at 128";
  const ToolResult automatic = Run({"-t", "auto", "-o", "-", pale.string()});
  ASSERT_EQ(automatic.status, 0) << automatic.err;
  EXPECT_NE(automatic.out.find(" 6\n"), std::string::npos) << "a loop starts";
  EXPECT_NE(automatic.err.find("1 loops"), std::string::npos) << automatic.err;
  EXPECT_NE(automatic.err.find(", threshold "), std::string::npos) << automatic.err;
}

// A page lit from the left, paper 240 down to 80, with eight dark bars: one threshold keeps
// the bars on the left only with the dark paper on the right, the adaptive one the bars
// alone. The report and the summary say which binarization was used.
TEST_F(VorlatraceAutoTest, AdaptiveKeepsTheBarsAndSaysSo) {
  const fs::path uneven = dir / "uneven.bmp";
  WriteBmp(uneven, 320, 120, [](int x, int y) {
    const int paper = 240 - 160 * x / 320;
    return y >= 30 && y < 90 && x % 40 >= 15 && x % 40 < 21 ? paper * 2 / 5 : paper;
  });
  const ToolResult adaptive = Run({"-t", "adaptive", "--report", "-o", "-", uneven.string()});
  ASSERT_EQ(adaptive.status, 0) << adaptive.err;
  EXPECT_NE(adaptive.err.find("8 loops"), std::string::npos) << adaptive.err;
  EXPECT_NE(adaptive.err.find(", adaptive,"), std::string::npos) << adaptive.err;
  EXPECT_NE(adaptive.err.find("adaptive binarization, offset 0\n"), std::string::npos)
      << adaptive.err;
  const ToolResult json = Run({"-t", "adaptive", "--report=json", uneven.string()});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find("\"binarization\":\"adaptive\",\"adaptive_offset\":0}\n"),
            std::string::npos)
      << json.out;
  const ToolResult fixed = Run({"-t", "120", "--report=json", uneven.string()});
  ASSERT_EQ(fixed.status, 0) << fixed.err;
  EXPECT_NE(fixed.out.find("\"binarization\":\"threshold\",\"threshold\":120}"), std::string::npos)
      << fixed.out;
  EXPECT_EQ(fixed.err.find("8 loops"), std::string::npos) << "one threshold cannot do it";
  // The last -t given holds.
  const ToolResult last = Run({"-t", "adaptive", "-t", "120", "--report", uneven.string()});
  EXPECT_NE(last.out.find("threshold 120\n"), std::string::npos) << last.out;
}

TEST_F(VorlatraceAutoTest, DeskewReportPrintsDegreesOrNone) {
  const ToolResult one = Run({"--deskew=report", slanted.string()});
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_FALSE(one.out.empty());
  EXPECT_EQ(one.out.back(), '\n');
  const double degrees = std::stod(one.out);
  EXPECT_NEAR(degrees, 2.5, 0.05) << one.out;
  EXPECT_EQ(one.out.find('.'), one.out.size() - 4) << "two decimals: " << one.out;
  // Reporting rotates nothing.
  EXPECT_EQ(one.err.find("straightened"), std::string::npos);

  const ToolResult both = Run({"--deskew=report", slanted.string(), pale.string()});
  ASSERT_EQ(both.status, 0) << both.err;
  EXPECT_NE(both.out.find(slanted.string() + ": " + one.out), std::string::npos) << both.out;
  EXPECT_NE(both.out.find(pale.string() + ": none\n"), std::string::npos) << both.out;

  // With the point list on standard output, the lean goes to standard error.
  const ToolResult listed = Run({"--deskew=report", "-o", "-", slanted.string()});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out.rfind("# ", 0), 0u);
  EXPECT_EQ(listed.err.rfind(one.out, 0), 0u) << listed.err;
}

TEST_F(VorlatraceAutoTest, DeskewStraightensTheLines) {
  const fs::path straight = dir / "straight.bmp";
  const ToolResult r = Run({"--deskew", "-o", straight.string(), slanted.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("straightened by 2."), std::string::npos) << r.err;
  // The straightened binarized picture has no lean left.
  const ToolResult again = Run({"--deskew=report", straight.string()});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, "none\n");
  const ToolResult square = Run({"--deskew", pale.string()});
  ASSERT_EQ(square.status, 0) << square.err;
  EXPECT_NE(square.err.find("no lean found"), std::string::npos) << square.err;
}

TEST_F(VorlatraceAutoTest, DrawingFormats) {
  const fs::path pdf = dir / "s.pdf", eps = dir / "s.eps", dxf = dir / "s.DXF";
  const ToolResult r = Run(
      {"-t", "auto", "-o", pdf.string(), "-o", eps.string(), "-o", dxf.string(), pale.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadTextFile(pdf).rfind("%PDF-", 0), 0u);
  EXPECT_EQ(ReadTextFile(eps).rfind("%!PS-Adobe-3.0 EPSF-3.0", 0), 0u);
  test::DxfDrawing d;
  std::string why;
  ASSERT_TRUE(test::ReadDxf(ReadTextFile(dxf), &d, &why)) << why;
  ASSERT_EQ(d.polylines.size(), 1u);
  EXPECT_EQ(d.polylines[0].flags & 1, 1);
  // 40 × 30 pixels at 300 dpi: about 3.4 × 2.5 mm.
  EXPECT_NEAR(std::stod(test::HeaderValue(d, "$EXTMAX", 10)), 3.4, 0.3);
  EXPECT_NEAR(std::stod(test::HeaderValue(d, "$EXTMAX", 20)), 2.5, 0.3);
}

TEST_F(VorlatraceAutoTest, BadValuesAreUsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {"-t", "automatic", pale.string()},
      {"--deskew=maybe", pale.string()},
      {"-o", (dir / "s.ps").string(), pale.string()},
  };
  for (const auto& args : cases) {
    const ToolResult r = Run(args);
    EXPECT_EQ(r.status, 2) << args[0] << " " << args[1];
    EXPECT_NE(r.err.find("vorlatrace: "), std::string::npos) << r.err;
  }
  EXPECT_NE(Run(cases[0]).err.find("or auto"), std::string::npos);
  EXPECT_NE(Run(cases[2]).err.find(".pdf, .eps, .dxf"), std::string::npos);
}

}  // namespace
}  // namespace vorla
