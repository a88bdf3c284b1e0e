// The symbol file loader, and what opening an accepted file does to the document.
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "core/SymbolFile.h"
#include "document/HeadlessView.h"
#include "document/VorlaScanDoc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vorla;
  SymbolRecord record;
  std::string why;
  if (DecodeSymbolFile(data, size, &record, &why) != 1) return 0;
  // Whatever was read can be written again.
  std::vector<uint8_t> bytes;
  fuzz::Require(EncodeSymbolFile(record, &bytes, &why) == 1);
  HeadlessView view;
  CVorlaScanDoc doc;
  doc.SetView(&view);
  doc.LoadSymbolRecord(std::move(record), "fuzz");
  fuzz::Require(IsWellFormedPath(doc.GetPath()));
  return 0;
}
