#pragma once
// The symbol path: a flat array of points with a point type each, in the manner of a
// graphics-device path. Every producer keeps the loop grammar below and every consumer
// reads the array with the one walker defined here.
//
// Grammar: the array is a concatenation of loops. A loop is one PT_MOVETO point followed by
// one or more segments; a straight segment is one point of type 2, a Bezier segment three
// consecutive points of type 4 (control 1, control 2, end). The loop's last point carries
// PT_CLOSEFIGURE (type 3 or 5); a straight closing segment back to the start is implied.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorla {

constexpr int32_t PT_CLOSEFIGURE = 0x01;
constexpr int32_t PT_LINETO = 0x02;
constexpr int32_t PT_BEZIERTO = 0x04;
constexpr int32_t PT_MOVETO = 0x06;
constexpr int32_t PT_TYPEMASK = 0xFF;
// Engine-only marks; never stored in the document's path, a record or a block.
constexpr int32_t PT_SELECTED = 0x100;
constexpr int32_t PT_ANCHORMARK = 0x8000;

struct TAG_BezierArray {
  int32_t x = 0;
  int32_t y = 0;
  int32_t kind = 0;
  friend bool operator==(const TAG_BezierArray&, const TAG_BezierArray&) = default;
};
static_assert(sizeof(TAG_BezierArray) == 12, "path points are 12-byte records");

// The engine's record has the same layout; only the meaning of bits 8-15 differs.
using TAG_BezierArrayEx = TAG_BezierArray;

using BezierPath = std::vector<TAG_BezierArray>;

inline int32_t PointType(int32_t kind) { return kind & PT_TYPEMASK; }

// Receives the figures of a path as the walker reads them. Indices refer to the array.
class PathVisitor {
 public:
  virtual ~PathVisitor() = default;
  virtual void MoveTo(size_t /*index*/) {}
  virtual void LineTo(size_t /*index*/) {}
  // A cubic Bezier through points first, first + 1 and first + 2 (control, control, end).
  virtual void BezierTo(size_t /*first*/) {}
  // Close the figure with a straight segment from point last to the loop start.
  virtual void Close(size_t /*last*/, size_t /*loopStart*/) {}
};

// Walks points[0..count) in one pass with the reading rule, in this order for point i:
// type exactly 6 starts a figure; else bit 2 is a straight segment; else bit 4 is a Bezier
// through i, i+1, i+2 (the close test then uses the type of i+2); else the point is skipped
// and the close test is not applied to it. Then a type with bit 1 closes the figure.
// A Bezier that would run past the end of the array ends the walk. A close before any
// start has nothing to close to and is not reported.
void WalkPath(const TAG_BezierArray* points, size_t count, PathVisitor& visitor);
inline void WalkPath(const BezierPath& path, PathVisitor& visitor) {
  WalkPath(path.data(), path.size(), visitor);
}

// Checks the loop grammar. extraBits are the kind bits allowed above the type byte
// (0 for the document's path; PT_SELECTED | PT_ANCHORMARK for the engine's arrays).
// On failure returns false and, when why is given, a sentence naming the first fault.
bool IsWellFormedPath(const TAG_BezierArray* points, size_t count, int32_t extraBits = 0,
                      std::string* why = nullptr);
inline bool IsWellFormedPath(const BezierPath& path, int32_t extraBits = 0,
                             std::string* why = nullptr) {
  return IsWellFormedPath(path.data(), path.size(), extraBits, why);
}

// Number of loops: points whose type is exactly PT_MOVETO.
size_t CountLoops(const BezierPath& path);

}  // namespace vorla
