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
  std::vector<Point> points;   // count pairs, document units
  std::vector<uint8_t> kinds;  // count point types (bits 0-7)
};

// Width, height and coordinates stay below this many units (6.7 km), so that the document's
// arithmetic on them (sizes plus one, canvas origins added) never leaves the int32 range.
inline constexpr int32_t kMaxSymbolExtent = 1 << 26;

// The size rule for a record that comes from outside (a symbol file, a received block), which
// holds the outgoing form: 0 <= width, height <= kMaxSymbolExtent. 1 valid, 0 not (why says
// what).
int CheckRecordSize(const SymbolHeader& header, std::string* why = nullptr);
// The coordinate rule for such a record: every point that count and both buffers hold lies
// inside 0 <= x < width, 0 <= y < height. 1 valid, 0 not (why says what).
int CheckRecordPoints(const SymbolRecord& record, std::string* why = nullptr);

// What extraction leaves in the record: creator name and version set, reserved area zeroed,
// count and buffers copied from path (type byte only), width = |min x| + max(max x, 0) and
// height likewise over all points (minimum taken from the first point on); an empty path
// gives 0 and 0. path is in document units. Sizes beyond the int32 range saturate.
void BuildRecordFromPath(const BezierPath& path, SymbolRecord& record);

// Replaces the record's count and buffers by a copy of path (types cut to 8 bits); the header
// stays as it is.
void CopyPathToRecord(const BezierPath& path, SymbolRecord& record);

// The record's points as a path, kinds as they are; a buffer longer than the other is cut to
// the shorter one. The drawing writers walk this.
BezierPath PathOf(const SymbolRecord& record);

// The record written to files and sent to the host: the same header, with width and height
// of the points' bounding box (right - left + 1 with the largest coordinates included; the
// empty path's box is (-1, -1, -1, -1), so 1 x 1), and every point made relative to the box's
// top-left corner, so the smallest x and y become 0. An outgoing record comes back unchanged.
// Only the points that count and both buffers hold are taken.
SymbolRecord MakeOutgoingRecord(const SymbolRecord& symbol);

// The point list of an outgoing record as text: "# width height count", then one "x y kind"
// line per point that count and both buffers hold, in decimal with '\n' line ends.
std::string PointListText(const SymbolRecord& outgoing);

// The flat block for the host: max(9n + 260, 65536) + 36 bytes. Empty when it cannot be had
// (no memory, or a record whose count does not match its buffers).
std::vector<uint8_t> BuildExchangeBlock(const SymbolRecord& outgoing);

// The block is a fixed 65572 bytes up to this many points and grows by 9 bytes a point above.
inline constexpr size_t kExchangeBlockSize = 65572;
inline constexpr size_t kExchangeBlockMaxPoints = 7252;
inline constexpr size_t kExchangeBlockPointsOffset = 296;
// max(9n + 260, 65536) + 36.
size_t ExchangeBlockSize(size_t pointCount);

// Checks a received block and, when it is acceptable, decodes it into received (may be null
// to check only). Accepted: data present, exactly kExchangeBlockSize bytes, creator name and
// version equal to ours without regard to ASCII case, a point count that fits the block, and
// the size and coordinates of an outgoing record (CheckRecordSize, CheckRecordPoints). The
// point types are taken as they are; whoever uses them as a path checks the loop grammar.
// 1 accepted, 0 refused (received untouched then).
int AcceptExchangeBlock(const uint8_t* data, size_t size, SymbolRecord* received);

// The text of a NUL-terminated header field; a field without a NUL gives all its bytes.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n] != '\0') ++n;
  return std::string(field, n);
}

// The header as the 256 bytes it occupies in files and blocks, and back.
std::array<uint8_t, 256> EncodeSymbolHeader(const SymbolHeader& header);
SymbolHeader DecodeSymbolHeader(const uint8_t* bytes);

}  // namespace vorla
