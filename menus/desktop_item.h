// What a desktop entry copies from the item it shows: the header of an object or the head
// of a menu record, read for the desktop display (which sits below this layer and reaches
// it through the object services).
#pragma once

#include <string_view>

#include "shell/desktop_format.h"
#include "win16/gdi.h"

namespace corvane::menus {

// Fills `entry` from the object ('O') or menu ('M') record of `id` and `font` from its
// LOGFONT; run-time handles 0, objects' show state 1. 1, or 0 when it cannot be read.
int GetDesktopItem(std::string_view id, shell::DesktopEntry& entry, w16::LOGFONT& font);

}  // namespace corvane::menus
