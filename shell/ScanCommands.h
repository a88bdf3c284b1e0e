#pragma once
// The main window's scanner commands over the kit's scanner operations. The scanner handle is
// opened once at start and closed at exit.

#include <memory>

class QWidget;

namespace vorla {

class IShellContext;

class CScanner {
 public:
  // Opens the scanner interface for the main window (IKScanInitialize).
  explicit CScanner(QWidget* mainWindow);
  ~CScanner();  // IKScanTerminate
  CScanner(const CScanner&) = delete;
  CScanner& operator=(const CScanner&) = delete;

  // Command 32771: lets the user choose the device the next scan uses.
  void SelectScanner(IShellContext& ctx);
  // Command 32772: the kit's scan result; 1 when a picture reached the document.
  int AcquireFromScanner(IShellContext& ctx);

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace vorla
