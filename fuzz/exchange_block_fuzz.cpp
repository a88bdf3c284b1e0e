// A block received from the host: accepted or refused as it came, and, at the one size a
// block has, loaded into the document when accepted.
#include <algorithm>
#include <vector>

#include "FuzzCheck.h"
#include "core/SymbolRecord.h"
#include "document/HeadlessView.h"
#include "document/VorlaScanDoc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vorla;
  SymbolRecord record;
  if (AcceptExchangeBlock(data, size, &record) != 1) {
    // The same bytes cut or padded to a block's size, so that mutations reach the checks
    // behind the size test.
    std::vector<uint8_t> block(kExchangeBlockSize, 0);
    std::copy_n(data, std::min(size, block.size()), block.begin());
    if (AcceptExchangeBlock(block.data(), block.size(), &record) != 1) return 0;
  }
  HeadlessView view;
  CVorlaScanDoc doc;
  doc.SetView(&view);
  if (doc.LoadSymbolRecord(std::move(record), "fuzz") == 1) doc.LoadPathIntoEditor();
  return 0;
}
