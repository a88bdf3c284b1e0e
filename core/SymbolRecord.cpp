#include "core/SymbolRecord.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace vorla {

namespace {

constexpr size_t kNameOffset = 0;
constexpr size_t kVersionOffset = 64;
constexpr size_t kWidthOffset = 80;
constexpr size_t kHeightOffset = 84;
constexpr size_t kReservedOffset = 88;

// The block's envelope: a 16-byte name, a 16-byte version, a zero word, then the header.
constexpr size_t kEnvelopeNameOffset = 0;
constexpr size_t kEnvelopeVersionOffset = 16;
constexpr size_t kEnvelopeReservedOffset = 32;
constexpr size_t kEnvelopeFieldSize = 16;
constexpr size_t kBlockHeaderOffset = 36;
constexpr size_t kBlockCountOffset = 292;
constexpr size_t kBlockPointSize = 9;

int32_t Saturate(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

void PutInt32(uint8_t* at, int32_t value) {
  const auto u = static_cast<uint32_t>(value);
  at[0] = static_cast<uint8_t>(u);
  at[1] = static_cast<uint8_t>(u >> 8);
  at[2] = static_cast<uint8_t>(u >> 16);
  at[3] = static_cast<uint8_t>(u >> 24);
}

int32_t GetInt32(const uint8_t* at) {
  const uint32_t u =
      uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
  return static_cast<int32_t>(u);
}

template <size_t N>
void SetText(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::strncpy(field, text, N - 1);
}

// Compares a fixed-size text field, up to its NUL, with text, ignoring ASCII case only
// (the comparison must not depend on the user's locale). A field without a NUL is longer
// than any text that fits it, so it never matches.
bool FieldEqualsIgnoringCase(const uint8_t* field, size_t fieldSize, const char* text) {
  const auto lower = [](unsigned c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  for (size_t i = 0; i < fieldSize; ++i) {
    const auto want = static_cast<unsigned char>(text[i]);
    if (lower(field[i]) != lower(want)) return false;
    if (want == 0) return true;
  }
  return false;
}

bool BuffersMatchCount(const SymbolRecord& r) {
  return r.count >= 0 && r.points.size() == static_cast<size_t>(r.count) &&
         r.kinds.size() == static_cast<size_t>(r.count);
}

// Fills count, points and kinds from path; kinds keep the type byte only.
void CopyPoints(const BezierPath& path, SymbolRecord& record) {
  record.count = static_cast<int32_t>(path.size());
  record.points.resize(path.size());
  record.kinds.resize(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    record.points[i] = {path[i].x, path[i].y};
    record.kinds[i] = static_cast<uint8_t>(PointType(path[i].kind));
  }
}

std::string SizeText(int32_t w, int32_t h) { return std::to_string(w) + " x " + std::to_string(h); }

int Refuse(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return 0;
}

}  // namespace

int CheckRecordSize(const SymbolHeader& h, std::string* why) {
  if (h.width < 0 || h.height < 0 || h.width > kMaxSymbolExtent || h.height > kMaxSymbolExtent)
    return Refuse(why, "symbol size " + SizeText(h.width, h.height) + " is outside 0 to " +
                           std::to_string(kMaxSymbolExtent) + " units");
  return 1;
}

int CheckRecordPoints(const SymbolRecord& record, std::string* why) {
  const SymbolHeader& h = record.header;
  const size_t n = std::min(
      {record.points.size(), record.kinds.size(), static_cast<size_t>(std::max(record.count, 0))});
  for (size_t i = 0; i < n; ++i) {
    const Point& p = record.points[i];
    if (p.x < 0 || p.y < 0 || p.x >= h.width || p.y >= h.height)
      return Refuse(why, "point " + std::to_string(i) + " (" + std::to_string(p.x) + ", " +
                             std::to_string(p.y) + ") lies outside the symbol's " +
                             SizeText(h.width, h.height) + " units");
  }
  return 1;
}

void BuildRecordFromPath(const BezierPath& path, SymbolRecord& record) {
  record = SymbolRecord{};
  SetText(record.header.name, kCreatorName);
  SetText(record.header.version, kCreatorVersion);
  CopyPoints(path, record);
  if (path.empty()) return;
  // width = |min x| + max(max x, 0), height likewise; the extremes start at the first point.
  // Computed wide: |INT32_MIN| alone does not fit the field.
  int64_t minX = path[0].x, maxX = path[0].x, minY = path[0].y, maxY = path[0].y;
  for (const auto& p : path) {
    minX = std::min<int64_t>(minX, p.x);
    maxX = std::max<int64_t>(maxX, p.x);
    minY = std::min<int64_t>(minY, p.y);
    maxY = std::max<int64_t>(maxY, p.y);
  }
  record.header.width = Saturate((minX < 0 ? -minX : minX) + std::max<int64_t>(maxX, 0));
  record.header.height = Saturate((minY < 0 ? -minY : minY) + std::max<int64_t>(maxY, 0));
}

void CopyPathToRecord(const BezierPath& path, SymbolRecord& record) { CopyPoints(path, record); }

BezierPath PathOf(const SymbolRecord& record) {
  const size_t n = std::min(record.points.size(), record.kinds.size());
  BezierPath path(n);
  for (size_t i = 0; i < n; ++i)
    path[i] = {record.points[i].x, record.points[i].y, record.kinds[i]};
  return path;
}

SymbolRecord MakeOutgoingRecord(const SymbolRecord& symbol) {
  SymbolRecord out;
  out.header = symbol.header;
  const size_t n = std::min(
      {symbol.points.size(), symbol.kinds.size(), static_cast<size_t>(std::max(symbol.count, 0))});
  out.count = static_cast<int32_t>(n);
  out.kinds.assign(symbol.kinds.begin(), symbol.kinds.begin() + static_cast<ptrdiff_t>(n));
  out.points.resize(n);
  // The rectangle is the box of the points, maximum coordinates inclusive; the empty path
  // gives (-1, -1, -1, -1). The even-odd area of the loops never reaches beyond the points'
  // box (a Bezier stays inside its control polygon), so the box already holds that area.
  int64_t left = -1, top = -1, right = -1, bottom = -1;
  for (size_t i = 0; i < n; ++i) {
    const Point& p = symbol.points[i];
    if (i == 0) {
      left = right = p.x;
      top = bottom = p.y;
      continue;
    }
    left = std::min<int64_t>(left, p.x);
    right = std::max<int64_t>(right, p.x);
    top = std::min<int64_t>(top, p.y);
    bottom = std::max<int64_t>(bottom, p.y);
  }
  // width = right - left + 1, height = bottom - top + 1; points move by (-left, -top).
  // Wide arithmetic, saturated: a span beyond the int32 range cannot be stored as it is.
  out.header.width = Saturate(right - left + 1);
  out.header.height = Saturate(bottom - top + 1);
  for (size_t i = 0; i < n; ++i)
    out.points[i] = {Saturate(symbol.points[i].x - left), Saturate(symbol.points[i].y - top)};
  return out;
}

std::string PointListText(const SymbolRecord& outgoing) {
  std::string text = "# " + std::to_string(outgoing.header.width) + " " +
                     std::to_string(outgoing.header.height) + " " + std::to_string(outgoing.count) +
                     "\n";
  const size_t n = std::min({size_t(outgoing.count < 0 ? 0 : outgoing.count),
                             outgoing.points.size(), outgoing.kinds.size()});
  text.reserve(text.size() + n * 16);
  for (size_t i = 0; i < n; ++i) {
    text += std::to_string(outgoing.points[i].x);
    text += ' ';
    text += std::to_string(outgoing.points[i].y);
    text += ' ';
    text += std::to_string(int(outgoing.kinds[i]));
    text += '\n';
  }
  return text;
}

size_t ExchangeBlockSize(size_t pointCount) {
  return std::max(kBlockPointSize * pointCount + 260, size_t{65536}) + 36;
}

std::vector<uint8_t> BuildExchangeBlock(const SymbolRecord& outgoing) {
  if (!BuffersMatchCount(outgoing)) return {};
  const auto n = static_cast<size_t>(outgoing.count);
  std::vector<uint8_t> block;
  try {
    block.assign(ExchangeBlockSize(n), 0);
  } catch (const std::bad_alloc&) {
    return {};
  }
  std::strncpy(reinterpret_cast<char*>(&block[kEnvelopeNameOffset]), kCreatorName,
               kEnvelopeFieldSize - 1);
  std::strncpy(reinterpret_cast<char*>(&block[kEnvelopeVersionOffset]), kCreatorVersion,
               kEnvelopeFieldSize - 1);
  PutInt32(&block[kEnvelopeReservedOffset], 0);
  const auto header = EncodeSymbolHeader(outgoing.header);
  std::memcpy(&block[kBlockHeaderOffset], header.data(), header.size());
  PutInt32(&block[kBlockCountOffset], outgoing.count);
  uint8_t* at = &block[kExchangeBlockPointsOffset];
  for (size_t i = 0; i < n; ++i, at += kBlockPointSize) {
    PutInt32(at, outgoing.points[i].x);
    PutInt32(at + 4, outgoing.points[i].y);
    at[8] = outgoing.kinds[i];
  }
  return block;
}

int AcceptExchangeBlock(const uint8_t* data, size_t size, SymbolRecord* received) {
  if (data == nullptr || size != kExchangeBlockSize) return 0;
  if (!FieldEqualsIgnoringCase(data + kEnvelopeNameOffset, kEnvelopeFieldSize, kCreatorName) ||
      !FieldEqualsIgnoringCase(data + kEnvelopeVersionOffset, kEnvelopeFieldSize, kCreatorVersion))
    return 0;
  // The count comes from the sender: a count the block cannot hold would make the reader run
  // past the end of the block.
  const int32_t count = GetInt32(data + kBlockCountOffset);
  if (count < 0 || static_cast<size_t>(count) > kExchangeBlockMaxPoints) return 0;

  SymbolRecord record;
  record.header = DecodeSymbolHeader(data + kBlockHeaderOffset);
  record.count = count;
  record.points.resize(static_cast<size_t>(count));
  record.kinds.resize(static_cast<size_t>(count));
  const uint8_t* at = data + kExchangeBlockPointsOffset;
  for (size_t i = 0; i < record.points.size(); ++i, at += kBlockPointSize) {
    record.points[i] = {GetInt32(at), GetInt32(at + 4)};
    record.kinds[i] = at[8];
  }
  // The sender's size and coordinates go into canvas arithmetic: they must be an outgoing
  // record's.
  if (!CheckRecordSize(record.header) || !CheckRecordPoints(record)) return 0;
  if (received) *received = std::move(record);
  return 1;
}

std::array<uint8_t, 256> EncodeSymbolHeader(const SymbolHeader& header) {
  std::array<uint8_t, 256> bytes{};
  std::memcpy(&bytes[kNameOffset], header.name, sizeof header.name);
  std::memcpy(&bytes[kVersionOffset], header.version, sizeof header.version);
  PutInt32(&bytes[kWidthOffset], header.width);
  PutInt32(&bytes[kHeightOffset], header.height);
  std::memcpy(&bytes[kReservedOffset], header.reserved, sizeof header.reserved);
  return bytes;
}

SymbolHeader DecodeSymbolHeader(const uint8_t* bytes) {
  SymbolHeader header;
  std::memcpy(header.name, bytes + kNameOffset, sizeof header.name);
  std::memcpy(header.version, bytes + kVersionOffset, sizeof header.version);
  header.width = GetInt32(bytes + kWidthOffset);
  header.height = GetInt32(bytes + kHeightOffset);
  std::memcpy(header.reserved, bytes + kReservedOffset, sizeof header.reserved);
  return header;
}

}  // namespace vorla
