#include "shell/LockKeys.h"

#include <QGuiApplication>

// After Qt: the X11 headers define names (Bool, None, Status) that Qt's headers use.
#include <X11/XKBlib.h>

namespace vorla {
namespace {

bool IndicatorOn(Display* display, const char* name) {
  const Atom atom = XInternAtom(display, name, True);
  if (atom == None) return false;
  int on = 0;
  if (!XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr)) return false;
  return on != 0;
}

}  // namespace

LockKeyState QueryLockKeys() {
  LockKeyState state;
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  Display* display = x11 ? x11->display() : nullptr;
  if (!display) return state;
  state.known = true;
  state.caps = IndicatorOn(display, "Caps Lock");
  state.num = IndicatorOn(display, "Num Lock");
  state.scroll = IndicatorOn(display, "Scroll Lock");
  return state;
}

}  // namespace vorla
