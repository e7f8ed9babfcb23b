// Menu snapshots and the popup-menu answerers of the test facade.
#include "platform/testing/menu_driver.h"

#include <gtest/gtest.h>

#include "platform/res/res.h"
#include "platform/testing/harness.h"

using namespace w16;

namespace plat::testing {
namespace {

std::string withoutPrefix(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

void snapshotItems(HMENU menu, std::vector<MenuItemSnapshot>& out, int depth) {
  int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    MenuItemSnapshot s;
    UINT flags = GetMenuState(menu, UINT(i), MF_BYPOSITION);
    char text[256];
    GetMenuString(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
    s.text = text;
    s.popup = (flags & MF_POPUP) != 0;
    s.separator = (flags & MF_SEPARATOR) != 0 && !s.popup;
    s.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    s.menuBreak = (flags & MF_MENUBREAK) != 0;
    s.barBreak = (flags & MF_MENUBARBREAK) != 0;
    s.bitmap = w16x::GetMenuItemBitmap(menu, i);
    if (s.popup && depth < 16)
      snapshotItems(GetSubMenu(menu, i), s.items, depth + 1);
    else if (!s.separator)
      s.id = GetMenuItemID(menu, i);
    out.push_back(std::move(s));
  }
}

int findId(const std::vector<MenuItemSnapshot>& items, const std::string& text) {
  for (const MenuItemSnapshot& s : items) {
    if (!s.popup && !s.separator && menuTextMatches(s.text, text)) return int(s.id);
    if (int id = findId(s.items, text)) return id;
  }
  return 0;
}

void dumpItems(const std::vector<MenuItemSnapshot>& items, int depth, std::string& out) {
  for (const MenuItemSnapshot& s : items) {
    out += std::string(size_t(depth) * 2, ' ');
    if (s.separator) {
      out += "separator";
    } else {
      out += s.bitmap ? "[bitmap]" : "\"" + s.text + "\"";
      out += s.popup ? " popup" : " " + std::to_string(s.id);
    }
    if (s.state & MF_GRAYED) out += " grayed";
    if (s.state & MF_DISABLED) out += " disabled";
    if (s.state & MF_CHECKED) out += " checked";
    if (s.menuBreak) out += " menubreak";
    if (s.barBreak) out += " menubarbreak";
    out += "\n";
    dumpItems(s.items, depth + 1, out);
  }
}

// The positions from `menu` down to the item with command `id`, popups first.
bool pathTo(HMENU menu, UINT id, std::vector<std::pair<HMENU, int>>& path) {
  int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    HMENU sub = GetSubMenu(menu, i);
    if (!sub && GetMenuItemID(menu, i) == id &&
        !(GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_SEPARATOR)) {
      path.emplace_back(menu, i);
      return true;
    }
    if (sub) {
      path.emplace_back(menu, i);
      if (pathTo(sub, id, path)) return true;
      path.pop_back();
    }
  }
  return false;
}

}  // namespace

bool menuTextMatches(const std::string& item, const std::string& wanted) {
  std::string label = item.substr(0, item.find('\t'));  // without the accelerator
  for (const std::string& text : {item, label})
    if (res::upperName(text) == res::upperName(wanted) ||
        res::upperName(withoutPrefix(text)) == res::upperName(wanted))
      return true;
  return false;
}

int MenuSnapshot::id_of(const std::string& text) const {
  int id = findId(items, text);
  if (!id) ADD_FAILURE() << "the menu has no item \"" << text << "\":\n" << dump();
  return id;
}

std::string MenuSnapshot::dump() const {
  std::string out;
  dumpItems(items, 0, out);
  return out;
}

MenuSnapshot snapshotOf(HMENU menu) {
  MenuSnapshot s;
  s.menu = menu;
  if (!IsMenu(menu)) {
    ADD_FAILURE() << "not a menu: " << menu.value;
    return s;
  }
  snapshotItems(menu, s.items, 0);
  return s;
}

bool MenuAnswerers::idle(HWND window) {
  if (entries_.empty()) return false;
  Entry entry = entries_.front();
  if (entry.once) entries_.erase(entries_.begin());
  HMENU menu = w16x::MenuOfPopupWindow(window);
  int answer = entry.fn(snapshotOf(menu));
  if (answer == kMenuLeaveOpen) return true;
  if (answer == kMenuCancel) {
    for (int n = w16x::MenuEscapesToClose(); n > 0; --n) {
      harness_.key_down(VK_ESCAPE);
      harness_.key_up(VK_ESCAPE);
    }
    return true;
  }
  choose(answer);
  return true;
}

void MenuAnswerers::choose(int command) {
  // The path starts at the deepest shown menu that holds the command.
  std::vector<std::pair<HMENU, int>> path;
  HWND popup = GetWindow(GetDesktopWindow(), GW_CHILD);
  std::vector<HMENU> shown;
  for (; popup; popup = GetWindow(popup, GW_HWNDNEXT))
    if (HMENU m = w16x::MenuOfPopupWindow(popup)) shown.push_back(m);
  for (HMENU m : shown)
    if (pathTo(m, UINT(command), path)) break;
  if (path.empty()) {
    ADD_FAILURE() << "no open menu has the command " << command;
    return;
  }
  for (size_t step = 0; step < path.size(); ++step) {
    auto [menu, position] = path[step];
    RECT rc;
    if (!w16x::GetTrackedItemRect(menu, position, &rc)) {
      ADD_FAILURE() << "the menu holding command " << command << " is not shown";
      return;
    }
    POINT centre{int16_t((rc.left + rc.right) / 2), int16_t((rc.top + rc.bottom) / 2)};
    harness_.mouse_move(centre);   // pumps, as a hand would pause on the way
    if (step + 1 < path.size()) {  // a popup on the way: pointing at it opens it, else a click
      RECT next;
      if (!w16x::GetTrackedItemRect(path[step + 1].first, 0, &next)) {
        harness_.mouse_button(Button::Left, true);
        harness_.mouse_button(Button::Left, false);
      }
      continue;
    }
    harness_.mouse_button(Button::Left, true);
    harness_.mouse_button(Button::Left, false);
  }
}

}  // namespace plat::testing
