// vorlatrace end to end: usage errors, exit statuses, and what lands in each output, on
// small bitmaps written by the test itself.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Path.h"
#include "document/SymbolFileIO.h"
#include "RunTool.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A 24-bit BMP file, white with a square of the given grey [x0, x1) × [y0, y1) from the top.
void WriteBmp(const fs::path& file, int w, int h, int x0, int y0, int x1, int y1, uint8_t grey) {
  test::WriteBmp(file, w, h, [=](int x, int y) {
    return x >= x0 && x < x1 && y >= y0 && y < y1 ? int(grey) : 255;
  });
}

class VorlatraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder of this run's own: two checkouts may run the same tests at once.
    std::string name =
        (fs::path(::testing::TempDir()) /
         ("vorlatrace_" +
          std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_XXXXXX"))
            .string();
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    dir = name;
    square = dir / "square.bmp";
    WriteBmp(square, 80, 60, 20, 15, 60, 45, 0);
  }
  void TearDown() override { fs::remove_all(dir); }

  RunResult Run(const std::string& args) {
    const fs::path out = dir / "stdout", err = dir / "stderr";
    const std::string cmd = std::string(VORLA_BIN_DIR) + "/vorlatrace " + args + " >" +
                            out.string() + " 2>" + err.string();
    RunResult r;
    const int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = ReadText(out);
    r.err = ReadText(err);
    return r;
  }
  std::string P(const fs::path& p) const { return "'" + p.string() + "'"; }

  fs::path dir;
  fs::path square;
};

TEST_F(VorlatraceTest, HelpExitsZero) {
  const RunResult r = Run("--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Usage: vorlatrace"), std::string::npos);
  EXPECT_NE(r.out.find(".vsym"), std::string::npos);
}

TEST_F(VorlatraceTest, BadUsageExitsTwoAndWritesNothing) {
  const std::string out = P(dir / "o.txt");
  const std::string in = P(square);
  const std::string cases[] = {
      "",              // no input
      "-t 9 " + in,    // below the range
      "-t 247 " + in,  // above it
      "-t 12x " + in,  // not a number
      "-t",            // no value
      "--rotate abc " + in,
      "-o " + P(dir / "o.png") + " " + in,  // unknown format
      "--frobnicate " + in,
      "-o " + out + " " + in + " " + in,  // several inputs, one file
  };
  for (const std::string& args : cases) {
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.err.find("vorlatrace: "), std::string::npos) << args;
    EXPECT_FALSE(fs::exists(dir / "o.txt")) << args;
  }
}

TEST_F(VorlatraceTest, AcceptedOptionForms) {
  const std::string in = P(square);
  const std::string cases[] = {
      "-t 10 " + in,
      "-t 246 " + in,
      "--rotate=-250 " + in,
      "--rotate 0 " + in,
      "-- " + in,                                       // everything after -- is an input
      "-o " + P(dir / "{}.txt") + " " + in + " " + in,  // several inputs with a pattern
  };
  for (const std::string& args : cases) {
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 0) << args << ": " << r.err;
  }
  EXPECT_TRUE(fs::exists(dir / "square.txt"));
}

// The text output: a header line and one line per point.
struct TextOutput {
  int width = -1, height = -1, count = -1;
  BezierPath points;
};

TextOutput ParseText(const std::string& text) {
  TextOutput t;
  std::istringstream in(text);
  std::string hash;
  in >> hash >> t.width >> t.height >> t.count;
  EXPECT_EQ(hash, "#");
  TAG_BezierArray p;
  while (in >> p.x >> p.y >> p.kind) t.points.push_back(p);
  return t;
}

TEST_F(VorlatraceTest, SquareGoesToEveryFormat) {
  const RunResult r = Run("-o " + P(dir / "s.txt") + " -o " + P(dir / "s.vsym") + " -o " +
                          P(dir / "s.svg") + " -o " + P(dir / "s.bmp") + " -o - " + P(square));
  ASSERT_EQ(r.status, 0) << r.err;
  const TextOutput text = ParseText(ReadText(dir / "s.txt"));
  EXPECT_EQ(ReadText(dir / "s.txt"), r.out) << "'-' writes the same text to standard output";
  EXPECT_EQ(text.count, int(text.points.size()));
  ASSERT_GT(text.count, 0);
  EXPECT_TRUE(IsWellFormedPath(text.points));
  EXPECT_EQ(CountLoops(text.points), 1u);
  // 40 × 30 pixels at 300 dpi are about 34 × 25 units, give or take the fit at the
  // corners; the record is relative to its box.
  EXPECT_NEAR(text.width, 34, 3);
  EXPECT_NEAR(text.height, 25, 3);

  SymbolRecord record;
  std::string why;
  ASSERT_EQ(LoadSymbolFile((dir / "s.vsym").string(), &record, &why), 1) << why;
  EXPECT_EQ(record.count, text.count);
  EXPECT_EQ(record.header.width, text.width);
  EXPECT_NE(ReadText(dir / "s.svg").find("<svg"), std::string::npos);
  EXPECT_EQ(ReadText(dir / "s.bmp").substr(0, 2), "BM");

  EXPECT_NE(r.err.find("80x60 pixels, 300 dpi, 1 loops"), std::string::npos) << r.err;
}

TEST_F(VorlatraceTest, ThresholdDecidesWhatIsInk) {
  // A square of grey 100: ink at the default 128, paper at 90.
  const fs::path grey = dir / "grey.bmp";
  WriteBmp(grey, 80, 60, 20, 15, 60, 45, 100);
  const RunResult dark = Run("-o - " + P(grey));
  ASSERT_EQ(dark.status, 0) << dark.err;
  EXPECT_EQ(CountLoops(ParseText(dark.out).points), 1u);
  const RunResult light = Run("-t 90 -o - " + P(grey));
  ASSERT_EQ(light.status, 0) << light.err;
  EXPECT_EQ(ParseText(light.out).count, 0);
}

TEST_F(VorlatraceTest, RotationKeepsTheShape) {
  const RunResult r = Run("--rotate 1000 -o - " + P(square));
  ASSERT_EQ(r.status, 0) << r.err;
  const TextOutput t = ParseText(r.out);
  EXPECT_EQ(CountLoops(t.points), 1u);
  // The turned square's box is larger than the square.
  EXPECT_GT(t.width, 36);
}

TEST_F(VorlatraceTest, FailedInputsExitOneOthersStillProcessed) {
  const fs::path corrupt = dir / "corrupt.bmp";
  std::ofstream(corrupt, std::ios::binary) << "BM this is not a bitmap";
  const fs::path copy = dir / "other.bmp";
  fs::copy_file(square, copy);
  const RunResult r = Run("-o " + P(dir / "{}.txt") + " " + P(dir / "missing.bmp") + " " +
                          P(corrupt) + " " + P(square) + " " + P(copy));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("missing.bmp: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("corrupt.bmp: "), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(dir / "square.txt"));
  EXPECT_TRUE(fs::exists(dir / "other.txt"));
  EXPECT_FALSE(fs::exists(dir / "missing.txt"));
  EXPECT_FALSE(fs::exists(dir / "corrupt.txt"));
}

TEST_F(VorlatraceTest, UnwritableOutputFails) {
  const RunResult r = Run("-o " + P(dir / "no" / "such" / "dir.vsym") + " " + P(square));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace vorla
