#include "shell/ScanCommands.h"

// Placeholder until scanning lands.

namespace vorla {

struct CScanner::Impl {};

CScanner::CScanner(QWidget*) {}
CScanner::~CScanner() = default;
void CScanner::SelectScanner(IShellContext&) {}
int CScanner::AcquireFromScanner(IShellContext&) { return 0; }

}  // namespace vorla
