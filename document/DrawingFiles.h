#pragma once
// Symbol data as drawings at true size, for printing, cutting and CAD: PDF and EPS (filled
// outlines) and DXF (closed polylines). Every write is atomic, as for the other files.
// Reasons are plain sentences without the file name.

#include <string>

#include "core/SymbolRecord.h"

namespace vorla {

// The writers of an outgoing record (MakeOutgoingRecord, CVorlaScanDoc::BuildOutgoingRecord),
// drawn as it is, for callers that build the record once for several files: PDF and EPS as
// SavePdfFile and SaveEpsFile draw, DXF as SaveDxfFile. 1 written, 0 failed.
int WriteOutgoingPdfFile(const std::string& path, const SymbolRecord& outgoing,
                         std::string* why = nullptr);
int WriteOutgoingEpsFile(const std::string& path, const SymbolRecord& outgoing,
                         std::string* why = nullptr);
int WriteOutgoingDxfFile(const std::string& path, const SymbolRecord& outgoing,
                         std::string* why = nullptr);

// The outgoing record of symbol (MakeOutgoingRecord) on a page of its width and height in
// document units at 254 per inch, every loop in one black path filled with the even-odd
// rule. 1 written, 0 failed.
int SavePdfFile(const std::string& path, const SymbolRecord& symbol, std::string* why = nullptr);
int SaveEpsFile(const std::string& path, const SymbolRecord& symbol, std::string* why = nullptr);

// The outgoing record of symbol as a DXF drawing (SymbolToDxf). 1 written, 0 failed.
int SaveDxfFile(const std::string& path, const SymbolRecord& symbol, std::string* why = nullptr);

}  // namespace vorla
