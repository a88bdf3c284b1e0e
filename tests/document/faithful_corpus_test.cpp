// The faithful tracer over every page of the corpus, as the program opens it: the path keeps
// the loop grammar, and on the fine grid no mark or hole above the despeckle area is lost and
// no loop crosses itself or another once its curves are flattened.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "core/FaithfulTrace.h"
#include "core/Fidelity.h"
#include "core/LoopShape.h"
#include "core/Path.h"
#include "document/VorlaScanDoc.h"
#include "tests/document/DocFixtures.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> names;
  const fs::path dir = fs::path(VORLA_SHARED_DIR) / "corpus";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.is_regular_file() && entry.path().extension() != ".md")
      names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  if (names.empty()) names.push_back("");  // reported as a skip
  return names;
}

class FaithfulCorpus : public ::testing::TestWithParam<std::string> {};

TEST_P(FaithfulCorpus, KeepsTheGrammarAndEveryMark) {
  if (GetParam().empty()) GTEST_SKIP() << "no corpus under " << VORLA_SHARED_DIR;
  const fs::path file = fs::path(VORLA_SHARED_DIR) / "corpus" / GetParam();
  std::string why;
  const IKImage picture = IKFileLoad(file.string(), IKProgress{}, &why);
  if (!picture) GTEST_SKIP() << "the kit does not read it: " << why;
  test::RecordingView view;
  CVorlaScanDoc doc;
  doc.SetView(&view);
  ASSERT_EQ(doc.OpenPicture(picture, GetParam()), 1);
  doc.SetTraceMode(TraceMode::kFaithful);
  ASSERT_EQ(doc.ExtractOutlines(), 1);
  ASSERT_TRUE(IsWellFormedPath(doc.GetPath(), 0, &why)) << why;
  size_t start = 0;
  for (size_t i = 0; i < doc.GetPath().size(); ++i) {
    const TAG_BezierArray& p = doc.GetPath()[i];
    if (p.kind == PT_MOVETO) start = i;
    if (p.kind & PT_CLOSEFIGURE) {
      ASSERT_EQ(p.x, doc.GetPath()[start].x) << "loop at " << start;
      ASSERT_EQ(p.y, doc.GetPath()[start].y) << "loop at " << start;
    }
  }

  // The tracer itself, on a grid of 127 units to the pixel.
  IKImageInfo info;
  ASSERT_EQ(IKGetImageType(doc.GetBinaryImage(), &info), 1);
  MonoBitmapRef raster;
  raster.topRow = doc.GetBinaryImage().RowFromTop(0);
  raster.rowStep = -static_cast<ptrdiff_t>(info.rowBytes);
  raster.width = info.width;
  raster.height = info.height;
  FaithfulOptions options;
  options.resolution = 2;
  BezierPath fine;
  ASSERT_EQ(TraceFaithful(raster, options, fine), 1);
  FidelityOptions measure;
  measure.unitsPerPixel = 127;
  FidelityReport report;
  ASSERT_EQ(MeasureFidelity(raster, fine, measure, report), 1);
  EXPECT_EQ(report.specksLost, 0) << "of " << report.specks;
  EXPECT_EQ(report.holesFilled, 0) << "of " << report.holes;
  EXPECT_LE(report.largestDeviation, 2.5);
  EXPECT_EQ(CountCrossings(fine, 127), 0);
}

INSTANTIATE_TEST_SUITE_P(Pages, FaithfulCorpus, ::testing::ValuesIn(CorpusFiles()),
                         [](const ::testing::TestParamInfo<std::string>& p) {
                           std::string name = p.param.empty() ? "none" : p.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace vorla
