#pragma once
// The symbol record the document holds and exchanges with symbol files, the outgoing record
// derived from it, and the flat exchange block sent to the host application.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Geometry.h"
#include "core/Path.h"

namespace vorla {

// The record's 256-byte header, in this order and these widths (little-endian on the wire).
struct SymbolHeader {
  char name[64] = {};     // NUL-terminated creator name
  char version[16] = {};  // NUL-terminated version text
  int32_t width = 0;      // document units
  int32_t height = 0;
  uint8_t reserved[168] = {};  // belongs to the symbol library and the host; passed through
};
static_assert(sizeof(SymbolHeader) == 256, "the record header is 256 bytes");

inline constexpr const char* kCreatorName = "Vorla Trelmond";
inline constexpr const char* kCreatorVersion = "Ver.0.00";

// The holder owns both buffers; empty vectors stand for null buffers.
struct SymbolRecord {
  SymbolHeader header;
  int32_t count = 0;
  std::vector<Point> points;     // count pairs, document units
  std::vector<uint8_t> kinds;    // count point types (bits 0-7)
};

// The header as the 256 bytes it occupies in files and blocks, and back.
std::array<uint8_t, 256> EncodeSymbolHeader(const SymbolHeader& header);
SymbolHeader DecodeSymbolHeader(const uint8_t* bytes);

}  // namespace vorla
