// A 200 mm square page (the test backend's largest) scanned at 400 dpi through SANE's test backend
// (in a configuration folder of our own, never a real device): the time from the start of the scan
// to the 24-bit picture, for each way a device may deliver it. The backend's own drawing of the
// test picture is part of the figure.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/ImagingKit.h"
#include "imaging/Scanner.h"

namespace vorla {
namespace {

// Points SANE at a folder listing only the test backend. SANE remembers the folder it first
// read for the rest of the process, so there is one, and each benchmark rewrites test.conf.
class TestBackendFolder {
 public:
  static TestBackendFolder& Get() {
    static TestBackendFolder folder;
    return folder;
  }
  void Configure(const std::vector<std::string>& settings) const {
    std::ofstream conf(m_folder / "test.conf");
    conf << "test-picture \"Color pattern\"\ntl_x 0.0\ntl_y 0.0\nbr_x 200.0\nbr_y 200.0\n";
    for (const std::string& s : settings) conf << s << "\n";
  }

 private:
  TestBackendFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorla-sane-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    m_folder = pattern;
    std::ofstream(m_folder / "dll.conf") << "test\n";
    setenv("SANE_CONFIG_DIR", m_folder.c_str(), 1);
  }
  ~TestBackendFolder() {
    std::error_code ec;
    if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ec);
  }

  std::filesystem::path m_folder;
};

// recordBits 0 leaves the mode and depth to the settings.
void ScanPage(benchmark::State& state, const std::vector<std::string>& settings,
              uint16_t recordBits) {
  TestBackendFolder::Get().Configure(settings);
  IKScannerHandle scanner = IKScanInitialize({"bench", "bench", "bench", "bench"});
  std::string source;
  if (!scanner || IKScanList(*scanner, &source) == 0) {
    state.SkipWithError("SANE's test backend is not installed");
    return;
  }
  IKScanSettings record = FillScanSettingsRecord();
  record[36] = uint8_t(recordBits);
  record[37] = uint8_t(recordBits >> 8);
  int64_t bytes = 0;
  for (auto _ : state) {
    IKImage picture;
    IKScanExec(*scanner, record, source,
               [&](const IKImage& image, int) {
                 picture = image;
                 return 0;
               },
               {});
    if (picture.IsNull()) {
      state.SkipWithError("the scan delivered no picture");
      return;
    }
    bytes += int64_t(picture.Size());
    benchmark::DoNotOptimize(picture.Data());
  }
  state.SetBytesProcessed(bytes);
}

// 3150 x 3150 pixels at 400 dpi.
BENCHMARK_CAPTURE(ScanPage, colour_one_pass, std::vector<std::string>{}, 24)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanPage, colour_three_pass, std::vector<std::string>{"three-pass true"}, 24)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanPage, colour_16_bits, std::vector<std::string>{"mode Color", "depth 16"}, 0)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorla

BENCHMARK_MAIN();
