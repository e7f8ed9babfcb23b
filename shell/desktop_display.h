// The current desktop on the screen: making a desktop current and closing it again, its
// wallpaper handed to the window system through WIN.INI, the drawing objects of its
// entries, finding entries, and adding and removing objects and menus on the current
// desktop or on a stored one, with the broadcasts that tell the other users of a shared
// desktop. Object and menu windows are made through services().objects.
//
// Order (windows and drawing objects are made and freed balanced):
//   ShowDesktop   read the new record; hide the desktop window; close the old desktop;
//                 wallpaper; header brush and font; every entry's drawing objects in
//                 order, then every entry's window in order; show the desktop window
//   CloseDesktop  from the last entry to the first: its drawing objects, then its window;
//                 the header's font and brush; the record written where the user may
#pragma once

#include <string_view>

#include "p3/p3.h"
#include "shell/desktop_format.h"
#include "win16/user.h"

namespace shell {

// The box of an object that is already on the desktop.
inline constexpr const char* kAlreadyOnDesktopTitle = "Item Already On Desktop";
inline constexpr const char* kAlreadyOnDesktopText =
    "Only one copy of the specified item can exist on the current desktop at a time.  Delete the existing "
    "copy ?";
// Sent to the administration bar when a desktop became current.
inline constexpr w16::WPARAM kAdminBarRebuild = 1046;

// Makes the desktop `id` current ("" : the user's CURDESKTOP). 1; 0 when that desktop
// cannot be read, and then nothing changes.
int ShowDesktop(std::string_view id);
// Destroys the current desktop's windows and drawing objects and writes its record:
// private always, public and shared with right 2048 besides the scope's own (or the
// override); otherwise the changes are dropped. The record stays current in memory. 1, 0
// when no desktop is current.
int CloseDesktop();
// Hands the current desktop's wallpaper and tile flag to the window system when WIN.INI
// says otherwise. 1.
int ApplyWallpaper();

// The brush, font and picture of entry n of the current desktop made or freed (pictures
// are borrowed from the caches, pinned while the entry holds them).
int LoadDesktopEntryGdi(int n);
int FreeDesktopEntryGdi(int n);
// The entry shows `image` (0: no picture) from now on: the image is pinned while the entry
// holds it and the entry's previous picture released. For windows that change an entry's
// picture themselves.
void SetEntryImage(DesktopEntry& entry, p3::HIMAGE image);

// Index of the first entry whose ID equals `id` ignoring case, -1 when none.
[[nodiscard]] int FindObjectOnCurDesktop(std::string_view id);
// Index of the entry shown by `window`, -1 when none.
[[nodiscard]] int FindDesktopEntryByHwnd(w16::HWND window);

// Places an object or menu on the current desktop (a point other than 0,0 puts its top
// left there, inside the screen) and opens its window. 1 when placed.
int AddObjectToCurDesktop(std::string_view id, w16::POINT point);
// As AddObjectToCurDesktop, after writing the desktop and broadcasting the addition when
// the current desktop is shared and the item public.
int AddObjectToCurDesktopEx(std::string_view id, w16::POINT point);
// Places an item on the desktop `desktop` (the current one through
// AddObjectToCurDesktopEx). 1 when stored.
int AddObjectToDesktop(std::string_view desktop, std::string_view id, int x, int y);
// Removes an item from the current desktop; a shared desktop is written and the other
// users told. 1, 0 when `id` is not an object or menu ID.
int RemoveObjectFromCurDesktop(std::string_view id);
// Removes an item from the desktop `desktop` (the current one in memory, written when it
// closes). 1, 0 for a bad ID, a desktop that cannot be read or a refused write.
int RemoveObjectFromDesktop(std::string_view desktop, std::string_view id);

}  // namespace shell
