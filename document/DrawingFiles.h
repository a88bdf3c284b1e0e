#pragma once
// Symbol data as drawings at true size, for printing, cutting and CAD: PDF and EPS (filled
// outlines) and DXF (closed polylines). Every write is atomic, as for the other files.
// Reasons are plain sentences without the file name.

#include <string>

#include "core/SymbolRecord.h"

namespace vorla {

// The outgoing record of symbol (MakeOutgoingRecord) on a page of its width and height in
// document units at 254 per inch, every loop in one black path filled with the even-odd
// rule. 1 written, 0 failed.
int SavePdfFile(const std::string& path, const SymbolRecord& symbol, std::string* why = nullptr);
int SaveEpsFile(const std::string& path, const SymbolRecord& symbol, std::string* why = nullptr);

// The outgoing record of symbol as a DXF drawing (SymbolToDxf). 1 written, 0 failed.
int SaveDxfFile(const std::string& path, const SymbolRecord& symbol, std::string* why = nullptr);

}  // namespace vorla
