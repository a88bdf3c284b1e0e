// Random edit sequences over synthetic outlines, run the way the document and view run
// them: commit on success, roll back otherwise. After every step the working array must
// keep the loop grammar and no operation may meet an index outside the arrays.

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "EditorTestSupport.h"
#include "core/Units.h"
#include "editor/RecordingSurface.h"

namespace vorla::test {
namespace {

class Outlines {
 public:
  explicit Outlines(uint32_t seed) : m_rng(seed) {}

  int32_t Uniform(int32_t lo, int32_t hi) {
    return std::uniform_int_distribution<int32_t>(lo, hi)(m_rng);
  }

  // A few loops of straight and curved segments; some end on a copy of their start, as
  // extracted loops do; some points repeat their neighbour.
  BezierPath Make() {
    BezierPath path;
    const int loops = Uniform(1, 4);
    for (int l = 0; l < loops; ++l) {
      const int32_t cx = Uniform(60, 340), cy = Uniform(60, 340);
      const auto near = [&] {
        return TAG_BezierArray{cx + Uniform(-50, 50), cy + Uniform(-50, 50), 0};
      };
      TAG_BezierArray start = near();
      start.kind = PT_MOVETO;
      path.push_back(start);
      const int segments = Uniform(1, 6);
      for (int s = 0; s < segments; ++s) {
        if (Uniform(0, 2) == 0) {
          for (int k = 0; k < 3; ++k) {
            TAG_BezierArray p = near();
            p.kind = PT_BEZIERTO;
            path.push_back(p);
          }
        } else {
          TAG_BezierArray p = Uniform(0, 9) == 0 ? path.back() : near();
          p.kind = PT_LINETO;
          path.push_back(p);
        }
      }
      if (Uniform(0, 2) == 0) {
        path.back().x = start.x;
        path.back().y = start.y;
      }
      path.back().kind |= PT_CLOSEFIGURE;
    }
    return path;
  }

