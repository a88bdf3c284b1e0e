#pragma once
// SVG text of symbol data, for ordinary drawing and viewing tools.

#include <string>

#include "core/SymbolRecord.h"

namespace vorla {

// The SVG document of an outgoing record (MakeOutgoingRecord): one black path filled with the
// even-odd rule, so that a loop inside another is a hole, as everywhere else in the program.
// The drawing is width x height document units (0.1 mm) in its viewBox and states its size in
// millimetres. Loops become M, straight segments L, Bezier segments C, closes Z, in the order
// the path walker reads them; segments before any loop start draw nothing. Every number is
// written with the C locale's digits whatever the user's locale.
std::string SymbolToSvg(const SymbolRecord& outgoing);

}  // namespace vorla
