// The menu module's inside: menu objects and their items, the layout of bars and popups
// (item rectangles, kept in each menu), the one menu painter, and the tracker's entry points.
// Invariants (checkMenus, called by the tests): M1 a popup item names a live menu whose parent
// is the item's menu, and no other item names it; M2 a menu is one of: the popup of an item,
// the bar of a window, a window's system menu (or none of them).
#pragma once

#include <string>
#include <vector>

#include "win16/menus.h"

namespace menus {

struct Item {
  w16::UINT flags = 0;  // MF_ type, state and break bits as given
  w16::UINT id = 0;     // command id (popup items: 0; the popup is `popup`)
  std::string text;
  w16::HBITMAP bitmap;
  w16::HMENU popup;
  w16::RECT rect{};  // laid out: popup client coordinates, or relative to the bar's origin
  bool separator() const { return (flags & w16::MF_SEPARATOR) != 0; }
  bool isPopup() const { return (flags & w16::MF_POPUP) != 0; }
  bool selectable() const { return !separator() && !(flags & (w16::MF_GRAYED | w16::MF_DISABLED)); }
};

struct Menu {
  w16::HMENU handle;
  std::vector<Item> items;
  w16::HWND systemOf;     // the window whose system menu this is
  w16::HWND barOf;        // the window that shows it as its menu bar
  w16::HMENU parent;      // the menu holding it as a popup
  w16::SIZE popupSize{};  // client size of the last popup layout
};

Menu* findMenu(w16::HMENU menu);  // null unless a live menu
bool checkMenus();                // the invariants above
void destroyMenuTree(Menu* menu);
Item* itemOf(Menu* menu, w16::UINT item, w16::UINT flags, Menu** owner = nullptr, int* position = nullptr);
// Mnemonic character of an item's text ("&x"), upper-cased; 0 when none.
char mnemonicOf(const std::string& text);

// Layout (draw.cpp). Popups: item rectangles in client coordinates, returns the client size.
w16::SIZE layoutPopup(Menu& menu);
// Bars: items in rows of SM_CYMENU within `width`; returns the bar height.
int layoutBar(Menu& menu, int width);

// The painter. Popup items are drawn into a DC whose origin is the popup's client area,
// bar items into a DC whose origin is the bar's top-left corner.
void paintPopup(w16::HDC dc, const Menu& menu, int selected);
void paintPopupItem(w16::HDC dc, const Menu& menu, int index, bool selected);
void paintBar(w16::HDC dc, const Menu& menu, const w16::RECT& bar, int selected);
void paintBarItem(w16::HDC dc, const Menu& menu, int index, bool selected, w16::POINT origin);

// The bar of a window in window coordinates, laid out (empty when it has none).
w16::RECT barRectOf(w16::HWND hwnd, Menu* menu);
void rememberBarRect(w16::HWND hwnd, const w16::RECT& bar);
void forgetWindow(w16::HWND hwnd);

// Tracking (track.cpp).
void trackBar(w16::HWND hwnd, w16::POINT screen, unsigned key);
void trackSystemMenu(w16::HWND hwnd, w16::POINT screen);
void enableSystemMenuItems(w16::HWND hwnd, w16::HMENU menu);
void windowDestroyed(w16::HWND hwnd);

}  // namespace menus
