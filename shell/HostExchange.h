#pragma once
// The symbol exchange with the host application as both ends see it: what a received block
// must satisfy before anyone uses it, and how symbol data is read from the files a user hands
// the host peer. The program's commands and tools/vorla-host share these rules.

#include <QByteArray>
#include <QString>

#include "core/SymbolRecord.h"

namespace vorla {

// How long the sender waits for the host's answer; a host silent for longer counts as a
// refusal, so the window is never held up for good.
inline constexpr int kHostAnswerTimeoutMs = 10000;

// Checks a received block: present, exactly kExchangeBlockSize bytes, our creator name and
// version in the envelope (any letter case), a point count the block holds, and a symbol
// that could be stored (well-formed loops of point types, every point inside its width x
// height). 1 accepted, received (may be null) filled; 0 refused, received untouched and why
// (may be null) saying what was wrong.
int CheckReceivedBlock(const QByteArray& block, SymbolRecord* received, QString* why);

// Reads symbol data from a file for sending: a symbol file (.vsym), or a text of "x y kind"
// lines in document units (blank lines and lines starting with '#' skipped). The result is
// the outgoing record. 1 read; 0 with why.
int ReadSymbolForSending(const QString& path, SymbolRecord* outgoing, QString* why);

}  // namespace vorla
