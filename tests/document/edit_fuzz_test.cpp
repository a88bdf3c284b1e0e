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
#include <utility>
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

// A document over a traced page at 400 dpi and random edits on it as the view makes them,
// one named step at a time, with a mirror of the paths the history should hold.
class EditFuzz : public ::testing::TestWithParam<FuzzCase> {
 protected:
  // Loads the page; false when the test should stop.
  bool Open(const BezierPath& page) {
    for (const auto& p : page) {
      maxX = std::max(maxX, p.x);
      maxY = std::max(maxY, p.y);
    }
    doc.SetView(&view);
    // 400 dpi: a unit is 400/254 pixels.
    pxW = maxX * 400 / 254;
    pxH = maxY * 400 / 254;
    IKImage white = IKCreateImage(pxW + 64, pxH + 64, 1, 255, 255, 255);
    IKSetDpi(white, 400, 400);
    if (doc.SetWorkingState(white, page) != 1) return false;
    doc.LoadPathIntoEditor();
    committed = {doc.GetPath()};
    return true;
  }

  int32_t Pick(int32_t lo, int32_t hi) {
    return std::uniform_int_distribution<int32_t>(lo, hi)(random);
  }
  int32_t AnyPoint() { return Pick(0, int32_t(doc.GetEditor().Edit().size()) - 1); }
  // Whether the last undoable edit added a snapshot.
  bool Edited() const { return doc.LastEngineResult() == 1; }

  // One random step: its name, and whether it added a snapshot.
  std::pair<std::string, bool> Step() {
    switch (Pick(0, 11)) {
      case 0: return {"cur", ClickPoint()};
      case 1: return {"move+commit", DragAndCommit()};
      case 2: return {"addv", VertexCommand(&CVorlaScanDoc::AddVertex)};
      case 3: return {"delv", VertexCommand(&CVorlaScanDoc::DeleteCurVertex)};
      case 4: return {"toggle", VertexCommand(&CVorlaScanDoc::ToggleLineCurve)};
      case 5: return {"addat", ClickSegment()};
      case 6: return {"poly", AddPolygon()};
      case 7: return {"circle", AddCircle()};
      case 8: return {"select", SelectBand()};
      case 9: return {"moveloops", MoveLoops()};
      case 10: return {"delloops", DeleteLoops()};
      default: return {"undo", false};
    }
  }

  bool ClickPoint() {
    if (!doc.GetEditor().Edit().empty()) doc.GetEditor().SetCurVertex(AnyPoint());
    return false;
  }
  bool DragAndCommit() {
    if (doc.GetEditor().GetCurVertex() < 0) return false;
    const int32_t x = Pick(0, maxX), y = Pick(0, maxY);
    doc.GetEditor().MoveCurVertex(x, y);
    if (!doc.IsPathChanged()) return false;
    doc.PushUndo();
    doc.StorePathFromEditor();
    return true;
  }
  // The vertex commands are offered only while the current vertex is an anchor.
  bool VertexCommand(int (CVorlaScanDoc::*command)()) {
    if (!doc.IsCurVertexAnchor()) return false;
    (doc.*command)();
    return Edited();
  }
  bool ClickSegment() {
    const int32_t x = Pick(0, pxW), y = Pick(0, pxH), d = Pick(4, 40);
    doc.AddVertexAtPoint(x, y, d);
    return Edited();
  }
  bool AddPolygon() {
    std::vector<Point> pts;
    for (int i = Pick(1, 6); i > 0; --i) {
      const int32_t x = Pick(0, maxX), y = Pick(0, maxY);
      pts.push_back({x, y});
    }
    doc.AddPolygonLoop(pts);
    return Edited();
  }
  bool AddCircle() {
    const int32_t l = Pick(0, maxX), t = Pick(0, maxY), w = Pick(0, 300), h = Pick(0, 300);
    doc.AddCircle(l, t, l + w, t + h);
    return Edited();
  }
  bool SelectBand() {
    const int32_t l = Pick(0, maxX), t = Pick(0, maxY), w = Pick(0, 800), h = Pick(0, 800);
    doc.SelectLoopsInRect({l, t, l + w, t + h});
    return false;
  }
  bool MoveLoops() {
    if (doc.MakeMoveRegion() != 1) return false;
    const int32_t dx = Pick(-50, 50), dy = Pick(-50, 50);
    doc.MoveSelectedLoops(dx, dy);
    return Edited();
  }
  bool DeleteLoops() {
    // As the view does after deleting loops: the current vertex may be gone with them.
    if (doc.DeleteSelectedLoops() == 1) doc.GetEditor().SetCurVertex(-1);
    return Edited();
  }

  // An undo takes back exactly the newest step of the mirror.
  void UndoAndCompare(const std::string& where) {
    const size_t before = doc.GetUndo().GetSize();
    if (doc.Undo() != 1) return;
    ASSERT_EQ(doc.GetUndo().GetSize(), before - 1) << where;
    committed.pop_back();
    ASSERT_FALSE(committed.empty()) << where;
    ASSERT_EQ(doc.GetPath(), committed.back()) << where;
  }

  // Both paths keep the grammar, and the history holds what the mirror says.
  void CheckAfter(const std::string& what, bool pushed, const std::string& where) {
    ASSERT_NE(doc.LastEngineResult(), EDIT_INDEX_FAULT) << where;
    std::string why;
    ASSERT_TRUE(IsWellFormedPath(doc.GetPath(), 0, &why)) << where << ": " << why;
    ASSERT_TRUE(IsWellFormedPath(doc.GetEditor().Edit().data(), doc.GetEditor().Edit().size(),
                                 PT_SELECTED | PT_ANCHORMARK, &why))
        << where << ": " << why;
    // Each snapshot holds the path of the step before; five at most.
    if (pushed) {
      committed.push_back(doc.GetPath());
      if (committed.size() > 6) committed.erase(committed.begin());
    } else if (what != "undo") {
      ASSERT_EQ(doc.GetPath(), committed.back()) << where << " changed the path without a snapshot";
    }
    ASSERT_EQ(committed.size(), doc.GetUndo().GetSize() + 1) << where;
  }

  test::RecordingView view;
  CVorlaScanDoc doc;
  std::mt19937 random{20261231};
  int32_t maxX = 1, maxY = 1, pxW = 0, pxH = 0;
  std::vector<BezierPath> committed;
};

TEST_P(EditFuzz, EveryStepKeepsTheGrammarAndUndoesExactly) {
  const fs::path golden = fs::path(VORLA_SHARED_DIR) / "golden";
  const std::string name = GetParam().page;
  const fs::path file = golden / (name + (GetParam().faithful ? ".pbm" : ".txt"));
  if (!fs::exists(file)) GTEST_SKIP() << "no traced page at " << file;
  const BezierPath page = GetParam().faithful ? TraceFaithfully(file) : ReadTracedPage(file);
  ASSERT_TRUE(IsWellFormedPath(page));
  ASSERT_TRUE(Open(page));
  for (int step = 0; step < 1500; ++step) {
    const auto [what, pushed] = Step();
    const std::string where = "step " + std::to_string(step) + " " + what;
    if (what == "undo") {
      ASSERT_NO_FATAL_FAILURE(UndoAndCompare(where));
    }
    ASSERT_NO_FATAL_FAILURE(CheckAfter(what, pushed, where));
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
