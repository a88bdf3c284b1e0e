#pragma once
// The symbol file: one symbol record as bytes, in a versioned, checksummed format of our own
// (docs/symbol-file-format.md). Encoding and decoding only; reading and writing files is the
// document layer's.
//
// Layout, little-endian:
//   0    8      signature 89 'V' 'S' 'Y' 'M' 0D 0A 1A
//   8    4      format version (1)
//   12   4      point count n
//   16   256    the record header (EncodeSymbolHeader)
//   272  9 * n  points: x int32, y int32, point type uint8
//   272 + 9n 4  CRC-32 of every byte before it

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/SymbolRecord.h"

namespace vorla {

inline constexpr std::array<uint8_t, 8> kSymbolFileSignature = {0x89, 'V',  'S',  'Y',
                                                                'M',  0x0D, 0x0A, 0x1A};
inline constexpr uint32_t kSymbolFileVersion = 1;
inline constexpr size_t kSymbolFileHeaderOffset = 16;
inline constexpr size_t kSymbolFilePointsOffset = 272;
inline constexpr size_t kSymbolFilePointSize = 9;
// Everything but the points: signature, version, count, header and checksum.
inline constexpr size_t kSymbolFileFixedSize = 276;
// A limit on what a file may ask us to allocate; a traced A4 page at 400 dpi needs far fewer.
inline constexpr size_t kMaxSymbolFilePoints = 8'000'000;

// 276 + 9n bytes.
size_t SymbolFileSize(size_t pointCount);
// The largest file the decoder can accept, for readers that limit what they load.
inline constexpr size_t kMaxSymbolFileSize =
    kSymbolFileFixedSize + kSymbolFilePointSize * kMaxSymbolFilePoints;

// CRC-32 with the reflected polynomial 0xEDB88320, initial value and final xor 0xFFFFFFFF.
uint32_t Crc32(const uint8_t* data, size_t size);

// Checks what a symbol file may hold: header texts NUL-terminated, 0 <= width, height <=
// kMaxSymbolExtent (1 x 1 without points), count matching both buffers and within
// kMaxSymbolFilePoints, every type byte a point type, the loops well formed, and every point
// inside width x height (a file holds an outgoing record, whose points start at 0). 1 valid,
// 0 not (why says what).
int CheckSymbolFileRecord(const SymbolRecord& record, std::string* why = nullptr);

// The bytes of a file holding record; refuses (0, bytes emptied) a record that
// CheckSymbolFileRecord refuses, so that nothing is written that could not be read back.
int EncodeSymbolFile(const SymbolRecord& record, std::vector<uint8_t>* bytes,
                     std::string* why = nullptr);

// Decodes a whole file. 1 done; 0 refused with a reason in why, record untouched.
int DecodeSymbolFile(const uint8_t* data, size_t size, SymbolRecord* record,
                     std::string* why = nullptr);
inline int DecodeSymbolFile(const std::vector<uint8_t>& bytes, SymbolRecord* record,
                            std::string* why = nullptr) {
  return DecodeSymbolFile(bytes.data(), bytes.size(), record, why);
}

}  // namespace vorla
