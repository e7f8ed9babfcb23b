// Menu objects: creation, items by command or by position (searched through the popups for
// commands), state and text queries, destruction with the popups, menus from resource
// templates, the menu bars of windows and each window's copy of the system menu.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "base/codepage.h"
#include "base/handles.h"
#include "platform/menus/menus_internal.h"
#include "platform/res/res.h"
#include "platform/user/menu_hooks.h"

using namespace w16;

namespace menus {
namespace {

// Every live menu by handle value (the handle space maps values to these objects too).
std::map<uint16_t, std::unique_ptr<Menu>>& registry() {
  static std::map<uint16_t, std::unique_ptr<Menu>> all;
  return all;
}

// Each window's system-menu copy.
std::map<uint16_t, HMENU>& systemMenus() {
  static std::map<uint16_t, HMENU> all;
  return all;
}

constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED;
constexpr UINT kTypeBits = MF_BITMAP | MF_POPUP | MF_MENUBARBREAK | MF_MENUBREAK | MF_SEPARATOR;

HMENU makeMenu() {
  w16x::InstallMenus();  // a window may get this menu as its bar: the hooks must be in place
  auto menu = std::make_unique<Menu>();
  uint16_t value = base::handleAllocate(base::HandleKind::Menu, menu.get());
  if (!value) return HMENU();
  menu->handle = HMENU(value);
  registry()[value] = std::move(menu);
  return HMENU(value);
}

// Fills an item from the flags and arguments of AppendMenu, InsertMenu and ModifyMenu.
// A popup that already belongs to another item or window is refused (M1, M2).
bool makeItem(Item& out, Menu* into, UINT flags, UINT newItem, const char* text, HBITMAP bitmap) {
  Item item;
  item.flags = flags & (kStateBits | kTypeBits);
  if (flags & MF_SEPARATOR) {
    item.flags = MF_SEPARATOR | (flags & (MF_MENUBARBREAK | MF_MENUBREAK));
  } else if (flags & MF_POPUP) {
    Menu* popup = findMenu(HMENU(newItem));
    if (!popup || popup == into || popup->barOf || popup->systemOf) return false;
    if (popup->parent && popup->handle != out.popup) return false;
    for (Menu* up = into; up; up = up->parent ? findMenu(up->parent) : nullptr)
      if (up == popup) return false;  // a popup inside itself
    item.popup = popup->handle;
  } else {
    item.id = newItem;
  }
  if (flags & MF_BITMAP)
    item.bitmap = bitmap;
  else if (!(flags & MF_SEPARATOR))
    item.text = text ? text : "";
  HMENU replaced = out.popup != item.popup ? out.popup : HMENU();
  if (item.popup) findMenu(item.popup)->parent = into->handle;
  out = std::move(item);
  if (Menu* old = findMenu(replaced)) {  // ModifyMenu destroys the popup it replaces
    old->parent = HMENU();
    destroyMenuTree(old);
  }
  return true;
}

BOOL insertItem(HMENU handle, UINT position, UINT flags, UINT newItem, const char* text, HBITMAP bitmap) {
  Menu* menu = findMenu(handle);
  if (!menu) return FALSE;
  size_t at = menu->items.size();
  Menu* target = menu;
  if (position != UINT(-1)) {
    int index = -1;
    if (!itemOf(menu, position, flags, &target, &index)) {
      if (flags & MF_BYPOSITION) return FALSE;
    } else {
      at = size_t(index);
    }
  }
  Item item;
  if (!makeItem(item, target, flags, newItem, text, bitmap)) return FALSE;
  target->items.insert(target->items.begin() + long(at), std::move(item));
  return TRUE;
}

BOOL modifyItem(HMENU handle, UINT position, UINT flags, UINT newItem, const char* text, HBITMAP bitmap) {
  Menu* owner = nullptr;
  Item* item = itemOf(findMenu(handle), position, flags, &owner);
  if (!item) return FALSE;
  Item copy = *item;
  if (!makeItem(copy, owner, flags, newItem, text, bitmap)) return FALSE;
  *item = std::move(copy);
  return TRUE;
}

BOOL removeItem(HMENU handle, UINT position, UINT flags, bool destroyPopup) {
  Menu* owner = nullptr;
  int index = -1;
  Item* item = itemOf(findMenu(handle), position, flags, &owner, &index);
  if (!item) return FALSE;
  HMENU popup = item->popup;
  owner->items.erase(owner->items.begin() + index);
  if (Menu* p = findMenu(popup)) {
    p->parent = HMENU();
    if (destroyPopup) destroyMenuTree(p);
  }
  return TRUE;
}

void copyText(const std::string& text, char* buffer, int size, int* length) {
  *length = 0;
  if (!buffer || size <= 0) return;
  size_t n = std::min(text.size(), size_t(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  *length = int(n);
}

HMENU buildFromTemplate(const std::vector<res::MenuItem>& items, HMENU into) {
  for (const res::MenuItem& t : items) {
    UINT flags = t.flags;
    if (flags & MF_POPUP) {
      HMENU popup = makeMenu();
      buildFromTemplate(t.children, popup);
      if (!insertItem(into, UINT(-1), flags, popup.value, t.text.c_str(), HBITMAP())) DestroyMenu(popup);
    } else {
      insertItem(into, UINT(-1), flags, t.id, t.text.c_str(), HBITMAP());
    }
  }
  return into;
}

// The standard items of a system menu, positions 0-8.
void fillSystemMenu(HMENU menu) {
  AppendMenu(menu, MF_STRING, SC_RESTORE, "&Restore");
  AppendMenu(menu, MF_STRING, SC_MOVE, "&Move");
  AppendMenu(menu, MF_STRING, SC_SIZE, "&Size");
  AppendMenu(menu, MF_STRING, SC_MINIMIZE, "Mi&nimize");
  AppendMenu(menu, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_STRING, SC_TASKLIST, "S&witch To...\tCtrl+Esc");
}

}  // namespace

Menu* findMenu(HMENU menu) {
  if (!menu) return nullptr;
  return static_cast<Menu*>(base::handleLookup(menu.value, base::HandleKind::Menu));
}

void destroyMenuTree(Menu* menu) {
  if (!menu) return;
  std::vector<HMENU> popups;
  for (const Item& item : menu->items)
    if (item.popup) popups.push_back(item.popup);
  menu->items.clear();
  for (HMENU p : popups) destroyMenuTree(findMenu(p));
  if (menu->barOf && user::windowMenu(menu->barOf) == menu->handle) user::setWindowMenu(menu->barOf, HMENU());
  if (menu->systemOf) systemMenus().erase(menu->systemOf.value);
  uint16_t value = menu->handle.value;
  base::handleFree(value);
  registry().erase(value);
}

// By command the whole tree is searched, the menu's own items first at each level.
Item* itemOf(Menu* menu, UINT item, UINT flags, Menu** owner, int* position) {
  if (!menu) return nullptr;
  if (flags & MF_BYPOSITION) {
    if (item >= menu->items.size()) return nullptr;
    if (owner) *owner = menu;
    if (position) *position = int(item);
    return &menu->items[item];
  }
  for (size_t i = 0; i < menu->items.size(); ++i) {
    Item& it = menu->items[i];
    if (!it.isPopup() && !it.separator() && it.id == item) {
      if (owner) *owner = menu;
      if (position) *position = int(i);
      return &it;
    }
  }
  for (Item& it : menu->items)
    if (it.popup)
      if (Item* found = itemOf(findMenu(it.popup), item, flags, owner, position)) return found;
  return nullptr;
}

char mnemonicOf(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return char(base::cp1252Upper(uint8_t(text[i + 1])));
  }
  return 0;
}

void windowDestroyed(HWND hwnd) {
  auto sys = systemMenus().find(hwnd.value);
  if (sys != systemMenus().end()) destroyMenuTree(findMenu(sys->second));
  Menu* bar = findMenu(user::windowMenu(hwnd));
  if (bar && (bar->barOf == hwnd || (!bar->barOf && !bar->parent && !bar->systemOf))) {
    bar->barOf = HWND();  // the window is going: no frame to recompute
    destroyMenuTree(bar);
  }
  forgetWindow(hwnd);
}

bool checkMenus() {
  std::map<uint16_t, int> named;  // popup handle -> items naming it
  for (const auto& [value, menu] : registry()) {
    for (const Item& item : menu->items) {
      if (!item.isPopup()) continue;
      Menu* popup = findMenu(item.popup);
      if (!popup || popup->parent != menu->handle) return false;  // M1
      if (++named[item.popup.value] > 1) return false;            // M1
    }
    int roles = (menu->parent ? 1 : 0) + (menu->barOf ? 1 : 0) + (menu->systemOf ? 1 : 0);
    if (roles > 1) return false;  // M2
    if (menu->parent && !named.count(value)) {
      Menu* parent = findMenu(menu->parent);
      bool held = false;
      for (const Item& item : parent ? parent->items : std::vector<Item>{})
        held = held || item.popup == menu->handle;
      if (!held) return false;  // M1: a parent that does not hold it
    }
  }
  return true;
}

}  // namespace menus

using namespace menus;

namespace w16 {

HMENU CreateMenu() {
  return makeMenu();
}

HMENU CreatePopupMenu() {
  return makeMenu();
}

BOOL DestroyMenu(HMENU menu) {
  Menu* m = findMenu(menu);
  if (!m) return FALSE;
  if (m->parent)  // still an item's popup: the item goes with it
    if (Menu* parent = findMenu(m->parent))
      for (size_t i = 0; i < parent->items.size(); ++i)
        if (parent->items[i].popup == menu) {
          parent->items.erase(parent->items.begin() + long(i));
          break;
        }
  destroyMenuTree(m);
  return TRUE;
}

BOOL IsMenu(HMENU menu) {
  return findMenu(menu) ? TRUE : FALSE;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT newItem, LPCSTR item) {
  return insertItem(menu, UINT(-1), flags & ~MF_BYPOSITION, newItem, item, HBITMAP());
}
BOOL AppendMenu(HMENU menu, UINT flags, UINT newItem, HBITMAP bitmap) {
  return insertItem(menu, UINT(-1), (flags & ~MF_BYPOSITION) | MF_BITMAP, newItem, nullptr, bitmap);
}
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT newItem, LPCSTR item) {
  return insertItem(menu, position, flags, newItem, item, HBITMAP());
}
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT newItem, HBITMAP bitmap) {
  return insertItem(menu, position, flags | MF_BITMAP, newItem, nullptr, bitmap);
}
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT newItem, LPCSTR item) {
  return modifyItem(menu, position, flags, newItem, item, HBITMAP());
}
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT newItem, HBITMAP bitmap) {
  return modifyItem(menu, position, flags | MF_BITMAP, newItem, nullptr, bitmap);
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
  return removeItem(menu, position, flags, true);
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
  return removeItem(menu, position, flags, false);
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  Item* it = itemOf(findMenu(menu), item, flags);
  if (!it) return -1;
  BOOL old = BOOL(it->flags & (MF_GRAYED | MF_DISABLED));
  it->flags = UINT((it->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED)));
  return old;
}

