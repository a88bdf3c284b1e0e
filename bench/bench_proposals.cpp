// Speed of what the program proposes and exports: the automatic threshold and the skew
// estimate on an A4 page at 400 dpi, and the drawings of a traced corpus page; and how close
// the skew estimate comes on turned corpus pages.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/DxfExport.h"
#include "document/DrawingFiles.h"
#include "document/HeadlessView.h"
#include "document/VorlaScanDoc.h"
#include "imaging/ImagingKit.h"
#include "imaging/PageAnalysis.h"

namespace vorla {
namespace {

constexpr int32_t kA4Width = 3307;   // 210 mm at 400 dpi
constexpr int32_t kA4Height = 4677;  // 297 mm at 400 dpi

// A colour A4 page of text: lines of dark blue word blocks on cream paper, sloping by
// degrees, with a little noise in every pixel.
IKImage ColourTextPage(double degrees) {
  IKImage page = IKCreateImage(kA4Width, kA4Height, 24, 250, 240, 215);
  uint8_t* data = page.MutableData();
  const DibLayout& l = page.Layout();
  const double slope = std::tan(degrees * 3.14159265358979 / 180);
  uint32_t noise = 1;
  for (int32_t y = 0; y < kA4Height; ++y) {
    uint8_t* row = data + l.pixelOffset + size_t(kA4Height - 1 - y) * l.stride;
    for (int32_t x = 0; x < kA4Width; ++x) {
      const double along = y - (x - kA4Width / 2) * slope - 300;
      const int line = int(std::floor(along / 90));
      const bool ink = line >= 0 && line < 44 && along - 90 * line < 40 && x > 250 &&
                       x < kA4Width - 250 && (x / 18 + line * 7) % 13 < 10;
      noise = noise * 1103515245u + 12345u;
      const int n = int((noise >> 16) % 21) - 10;
      const int b = ink ? 90 : 215, g = ink ? 40 : 240, r = ink ? 30 : 250;
      row[3 * x] = uint8_t(std::clamp(b + n, 0, 255));
      row[3 * x + 1] = uint8_t(std::clamp(g + n, 0, 255));
      row[3 * x + 2] = uint8_t(std::clamp(r + n, 0, 255));
    }
  }
  return page;
}

void AutoThresholdA4(benchmark::State& state) {
  const IKImage page = ColourTextPage(0);
  int t = 0;
  for (auto _ : state) {
    t = IKAutoThreshold(page);
    benchmark::DoNotOptimize(t);
  }
  state.SetLabel("threshold " + std::to_string(t));
}
BENCHMARK(AutoThresholdA4)->Unit(benchmark::kMillisecond);

void SkewEstimateA4(benchmark::State& state) {
  const IKImage colour = ColourTextPage(double(state.range(0)) / 100);
  const IKImage page = IKConvertColor(colour, 1, IKAutoThreshold(colour));
  IKSkewEstimate estimate;
  for (auto _ : state) {
    IKEstimateSkew(page, &estimate);
    benchmark::DoNotOptimize(estimate.angle);
  }
  state.SetLabel("estimate " + std::to_string(estimate.angle) + ", confidence " +
                 std::to_string(estimate.confidence).substr(0, 4));
}
BENCHMARK(SkewEstimateA4)->Arg(0)->Arg(300)->Arg(-1200)->Unit(benchmark::kMillisecond);

// Accuracy rather than speed: a corpus page turned by our own rotation through -12 to +12
// degrees, and how far each estimate lands from the turn plus the page's own lean (the
// median over the turns). Reported as counters, in hundredths of a degree.
void SkewAccuracy(benchmark::State& state, const char* name) {
  const std::string path = std::string(VORLA_SHARED_DIR) + "/corpus/" + name;
  if (!std::filesystem::exists(path)) {
    state.SkipWithError("corpus file missing");
    return;
  }
  IKImage page = IKFileLoad(path, IKProgress{});
  if (page && page.Layout().bitCount != 1) page = IKConvertColor(page, 1, IKAutoThreshold(page));
  const int32_t turns[] = {-1200, -1150, -900, -700, -650, -420, -300, -210, -137,
                           -90,   -50,   -20,  15,   25,   35,   50,   75,   160,
                           280,   313,   510,  760,  800,  990,  1200};
  std::vector<int32_t> offsets;
  double lowest = 1;
  for (auto _ : state) {
    offsets.clear();
    for (const int32_t turn : turns) {
      IKImage extra;
      IKSkewEstimate estimate;
      IKEstimateSkew(IKRotation(page, -turn, 0, 255, 255, 255, &extra), &estimate);
      offsets.push_back(estimate.angle - turn);
      lowest = std::min(lowest, estimate.confidence);
    }
  }
  std::vector<int32_t> sorted = offsets;
  std::sort(sorted.begin(), sorted.end());
  const int32_t own = sorted[sorted.size() / 2];
  int32_t worst = 0;
  for (const int32_t o : offsets) worst = std::max(worst, std::abs(o - own));
  state.counters["worst_error"] = worst;
  state.counters["own_lean"] = own;
  state.counters["lowest_confidence"] = lowest;
  state.SetLabel(name);
}
BENCHMARK_CAPTURE(SkewAccuracy, feyn, "lept_feyn.tif")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(SkewAccuracy, shearer, "lept_shearer.148.tif")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(SkewAccuracy, phototest, "tess_phototest.tif")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(SkewAccuracy, table, "lept_table.15.tif")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(SkewAccuracy, scots, "lept_scots-frag.tif")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(SkewAccuracy, lucasta, "lept_lucasta.047.jpg")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(SkewAccuracy, huck_finn, "ocrmypdf_c02-22.jpg")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// The symbol data of a dense corpus page, traced as the program traces it.
struct TracedPage {
  HeadlessView view;
  CVorlaScanDoc doc;
  bool ok = false;
  explicit TracedPage(const char* name) {
    const std::string path = std::string(VORLA_SHARED_DIR) + "/corpus/" + name;
    if (!std::filesystem::exists(path)) return;
    doc.SetView(&view);
    ok = doc.OpenPicture(IKFileLoad(path, IKProgress{}), name) == 1 && doc.ExtractOutlines() == 1;
    doc.CopyPathToSymbolRecord();
  }
};

enum class Drawing { kPdf, kEps, kDxf };

void ExportCorpusPage(benchmark::State& state, const char* name, Drawing drawing) {
  static TracedPage page(name);
  if (!page.ok) {
    state.SkipWithError("corpus file missing or not traced");
    return;
  }
  const std::string file = (std::filesystem::temp_directory_path() / "vorla_bench_export").string();
  for (auto _ : state) {
    const int r = drawing == Drawing::kPdf   ? SavePdfFile(file, page.doc.GetSymbol())
                  : drawing == Drawing::kEps ? SaveEpsFile(file, page.doc.GetSymbol())
                                             : SaveDxfFile(file, page.doc.GetSymbol());
    if (r != 1) state.SkipWithError("write failed");
  }
  std::filesystem::remove(file);
  state.SetLabel(std::string(name) + ", " + std::to_string(page.doc.GetPath().size()) + " points");
}
BENCHMARK_CAPTURE(ExportCorpusPage, pdf, "lept_scots-frag.tif", Drawing::kPdf)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExportCorpusPage, eps, "lept_scots-frag.tif", Drawing::kEps)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExportCorpusPage, dxf, "lept_scots-frag.tif", Drawing::kDxf)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorla

BENCHMARK_MAIN();
