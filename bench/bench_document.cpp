// The document's memory and time on an A4 colour scan at 400 dpi: what it holds after
// opening, after five threshold changes (each with its undo snapshot), after a rotation, and
// the peak on the way; and the time of each step.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "BenchPages.h"
#include "document/HeadlessView.h"
#include "document/VorlaScanDoc.h"
#include "imaging/ImagingKit.h"

// Live and peak heap bytes of this program, counted at operator new and delete. Every image
// lives in a std::vector, so this sees all of them.
namespace {

std::atomic<size_t> g_live{0};
std::atomic<size_t> g_peak{0};
constexpr size_t kHeader = alignof(std::max_align_t);

void* CountedAlloc(size_t n) {
  void* raw = std::malloc(n + kHeader);
  if (!raw) throw std::bad_alloc();
  *static_cast<size_t*>(raw) = n;
  const size_t live = g_live.fetch_add(n) + n;
  size_t peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
  return static_cast<char*>(raw) + kHeader;
}

void CountedFree(void* p) noexcept {
  if (!p) return;
  void* raw = static_cast<char*>(p) - kHeader;
  g_live.fetch_sub(*static_cast<size_t*>(raw));
  std::free(raw);
}

}  // namespace

void* operator new(size_t n) { return CountedAlloc(n); }
void* operator new[](size_t n) { return CountedAlloc(n); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, size_t) noexcept { CountedFree(p); }

namespace vorla {
namespace {

using bench::MakeA4Scan;

double MiB(size_t bytes) { return double(bytes) / (1024.0 * 1024.0); }

// The memory report: the whole sequence once per iteration, counters in MiB.
void BM_DocumentMemory(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const size_t base = g_live.load();
    g_peak.store(base);
    state.ResumeTiming();
    {
      HeadlessView view;
      CVorlaScanDoc doc;
      doc.SetView(&view);
      {
        const IKImage scan = MakeA4Scan();  // the loaded file, handed over like a load
        doc.OpenPicture(scan, "a4");
      }
      const size_t opened = g_live.load() - base;
      for (int i = 0; i < 5; ++i) {
        doc.PushUndo();
        doc.SetThreshold(static_cast<uint8_t>(100 + 10 * i));
      }
      const size_t thresholds = g_live.load() - base;
      const size_t beforeRotation = g_live.load();
      g_peak.store(beforeRotation);
      doc.RotatePicture(250);
      const size_t rotated = g_live.load() - base;
      const size_t rotationPeak = g_peak.load() - beforeRotation;
      state.counters["open_MiB"] = MiB(opened);
      state.counters["thresholds_MiB"] = MiB(thresholds);
      state.counters["thresholds_added_pct"] =
          100.0 * (double(thresholds) - double(opened)) / double(opened);
      state.counters["rotation_MiB"] = MiB(rotated);
      state.counters["rotation_transient_MiB"] = MiB(rotationPeak);
      IKImageInfo src, canvas;
      IKGetImageType(doc.GetSourceImage(), &src);
      IKGetImageType(doc.GetCanvasImage(), &canvas);
      state.counters["new_source_canvas_MiB"] =
          MiB(doc.GetSourceImage().Size() + doc.GetCanvasImage().Size());
      state.counters["peak_MiB"] = MiB(g_peak.load() > base ? g_peak.load() - base : 0);
      benchmark::DoNotOptimize(doc.GetBinaryImage().Data());
    }
  }
}
BENCHMARK(BM_DocumentMemory)->Unit(benchmark::kMillisecond)->Iterations(2);

// Time of the steps on their own.
class A4Fixture : public benchmark::Fixture {
 public:
  void SetUp(const benchmark::State&) override {
    doc.SetView(&view);
    scan = MakeA4Scan();
  }
  void TearDown(const benchmark::State&) override {
    doc.ClearAll();
    scan.Reset();
  }
  HeadlessView view;
  CVorlaScanDoc doc;
  IKImage scan;
};

BENCHMARK_DEFINE_F(A4Fixture, OpenPicture)(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(doc.OpenPicture(scan, "a4"));
}
BENCHMARK_REGISTER_F(A4Fixture, OpenPicture)->Unit(benchmark::kMillisecond);

BENCHMARK_DEFINE_F(A4Fixture, ThresholdStep)(benchmark::State& state) {
  doc.OpenPicture(scan, "a4");
  uint8_t t = 100;
  for (auto _ : state) {
    doc.PushUndo();
    benchmark::DoNotOptimize(doc.SetThreshold(t));
    t = static_cast<uint8_t>(t == 150 ? 100 : t + 10);
  }
}
BENCHMARK_REGISTER_F(A4Fixture, ThresholdStep)->Unit(benchmark::kMillisecond);

BENCHMARK_DEFINE_F(A4Fixture, RotateAndUndo)(benchmark::State& state) {
  doc.OpenPicture(scan, "a4");
  for (auto _ : state) {
    benchmark::DoNotOptimize(doc.RotatePicture(250));
    doc.Undo();
  }
}
BENCHMARK_REGISTER_F(A4Fixture, RotateAndUndo)->Unit(benchmark::kMillisecond);

// Opening with a threshold and an angle: the steps a user takes (open, set the threshold,
// straighten), and the one pass a front end asks for when it knows both up front. Each
// iteration has a document of its own, so that no undo step of the last one is counted;
// the peak is the most memory held on the way, above what the scan itself holds.
void BM_OpenThresholdRotate(benchmark::State& state) {
  const bool onePass = state.range(0) != 0;
  const IKImage scan = MakeA4Scan();
  HeadlessView view;
  size_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = std::make_unique<CVorlaScanDoc>();
    doc->SetView(&view);
    const size_t base = g_live.load();
    g_peak.store(base);
    state.ResumeTiming();
    if (onePass) {
      benchmark::DoNotOptimize(doc->OpenPicture(scan, "a4", CVorlaScanDoc::PictureSetup{150, 250}));
    } else {
      doc->OpenPicture(scan, "a4");
      doc->SetThreshold(150);
      benchmark::DoNotOptimize(doc->RotatePicture(250));
    }
    state.PauseTiming();
    peak = std::max(peak, g_peak.load() - base);
    doc.reset();
    state.ResumeTiming();
  }
  state.counters["peak_MiB"] = MiB(peak);
}
BENCHMARK(BM_OpenThresholdRotate)
    ->ArgName("one_pass")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_DEFINE_F(A4Fixture, ExtractOutlines)(benchmark::State& state) {
  doc.OpenPicture(scan, "a4");
  for (auto _ : state) {
    benchmark::DoNotOptimize(doc.ExtractOutlines());
    state.PauseTiming();
    doc.Undo();
    state.ResumeTiming();
  }
}
BENCHMARK_REGISTER_F(A4Fixture, ExtractOutlines)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorla

BENCHMARK_MAIN();
