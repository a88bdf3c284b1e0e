// The editing engine on a full page: an A4 canvas at 400 dpi holding a few thousand small
// loops of straight and curved segments (tens of thousands of points), and a traced corpus
// page. Every operation here
// runs once per pointer event or repaint, so each should stay well under a display frame.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "core/Units.h"
#include "editor/EditBezier.h"
#include "editor/RecordingSurface.h"

namespace {

using namespace vorla;

// A bilevel picture at 400 dpi; by default 210 × 297 mm.
class PageHost : public IEditorHost {
 public:
  explicit PageHost(int32_t width = 3307, int32_t height = 4677) {
    m_info.bitsPerPixel = 1;
    m_info.width = width;
    m_info.height = height;
    m_info.rowBytes = ((m_info.width + 31) / 32) * 4;
    m_info.xDpi = m_info.yDpi = 400;
  }
  uint16_t EditorResolution() const override { return 400; }
  bool EditorPictureInfo(IKImageInfo* info) const override {
    *info = m_info;
    return true;
  }
  bool EditorHasView() const override { return true; }
  int32_t EditorViewZoom() const override { return 100; }

 private:
  IKImageInfo m_info;
};

// A grid of glyph-sized loops, 50 units apart: each a ring of eight straight segments and
// four curves with a small hole inside it, 48 points per cell.
BezierPath Page() {
  BezierPath path;
  for (int32_t row = 0; row < 56; ++row) {
    for (int32_t col = 0; col < 40; ++col) {
      const int32_t x = 60 + col * 50, y = 60 + row * 50;
      const BezierPath cell = {
          {x, y, 6},           {x + 10, y - 2, 2},  {x + 20, y, 2},      {x + 25, y + 3, 4},
          {x + 30, y + 8, 4},  {x + 30, y + 15, 4}, {x + 30, y + 25, 2}, {x + 28, y + 30, 4},
          {x + 24, y + 35, 4}, {x + 20, y + 36, 4}, {x + 10, y + 36, 2}, {x + 5, y + 34, 4},
          {x + 1, y + 31, 4},  {x, y + 25, 4},      {x - 2, y + 15, 2},  {x - 1, y + 8, 4},
          {x - 1, y + 4, 4},   {x, y, 5},           {x + 10, y + 10, 6}, {x + 20, y + 10, 2},
          {x + 20, y + 20, 2}, {x + 10, y + 20, 3},
      };
      path.insert(path.end(), cell.begin(), cell.end());
      // More outline detail per cell: a second ring of short straight pieces.
      path.push_back({x + 35, y, 6});
      for (int k = 1; k < 12; ++k) path.push_back({x + 35 + (k % 2), y + 2 * k, 2});
      path.back().kind = 3;
    }
  }
  return path;
}

// A traced corpus page beside the checkout: the path in document units and the canvas
// size from the PBM header. False when the files are missing.
bool LoadTracedPage(const std::string& name, BezierPath& path, int32_t& width, int32_t& height) {
  const std::string base = std::string(VORLA_SHARED_DIR) + "/golden/" + name;
  std::ifstream pbm(base + ".pbm", std::ios::binary);
  std::ifstream txt(base + ".txt");
  std::string magic;
  if (!(pbm >> magic >> width >> height) || magic != "P4") return false;
  TAG_BezierArray p;
  while (txt >> p.x >> p.y >> p.kind) path.push_back(p);
  return !path.empty();
}

// page 0: the synthetic A4 grid; page 1: a traced corpus page of some forty thousand points.
struct Fixture {
  explicit Fixture(int64_t page) {
    int32_t width = 0, height = 0;
    if (page == 1 && LoadTracedPage("lept_feyn", doc, width, height)) {
      host = PageHost(width, height);
    } else {
      ok = page == 0;
      doc = Page();
    }
    engine.SetHost(&host);
    engine.LoadPath(doc);
  }
  // A pixel on a straight segment away from its ends, or (5, 5) when none is found.
  Point SegmentClick() const {
    const auto& pts = engine.Base();
    for (size_t k = 1; k < pts.size(); ++k) {
      if (PointType(pts[k].kind) != PT_LINETO || !(PointType(pts[k - 1].kind) & PT_LINETO))
        continue;
      const Point a{UnitsToPixels(pts[k - 1].x, 400, 100), UnitsToPixels(pts[k - 1].y, 400, 100)};
      const Point b{UnitsToPixels(pts[k].x, 400, 100), UnitsToPixels(pts[k].y, 400, 100)};
      if (std::abs(a.x - b.x) + std::abs(a.y - b.y) < 14) continue;
      const Point m{(a.x + b.x) / 2, (a.y + b.y) / 2};
      int32_t first = -1, last = -1;
      if (engine.HitTestSegment(m.x, m.y, 6, &first, &last) == 1 && k > pts.size() / 2) return m;
    }
    return {5, 5};
  }
  bool ok = true;
  PageHost host;
  CEditBezier engine;
  BezierPath doc;
};

void BM_StorePathWithAnchorBitmap(benchmark::State& state) {
  Fixture f(state.range(0));
  if (!f.ok) return state.SkipWithError("no traced page");
  for (auto _ : state) {
    f.engine.StorePath(f.doc);
    benchmark::DoNotOptimize(f.engine.AnchorBitmap().Bytes().data());
  }
  state.counters["points"] = static_cast<double>(f.doc.size());
}
BENCHMARK(BM_StorePathWithAnchorBitmap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_HitTestPathPoint(benchmark::State& state) {
  Fixture f(state.range(0));
  if (!f.ok) return state.SkipWithError("no traced page");
  const auto& mid = f.doc[f.doc.size() / 2];
  for (auto _ : state) benchmark::DoNotOptimize(HitTestPathPoint(f.doc, mid.x + 1, mid.y, 100));
}
BENCHMARK(BM_HitTestPathPoint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// range 0: the page; range 1: 0 a click on a segment in the second half of the path, 1 a
// click on empty ground near the corner, which walks every loop and draws none.
void BM_HitTestSegment(benchmark::State& state) {
  Fixture f(state.range(0));
  if (!f.ok) return state.SkipWithError("no traced page");
  const Point click = state.range(1) == 0 ? f.SegmentClick() : Point{5, 5};
  const int32_t x = click.x, y = click.y;
  int32_t hits = 0;
  for (auto _ : state) {
    int32_t first = -1, last = -1;
    f.engine.HitTestSegment(x, y, 6, &first, &last);
    hits += first >= 0;
  }
  state.counters["hit"] = hits > 0 ? 1 : 0;
}
BENCHMARK(BM_HitTestSegment)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

// Every loop selected: the largest region a move can start with.
void BM_MakeMoveRegion(benchmark::State& state) {
  Fixture f(state.range(0));
  if (!f.ok) return state.SkipWithError("no traced page");
  f.engine.SelectLoopsInRect({0, 0, 100000, 100000});
  for (auto _ : state) benchmark::DoNotOptimize(f.engine.MakeMoveRegion());
}
BENCHMARK(BM_MakeMoveRegion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// range 0: the page; range 1: 0 recording every call, 1 counting only (the drawing cost
// without the recorder).
void BM_DrawPath(benchmark::State& state) {
  Fixture f(state.range(0));
  if (!f.ok) return state.SkipWithError("no traced page");
  RecordingSurface surface(state.range(1) == 0);
  for (auto _ : state) {
    surface.Clear();
    f.engine.DrawPath(surface, 400, 100);
    benchmark::DoNotOptimize(surface.CallCount());
  }
  state.counters["calls"] = static_cast<double>(surface.CallCount());
}
BENCHMARK(BM_DrawPath)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
