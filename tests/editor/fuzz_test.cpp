// Random edit sequences over synthetic outlines, run the way the document and view run
// them: commit on success, roll back otherwise. After every step the working array must
// keep the loop grammar and no operation may meet an index outside the arrays.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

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

// Random edits on doc as the document and view would run them, over a canvas of extent
// document units at the host's resolution, one named step at a time.
class EditSession {
 public:
  EditSession(const FakeHost& host, BezierPath& doc, Outlines& gen, int32_t extent, Tally& done)
      : m_doc(doc), m_gen(gen), m_extent(extent), m_done(done), m_res(host.m_resolution) {
    m_engine.SetHost(&host);
    m_engine.LoadPath(doc);
  }

  // One random step; its name.
  std::string Step() {
    using Action = void (EditSession::*)();
    static constexpr std::pair<const char*, Action> kSteps[] = {
        {"cur", &EditSession::ClickPoint},       {"move", &EditSession::DragCurrent},
        {"addv", &EditSession::AddVertex},       {"delv", &EditSession::DeleteVertex},
        {"toggle", &EditSession::Toggle},        {"addat", &EditSession::ClickSegment},
        {"poly", &EditSession::AddPolygon},      {"circle", &EditSession::AddCircle},
        {"select", &EditSession::SelectBand},    {"clear", &EditSession::ClearSelection},
        {"region", &EditSession::MakeRegion},    {"moveloops", &EditSession::MoveLoops},
        {"delloops", &EditSession::DeleteLoops}, {"draw", &EditSession::Repaint},
    };
    const auto& [name, action] = kSteps[m_gen.Uniform(0, 13)];
    (this->*action)();
    return name;
  }

  // The first fault met, or the first rule broken after the last step.
  ::testing::AssertionResult Check(const std::string& where) const {
    if (!m_fault.empty()) return ::testing::AssertionFailure() << m_fault << where;
    const auto ok = WellFormed(m_engine);
    if (!ok) return ::testing::AssertionFailure() << ok.message() << where;
    if (!IsWellFormedPath(m_doc)) return ::testing::AssertionFailure() << "document" << where;
    for (const int32_t h : m_engine.Handles())
      if (h < -1) return ::testing::AssertionFailure() << "handle " << h << where;
    return ::testing::AssertionSuccess();
  }

 private:
  size_t Pick(size_t size) {
    return static_cast<size_t>(m_gen.Uniform(0, static_cast<int32_t>(size) - 1));
  }
  int32_t Coord() { return m_gen.Uniform(0, m_extent); }

  // The document's wrapper: commit on 1, otherwise roll back with no current vertex.
  void Wrap(const char* name, int result) {
    if (result == EDIT_INDEX_FAULT) m_fault = std::string(name) + " met an index fault";
    if (result == 1) {
      m_engine.StorePath(m_doc);
      ++m_done[name];
    } else {
      m_engine.SetCurVertex(-1);
      m_engine.LoadPath(m_doc);
    }
  }

  // A click on a point: the current vertex, no loop selection.
  void ClickPoint() {
    const auto& edit = m_engine.Edit();
    if (m_engine.SetCurVertex(edit.empty() ? -1 : static_cast<int32_t>(Pick(edit.size()))) != 1)
      m_fault = "cur";
    m_engine.ClearLoopSelection();
  }

  // Drag the current vertex, commit on release.
  void DragCurrent() {
    if (m_engine.GetCurVertex() < 0) return;
    const int32_t x = Coord(), y = Coord();
    m_engine.MoveCurVertex(x, y);
    if (m_engine.IsPathChanged(m_doc)) m_engine.StorePath(m_doc);
  }

  void AddVertex() {
    const int r = m_engine.AddVertex();
    if (r != 1) m_engine.SetCurVertex(-1);
    Wrap("addv", r);
  }
  void DeleteVertex() { Wrap("delv", m_engine.DeleteCurVertex()); }
  void Toggle() { Wrap("toggle", m_engine.ToggleLineCurve()); }

  // A click in picture pixels, mostly near a committed point.
  void ClickSegment() {
    const int32_t ux = Coord(), uy = Coord();
    int32_t x = UnitsToPixels(ux, m_res, 100), y = UnitsToPixels(uy, m_res, 100);
    if (!m_engine.Base().empty() && m_gen.Uniform(0, 3) != 0) {
      const auto& p = m_engine.Base()[Pick(m_engine.Base().size())];
      x = UnitsToPixels(p.x, m_res, 100) + m_gen.Uniform(-8, 8);
      y = UnitsToPixels(p.y, m_res, 100) + m_gen.Uniform(-8, 8);
    }
    Wrap("addat", m_engine.AddVertexAtPoint(x, y, 6));
  }

  void AddPolygon() {
    std::vector<Point> pts;
    const int n = m_gen.Uniform(3, 6);
    for (int k = 0; k < n; ++k) {
      const int32_t x = Coord(), y = Coord();
      pts.push_back({x, y});
    }
    Wrap("poly", m_engine.AddPolygonLoop(pts));
  }

  void AddCircle() {
    const int32_t l = Coord(), t = Coord(), r = Coord(), b = Coord();
    Wrap("circle", m_engine.AddCircle(l, t, r, b));
  }

  // A rubber band starts on empty ground: no current vertex.
  void SelectBand() {
    m_engine.SetCurVertex(-1);
    const int32_t x = Coord(), y = Coord(), w = m_extent / 3;
    Rect band{0, 0, m_extent, m_extent};
    if (m_gen.Uniform(0, 2) != 0) {
      const int32_t dx = m_gen.Uniform(-w, w), dy = m_gen.Uniform(-w, w);
      band = {x, y, x + dx, y + dy};
    }
    if (m_engine.SelectLoopsInRect(band) == EDIT_INDEX_FAULT) m_fault = "select";
  }

  void ClearSelection() { m_engine.ClearLoopSelection(); }
  void MakeRegion() { m_engine.MakeMoveRegion(); }

  void MoveLoops() {
    const int32_t dx = m_gen.Uniform(-30, 30), dy = m_gen.Uniform(-30, 30);
    Wrap("moveloops", m_engine.MoveSelectedLoops(dx, dy));
  }

  void DeleteLoops() {
    if (!m_engine.HasSelectedLoop()) return;
    Wrap("delloops", m_engine.DeleteSelectedLoops());
    m_engine.SetCurVertex(-1);
  }

  // Every drawing walk, as a repaint makes them.
  void Repaint() {
    RecordingSurface surface(false);
    m_engine.DrawPath(surface, m_res, 100);
    m_engine.DrawCurVertex(surface, m_res, 100);
    m_engine.DrawCurVertexDotted(surface, m_res, 100, 1);
    m_engine.DrawSelectedLoops(surface, 3, 3, kBlack);
  }

  CEditBezier m_engine;
  BezierPath& m_doc;
  Outlines& m_gen;
  const int32_t m_extent;
  Tally& m_done;
  const uint16_t m_res;
  std::string m_fault;
};

// Runs steps random edits on doc; the first fault, or success.
::testing::AssertionResult RunEdits(const FakeHost& host, BezierPath& doc, Outlines& gen, int steps,
                                    int32_t extent, Tally& done) {
  EditSession session(host, doc, gen, extent, done);
  for (int step = 0; step < steps; ++step) {
    const std::string name = session.Step();
    const auto ok = session.Check(" after " + name + " at step " + std::to_string(step));
    if (!ok) return ok;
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
