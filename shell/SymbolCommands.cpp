#include "shell/SymbolCommands.h"

// Placeholder until the symbol library lands.

namespace vorla {

int ReadSymbolFile(IShellContext&) { return 0; }
int SaveSymbolFile(IShellContext&) { return 0; }
int NewSymbolData(IShellContext&) { return 0; }
int SendToHost(IShellContext&) { return 0; }
int32_t ReceiveSymbolBlock(IShellContext&, const QByteArray&) { return 0; }

}  // namespace vorla
