// Menu windows in their least form, until the menu window class is built here: a plain
// top-level window of class "MenuWindow" at the entry's rectangle that shows the menu's
// title, keeps its entry's window handle and rectangle current, and has no items yet.
#pragma once

#include <cstdint>
#include <string_view>

namespace corvane::menus {

inline constexpr const char* kMenuWindowClass = "MenuWindow";

// The window of entry `entryIndex` of the current desktop, an 'M' entry of ID `id`. 1
// when the window exists (its handle is in the entry), else 0.
int CreateMenuWindow(std::string_view id, uint16_t entryIndex);

}  // namespace corvane::menus
