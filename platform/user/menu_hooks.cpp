// The installed menu hooks (see menu_hooks.h).
#include "platform/user/menu_hooks.h"

#include "platform/user/wm.h"

namespace user {

namespace {
MenuHooks installed;
}

void setMenuHooks(const MenuHooks& hooks) {
  installed = hooks;
}

const MenuHooks& menuHooks() {
  return installed;
}

w16::HMENU windowMenu(w16::HWND hwnd) {
  Window* w = find(hwnd);
  return w && !(w->style & w16::WS_CHILD) ? w->menu : w16::HMENU();
}

bool setWindowMenu(w16::HWND hwnd, w16::HMENU menu) {
  Window* w = find(hwnd);
  if (!w || (w->style & w16::WS_CHILD)) return false;
  w->menu = menu;
  gdi::Rect oldClient = w->client;
  computeClient(w);
  if ((w = find(hwnd)) == nullptr) return false;
  int dx = w->client.left - oldClient.left, dy = w->client.top - oldClient.top;
  w->update.offset(dx, dy);
  for (Window* c : w->children) offsetTree(c, dx, dy);
  invalidateWindow(w, gdi::Region(w->rect), true);
  int cx = w->client.right - w->client.left, cy = w->client.bottom - w->client.top;
  if (cx != oldClient.right - oldClient.left || cy != oldClient.bottom - oldClient.top)
    w16::SendMessage(hwnd, w16::WM_SIZE, 0, w16::MAKELPARAM(w16::WORD(cx), w16::WORD(cy)));
  return true;
}

}  // namespace user
