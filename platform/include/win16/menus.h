// Menus: menu objects and their items, menus from resources, menu bars of windows and
// dialogs, the system menu and popup tracking (a nested loop; the chosen command is posted
// to the owner after the popup has closed).
#pragma once

#include "win16/gdi.h"
#include "win16/res.h"
#include "win16/user.h"

namespace w16 {

// Menu objects. A popup item's id is its popup menu's handle; destroying a menu destroys
// its popups with it.
HMENU CreateMenu();       // an empty menu bar
HMENU CreatePopupMenu();  // an empty popup
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// newItem is a command id, or a popup menu's handle value with MF_POPUP. The text is a string
// ("&" marks the mnemonic, "\t" starts the right-aligned accelerator), or with MF_BITMAP the
// bitmap's handle value in the low word of `item` (the caller keeps the bitmap).
BOOL AppendMenu(HMENU menu, UINT flags, UINT newItem, LPCSTR item);
BOOL AppendMenu(HMENU menu, UINT flags, UINT newItem, HBITMAP bitmap);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT newItem, LPCSTR item);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT newItem, HBITMAP bitmap);
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT newItem, LPCSTR item);
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT newItem, HBITMAP bitmap);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);  // destroys a popup it removes
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);  // keeps it
// The previous state (MF_GRAYED | MF_DISABLED, or MF_CHECKED), or -1 when there is no such item.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
BOOL CheckMenuItem(HMENU menu, UINT item, UINT flags);
// The item's MF_ flags (for a popup item the popup's item count in the high byte), or -1.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags);  // length copied
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);              // -1 for an invalid menu
UINT GetMenuItemID(HMENU menu, int position);  // -1 for a popup item or no item

// A menu template (resource compiler's MENU) as a new menu bar, or 0 when it is missing.
HMENU LoadMenu(HINSTANCE instance, ResName name);

// Menu bars of top-level windows and dialogs. A window destroys its menu bar with itself.
BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetMenu(HWND hwnd);
void DrawMenuBar(HWND hwnd);  // lays the bar out again and repaints it
// The window's own copy of the system menu, made on first use; revert destroys the copy
// (the next call makes a fresh one) and returns 0.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);

// Shows `menu` at the screen point (TPM_LEFTALIGN, TPM_CENTERALIGN, TPM_RIGHTALIGN;
// TPM_RIGHTBUTTON lets the right button choose too) and tracks it until an item is chosen
// or it is cancelled (Esc, a click outside `rect` and the menu, WM_CANCELMODE). The chosen
// command is posted to the owner as WM_COMMAND. TRUE when the menu was shown.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);

}  // namespace w16

namespace w16x {
// Registers the popup-menu class "#32768" and installs the window manager's menu hooks
// (menu bars, the system menu); idempotent. Dialogs call it; programs call it at start.
void InstallMenus();
// The bitmap of a MF_BITMAP item (by position), or 0.
w16::HBITMAP GetMenuItemBitmap(w16::HMENU menu, int position);
// While a menu is being tracked: the screen rectangle of an item of a shown popup or of the
// tracked bar (FALSE otherwise), the menu shown in a popup window, and how many Esc presses
// close the tracking altogether (0 when none runs).
w16::BOOL GetTrackedItemRect(w16::HMENU menu, int position, w16::RECT* screen);
w16::HMENU MenuOfPopupWindow(w16::HWND popup);
int MenuEscapesToClose();
// A window's menu bar in window coordinates (just above the client area unless the frame
// painted it elsewhere), and the screen rectangle of one of its items.
w16::BOOL GetMenuBarRect(w16::HWND hwnd, w16::RECT* bar);
w16::BOOL GetMenuBarItemRect(w16::HWND hwnd, int position, w16::RECT* screen);
// Tests: called when a tracking would wait with nothing that could ever arrive (no input,
// no timer); the tracking then ends without a command.
using MenuStallHandler = void (*)(w16::HWND owner, w16::HMENU shown);
void SetMenuStallHandler(MenuStallHandler handler);
// Menus alive that no window owns as its bar or system menu (leak checks in tests), and the
// release of every menu (test teardown).
size_t LiveUnownedMenuCount();
void DestroyAllMenusForTests();
}  // namespace w16x
