// The faithful tracer's cost against work, beside the outline extraction's: the reference
// pages and every corpus page the imaging kit reads, then synthetic rasters that grow in one
// direction at a time, and the fidelity measure on a full page. Counters give the segments,
// the share of them that are curves, and the differing pixels where measured.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/FaithfulTrace.h"
#include "core/FaithfulTrace_p.h"
#include "core/Fidelity.h"
#include "core/Pbm.h"
#include "imaging/ImagingKit.h"

#include "BenchPages.h"

namespace {

using vorla::BezierPath;
using vorla::MonoCanvas;
using vorla::bench::CorpusFiles;
using vorla::bench::LoadCorpusCanvas;
using vorla::bench::ReadPage;

vorla::MonoBitmapRef Picture(const MonoCanvas& canvas) {
  vorla::MonoBitmapRef ref = canvas.Ref();
  ref.width = canvas.imageWidth;
  return ref;
}

struct Counts {
  size_t lines = 0, curves = 0;
};

Counts CountSegments(const BezierPath& path) {
  struct Counter : vorla::PathVisitor {
    Counts c;
    void LineTo(size_t) override { ++c.lines; }
    void BezierTo(size_t) override { ++c.curves; }
  } counter;
  vorla::WalkPath(path, counter);
  return counter.c;
}

void Run(benchmark::State& state, const MonoCanvas& canvas) {
  BezierPath path;
  vorla::FaithfulOptions options;
  options.resolution = 2;  // the fine grid: 127 units to the pixel
  for (auto _ : state) {
    vorla::TraceFaithful(Picture(canvas), options, path);
    benchmark::DoNotOptimize(path.data());
  }
  const double pixels = static_cast<double>(canvas.imageWidth) * canvas.height;
  const Counts c = CountSegments(path);
  state.counters["Mpx"] = pixels / 1e6;
  state.counters["loops"] = static_cast<double>(vorla::CountLoops(path));
  state.counters["segments"] = static_cast<double>(c.lines + c.curves);
  state.counters["curve%"] = c.lines + c.curves ? 100.0 * static_cast<double>(c.curves) /
                                                      static_cast<double>(c.lines + c.curves)
                                                : 0;
  state.counters["px/s"] =
      benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate);
}

void GoldenPage(benchmark::State& state, const std::string& name) {
  const auto file = std::filesystem::path(VORLA_SHARED_DIR) / "golden" / (name + ".pbm");
  MonoCanvas canvas;
  std::string why;
  if (!ReadPage(file, canvas, why)) {
    state.SkipWithError((file.string() + ": " + why).c_str());
    return;
  }
  Run(state, canvas);
}

void CorpusPage(benchmark::State& state, const std::filesystem::path& file) {
  MonoCanvas canvas;
  std::string why;
  if (!LoadCorpusCanvas(file, canvas, why)) {
    state.SkipWithError((file.filename().string() + ": " + why).c_str());
    return;
  }
  Run(state, canvas);
}

// A corpus page with the fitting shared by range(0) workers in jobs of range(1) turning
// corners, in wall time: what the pipeline between the walk and the workers gives.
void SharedWork(benchmark::State& state, const std::filesystem::path& file) {
  MonoCanvas canvas;
  std::string why;
  if (!LoadCorpusCanvas(file, canvas, why)) {
    state.SkipWithError((file.filename().string() + ": " + why).c_str());
    return;
  }
  vorla::FaithfulWork work;
  work.workers = static_cast<size_t>(state.range(0));
  work.jobVertices = static_cast<size_t>(state.range(1));
  vorla::FaithfulOptions options;
  options.resolution = 2;
  BezierPath path;
  for (auto _ : state) {
    vorla::TraceFaithful(Picture(canvas), options, work, path);
    benchmark::DoNotOptimize(path.data());
  }
}

// A paper canvas for the synthetic shapes.
struct Page {
  MonoCanvas canvas;
  Page(int32_t width, int32_t height) {
    canvas.width = (width + 31) / 32 * 32;
    canvas.imageWidth = width;
    canvas.height = height;
    canvas.rowBytes = static_cast<size_t>(canvas.width / 8);
    canvas.bits.assign(canvas.rowBytes * static_cast<size_t>(height), 0xFF);
  }
  void Set(int32_t x, int32_t y, bool ink) {
    if (x < 0 || y < 0 || x >= canvas.imageWidth || y >= canvas.height) return;
    uint8_t& byte =
        canvas.bits[static_cast<size_t>(y) * canvas.rowBytes + static_cast<size_t>(x / 8)];
    const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
    byte = ink ? static_cast<uint8_t>(byte & ~bit) : static_cast<uint8_t>(byte | bit);
  }
  void Disc(double cx, double cy, double r, bool ink) {
    for (auto y = static_cast<int32_t>(cy - r) - 1; y <= static_cast<int32_t>(cy + r) + 1; ++y)
      for (auto x = static_cast<int32_t>(cx - r) - 1; x <= static_cast<int32_t>(cx + r) + 1; ++x)
        if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= r) Set(x, y, ink);
  }
};