 private:
  std::mt19937 m_rng;
};

using Tally = std::map<std::string, int>;

// Runs steps random edits on doc as the document and view would, over a canvas of extent
// document units at the host's resolution. Returns the first fault, or success.
::testing::AssertionResult RunEdits(const FakeHost& host, BezierPath& doc, Outlines& gen, int steps,
                                    int32_t extent, Tally& done) {
  CEditBezier engine;
  engine.SetHost(&host);
  engine.LoadPath(doc);
  const uint16_t res = host.m_resolution;
  const auto pick = [&](size_t size) {
    return static_cast<size_t>(gen.Uniform(0, static_cast<int32_t>(size) - 1));
  };
  const auto coord = [&] { return gen.Uniform(0, extent); };
  std::string fault;
  // The document's wrapper: commit on 1, otherwise roll back with no current vertex.
  const auto wrap = [&](const char* name, int result) {
    if (result == EDIT_INDEX_FAULT) fault = std::string(name) + " met an index fault";
    if (result == 1) {
      engine.StorePath(doc);
      ++done[name];
    } else {
      engine.SetCurVertex(-1);
      engine.LoadPath(doc);
    }
  };
  for (int step = 0; step < steps; ++step) {
    std::string name;
    switch (gen.Uniform(0, 13)) {
      case 0:  // a click on a point: the current vertex, no loop selection
        name = "cur";
        if (engine.SetCurVertex(
                engine.Edit().empty() ? -1 : static_cast<int32_t>(pick(engine.Edit().size()))) != 1)
          fault = "cur";
        engine.ClearLoopSelection();
        break;
      case 1:  // drag the current vertex, commit on release
        name = "move";
        if (engine.GetCurVertex() >= 0) {
          engine.MoveCurVertex(coord(), coord());
          if (engine.IsPathChanged(doc)) engine.StorePath(doc);
        }
        break;
      case 2: {
        name = "addv";
        const int r = engine.AddVertex();
        if (r != 1) engine.SetCurVertex(-1);
        wrap("addv", r);
        break;
      }
      case 3:
        name = "delv";
        wrap("delv", engine.DeleteCurVertex());
        break;
      case 4:
        name = "toggle";
        wrap("toggle", engine.ToggleLineCurve());
        break;
      case 5: {  // a click in picture pixels, mostly near a committed point
        name = "addat";
        int32_t x = UnitsToPixels(coord(), res, 100), y = UnitsToPixels(coord(), res, 100);
        if (!engine.Base().empty() && gen.Uniform(0, 3) != 0) {
          const auto& p = engine.Base()[pick(engine.Base().size())];
          x = UnitsToPixels(p.x, res, 100) + gen.Uniform(-8, 8);
          y = UnitsToPixels(p.y, res, 100) + gen.Uniform(-8, 8);
        }
        wrap("addat", engine.AddVertexAtPoint(x, y, 6));
        break;
      }
      case 6: {
        name = "poly";
        std::vector<Point> pts;
        const int n = gen.Uniform(3, 6);
        for (int k = 0; k < n; ++k) pts.push_back({coord(), coord()});
        wrap("poly", engine.AddPolygonLoop(pts));
        break;
      }
      case 7:
        name = "circle";
        wrap("circle", engine.AddCircle(coord(), coord(), coord(), coord()));
        break;
      case 8: {  // a rubber band starts on empty ground: no current vertex
        name = "select";
        engine.SetCurVertex(-1);
        const int32_t x = coord(), y = coord(), w = extent / 3;
        const Rect band = gen.Uniform(0, 2) == 0
                              ? Rect{0, 0, extent, extent}
                              : Rect{x, y, x + gen.Uniform(-w, w), y + gen.Uniform(-w, w)};
        if (engine.SelectLoopsInRect(band) == EDIT_INDEX_FAULT) fault = "select";
        break;
      }
      case 9:
        name = "clear";
        engine.ClearLoopSelection();
        break;
      case 10:
        name = "region";
        engine.MakeMoveRegion();
        break;
      case 11:
        name = "moveloops";
        wrap("moveloops", engine.MoveSelectedLoops(gen.Uniform(-30, 30), gen.Uniform(-30, 30)));
        break;
      case 12:
        name = "delloops";
        if (engine.HasSelectedLoop()) {
          wrap("delloops", engine.DeleteSelectedLoops());
          engine.SetCurVertex(-1);
        }
        break;
      case 13: {  // repaint: marks curve ends in the committed copy
        name = "draw";
        RecordingSurface surface(false);
        engine.DrawPath(surface, res, 100);
        engine.DrawCurVertex(surface, res, 100);
        engine.DrawCurVertexDotted(surface, res, 100, 1);
        engine.DrawSelectedLoops(surface, 3, 3, kBlack);
        break;
      }
    }
    const std::string where = " after " + name + " at step " + std::to_string(step);
    if (!fault.empty()) return ::testing::AssertionFailure() << fault << where;
    const auto ok = WellFormed(engine);
    if (!ok) return ::testing::AssertionFailure() << ok.message() << where;
    if (!IsWellFormedPath(doc)) return ::testing::AssertionFailure() << "document" << where;
    for (const int32_t h : engine.Handles())
      if (h < -1) return ::testing::AssertionFailure() << "handle " << h << where;
  }
  return ::testing::AssertionSuccess();
}

TEST(EditFuzz, SyntheticOutlinesKeepTheGrammar) {
  FakeHost host(400, 400);
  Tally done;
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    Outlines gen(seed);
    BezierPath doc = gen.Make();
    ASSERT_TRUE(IsWellFormedPath(doc));
    ASSERT_TRUE(RunEdits(host, doc, gen, 60, 400, done)) << "seed " << seed;
  }
  // The sequences did reach every edit.
  for (const char* name :
       {"addv", "delv", "toggle", "addat", "poly", "circle", "moveloops", "delloops"})
    EXPECT_GT(done[name], 0) << name;
}

TEST(EditFuzz, TracedCorpusPageKeepsTheGrammar) {
  BezierPath page;
  int32_t width = 0, height = 0;
  if (!LoadGolden("tess_phototest", page, width, height))
    GTEST_SKIP() << "no traced corpus outlines in " << VORLA_SHARED_DIR;
  ASSERT_TRUE(IsWellFormedPath(page));
  FakeHost host(width, height, 400);
  const int32_t extent = PixelsToUnits(std::min(width, height), 400, 100);
  Tally done;
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    Outlines gen(seed);
    BezierPath doc = page;
    ASSERT_TRUE(RunEdits(host, doc, gen, 80, extent, done)) << "seed " << seed;
  }
  EXPECT_GT(done["addat"], 0);
}

}  // namespace
}  // namespace vorla::test
