#pragma once
// The keyboard's Caps Lock, Num Lock and Scroll Lock lights, for the status bar. Only an X11
// display tells them; elsewhere they are unknown.

namespace vorla {

struct LockKeyState {
  bool known = false;
  bool caps = false;
  bool num = false;
  bool scroll = false;
};

LockKeyState QueryLockKeys();

}  // namespace vorla
