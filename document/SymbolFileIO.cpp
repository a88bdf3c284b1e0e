#include "document/SymbolFileIO.h"

#include <vector>

#include "core/SvgExport.h"
#include "core/SymbolFile.h"
#include "core/FileIo.h"

namespace vorla {

int SaveSymbolFile(const std::string& path, const SymbolRecord& symbol, std::string* why) {
  std::vector<uint8_t> bytes;
  if (!EncodeSymbolFile(MakeOutgoingRecord(symbol), &bytes, why)) return 0;
  return WriteFileAtomically(path, bytes, why);
}

int LoadSymbolFile(const std::string& path, SymbolRecord* record, std::string* why) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, &bytes, kMaxSymbolFileSize, why)) return 0;
  return DecodeSymbolFile(bytes, record, why);
}

int SaveSvgFile(const std::string& path, const SymbolRecord& symbol, std::string* why) {
  const std::string svg = SymbolToSvg(MakeOutgoingRecord(symbol));
  return WriteFileAtomically(path, reinterpret_cast<const uint8_t*>(svg.data()), svg.size(), why);
}

}  // namespace vorla