BOOL CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  Item* it = itemOf(findMenu(menu), item, flags);
  if (!it) return -1;
  BOOL old = BOOL(it->flags & MF_CHECKED);
  it->flags = UINT((it->flags & ~MF_CHECKED) | (flags & MF_CHECKED));
  return old;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  Item* it = itemOf(findMenu(menu), item, flags);
  if (!it) return UINT(-1);
  UINT state = it->flags & (kStateBits | kTypeBits);
  if (Menu* popup = findMenu(it->popup))
    state = UINT((state & 0xFF) | (std::min<size_t>(popup->items.size(), 0xFF) << 8));
  return state;
}

int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags) {
  Item* it = itemOf(findMenu(menu), item, flags);
  int length = 0;
  if (buffer && size > 0) buffer[0] = 0;
  if (it) copyText(it->text, buffer, size, &length);
  return length;
}

HMENU GetSubMenu(HMENU menu, int position) {
  Menu* m = findMenu(menu);
  if (!m || position < 0 || size_t(position) >= m->items.size()) return HMENU();
  return m->items[size_t(position)].popup;
}

int GetMenuItemCount(HMENU menu) {
  Menu* m = findMenu(menu);
  return m ? int(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  Menu* m = findMenu(menu);
  if (!m || position < 0 || size_t(position) >= m->items.size()) return UINT(-1);
  const Item& it = m->items[size_t(position)];
  return it.isPopup() ? UINT(-1) : it.id;
}

HMENU LoadMenu(HINSTANCE instance, ResName name) {
  std::optional<res::MenuTemplate> tpl = res::loadMenuTemplate(instance, name);
  if (!tpl) return HMENU();
  HMENU menu = makeMenu();
  return menu ? buildFromTemplate(tpl->items, menu) : HMENU();
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  w16x::InstallMenus();
  if (!IsWindow(hwnd) || (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)) return FALSE;
  Menu* m = findMenu(menu);
  if (menu && (!m || m->parent || m->systemOf || (m->barOf && m->barOf != hwnd))) return FALSE;
  if (Menu* old = findMenu(user::windowMenu(hwnd)); old && old->barOf == hwnd) old->barOf = HWND();
  if (m) m->barOf = hwnd;
  forgetWindow(hwnd);
  return user::setWindowMenu(hwnd, menu) ? TRUE : FALSE;
}

HMENU GetMenu(HWND hwnd) {
  HMENU menu = user::windowMenu(hwnd);
  // A bar given to CreateWindow is claimed on first use.
  if (Menu* m = findMenu(menu); m && !m->barOf && !m->parent && !m->systemOf) m->barOf = hwnd;
  return findMenu(menu) ? menu : HMENU();
}

void DrawMenuBar(HWND hwnd) {
  HMENU menu = GetMenu(hwnd);
  if (!menu) return;
  forgetWindow(hwnd);
  user::setWindowMenu(hwnd, menu);
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  w16x::InstallMenus();
  if (!IsWindow(hwnd)) return HMENU();
  auto& all = systemMenus();
  auto it = all.find(hwnd.value);
  if (revert) {
    if (it != all.end()) destroyMenuTree(findMenu(it->second));
    return HMENU();
  }
  if (it != all.end() && findMenu(it->second)) return it->second;
  HMENU menu = makeMenu();
  if (!menu) return HMENU();
  fillSystemMenu(menu);
  findMenu(menu)->systemOf = hwnd;
  all[hwnd.value] = menu;
  return menu;
}

}  // namespace w16

namespace w16x {

w16::HBITMAP GetMenuItemBitmap(w16::HMENU menu, int position) {
  Menu* m = findMenu(menu);
  if (!m || position < 0 || size_t(position) >= m->items.size()) return w16::HBITMAP();
  return m->items[size_t(position)].bitmap;
}

size_t LiveUnownedMenuCount() {
  size_t n = 0;
  for (const auto& [value, menu] : registry()) {
    const Menu* top = menu.get();
    while (top->parent && findMenu(top->parent)) top = findMenu(top->parent);
    // A window's bar and system menu go with the window.
    bool owned = (top->barOf && w16::IsWindow(top->barOf)) || (top->systemOf && w16::IsWindow(top->systemOf));
    if (!owned) ++n;
  }
  return n;
}

void DestroyAllMenusForTests() {
  while (!registry().empty()) {
    Menu* m = registry().begin()->second.get();
    m->barOf = w16::HWND();  // windows are gone by now
    destroyMenuTree(m);
  }
  systemMenus().clear();
}

}  // namespace w16x
