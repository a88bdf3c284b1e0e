// Placeholder until the record codecs land.
#include "core/SymbolRecord.h"

namespace vorla {

void BuildRecordFromPath(const BezierPath& path, SymbolRecord& record) {
  (void)path;
  record = SymbolRecord{};
}

void CopyPathToRecord(const BezierPath& path, SymbolRecord& record) {
  (void)path;
  record.count = 0;
  record.points.clear();
  record.kinds.clear();
}

SymbolRecord MakeOutgoingRecord(const SymbolRecord& symbol) { return symbol; }

std::vector<uint8_t> BuildExchangeBlock(const SymbolRecord& outgoing) {
  (void)outgoing;
  return {};
}

int AcceptExchangeBlock(const uint8_t* data, size_t size, SymbolRecord* received) {
  (void)data;
  (void)size;
  (void)received;
  return 0;
}

std::array<uint8_t, 256> EncodeSymbolHeader(const SymbolHeader& header) {
  (void)header;
  return {};
}

SymbolHeader DecodeSymbolHeader(const uint8_t* bytes) {
  (void)bytes;
  return {};
}

}  // namespace vorla
