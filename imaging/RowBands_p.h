#pragma once
// Work over the rows of a large picture split into bands that run side by side.

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

namespace vorla {

// Bands hold at least this many bytes: below it, starting a thread costs
// more than the band's share of the work saves.
constexpr size_t kLeastBandBytes = size_t(1) << 19;
constexpr unsigned kMostRowBands = 8;

// work(begin, end) over the rows [0, rows) in bands whose starts are multiples of align, run
// side by side when the rows hold enough bytes; returns when every band is done. Bands never
// share a row, so work may write its own rows freely.
template <class Work>
void ForRowBands(int32_t rows, size_t bytesPerRow, int32_t align, Work&& work) {
  const size_t byBytes = size_t(rows) * bytesPerRow / kLeastBandBytes;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const auto bands = static_cast<int32_t>(std::min<size_t>({byBytes, cores, kMostRowBands}));
  if (bands <= 1) {
    work(0, rows);
    return;
  }
  int32_t step = (rows + bands - 1) / bands;
  step = (step + align - 1) / align * align;
  std::vector<std::thread> helpers;
  helpers.reserve(size_t(bands));
  int32_t next = step;  // the first band is the calling thread's own
  try {
    for (; next < rows; next += step) {
      const int32_t begin = next, end = std::min(rows, next + step);
      helpers.emplace_back([&work, begin, end] { work(begin, end); });
    }
  } catch (const std::system_error&) {
    // No more threads to be had: the bands not started are done here.
  }
  work(0, std::min(rows, step));
  for (; next < rows; next += step) work(next, std::min(rows, next + step));
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace vorla
