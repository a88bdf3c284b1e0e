#pragma once
// DXF drawings of symbol data, for CAD and cutting programs.

#include <string>
#include <vector>

#include "core/SymbolRecord.h"

namespace vorla {

// How far a flattened curve may stray from the true one, in document units (0.01 mm).
constexpr double kDxfFlatness = 0.1;

// The loops of an outgoing record (MakeOutgoingRecord) as closed polygons in millimetres
// with y pointing up (0 at the bottom of the record's height): straight segments as they
// are, Bezier segments flattened to within kDxfFlatness, the closing point not repeated. A
// figure with fewer than three corners encloses nothing and is left out.
struct DxfPoint {
  double x = 0;
  double y = 0;
};
std::vector<std::vector<DxfPoint>> SymbolToPolygons(const SymbolRecord& outgoing);

// The DXF (release 12, ASCII) text of an outgoing record: a header stating millimetres
// ($INSUNITS 4) and the extents, one layer "OUTLINES", and one closed POLYLINE per polygon
// of SymbolToPolygons. Numbers use the C locale's digits whatever the user's locale; lines
// end in CR LF, as the format's readers expect.
std::string SymbolToDxf(const SymbolRecord& outgoing);

}  // namespace vorla
