// How the window manager reaches the menu module without depending on it (menus sit above
// user): the menu module installs these hooks once at start-up. With none installed, no
// window has a menu bar or a system menu, and the non-client code skips both.
#pragma once

#include "win16/user.h"

namespace user {

struct MenuHooks {
  // Height in pixels of `menu` laid out as a bar for a window `width` pixels wide; 0 for none.
  int (*barHeight)(w16::HMENU menu, int width) = nullptr;
  // Paints the window's menu bar into `dc`, a window DC; `bar` is in window coordinates.
  void (*paintBar)(w16::HWND hwnd, w16::HDC dc, const w16::RECT& bar) = nullptr;
  // Menu-bar mode (SC_KEYMENU and clicks on HTMENU): `screen` is the click point, or {-1, -1}
  // when entered from the keyboard; `key` is the mnemonic character of Alt+letter, else 0.
  void (*trackBar)(w16::HWND hwnd, w16::POINT screen, unsigned key) = nullptr;
  // Opens the window's system menu below its caption box (a click on HTSYSMENU, Alt+Space).
  void (*trackSystemMenu)(w16::HWND hwnd, w16::POINT screen) = nullptr;
  // Called by DestroyWindow right after the window's WM_NCDESTROY (whether or not its
  // procedure passed that on): frees the window's system-menu copy and its bar menu.
  void (*windowDestroyed)(w16::HWND hwnd) = nullptr;
};

// Installs the hooks (a second call replaces the first); menuHooks() is never null.
void setMenuHooks(const MenuHooks& hooks);
const MenuHooks& menuHooks();

// The menu-bar handle a window keeps (CreateWindow's hMenu, SetMenu), and setting it: the
// client area is computed again (WM_NCCALCSIZE) and the frame repainted.
w16::HMENU windowMenu(w16::HWND hwnd);
bool setWindowMenu(w16::HWND hwnd, w16::HMENU menu);

}  // namespace user
