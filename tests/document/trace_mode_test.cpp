// The document's choice of tracer: the faithful tracer through the same extraction command,
// undo and symbol record as the outline extraction, and the fidelity of what came out.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "core/Path.h"
#include "document/VorlaScanDoc.h"
#include "tests/document/DocFixtures.h"

namespace vorla {
namespace {

using test::MakeColourPicture;
using test::RecordingView;

class TraceModeTest : public ::testing::Test {
 protected:
  void SetUp() override { doc.SetView(&view); }
  RecordingView view;
  CVorlaScanDoc doc;
};

TEST(TraceModeNames, ReadBackWhatTheyWrite) {
  for (const TraceMode mode : {TraceMode::kStandard, TraceMode::kFaithful}) {
    TraceMode read = mode == TraceMode::kStandard ? TraceMode::kFaithful : TraceMode::kStandard;
    ASSERT_TRUE(ParseTraceMode(TraceModeName(mode), read));
    EXPECT_EQ(read, mode);
  }
  TraceMode kept = TraceMode::kFaithful;
  for (const char* bad : {"", "Faithful", "faithful ", "1", "potrace"}) {
    EXPECT_FALSE(ParseTraceMode(bad, kept)) << bad;
    EXPECT_EQ(kept, TraceMode::kFaithful) << bad;
  }
}

TEST_F(TraceModeTest, StartsStandardWithTheDefaultDespeckleArea) {
  EXPECT_EQ(doc.GetTraceMode(), TraceMode::kStandard);
  EXPECT_EQ(doc.GetDespeckle(), kDefaultDespeckle);
  doc.SetDespeckle(-5);
  EXPECT_EQ(doc.GetDespeckle(), 0);
}

TEST_F(TraceModeTest, FaithfulSquareLiesOnItsPixelEdgesInUnits) {
  // 60 × 40 ink pixels at 254 dpi: a pixel is a unit, so the corners are exact.
  ASSERT_EQ(doc.OpenPicture(MakeColourPicture(200, 100, 254, 50, 30, 110, 70), "sq"), 1);
  doc.SetTraceMode(TraceMode::kFaithful);
  ASSERT_EQ(doc.ExtractOutlines(), 1);
  const BezierPath& path = doc.GetPath();
  std::string why;
  ASSERT_TRUE(IsWellFormedPath(path, 0, &why)) << why;
  ASSERT_EQ(CountLoops(path), 1u) << "no frame loop, nothing dropped";
  ASSERT_EQ(path.size(), 5u);
  std::vector<std::pair<int32_t, int32_t>> corners;
  for (size_t i = 0; i + 1 < path.size(); ++i) corners.push_back({path[i].x, path[i].y});
  std::sort(corners.begin(), corners.end());
  const auto [x0, y0] = corners.front();
  const std::vector<std::pair<int32_t, int32_t>> want = {
      {x0, y0}, {x0, y0 + 40}, {x0 + 60, y0}, {x0 + 60, y0 + 40}};
  EXPECT_EQ(corners, want);
  // The record is built from the path as it stands: no second conversion.
  const SymbolRecord& record = doc.GetSymbol();
  ASSERT_EQ(record.count, 5);
  EXPECT_EQ(record.points[0].x, path[0].x);
  EXPECT_EQ(record.header.width, x0 + x0 + 60);
  EXPECT_EQ(record.header.height, y0 + y0 + 40);
  EXPECT_TRUE(doc.IsSymbolModified());
  EXPECT_EQ(view.calls.back(), "Refresh");

  FidelityReport report;
  ASSERT_EQ(doc.MeasurePathFidelity(report), 1);
  EXPECT_EQ(report.inkPixels, 60 * 40);
  EXPECT_EQ(report.differingPixels, 0);
  EXPECT_EQ(report.specks, 1);
}

TEST_F(TraceModeTest, StandardOutlinesSitHalfAPixelOutTheFaithfulOnesDoNot) {
  ASSERT_EQ(doc.OpenPicture(MakeColourPicture(200, 100, 254, 50, 30, 110, 70), "sq"), 1);
  ASSERT_EQ(doc.ExtractOutlines(), 1);
  FidelityReport standard;
  ASSERT_EQ(doc.MeasurePathFidelity(standard), 1);
  EXPECT_GT(standard.differingPixels, 0);
  EXPECT_LT(standard.differingShare, 0.1);
  EXPECT_EQ(standard.specksLost, 0);
  ASSERT_EQ(doc.Undo(), 1);
  doc.SetTraceMode(TraceMode::kFaithful);
  ASSERT_EQ(doc.ExtractOutlines(), 1);
  FidelityReport faithful;
  ASSERT_EQ(doc.MeasurePathFidelity(faithful), 1);
  EXPECT_EQ(faithful.differingPixels, 0);
}

TEST_F(TraceModeTest, UndoTakesBackTheExtractionButNotTheChoice) {
  ASSERT_EQ(doc.OpenPicture(MakeColourPicture(200, 100, 300, 50, 30, 110, 70), "sq"), 1);
  doc.SetTraceMode(TraceMode::kFaithful);
  doc.SetDespeckle(7);
  ASSERT_EQ(doc.ExtractOutlines(), 1);
  ASSERT_TRUE(doc.HasPath());
  ASSERT_TRUE(doc.CanUndo());
  ASSERT_EQ(doc.Undo(), 1);
  EXPECT_FALSE(doc.HasPath());
  EXPECT_EQ(doc.GetTraceMode(), TraceMode::kFaithful);
  EXPECT_EQ(doc.GetDespeckle(), 7);
}

TEST_F(TraceModeTest, DespeckleAreaDecidesWhichSpecksStay) {
  // A picture of two ink pixels (at 254 dpi) beside a large block.
  IKImage picture = MakeColourPicture(120, 80, 254, 10, 10, 50, 50);
  {
    const DibLayout& l = picture.Layout();
    uint8_t* row = picture.MutableData() + l.pixelOffset + size_t(80 - 1 - 60) * l.stride;
    std::fill(row + 3 * 90, row + 3 * 92, uint8_t{0});
  }
  ASSERT_EQ(doc.OpenPicture(picture, "specks"), 1);
  doc.SetTraceMode(TraceMode::kFaithful);
  ASSERT_EQ(doc.ExtractOutlines(), 1);
  EXPECT_EQ(CountLoops(doc.GetPath()), 1u) << "the 2-pixel speck is no larger than the default";
  ASSERT_EQ(doc.Undo(), 1);
  doc.SetDespeckle(0);
  ASSERT_EQ(doc.ExtractOutlines(), 1);
  EXPECT_EQ(CountLoops(doc.GetPath()), 2u);
}

TEST_F(TraceModeTest, NothingToMeasureWithoutAPicture) {
  FidelityReport report;
  report.differingPixels = 3;
  EXPECT_EQ(doc.MeasurePathFidelity(report), 0);
  EXPECT_EQ(report.differingPixels, 0);
}

}  // namespace
}  // namespace vorla
