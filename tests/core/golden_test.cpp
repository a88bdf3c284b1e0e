// The extraction against reference outputs of the same pages made by an independent build:
// every point of every loop must be identical, in pixels and after the document's steps.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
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

// The command-line tool is what other builds are compared through: its bytes and exit
// statuses are part of its contract. Skipped where the tool is not built alongside.
class OutlinesTool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(tool_)) GTEST_SKIP() << "no " << tool_;
    dir_ = std::filesystem::temp_directory_path() /
           ("vorla-outlines-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // Runs the tool with args; returns its exit status, with stdout and stderr kept.
  int Run(const std::string& args) {
    const std::string command = tool_.string() + " " + args + " >" + (dir_ / "out").string() +
                                " 2>" + (dir_ / "err").string();
    const int status = std::system(command.c_str());
    out_ = Slurp(dir_ / "out");
    err_ = Slurp(dir_ / "err");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::filesystem::path Write(const std::string& name, const std::string& bytes) {
    const auto file = dir_ / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

  std::filesystem::path tool_ = std::filesystem::path(VORLA_BIN_DIR) / "vorla-outlines";
  std::filesystem::path dir_;
  std::string out_, err_;
};

TEST_F(OutlinesTool, PrintsTheReferenceListingsByteForByte) {
  const auto pbm = kGolden / "tess_phototest.pbm";
  if (!std::filesystem::exists(pbm)) GTEST_SKIP() << "no reference page at " << pbm;
  ASSERT_EQ(Run("--raw " + pbm.string()), 0) << err_;
  EXPECT_TRUE(out_ == Slurp(kGolden / "tess_phototest.raw.txt"));
  ASSERT_EQ(Run(pbm.string()), 0) << err_;
  EXPECT_TRUE(out_ == Slurp(kGolden / "tess_phototest.txt"));
  ASSERT_EQ(Run("--resolution 400 " + pbm.string()), 0) << err_;
  EXPECT_TRUE(out_ == Slurp(kGolden / "tess_phototest.txt"));
  EXPECT_TRUE(err_.empty());
}

TEST_F(OutlinesTool, ResolutionScalesTheKeptPoints) {
  // A 64 x 64 page with an ink block: the frame and one kept loop. At 254 dpi a unit is a
  // pixel, at 127 dpi two units.
  std::string page = "P4\n64 64\n";
  for (int y = 0; y < 64; ++y)
    for (int b = 0; b < 8; ++b)
      page += static_cast<char>(y >= 20 && y < 40 && (b == 3 || b == 4) ? 0xFF : 0x00);
  const auto file = Write("block.pbm", page);
  ASSERT_EQ(Run("--raw " + file.string()), 0) << err_;
  const std::string frame = "2 4 6\n2 61 2\n61 61 2\n61 2 2\n2 2 2\n2 4 3\n";
  ASSERT_EQ(out_.substr(0, frame.size()), frame);
  const std::string kept = out_.substr(frame.size());
  ASSERT_FALSE(kept.empty());
  ASSERT_EQ(Run("--resolution 254 " + file.string()), 0) << err_;
  EXPECT_EQ(out_, kept);
  ASSERT_EQ(Run(file.string() + " --resolution 127"), 0) << err_;
  std::istringstream a(kept), b(out_);
  int32_t x, y, k, x2, y2, k2;
  while (a >> x >> y >> k) {
    ASSERT_TRUE(b >> x2 >> y2 >> k2);
    EXPECT_EQ(x2, 2 * x);
    EXPECT_EQ(y2, 2 * y);
    EXPECT_EQ(k2, k);
  }
}

struct ToolCase {
  const char* name;
  std::string args;  // {} stands for a file with the content below
  std::string file;  // empty: no file is written
  int status;
};

TEST_F(OutlinesTool, ExitStatusesAndOneLineMessages) {
  const std::string blank = "P4 8 8\n" + std::string(8, '\0');
  const std::vector<ToolCase> cases = {
      {"NoArguments", "", "", 2},
      {"UnknownOption", "--fast {}", blank, 2},
      {"ResolutionMissing", "{} --resolution", blank, 2},
      {"ResolutionZero", "--resolution 0 {}", blank, 2},
      {"ResolutionTooLarge", "--resolution 65536 {}", blank, 2},
      {"ResolutionNotANumber", "--resolution 4x0 {}", blank, 2},
      {"TwoFiles", "{} {}", blank, 2},
      {"MissingFile", "/nonexistent/page.pbm", "", 2},
      {"NotPbm", "{}", "P5 8 8 255\n", 2},
      {"Truncated", "{}", "P4 64 64\n" + std::string(2, '\0'), 2},
      {"Oversized", "{}", "P4 2000000 2000000\n", 2},
      // Readable, but wider than the walk's coordinates reach: refused by the extraction.
      {"TooWideToWalk", "{}", "P4 32800 1\n" + std::string(4100, '\0'), 1},
      {"SmallBlankPage", "--raw {}", blank, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string args = c.args;
    if (!c.file.empty()) {
      const std::string file = Write(std::string(c.name) + ".pbm", c.file).string();
      for (size_t at; (at = args.find("{}")) != std::string::npos;) args.replace(at, 2, file);
    }
    EXPECT_EQ(Run(args), c.status) << err_;
    if (c.status != 0) {
      EXPECT_TRUE(out_.empty());
      EXPECT_NE(err_.find('\n'), std::string::npos);
    } else {
      EXPECT_TRUE(err_.empty()) << err_;
    }
  }
}

}  // namespace
}  // namespace vorla
