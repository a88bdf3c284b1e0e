#pragma once
// Symbol data on disk: our own symbol files and SVG drawings. Every write is atomic: a failed
// save leaves whatever file was there before. Reasons are plain sentences without the file
// name; callers that show them add it.

#include <string>

#include "core/SymbolRecord.h"

namespace vorla {

// Writers of an outgoing record (MakeOutgoingRecord, CVorlaScanDoc::BuildOutgoingRecord),
// written as it is: a program that saves several forms builds the record once and hands the
// same one to each. 1 written, 0 failed.
int WriteOutgoingSymbolFile(const std::string& path, const SymbolRecord& outgoing,
                            std::string* why = nullptr);
// SymbolToSvg.
int WriteOutgoingSvgFile(const std::string& path, const SymbolRecord& outgoing,
                         std::string* why = nullptr);
// PointListText.
int WriteOutgoingPointList(const std::string& path, const SymbolRecord& outgoing,
                           std::string* why = nullptr);

// Writes the outgoing record of symbol (MakeOutgoingRecord; a record that is already outgoing
// is written as it is) as a symbol file. 1 written, 0 failed.
int SaveSymbolFile(const std::string& path, const SymbolRecord& symbol, std::string* why = nullptr);

// Reads and validates a whole symbol file into record. 1 read; 0 refused, record untouched.
int LoadSymbolFile(const std::string& path, SymbolRecord* record, std::string* why = nullptr);

// Writes the outgoing record of symbol as an SVG drawing (SymbolToSvg). 1 written, 0 failed.
int SaveSvgFile(const std::string& path, const SymbolRecord& symbol, std::string* why = nullptr);

}  // namespace vorla
