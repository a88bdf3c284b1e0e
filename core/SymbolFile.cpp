#include "core/SymbolFile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/Path.h"

namespace vorla {

namespace {

constexpr size_t kVersionOffset = 8;
constexpr size_t kCountOffset = 12;

void PutUint32(uint8_t* at, uint32_t u) {
  at[0] = static_cast<uint8_t>(u);
  at[1] = static_cast<uint8_t>(u >> 8);
  at[2] = static_cast<uint8_t>(u >> 16);
  at[3] = static_cast<uint8_t>(u >> 24);
}

uint32_t GetUint32(const uint8_t* at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

int Refuse(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return 0;
}

std::string Num(size_t n) { return std::to_string(n); }

bool IsPointType(uint8_t type) { return type >= PT_LINETO && type <= PT_MOVETO; }

// The table for the byte-wise CRC, built at compile time.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

// Stage 1 of decoding: the signature, the version, and the size that the count implies.
// Sets count on success.
int CheckFrame(const uint8_t* data, size_t size, size_t* count, std::string* why);
// Stage 2: the checksum over everything before it.
int CheckChecksum(const uint8_t* data, size_t size, std::string* why);
// Stage 3: the record the checked frame carries.
SymbolRecord ReadRecord(const uint8_t* data, size_t count);

}  // namespace

size_t SymbolFileSize(size_t pointCount) {
  return kSymbolFileFixedSize + kSymbolFilePointSize * pointCount;
}

uint32_t Crc32(const uint8_t* data, size_t size) {
  static constexpr std::array<uint32_t, 256> kTable = MakeCrcTable();
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = kTable[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

int CheckSymbolFileRecord(const SymbolRecord& record, std::string* why) {
  const SymbolHeader& h = record.header;
  if (std::memchr(h.name, 0, sizeof h.name) == nullptr)
    return Refuse(why, "the creator name is not terminated within its 64 bytes");
  if (std::memchr(h.version, 0, sizeof h.version) == nullptr)
    return Refuse(why, "the version text is not terminated within its 16 bytes");
  if (!CheckRecordSize(h, why)) return 0;
  // The outgoing form of an empty path is the box (-1, -1, -1, -1): 1 x 1.
  if (record.count == 0 && (h.width != 1 || h.height != 1))
    return Refuse(why, "a symbol without points is 1 x 1 units, not " + std::to_string(h.width) +
                           " x " + std::to_string(h.height));
  if (record.count < 0 || static_cast<size_t>(record.count) > kMaxSymbolFilePoints)
    return Refuse(why, "point count " + std::to_string(record.count) + " is outside 0 to " +
                           Num(kMaxSymbolFilePoints));
  const auto n = static_cast<size_t>(record.count);
  if (record.points.size() != n || record.kinds.size() != n)
    return Refuse(why, "point count " + Num(n) + " does not match the " +
                           Num(record.points.size()) + " points and " + Num(record.kinds.size()) +
                           " types held");

  BezierPath path;
  try {
    path.resize(n);
  } catch (const std::bad_alloc&) {
    return Refuse(why, "not enough memory for " + Num(n) + " points");
  }
  for (size_t i = 0; i < n; ++i) {
    const uint8_t type = record.kinds[i];
    if (!IsPointType(type))
      return Refuse(
          why, "point " + Num(i) + ": type byte " + std::to_string(type) + " is not a point type");
    path[i] = {record.points[i].x, record.points[i].y, type};
  }
  std::string grammar;
  if (!IsWellFormedPath(path, 0, &grammar))
    return Refuse(why, "the loops are not well formed: " + grammar);
  return CheckRecordPoints(record, why);
}

int EncodeSymbolFile(const SymbolRecord& record, std::vector<uint8_t>* bytes, std::string* why) {
  bytes->clear();
  if (!CheckSymbolFileRecord(record, why)) return 0;
  const auto n = static_cast<size_t>(record.count);
  try {
    bytes->assign(SymbolFileSize(n), 0);
  } catch (const std::bad_alloc&) {
    bytes->clear();
    return Refuse(why, "not enough memory for " + Num(n) + " points");
  }
  uint8_t* out = bytes->data();
  std::copy(kSymbolFileSignature.begin(), kSymbolFileSignature.end(), out);
  PutUint32(out + kVersionOffset, kSymbolFileVersion);
  PutUint32(out + kCountOffset, static_cast<uint32_t>(n));
  const auto header = EncodeSymbolHeader(record.header);
  std::copy(header.begin(), header.end(), out + kSymbolFileHeaderOffset);
  uint8_t* at = out + kSymbolFilePointsOffset;
  for (size_t i = 0; i < n; ++i, at += kSymbolFilePointSize) {
    PutUint32(at, static_cast<uint32_t>(record.points[i].x));
    PutUint32(at + 4, static_cast<uint32_t>(record.points[i].y));
    at[8] = record.kinds[i];
  }
  PutUint32(at, Crc32(out, bytes->size() - 4));
  return 1;
}

int DecodeSymbolFile(const uint8_t* data, size_t size, SymbolRecord* record, std::string* why) {
  if (size == 0) return Refuse(why, "the file is empty");
  if (data == nullptr) return Refuse(why, "no data");
  size_t count = 0;
  if (!CheckFrame(data, size, &count, why) || !CheckChecksum(data, size, why)) return 0;
  SymbolRecord decoded;
  try {
    decoded = ReadRecord(data, count);
  } catch (const std::bad_alloc&) {
    return Refuse(why, "not enough memory for " + Num(count) + " points");
  }
  if (!CheckSymbolFileRecord(decoded, why)) return 0;
  *record = std::move(decoded);
  return 1;
}

namespace {

int CheckFrame(const uint8_t* data, size_t size, size_t* count, std::string* why) {
  const size_t signatureBytes = std::min(size, kSymbolFileSignature.size());
  if (!std::equal(data, data + signatureBytes, kSymbolFileSignature.begin()))
    return Refuse(why, "not a symbol file (wrong signature)");
  if (size < kSymbolFileFixedSize)
    return Refuse(why, "truncated: " + Num(size) + " bytes, a symbol file has at least " +
                           Num(kSymbolFileFixedSize));
  const uint32_t version = GetUint32(data + kVersionOffset);
  if (version != kSymbolFileVersion)
    return Refuse(why, "unsupported symbol file version " + std::to_string(version) +
                           " (this program reads version " + std::to_string(kSymbolFileVersion) +
                           ")");
  const uint32_t n = GetUint32(data + kCountOffset);
  if (n > kMaxSymbolFilePoints)
    return Refuse(why, "point count " + std::to_string(n) + " exceeds the limit of " +
                           Num(kMaxSymbolFilePoints));
  const size_t expected = SymbolFileSize(n);
  if (size < expected)
    return Refuse(why, "truncated: " + std::to_string(n) + " points need " + Num(expected) +
                           " bytes, the file has " + Num(size));
  if (size > expected)
    return Refuse(why, "the point count " + std::to_string(n) + " does not match the file size (" +
                           Num(size - expected) + " bytes beyond the checksum)");
  *count = n;
  return 1;
}

int CheckChecksum(const uint8_t* data, size_t size, std::string* why) {
  const uint32_t stored = GetUint32(data + size - 4);
  if (Crc32(data, size - 4) != stored) return Refuse(why, "checksum mismatch: the file is damaged");
  return 1;
}

SymbolRecord ReadRecord(const uint8_t* data, size_t count) {
  SymbolRecord record;
  record.header = DecodeSymbolHeader(data + kSymbolFileHeaderOffset);
  record.count = static_cast<int32_t>(count);
  record.points.resize(count);
  record.kinds.resize(count);
  const uint8_t* at = data + kSymbolFilePointsOffset;
  for (size_t i = 0; i < count; ++i, at += kSymbolFilePointSize) {
    record.points[i] = {static_cast<int32_t>(GetUint32(at)),
                        static_cast<int32_t>(GetUint32(at + 4))};
    record.kinds[i] = at[8];
  }
  return record;
}

}  // namespace

}  // namespace vorla
