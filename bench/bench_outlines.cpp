// Outline extraction cost against work: real pages, then synthetic rasters that grow in one
// direction at a time (more shapes on a page; one contour of growing length) so that the
// reported complexity shows whether cost stays linear in pixels plus boundary length.
//
// bench_outlines --export-pbm DIR writes every corpus page, binarized as the benchmark sees
// it, as DIR/NAME.pbm and exits; the potrace comparison runs both tools on those files.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/OutlineExtraction.h"
#include "core/OutlineExtraction_p.h"
#include "core/Pbm.h"
#include "imaging/ImagingKit.h"

#include "BenchPages.h"

namespace {

using vorla::BezierPath;
using vorla::MonoCanvas;
using vorla::bench::CorpusFiles;
using vorla::bench::LoadCorpusCanvas;
using vorla::bench::ReadPage;

// A paper canvas with ink drawn into it by the shape builders below.
struct Page {
  MonoCanvas canvas;
  Page(int32_t width, int32_t height) {
    canvas.width = (width + 31) / 32 * 32;
    canvas.imageWidth = width;
    canvas.height = height;
    canvas.rowBytes = static_cast<size_t>(canvas.width / 8);
    canvas.bits.assign(canvas.rowBytes * static_cast<size_t>(height), 0xFF);
  }
  void Ink(int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) return;
    canvas.bits[static_cast<size_t>(y) * canvas.rowBytes + static_cast<size_t>(x / 8)] &=
        static_cast<uint8_t>(~(0x80 >> (x % 8)));
  }
  void Box(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x) Ink(x, y);
  }
  void Disc(double cx, double cy, double r) {
    for (auto y = static_cast<int32_t>(cy - r); y <= static_cast<int32_t>(cy + r) + 1; ++y)
      for (auto x = static_cast<int32_t>(cx - r); x <= static_cast<int32_t>(cx + r) + 1; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) Ink(x, y);
  }
};

void Run(benchmark::State& state, const MonoCanvas& canvas,
         const vorla::ExtractionWork& work = vorla::MachineExtractionWork()) {
  BezierPath path;
  for (auto _ : state) {
    vorla::BitmapToOutlines(canvas.Ref(), work, path);
    benchmark::DoNotOptimize(path.data());
  }
  const double pixels = static_cast<double>(canvas.width) * canvas.height;
  state.counters["Mpx"] = pixels / 1e6;
  state.counters["points"] = static_cast<double>(path.size());
  state.counters["loops"] = static_cast<double>(vorla::CountLoops(path));
  state.counters["px/s"] =
      benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate);
}

// The reference pages, as the tool reads them.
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

// A reference page with the fitting shared by range(0) workers: the walk alone is what one
// more worker cannot shorten.
void GoldenPageWorkers(benchmark::State& state, const std::string& name) {
  const auto file = std::filesystem::path(VORLA_SHARED_DIR) / "golden" / (name + ".pbm");
  MonoCanvas canvas;
  std::string why;
  if (!ReadPage(file, canvas, why)) {
    state.SkipWithError((file.string() + ": " + why).c_str());
    return;
  }
  vorla::ExtractionWork work;
  work.workers = static_cast<size_t>(state.range(0));
  Run(state, canvas, work);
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

// Every corpus page as a P4 file of its binarized canvas (PBM black is ink).
int ExportPbm(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  for (const auto& file : CorpusFiles()) {
    MonoCanvas canvas;
    std::string why;
    if (!LoadCorpusCanvas(file, canvas, why)) {
      std::fprintf(stderr, "export: %s skipped: %s\n", file.filename().c_str(), why.c_str());
      continue;
    }
    std::ofstream out(dir / (file.stem().string() + ".pbm"), std::ios::binary);
    out << "P4\n" << canvas.width << ' ' << canvas.height << '\n';
    std::vector<char> row(canvas.rowBytes);
    for (int32_t y = 0; y < canvas.height; ++y) {
      const uint8_t* src = canvas.bits.data() + canvas.rowBytes * static_cast<size_t>(y);
      for (size_t i = 0; i < canvas.rowBytes; ++i) row[i] = static_cast<char>(~src[i]);
      out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    if (!out) {
      std::fprintf(stderr, "export: cannot write %s\n", dir.c_str());
      return 1;
    }
  }
  return 0;
}

// N rings (a disc with a counter) on a grid: pixels and boundary both grow with N.
void ManyShapes(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  const auto across = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(n))));
  const int32_t cell = 48;
  Page page(across * cell + 8, (n + across - 1) / across * cell + 8);
  for (int32_t i = 0; i < n; ++i) {
    const double cx = 4 + (i % across) * cell + cell / 2.0,
                 cy = 4 + (i / across) * cell + cell / 2.0;
    page.Disc(cx, cy, 20);
    for (auto y = static_cast<int32_t>(cy) - 8; y <= static_cast<int32_t>(cy) + 8; ++y)
      for (auto x = static_cast<int32_t>(cx) - 8; x <= static_cast<int32_t>(cx) + 8; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= 64)
          page.canvas
              .bits[static_cast<size_t>(y) * page.canvas.rowBytes + static_cast<size_t>(x / 8)] |=
              static_cast<uint8_t>(0x80 >> (x % 8));
  }
  Run(state, page.canvas);
  state.SetComplexityN(n);
}

