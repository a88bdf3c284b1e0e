// Random edit sequences over synthetic outlines, run the way the document and view run
// them: commit on success, roll back otherwise. After every step the working array must
// keep the loop grammar and no operation may meet an index outside the arrays.

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "EditorTestSupport.h"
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

TEST(EditFuzz, EveryStepKeepsTheGrammar) {
  FakeHost host(400, 400);
  std::map<std::string, int> done;
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    Outlines gen(seed);
    BezierPath doc = gen.Make();
    ASSERT_TRUE(IsWellFormedPath(doc));
    CEditBezier engine;
    engine.SetHost(&host);
    engine.LoadPath(doc);
    const auto anyIndex = [&] {
      return engine.Edit().empty() ? -1
                                   : gen.Uniform(0, static_cast<int32_t>(engine.Edit().size()) - 1);
    };
    // The document's wrapper: commit on 1, otherwise roll back with no current vertex.
    const auto wrap = [&](const char* name, int result) {
      ASSERT_NE(result, EDIT_INDEX_FAULT) << name << " seed " << seed;
      if (result == 1) {
        engine.StorePath(doc);
        ++done[name];
      } else {
        engine.SetCurVertex(-1);
        engine.LoadPath(doc);
      }
    };
    for (int step = 0; step < 60; ++step) {
      const int op = gen.Uniform(0, 13);
      std::string name;
      switch (op) {
        case 0: {  // a click on a point: the current vertex, no loop selection
          const int32_t i = anyIndex();
          ASSERT_NE(engine.SetCurVertex(i), EDIT_INDEX_FAULT);
          engine.ClearLoopSelection();
          name = "cur";
          break;
        }
        case 1:
          if (engine.GetCurVertex() >= 0) {
            engine.MoveCurVertex(gen.Uniform(0, 400), gen.Uniform(0, 400));
            if (engine.IsPathChanged(doc)) engine.StorePath(doc);
          }
          name = "move";
          break;
        case 2: {
          const int r = engine.AddVertex();
          if (r != 1) engine.SetCurVertex(-1);
          wrap("addv", r);
          name = "addv";
          break;
        }
        case 3:
          wrap("delv", engine.DeleteCurVertex());
          name = "delv";
          break;
        case 4:
          wrap("toggle", engine.ToggleLineCurve());
          name = "toggle";
          break;
        case 5: {  // a click near some committed point, so that segments get hit
          int32_t x = gen.Uniform(0, 399), y = gen.Uniform(0, 399);
          if (!engine.Base().empty() && gen.Uniform(0, 3) != 0) {
            const auto& p = engine.Base()[static_cast<size_t>(
                gen.Uniform(0, static_cast<int32_t>(engine.Base().size()) - 1))];
            x = p.x + gen.Uniform(-8, 8);
            y = p.y + gen.Uniform(-8, 8);
          }
          wrap("addat", engine.AddVertexAtPoint(x, y, 6));
          name = "addat";
          break;
        }
        case 6: {
          std::vector<Point> pts;
          const int n = gen.Uniform(3, 6);
          for (int k = 0; k < n; ++k) pts.push_back({gen.Uniform(0, 400), gen.Uniform(0, 400)});
          wrap("poly", engine.AddPolygonLoop(pts));
          name = "poly";
          break;
        }
        case 7:
          wrap("circle", engine.AddCircle(gen.Uniform(0, 400), gen.Uniform(0, 400),
                                          gen.Uniform(0, 400), gen.Uniform(0, 400)));
          name = "circle";
          break;
        case 8: {  // a rubber band starts on empty ground: no current vertex
          engine.SetCurVertex(-1);
          const int32_t x = gen.Uniform(0, 400), y = gen.Uniform(0, 400);
          const Rect band = gen.Uniform(0, 2) == 0 ? Rect{0, 0, 400, 400}
                                                   : Rect{x, y, x + gen.Uniform(-150, 150),
                                                          y + gen.Uniform(-150, 150)};
          const int r = engine.SelectLoopsInRect(band);
          ASSERT_NE(r, EDIT_INDEX_FAULT);
          name = "select";
          break;
        }
        case 9:
          engine.ClearLoopSelection();
          name = "clear";
          break;
        case 10:
          ASSERT_NE(engine.MakeMoveRegion(), EDIT_INDEX_FAULT);
          name = "region";
          break;
        case 11:
          wrap("moveloops", engine.MoveSelectedLoops(gen.Uniform(-30, 30), gen.Uniform(-30, 30)));
          name = "moveloops";
          break;
        case 12:
          if (engine.HasSelectedLoop()) {
            wrap("delloops", engine.DeleteSelectedLoops());
            engine.SetCurVertex(-1);
          }
          name = "delloops";
          break;
        case 13: {  // repaint: marks curve ends in the committed copy
          RecordingSurface surface(false);
          engine.DrawPath(surface, 254, 100);
          engine.DrawCurVertex(surface, 254, 100);
          engine.DrawCurVertexDotted(surface, 254, 100, 1);
          engine.DrawSelectedLoops(surface, 3, 3, kBlack);
          name = "draw";
          break;
        }
      }
      ASSERT_TRUE(WellFormed(engine)) << "after " << name << " step " << step << " seed " << seed;
      ASSERT_TRUE(IsWellFormedPath(doc)) << "document after " << name << " seed " << seed;
      for (const int32_t h : engine.Handles()) ASSERT_GE(h, -1);
    }
  }
  // The sequences did reach every edit.
  for (const char* name :
       {"addv", "delv", "toggle", "addat", "poly", "circle", "moveloops", "delloops"})
    EXPECT_GT(done[name], 0) << name;
}

}  // namespace
}  // namespace vorla::test
