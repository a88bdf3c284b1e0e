// vorla-edit from outside: the printed state after each operation, worked out by hand from
// the editing rules, and the refusals with their exit statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RunTool.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;
using test::RunTool;

class VorlaEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("vorla-edit-" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string PathFile(const std::string& text) {
    const fs::path file = dir / "path.txt";
    std::ofstream(file) << text;
    return file.string();
  }

  fs::path dir;
};

constexpr const char* kSquare = "0 0 6\n100 0 2\n100 100 2\n0 100 3\n";

struct EditCase {
  const char* name;
  const char* path;
  std::vector<std::string> ops;
  const char* expected;
};

class VorlaEditOutput : public VorlaEditTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(VorlaEditOutput, PrintsEachResultThenBothArrays) {
  const EditCase& c = GetParam();
  std::vector<std::string> args{PathFile(c.path)};
  args.insert(args.end(), c.ops.begin(), c.ops.end());
  const auto r = RunTool("vorla-edit", args, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, VorlaEditOutput,
    ::testing::Values(
        // A straight point between straight points: its two segments.
        EditCase{"StraightVertexHandles",
                 kSquare,
                 {"cur:1", "cur:3", "cur:-1"},
                 "cur:1 => 0 | cur 1 | handles 0,1,2 | undo 0\n"
                 "cur:3 => 0 | cur 3 | handles 2,3,0 | undo 0\n"
                 "cur:-1 => 1 | cur -1 | handles  | undo 0\n"
                 "path 4\n0 0 6\n100 0 2\n100 100 2\n0 100 3\n"
                 "edit 4\n0 0 6\n100 0 2\n100 100 2\n0 100 3\n"},
        // A start followed at once by the closing point takes the straight row: c, i, i+1.
        EditCase{"StartBeforeClosingPoint",
                 "0 0 6\n100 0 3\n",
                 {"cur:0"},
                 "cur:0 => 0 | cur 0 | handles 1,0,1 | undo 0\n"
                 "path 2\n0 0 6\n100 0 3\nedit 2\n0 0 6\n100 0 3\n"},
        // A drag is only a step of the history once it is committed.
        EditCase{"MoveThenCommit",
                 kSquare,
                 {"cur:2", "move:120,110", "commit", "commit"},
                 "cur:2 => 0 | cur 2 | handles 1,2,3 | undo 0\n"
                 "move:120,110 => 1 | cur 2 | handles 1,2,3 | undo 0\n"
                 "commit => 1 | cur 2 | handles 1,2,3 | undo 1\n"
                 "commit => 0 | cur 2 | handles 1,2,3 | undo 1\n"
                 "path 4\n0 0 6\n100 0 2\n120 110 2\n0 100 3\n"
                 "edit 4\n0 0 6\n100 0 2\n120 110 2\n0 100 3\n"},
        // A vertex added to a selected loop is selected with it, so deleting the loop
        // leaves nothing behind.
        EditCase{"VertexAddedToSelectedLoopGoesWithIt",
                 "0 50 6\n100 50 2\n100 150 2\n0 150 3\n",
                 {"select:-10,-10,110,160", "addat:80,79,10", "delloops", "undo"},
                 "select:-10,-10,110,160 => 1 | cur -1 | handles  | undo 0\n"
                 "addat:80,79,10 => 1 | cur -1 | handles  | undo 1\n"
                 "delloops => 1 | cur -1 | handles  | undo 2\n"
                 "undo => 1 | cur -1 | handles  | undo 1\n"
                 "path 5\n0 50 6\n50 50 2\n100 50 2\n100 150 2\n0 150 3\n"
                 "edit 5\n0 50 6\n50 50 2\n100 50 2\n100 150 2\n0 150 3\n"},
        // A vertex added before the current one: the current index follows its point, so
        // the drag moves (500, 500), not the point that slid into its old place.
        EditCase{"CurrentVertexFollowsAnAddedVertex",
                 "100 100 6\n500 100 2\n500 500 2\n100 500 3\n",
                 {"cur:2", "addat:472,157,10", "move:0,0", "commit"},
                 "cur:2 => 0 | cur 2 | handles 1,2,3 | undo 0\n"
                 "addat:472,157,10 => 1 | cur 3 | handles 2,3,4 | undo 1\n"
                 "move:0,0 => 1 | cur 3 | handles 2,3,4 | undo 1\n"
                 "commit => 1 | cur 3 | handles 2,3,4 | undo 2\n"
                 "path 5\n100 100 6\n300 100 2\n500 100 2\n0 0 2\n100 500 3\n"
                 "edit 5\n100 100 6\n300 100 2\n500 100 2\n0 0 2\n100 500 3\n"},
        // Deleting the loop of the current vertex leaves none current.
        EditCase{"DeletedLoopTakesTheCurrentVertex",
                 kSquare,
                 {"cur:3", "select:-10,-10,110,110", "delloops"},
                 "cur:3 => 0 | cur 3 | handles 2,3,0 | undo 0\n"
                 "select:-10,-10,110,110 => 1 | cur 3 | handles 2,3,0 | undo 0\n"
                 "delloops => 1 | cur -1 | handles  | undo 1\n"
                 "path 0\nedit 0\n"},
        // The control points a toggle makes in a selected loop go with the loop.
        EditCase{"ToggledCurveOfASelectedLoopGoesWithIt",
                 kSquare,
                 {"cur:3", "select:0,0,1,1", "toggle", "delloops"},
                 "cur:3 => 0 | cur 3 | handles 2,3,0 | undo 0\n"
                 "select:0,0,1,1 => 1 | cur 3 | handles 2,3,0 | undo 0\n"
                 "toggle => 1 | cur 3 | handles 2,3,4,5,6 | undo 1\n"
                 "delloops => 1 | cur -1 | handles  | undo 2\n"
                 "path 0\nedit 0\n"},
        // Deleting with nothing selected pushes no snapshot.
        EditCase{"DeleteWithoutSelection",
                 kSquare,
                 {"delloops", "undo"},
                 "delloops => 0 | cur -1 | handles  | undo 0\n"
                 "undo => 0 | cur -1 | handles  | undo 0\n"
                 "path 4\n0 0 6\n100 0 2\n100 100 2\n0 100 3\n"
                 "edit 4\n0 0 6\n100 0 2\n100 100 2\n0 100 3\n"}),
    [](const ::testing::TestParamInfo<EditCase>& param) { return param.param.name; });

struct EdgeSegCase {
  const char* name;
  const char* path;
  const char* expected;
};

class VorlaEditEdgeSegment : public VorlaEditTest,
                             public ::testing::WithParamInterface<EdgeSegCase> {};

// A line up to half a pixel below a 100 x 50 picture still has its pixels in the bottom
// row, so a click there finds it as it finds the same line one pixel up.
TEST_P(VorlaEditEdgeSegment, LineAtThePictureEdgeIsHit) {
  const auto r = RunTool(
      "vorla-edit",
      {"--canvas", "100", "50", "--resolution", "254", PathFile(GetParam().path), "seg:40,49,6"},
      dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, VorlaEditEdgeSegment,
    ::testing::Values(EdgeSegCase{"InsideThePicture", "90 49 6\n10 48 3\n",
                                  "seg:40,49,6 => 0 1 | cur -1 | handles  | undo 0"},
                      EdgeSegCase{"HalfAPixelOutside", "90 50 6\n10 49 3\n",
                                  "seg:40,49,6 => 0 1 | cur -1 | handles  | undo 0"}),
    [](const ::testing::TestParamInfo<EdgeSegCase>& p) { return std::string(p.param.name); });

// The circle's full listing is long; what matters is the move rectangle it gives.
TEST_F(VorlaEditTest, CircleGivesItsRectangleAsMoveRect) {
  const auto r =
      RunTool("vorla-edit",
              {PathFile(""), "circle:0,0,1000,1000", "select:-10,-10,1010,1010", "region"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("region => 1 0 0 1000 1000 | cur -1 | handles  | undo 1\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("path 13\n"), std::string::npos) << "a start and four Beziers";
}

struct RefusalCase {
  const char* name;
  const char* path;
  std::vector<std::string> args;
  int status;
};

class VorlaEditRefusal : public VorlaEditTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(VorlaEditRefusal, PrintsNothingAndSaysWhyOnStderr) {
  const RefusalCase& c = GetParam();
  std::vector<std::string> args = c.args;
  for (std::string& a : args) {
    if (a == "PATH") a = PathFile(c.path);
  }
  const auto r = RunTool("vorla-edit", args, dir);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("vorla-edit: "), std::string::npos);
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, VorlaEditRefusal,
    ::testing::Values(
        RefusalCase{"IndexPastTheArrays", kSquare, {"PATH", "cur:4"}, 3},
        RefusalCase{"IndexFaultAfterGoodOps", kSquare, {"PATH", "cur:1", "cur:-2"}, 3},
        RefusalCase{"NotANumber", kSquare, {"PATH", "cur:x"}, 2},
        RefusalCase{"PlusSign", kSquare, {"PATH", "move:+1,2"}, 2},
        RefusalCase{"TooManyNumbers", kSquare, {"PATH", "cur:1,2"}, 2},
        RefusalCase{"OddPolygon", kSquare, {"PATH", "poly:1,2,3"}, 2},
        RefusalCase{"UnknownOp", kSquare, {"PATH", "explode"}, 2},
        RefusalCase{"NumberTooLarge", kSquare, {"PATH", "cur:99999999999"}, 2},
        RefusalCase{"LoopWithoutStart", "0 0 2\n", {"PATH"}, 2},
        RefusalCase{"UnclosedLoop", "0 0 6\n10 0 2\n", {"PATH"}, 2},
        RefusalCase{"KindAbove255", "0 0 6\n10 0 259\n", {"PATH"}, 2},
        RefusalCase{"TwoNumbersOnALine", "0 0\n", {"PATH"}, 2},
        RefusalCase{"MissingFile", "", {"/nonexistent/path.txt"}, 2},
        RefusalCase{"BadCanvas", kSquare, {"--canvas", "0", "10", "PATH"}, 2},
        RefusalCase{"NoPath", "", {}, 2},
        // Nothing to act on without a current vertex.
        RefusalCase{"ToggleWithoutCurrentVertex", kSquare, {"PATH", "toggle"}, 3},
        RefusalCase{"MoveWithoutCurrentVertex", kSquare, {"PATH", "move:5,5"}, 3},
        RefusalCase{
            "MoveAfterTheCurrentVertexWent", kSquare, {"PATH", "cur:1", "cur:-1", "move:5,5"}, 3},
        // A disc diameter is 0..65535.
        RefusalCase{"NegativeSegDiameter", kSquare, {"PATH", "seg:50,1,-6"}, 2},
        RefusalCase{"NegativeAddatDiameter", kSquare, {"PATH", "addat:50,1,-6"}, 2},
        RefusalCase{"HugeSegDiameter", kSquare, {"PATH", "seg:50,1,65536"}, 2},
        // Coordinates past the document's limit would overflow in the engine and the hit test.
        RefusalCase{"PathPointPastTheLimit", "0 0 6\n67108865 0 2\n0 100 3\n", {"PATH"}, 2},
        RefusalCase{"PathPointBelowTheLimit", "0 -67108865 6\n100 0 2\n0 100 3\n", {"PATH"}, 2},
        RefusalCase{"CirclePastTheLimit", kSquare, {"PATH", "circle:2,50,2147483646,37"}, 2},
        RefusalCase{"SegPastTheLimit", kSquare, {"PATH", "seg:2147483646,175,17"}, 2},
        RefusalCase{"MoveLoopsPastTheLimit",
                    kSquare,
                    {"PATH", "select:-1,-1,200,200", "moveloops:2147483647,249"},
                    2},
        RefusalCase{"MovePastTheLimit", kSquare, {"PATH", "cur:1", "move:2147483647,531"}, 2},
        RefusalCase{"MovesAddingUpPastTheLimit",
                    kSquare,
                    {"PATH", "select:-1,-1,200,200", "moveloops:67108864,0", "moveloops:1,0"},
                    2}),
    [](const ::testing::TestParamInfo<RefusalCase>& param) { return param.param.name; });

}  // namespace
}  // namespace vorla
