#pragma once
// The pages the tracing benchmarks run on: the reference PBM pages and the corpus pictures,
// binarized as the document presents its canvas.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/Pbm.h"
#include "imaging/ImagingKit.h"

namespace vorla::bench {

// A PBM page as the command-line tools read it.
inline bool ReadPage(const std::filesystem::path& file, MonoCanvas& canvas, std::string& why) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
  return ReadPbm(bytes, canvas, why);
}

// The corpus pictures that the imaging kit reads, by name.
inline std::vector<std::filesystem::path> CorpusFiles() {
  std::vector<std::filesystem::path> files;
  const auto dir = std::filesystem::path(VORLA_SHARED_DIR) / "corpus";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".tif" || ext == ".tiff" || ext == ".png" || ext == ".jpg" || ext == ".bmp")
      files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// A corpus file binarized at the middle threshold, presented as the document presents its
// canvas: top row first, the raster width the row bytes times 8 (the padding is paper).
inline bool LoadCorpusCanvas(const std::filesystem::path& file, MonoCanvas& canvas,
                             std::string& why) {
  const IKImage picture = IKFileLoad(file.string(), {}, &why);
  if (!picture) return false;
  const IKImage bilevel = IKConvertColor(picture, 1, 128);
  if (!bilevel) {
    why = "cannot binarize";
    return false;
  }
  const auto& layout = bilevel.Layout();
  canvas.rowBytes = layout.stride;
  canvas.width = static_cast<int32_t>(layout.stride * 8);
  canvas.imageWidth = layout.width;
  canvas.height = layout.height;
  canvas.bits.resize(layout.stride * static_cast<size_t>(layout.height));
  for (int32_t y = 0; y < layout.height; ++y)
    std::memcpy(canvas.bits.data() + layout.stride * static_cast<size_t>(y), bilevel.RowFromTop(y),
                layout.stride);
  return true;
}

// A4 at 400 dpi, 24 bits: a light paper tone with dark blocks in lines, like printed text.
inline IKImage MakeA4Scan() {
  constexpr int32_t kW = 3307, kH = 4677;
  IKImage img = IKCreateImage(kW, kH, 24, 235, 232, 225);
  IKSetDpi(img, 400, 400);
  const DibLayout& l = img.Layout();
  uint8_t* px = img.MutableData() + l.pixelOffset;
  for (int32_t y = 300; y < kH - 300; ++y) {
    if ((y / 60) % 2 == 0 || y % 60 > 45) continue;
    uint8_t* row = px + size_t(y) * l.stride;
    for (int32_t x = 300; x < kW - 300; ++x) {
      if ((x / 25) % 3 == 2) continue;
      row[3 * x] = 40;
      row[3 * x + 1] = 50;
      row[3 * x + 2] = 60;
    }
  }
  return img;
}

}  // namespace vorla::bench