// N rings (a disc with a counter) on a grid: pixels and boundary both grow with N.
void ManyRings(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  const auto across = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(n))));
  const int32_t cell = 48;
  Page page(across * cell + 8, (n + across - 1) / across * cell + 8);
  for (int32_t i = 0; i < n; ++i) {
    const double cx = 4 + (i % across) * cell + cell / 2.0,
                 cy = 4 + (i / across) * cell + cell / 2.0;
    page.Disc(cx, cy, 20, true);
    page.Disc(cx, cy, 8, false);
  }
  Run(state, page.canvas);
  state.SetComplexityN(n);
}

// One disc of radius N: a single smooth boundary of about 8 N pixel edges.
void BigDisc(benchmark::State& state) {
  const auto r = static_cast<double>(state.range(0));
  const auto side = static_cast<int32_t>(2 * r + 16);
  Page page(side, side);
  page.Disc(side / 2.0, side / 2.0, r, true);
  Run(state, page.canvas);
  state.SetComplexityN(state.range(0));
}

// The fidelity measure of a traced reference page: fill, compare and count the marks.
void MeasurePage(benchmark::State& state, const std::string& name) {
  const auto file = std::filesystem::path(VORLA_SHARED_DIR) / "golden" / (name + ".pbm");
  MonoCanvas canvas;
  std::string why;
  if (!ReadPage(file, canvas, why)) {
    state.SkipWithError((file.string() + ": " + why).c_str());
    return;
  }
  BezierPath path;
  vorla::FaithfulOptions options;
  options.resolution = 2;
  vorla::TraceFaithful(Picture(canvas), options, path);
  vorla::FidelityOptions measure;
  measure.unitsPerPixel = 127;
  vorla::FidelityReport report;
  for (auto _ : state) {
    vorla::MeasureFidelity(Picture(canvas), path, measure, report);
    benchmark::DoNotOptimize(report.differingPixels);
  }
  state.counters["differing"] = static_cast<double>(report.differingPixels);
  state.counters["differing%ink"] = 100.0 * report.differingShare;
  state.counters["marks_lost"] = static_cast<double>(report.specksLost + report.holesFilled);
}

}  // namespace

int main(int argc, char** argv) {
  for (const char* name : {"lept_feyn", "lept_bois-2", "lept_harmoniam-11", "lept_patent",
                           "lept_table.15", "tess_phototest"})
    benchmark::RegisterBenchmark((std::string("Faithful/golden/") + name).c_str(), GoldenPage,
                                 std::string(name))
        ->Unit(benchmark::kMillisecond);
  for (const auto& file : CorpusFiles())
    benchmark::RegisterBenchmark(("Faithful/corpus/" + file.filename().string()).c_str(),
                                 CorpusPage, file)
        ->Unit(benchmark::kMillisecond);
  for (const char* name : {"dewarp_boston_cooking_a.jpg", "lept_feyn.tif", "lept_scots-frag.tif"})
    benchmark::RegisterBenchmark((std::string("Faithful/workers/") + name).c_str(), SharedWork,
                                 std::filesystem::path(VORLA_SHARED_DIR) / "corpus" / name)
        ->ArgsProduct({{1, 2, 4, 8}, {1 << 10, 1 << 11, 1 << 12, 1 << 14}})
        ->ArgNames({"workers", "job"})
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Faithful/ManyRings", ManyRings)
      ->RangeMultiplier(4)
      ->Range(16, 1024)
      ->Complexity(benchmark::oN)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Faithful/BigDisc", BigDisc)
      ->RangeMultiplier(4)
      ->Range(32, 2048)
      ->Complexity()
      ->Unit(benchmark::kMillisecond);
  for (const char* name : {"lept_feyn", "tess_phototest"})
    benchmark::RegisterBenchmark((std::string("Fidelity/golden/") + name).c_str(), MeasurePage,
                                 std::string(name))
        ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
