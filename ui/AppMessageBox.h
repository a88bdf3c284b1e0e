#pragma once
// The program's one message-box routine. Every message the user sees goes through it, so a
// test can answer the boxes without a modal loop (SetMessageBoxResponder).

#include <QString>
#include <functional>

class QWidget;

namespace vorla {

// Buttons and icon, combined with |. 0 is an OK box.
enum MessageBoxFlags : int {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_ICONSTOP = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONEXCLAMATION = 0x30,
  MB_ICONINFORMATION = 0x40,
};

// The button pressed.
enum MessageBoxAnswer : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// What a test puts in place of the modal box: gets text, caption and flags, returns the answer.
using MessageBoxResponder =
    std::function<int(const QString& text, const QString& caption, int flags)>;

// Shows the box owned by the main window (when one is set) with the given caption, or the
// application title when the caption is empty. Returns the button pressed.
int AppMessageBox(const QString& text, const QString& caption = QString(), int flags = MB_OK);

// The window that owns the boxes (the main window) and the title used as default caption.
void SetMessageBoxOwner(QWidget* owner, const QString& appTitle);
// Replaces the modal box; an empty responder puts the real box back.
void SetMessageBoxResponder(MessageBoxResponder responder);

}  // namespace vorla
