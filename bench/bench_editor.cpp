// The editing engine on a full page: an A4 canvas at 400 dpi holding a few thousand small
// loops of straight and curved segments (tens of thousands of points). Every operation here
// runs once per pointer event or repaint, so each should stay well under a display frame.

#include <benchmark/benchmark.h>

#include "core/Units.h"
#include "editor/EditBezier.h"
#include "editor/RecordingSurface.h"

namespace {

using namespace vorla;

// 210 × 297 mm at 400 dpi.
class PageHost : public IEditorHost {
 public:
  PageHost() {
    m_info.bitsPerPixel = 1;
    m_info.width = 3307;
    m_info.height = 4677;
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
          {x - 1, y + 4, 4},   {x, y, 5},
          {x + 10, y + 10, 6}, {x + 20, y + 10, 2}, {x + 20, y + 20, 2}, {x + 10, y + 20, 3},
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

struct Fixture {
  Fixture() : doc(Page()) {
    engine.SetHost(&host);
    engine.LoadPath(doc);
  }
  PageHost host;
  CEditBezier engine;
  BezierPath doc;
};

void BM_StorePathWithAnchorBitmap(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    f.engine.StorePath(f.doc);
    benchmark::DoNotOptimize(f.engine.AnchorBitmap().Bytes().data());
  }
  state.counters["points"] = static_cast<double>(f.doc.size());
}
BENCHMARK(BM_StorePathWithAnchorBitmap)->Unit(benchmark::kMillisecond);

void BM_HitTestPathPoint(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) benchmark::DoNotOptimize(HitTestPathPoint(f.doc, 1085, 1460, 100));
}
BENCHMARK(BM_HitTestPathPoint)->Unit(benchmark::kMillisecond);

// range 0: a click on a segment in the middle of the page; 1: a click on empty ground,
// which walks every loop.
void BM_HitTestSegment(benchmark::State& state) {
  Fixture f;
  const uint16_t r = 400;
  const int32_t x = UnitsToPixels(state.range(0) == 0 ? 1065 : 1103, r, 100);
  const int32_t y = UnitsToPixels(state.range(0) == 0 ? 1359 : 1380, r, 100);
  int32_t hits = 0;
  for (auto _ : state) {
    int32_t first = -1, last = -1;
    f.engine.HitTestSegment(x, y, 6, &first, &last);
    hits += first >= 0;
  }
  state.counters["hit"] = hits > 0 ? 1 : 0;
}
BENCHMARK(BM_HitTestSegment)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Every loop selected: the largest region a move can start with.
void BM_MakeMoveRegion(benchmark::State& state) {
  Fixture f;
  f.engine.SelectLoopsInRect({0, 0, 3000, 3000});
  for (auto _ : state) benchmark::DoNotOptimize(f.engine.MakeMoveRegion());
}
BENCHMARK(BM_MakeMoveRegion)->Unit(benchmark::kMillisecond);

// range 0: recording every call; 1: counting only (the drawing cost without the recorder).
void BM_DrawPath(benchmark::State& state) {
  Fixture f;
  RecordingSurface surface(state.range(0) == 0);
  for (auto _ : state) {
    surface.Clear();
    f.engine.DrawPath(surface, 400, 100);
    benchmark::DoNotOptimize(surface.CallCount());
  }
  state.counters["calls"] = static_cast<double>(surface.CallCount());
}
BENCHMARK(BM_DrawPath)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
