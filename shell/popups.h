// The right-click popup menus of the desktop, of object windows, of menu windows and of
// their items, and the bitmap submenus (borders, styles, arrangement, title) that these
// menus and the property dialogs pop up. The menus only send commands: the owner window
// acts on the WM_COMMAND. Each submenu type is built on demand into a slot of its own
// with its bitmaps and destroyed with them once the menu using it has been tracked.
#pragma once

#include "win16/menus.h"

namespace shell {

// Submenu types.
inline constexpr int kSubmenuBorder = 1;
inline constexpr int kSubmenuDesktopMenuStyle = 2;
inline constexpr int kSubmenuObjectStyle = 3;
inline constexpr int kSubmenuMenuStyle = 9;
inline constexpr int kSubmenuArrange = 10;
inline constexpr int kSubmenuTitle = 11;

// Commands of the popups that the owners tell apart.
inline constexpr w16::UINT IDM_BORDERDEFAULT = 1000;
inline constexpr w16::UINT IDM_BORDERNONE = 1005;
inline constexpr w16::UINT IDM_POPUPPROPERTIES = 1901;
inline constexpr w16::UINT IDM_MENUPROPERTIES = 1905;
inline constexpr w16::UINT IDM_OBJECTACTION = 1066;
inline constexpr w16::UINT IDM_DUPLICATE = 1903;
inline constexpr w16::UINT IDM_REMOVEOBJECT = 1095;  // also the menu window popup's "&Remove"
inline constexpr w16::UINT IDM_REMOVEMENU = 1098;    // the item popup's "&Remove Menu"

// Mode 0 builds the submenu of `type` into its slot (replacing one still there) and returns
// it; mode 1 destroys it with its bitmaps and returns 0. Unknown types give 0.
w16::HMENU BuildPopupSubmenu(int mode, int type);

// The popups; `point` is x in the low and y in the high word. The desktop popup takes a
// screen point, the others a client point of their window. Object and menu popups show
// nothing without their rights (or the administrative override).
void ShowDesktopPopup(w16::HWND mainWindow, w16::DWORD point);
void ShowObjectPopup(w16::HWND objectWindow, w16::DWORD point);
void ShowMenuWindowPopup(w16::HWND menuWindow, w16::DWORD point);
void ShowMenuItemPopup(w16::HWND window, w16::DWORD point);
// One submenu alone at a screen point (the property dialogs' style and border buttons).
void TrackSubMenu(w16::HWND window, w16::DWORD point, int type);

}  // namespace shell
