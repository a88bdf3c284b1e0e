#pragma once
// The main window's symbol data commands: reading and saving symbol files through the symbol
// library, a new empty symbol, and the exchange with the host application.

#include <QByteArray>
#include <cstdint>

namespace vorla {

class IShellContext;

// Command 32774 (and the start switch): 1 when a symbol was loaded.
int ReadSymbolFile(IShellContext& ctx);
// Command 32775, and Yes to the symbol save question: 1 when written.
int SaveSymbolFile(IShellContext& ctx);
// Command 32816: 1 when a new empty symbol was made.
int NewSymbolData(IShellContext& ctx);
// On closing, when the user agrees: the host's answer, 0 when not delivered.
int SendToHost(IShellContext& ctx);
// A block received on our endpoint: 1 accepted, 0 refused.
int32_t ReceiveSymbolBlock(IShellContext& ctx, const QByteArray& block);

}  // namespace vorla
