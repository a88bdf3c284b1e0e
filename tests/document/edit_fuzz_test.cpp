// Random edit sequences over traced pages, through the document as the view drives it: after
// every operation the committed path and the engine's working copy must both keep the loop
// grammar, and undo must give back exactly the path of the step before.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "DocFixtures.h"
#include "core/FaithfulTrace.h"
#include "core/Path.h"
#include "core/Pbm.h"
#include "document/VorlaScanDoc.h"
#include "editor/EditBezier.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;

// x y kind lines of a traced page in document units.
BezierPath ReadTracedPage(const fs::path& file) {
  BezierPath path;
  std::ifstream in(file);
  int32_t x = 0, y = 0, kind = 0;
  while (in >> x >> y >> kind) path.push_back({x, y, kind});
  return path;
}

// The page's PBM traced by the faithful tracer, in document units at 400 dpi.
BezierPath TraceFaithfully(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  MonoCanvas canvas;
  std::string why;
  BezierPath path;
  EXPECT_TRUE(ReadPbm({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, canvas, why))
      << why;
  MonoBitmapRef raster = canvas.Ref();
  raster.width = canvas.imageWidth;
  FaithfulOptions options;
  options.resolution = 400;
  EXPECT_EQ(TraceFaithful(raster, options, path), 1);
  return path;
}

struct FuzzCase {
  const char* page;
  bool faithful;  // the faithful tracer's outlines of the page, not the extraction's
};

class EditFuzz : public ::testing::TestWithParam<FuzzCase> {};

TEST_P(EditFuzz, EveryStepKeepsTheGrammarAndUndoesExactly) {
  const fs::path golden = fs::path(VORLA_SHARED_DIR) / "golden";
  const std::string name = GetParam().page;
  const fs::path file = golden / (name + (GetParam().faithful ? ".pbm" : ".txt"));
  if (!fs::exists(file)) GTEST_SKIP() << "no traced page at " << file;
  BezierPath page = GetParam().faithful ? TraceFaithfully(file) : ReadTracedPage(file);
  ASSERT_TRUE(IsWellFormedPath(page));
  int32_t maxX = 1, maxY = 1;
  for (const auto& p : page) {
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }

  testing::RecordingView view;
  CVorlaScanDoc doc;
  doc.SetView(&view);
  // 400 dpi: a unit is 400/254 pixels.
  IKImage white = IKCreateImage(maxX * 400 / 254 + 64, maxY * 400 / 254 + 64, 1, 255, 255, 255);
  IKSetDpi(white, 400, 400);
  ASSERT_EQ(doc.SetWorkingState(white, page), 1);
  doc.LoadPathIntoEditor();

  std::mt19937 random(20261231);
  auto pick = [&](int32_t lo, int32_t hi) {
    return std::uniform_int_distribution<int32_t>(lo, hi)(random);
  };
  auto anyPoint = [&] { return pick(0, int32_t(doc.GetEditor().Edit().size()) - 1); };
  const int32_t pxW = maxX * 400 / 254, pxH = maxY * 400 / 254;

  std::vector<BezierPath> committed{doc.GetPath()};
  for (int step = 0; step < 1500; ++step) {
    const int op = pick(0, 11);
    std::string what;
    bool pushed = false;  // whether this step added a snapshot
    auto edited = [&] { pushed = doc.LastEngineResult() == 1; };
    const bool empty = doc.GetEditor().Edit().empty();
    switch (op) {
      case 0:
        if (!empty) doc.GetEditor().SetCurVertex(anyPoint());
        what = "cur";
        break;
      case 1:
        if (doc.GetEditor().GetCurVertex() >= 0) {
          doc.GetEditor().MoveCurVertex(pick(0, maxX), pick(0, maxY));
          if (doc.IsPathChanged()) {
            doc.PushUndo();
            doc.StorePathFromEditor();
            pushed = true;
          }
        }
        what = "move+commit";
        break;
      // The vertex commands are offered only while the current vertex is an anchor.
      case 2:
        if (doc.IsCurVertexAnchor()) {
          doc.AddVertex();
          edited();
        }
        what = "addv";
        break;
      case 3:
        if (doc.IsCurVertexAnchor()) {
          doc.DeleteCurVertex();
          edited();
        }
        what = "delv";
        break;
      case 4:
        if (doc.IsCurVertexAnchor()) {
          doc.ToggleLineCurve();
          edited();
        }
        what = "toggle";
        break;
      case 5:
        doc.AddVertexAtPoint(pick(0, pxW), pick(0, pxH), pick(4, 40));
        edited();
        what = "addat";
        break;
      case 6: {
        std::vector<Point> pts;
        for (int i = pick(1, 6); i > 0; --i) pts.push_back({pick(0, maxX), pick(0, maxY)});
        doc.AddPolygonLoop(pts);
        edited();
        what = "poly";
        break;
      }
      case 7: {
        const int32_t l = pick(0, maxX), t = pick(0, maxY);
        doc.AddCircle(l, t, l + pick(0, 300), t + pick(0, 300));
        edited();
        what = "circle";
        break;
      }
      case 8: {
        const int32_t l = pick(0, maxX), t = pick(0, maxY);
        doc.SelectLoopsInRect({l, t, l + pick(0, 800), t + pick(0, 800)});
        what = "select";
        break;
      }
      case 9:
        if (doc.MakeMoveRegion() == 1) {
          doc.MoveSelectedLoops(pick(-50, 50), pick(-50, 50));
          edited();
        }
        what = "moveloops";
        break;
      case 10:
        // As the view does after deleting loops: the current vertex may be gone with them.
        if (doc.DeleteSelectedLoops() == 1) doc.GetEditor().SetCurVertex(-1);
        edited();
        what = "delloops";
        break;
      default: {
        const size_t before = doc.GetUndo().GetSize();
        if (doc.Undo() == 1) {
          ASSERT_EQ(doc.GetUndo().GetSize(), before - 1);
          committed.pop_back();
          ASSERT_FALSE(committed.empty());
          ASSERT_EQ(doc.GetPath(), committed.back()) << "step " << step << ": undo";
        }
        what = "undo";
        break;
      }
    }
    ASSERT_NE(doc.LastEngineResult(), EDIT_INDEX_FAULT) << "step " << step << ": " << what;
    std::string why;
    ASSERT_TRUE(IsWellFormedPath(doc.GetPath(), 0, &why)) << "step " << step << " " << what << ": " << why;
    ASSERT_TRUE(IsWellFormedPath(doc.GetEditor().Edit().data(), doc.GetEditor().Edit().size(),
                                 PT_SELECTED | PT_ANCHORMARK, &why))
        << "step " << step << " " << what << ": " << why;
    // Mirror the history: each snapshot holds the path of the step before; five at most.
    if (pushed) {
      committed.push_back(doc.GetPath());
      if (committed.size() > 6) committed.erase(committed.begin());
    } else if (what != "undo") {
      ASSERT_EQ(doc.GetPath(), committed.back()) << "step " << step << " " << what
                                                 << " changed the path without a snapshot";
    }
    ASSERT_EQ(committed.size(), doc.GetUndo().GetSize() + 1) << "step " << step << " " << what;
  }
}

INSTANTIATE_TEST_SUITE_P(TracedPages, EditFuzz,
                         ::testing::Values(FuzzCase{"tess_phototest", false},
                                           FuzzCase{"lept_table.15", false},
                                           FuzzCase{"tess_phototest", true},
                                           FuzzCase{"lept_table.15", true}),
                         [](const ::testing::TestParamInfo<FuzzCase>& param) {
                           std::string name = param.param.page;
                           for (char& c : name) {
                             if (c == '.' || c == '-') c = '_';
                           }
                           return name + (param.param.faithful ? "_faithful" : "");
                         });

}  // namespace
}  // namespace vorla