// One serpentine stroke 4 pixels thick whose length grows with N rows of 1000 pixels: one
// contour of about 2 N thousand steps, mostly straight runs with round turns.
void Serpentine(benchmark::State& state) {
  const auto rows = static_cast<int32_t>(state.range(0));
  Page page(1016, rows * 12 + 16);
  for (int32_t r = 0; r < rows; ++r) {
    const int32_t y = 8 + r * 12;
    page.Box(8, y, 1007, y + 3);
    if (r + 1 < rows) {
      const int32_t x = r % 2 == 0 ? 1004 : 8;
      page.Box(x, y, x + 3, y + 15);
    }
  }
  Run(state, page.canvas);
  state.SetComplexityN(rows);
}

// One disc of radius N: a single smooth contour of about 2πN steps on about 4 N² pixels,
// so linear cost shows here as N² with a steady px/s.
void BigDisc(benchmark::State& state) {
  const auto r = static_cast<double>(state.range(0));
  const auto side = static_cast<int32_t>(2 * r + 16);
  Page page(side, side);
  page.Disc(side / 2.0, side / 2.0, r);
  Run(state, page.canvas);
  state.SetComplexityN(state.range(0));
}

// A comb whose N teeth grow longer one by one, on about 48 N² pixels with a contour of about
// 8 N² steps. The teeth look like a case for deeply nested simplification splits, but the
// chord of a span soon runs along the tips and the splits stay balanced: a steady px/s.
void GrowingComb(benchmark::State& state) {
  const auto teeth = static_cast<int32_t>(state.range(0));
  const int32_t pitch = 6;
  const int32_t longest = 8 * teeth;
  Page page(teeth * pitch + 24, longest + 32);
  const int32_t base = longest + 16;
  page.Box(8, base, teeth * pitch + 12, base + 5);
  for (int32_t t = 0; t < teeth; ++t)
    page.Box(10 + t * pitch, base - 8 * (t + 1), 12 + t * pitch, base);
  Run(state, page.canvas);
  state.SetComplexityN(teeth);
}

// A spiral stroke of N turns, 3 pixels of ink and 3 of paper a turn: one contour of about
// 38 N² steps on about 144 N² pixels. The simplification's first split on a span from the
// outer end to the centre lands on the outermost turn, so each nesting level takes off
// about half a turn and the splits nest about 2 N deep over spans of most of the contour:
// its cost grows as N³, the contour's length to the power 1.5.
void Spiral(benchmark::State& state) {
  const auto turns = static_cast<double>(state.range(0));
  const double spacing = 6, outer = spacing * turns;
  const auto side = static_cast<int32_t>(2 * outer + 16);
  Page page(side, side);
  const double c = side / 2.0;
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x) {
      const double dx = x - c, dy = y - c, r = std::hypot(dx, dy);
      if (r > outer) continue;
      const double turn = (std::atan2(dy, dx) + 3.14159265358979) / (2 * 3.14159265358979);
      const double phase = (r - spacing * turn) / spacing;
      if (phase - std::floor(phase) < 0.5) page.Ink(x, y);
    }
  Run(state, page.canvas);
  state.SetComplexityN(state.range(0));
}

void RegisterAll() {
  for (const char* name : {"lept_feyn", "lept_patent", "lept_bois-2", "lept_harmoniam-11",
                           "lept_table.15", "tess_phototest"})
    benchmark::RegisterBenchmark((std::string("GoldenPage/") + name).c_str(), GoldenPage,
                                 std::string(name))
        ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("GoldenPageWorkers/lept_feyn", GoldenPageWorkers,
                               std::string("lept_feyn"))
      ->Arg(1)
      ->Arg(2)
      ->Arg(4)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  for (const auto& file : CorpusFiles())
    benchmark::RegisterBenchmark(("CorpusPage/" + file.filename().string()).c_str(), CorpusPage,
                                 file)
        ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ManyShapes", ManyShapes)
      ->RangeMultiplier(4)
      ->Range(16, 4096)
      ->Complexity()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Serpentine", Serpentine)
      ->RangeMultiplier(4)
      ->Range(4, 1024)
      ->Complexity()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BigDisc", BigDisc)
      ->RangeMultiplier(2)
      ->Range(64, 4096)
      ->Complexity()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("GrowingComb", GrowingComb)
      ->RangeMultiplier(2)
      ->Range(16, 1024)
      ->Complexity()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Spiral", Spiral)
      ->RangeMultiplier(2)
      ->Range(8, 256)
      ->Complexity()
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--export-pbm") return ExportPbm(argv[2]);
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
