// The object window's links to the desktop display, the event scripts and the image cache
// (see objwindow_links.h).
#include "menus/objwindow_links.h"

#include <optional>

#include "funcky/text.h"
#include "menus/object_records.h"
#include "menus/objwindow.h"
#include "script/quote.h"
#include "shell/caches.h"
#include "shell/desktop_display.h"
#include "shell/event_scripts.h"
#include "shell/globals.h"
#include "shell/services.h"
#include "win16/gdi.h"
#include "win16/user.h"

namespace corvane::menus {

namespace {

bool scopeIs(std::string_view id, char scope) {
  return id.size() > 1 && id[1] == scope;
}

}  // namespace

int UserEventCode() {
  return shell::GETEVENT();
}

int RemoveObjectFromCurDesktop(std::string_view id) {
  return shell::RemoveObjectFromCurDesktop(id);
}

bool AddObjectBroadcasts(std::string_view id) {
  const std::optional<shell::DesktopRecord>& desktop = shell::globals().currentDesktop;
  return desktop && scopeIs(desktop->id, '1') && scopeIs(id, '2');
}

int AddObjectToCurDesktopEx(std::string_view id, w16::POINT point) {
  return shell::AddObjectToCurDesktopEx(id, point);
}

bool sameText(std::string_view a, std::string_view b) {
  return funcky::textUpper(a) == funcky::textUpper(b);
}

void BroadcastLine(const std::string& line) {
  if (shell::AdminServices* admin = shell::services().admin) (void)admin->BroadcastCommand(line.c_str());
}

bool LoadEntryImage(shell::DesktopEntry& entry, int& width, int& height) {
  const p3::HIMAGE image = shell::GetImage(entry.picture.c_str());
  if (!image) return false;
  shell::SetEntryImage(entry, image);  // pinned while the entry holds it
  return shell::GetImageSize(image, &width, &height) != 0;
}

}  // namespace corvane::menus
