#include "document/SymbolFileIO.h"

#include <string>
#include <vector>

#include "core/FileIo.h"
#include "core/SvgExport.h"
#include "core/SymbolFile.h"

namespace vorla {
namespace {

int WriteText(const std::string& path, const std::string& text, std::string* why) {
  return WriteFileAtomically(path, reinterpret_cast<const uint8_t*>(text.data()), text.size(), why);
}

}  // namespace

int WriteOutgoingSymbolFile(const std::string& path, const SymbolRecord& outgoing,
                            std::string* why) {
  std::vector<uint8_t> bytes;
  if (!EncodeSymbolFile(outgoing, &bytes, why)) return 0;
  return WriteFileAtomically(path, bytes, why);
}

int WriteOutgoingSvgFile(const std::string& path, const SymbolRecord& outgoing, std::string* why) {
  return WriteText(path, SymbolToSvg(outgoing), why);
}

int WriteOutgoingPointList(const std::string& path, const SymbolRecord& outgoing,
                           std::string* why) {
  return WriteText(path, PointListText(outgoing), why);
}

int SaveSymbolFile(const std::string& path, const SymbolRecord& symbol, std::string* why) {
  return WriteOutgoingSymbolFile(path, MakeOutgoingRecord(symbol), why);
}

int LoadSymbolFile(const std::string& path, SymbolRecord* record, std::string* why) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, &bytes, kMaxSymbolFileSize, why)) return 0;
  return DecodeSymbolFile(bytes, record, why);
}

int SaveSvgFile(const std::string& path, const SymbolRecord& symbol, std::string* why) {
  return WriteOutgoingSvgFile(path, MakeOutgoingRecord(symbol), why);
}

}  // namespace vorla
