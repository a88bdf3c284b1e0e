#include "core/Path.h"

namespace vorla {

void WalkPath(const TAG_BezierArray* points, size_t count, PathVisitor& visitor) {
  auto walk = PathSegments(points, count);
  PathSegment s;
  while (walk.Next(s)) {
    switch (s.kind) {
      case SegmentKind::kStart: visitor.MoveTo(s.first); break;
      case SegmentKind::kLine: visitor.LineTo(s.first); break;
      case SegmentKind::kBezier: visitor.BezierTo(s.first); break;
      case SegmentKind::kClose: visitor.Close(s.last, s.loopStart); break;
      case SegmentKind::kTruncated: return;
    }
  }
}

namespace {

std::string At(size_t i, const char* what) { return "point " + std::to_string(i) + ": " + what; }

bool Fail(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return false;
}

}  // namespace

bool IsWellFormedPath(const TAG_BezierArray* points, size_t count, int32_t extraBits,
                      std::string* why) {
  const int32_t allowed = PT_TYPEMASK | extraBits;
  size_t i = 0;
  while (i < count) {
    if (points[i].kind & ~allowed) return Fail(why, At(i, "kind has bits outside the type"));
    if (PointType(points[i].kind) != PT_MOVETO)
      return Fail(why, At(i, "a loop must begin with a move-to point"));
    ++i;
    bool closed = false;
    size_t segments = 0;
    while (!closed) {
      if (i >= count) return Fail(why, At(i, "the path ends inside an open loop"));
      if (points[i].kind & ~allowed) return Fail(why, At(i, "kind has bits outside the type"));
      const int32_t type = PointType(points[i].kind);
      if (type == 2 || type == 3) {
        closed = type == 3;
        ++i;
      } else if (type == 4 || type == 5) {
        if (i + 2 >= count) return Fail(why, At(i, "a Bezier segment needs three points"));
        for (size_t k = 0; k < 3; ++k) {
          if (points[i + k].kind & ~allowed)
            return Fail(why, At(i + k, "kind has bits outside the type"));
          const int32_t t = PointType(points[i + k].kind);
          const bool last = k == 2;
          if (t != 4 && !(last && t == 5))
            return Fail(why, At(i + k, "a Bezier segment is three points of type 4"));
        }
        closed = PointType(points[i + 2].kind) == 5;
        i += 3;
      } else {
        return Fail(why, At(i, "not a segment point (type 2, 3, 4 or 5)"));
      }
      ++segments;
    }
    if (segments == 0) return Fail(why, At(i, "a loop needs at least one segment"));
  }
  return true;
}

size_t CountLoops(const BezierPath& path) {
  size_t loops = 0;
  for (const auto& p : path)
    if (PointType(p.kind) == PT_MOVETO) ++loops;
  return loops;
}

}  // namespace vorla
