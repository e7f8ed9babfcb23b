// What the object window needs of the desktop display (adding and removing items of the
// current desktop, the broadcasts to every user), of the event scripts (the user event
// code) and of the image cache, in one place: the desktop and event-script links go to the
// shell's desktop display and event scripts.
#pragma once

#include <string>
#include <string_view>

#include "shell/desktop_format.h"
#include "win16/types.h"

namespace corvane::menus {

// The current user event code: 0 none or error, 1 first logon, 2 logon, 3 logoff.
[[nodiscard]] int UserEventCode();
// Removes the object's entry from the current desktop, destroying its window (a shared
// desktop is written and the other users told). 1, 0 for an ID that is not an object's.
int RemoveObjectFromCurDesktop(std::string_view id);
// Adds the object to the current desktop with its top left at `point` (0,0: where its
// record says) and creates its window; a public object added to a shared desktop is
// announced to every user first (AddObjectBroadcasts). 1 added.
int AddObjectToCurDesktopEx(std::string_view id, w16::POINT point);
// Whether AddObjectToCurDesktopEx announces the object itself: a public object ('2')
// added to a shared desktop ('1').
[[nodiscard]] bool AddObjectBroadcasts(std::string_view id);
// Equal texts, ignoring the case of ASCII letters.
[[nodiscard]] bool sameText(std::string_view a, std::string_view b);
// Sends a script line to every user through the administration services.
void BroadcastLine(const std::string& line);
// The entry's picture handle = the image of its picture file from the image cache, and
// the image's natural size; false when it cannot be read.
bool LoadEntryImage(shell::DesktopEntry& entry, int& width, int& height);

}  // namespace corvane::menus
