// The object window's links to the desktop display, the event scripts and the image cache
// (see objwindow_links.h).
#include "menus/objwindow_links.h"

#include <optional>

#include "funcky/text.h"
#include "menus/object_records.h"
#include "menus/objwindow.h"
#include "script/quote.h"
#include "shell/caches.h"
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
  return 0;
}

int RemoveObjectFromCurDesktop(std::string_view id) {
  std::optional<shell::DesktopRecord>& desktop = shell::globals().currentDesktop;
  if (!desktop) return 0;
  for (shell::DesktopEntry& entry : desktop->entries) {
    if (entry.isFree() || !sameText(entry.id, id)) continue;
    const w16::HWND window = entry.window;
    if (window) w16::DestroyWindow(window);
    if (entry.brush) w16::DeleteObject(entry.brush);
    if (entry.font) w16::DeleteObject(entry.font);
    entry = shell::DesktopEntry{};
    return 1;
  }
  return 0;
}

bool AddObjectBroadcasts(std::string_view id) {
  const std::optional<shell::DesktopRecord>& desktop = shell::globals().currentDesktop;
  return desktop && scopeIs(desktop->id, '1') && scopeIs(id, '2');
}

int AddObjectToCurDesktopEx(std::string_view id, w16::POINT point) {
  std::optional<shell::DesktopRecord>& desktop = shell::globals().currentDesktop;
  ObjectHeader header;
  if (!desktop || !GetObjectHeader(id, header)) return 0;
  if (AddObjectBroadcasts(id)) {
    const std::string line = "_deskAddObject(" + script::QuoteQscString(desktop->id) + ", " +
                             script::QuoteQscString(id) + ", " + std::to_string(point.x) + ", " +
                             std::to_string(point.y) + ")";
    BroadcastLine(line);
  }
  shell::DesktopEntry entry;
  entry.id = funcky::textUpper(id);
  entry.caption = header.text();
  entry.picture = header.iconFile();
  entry.iconIndex = header.iconIndex();
  entry.style = header.style();
  entry.options = header.options();
  entry.showState = 1;
  const ObjectRect rect = header.rect();
  entry.rect = w16::RECT{point.x, point.y, static_cast<int16_t>(point.x + rect.right - rect.left),
                         static_cast<int16_t>(point.y + rect.bottom - rect.top)};
  entry.background = header.backColour();
  entry.textColour = header.textColour();
  size_t index = 0;
  while (index < desktop->entries.size() && !desktop->entries[index].isFree()) ++index;
  if (index == desktop->entries.size())
    desktop->entries.push_back(entry);
  else
    desktop->entries[index] = entry;
  return CreateObjectWindow(entry.id, static_cast<uint16_t>(index));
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
  entry.pictureHandle = image.value;  // borrowed from the cache, as every entry's picture
  return shell::GetImageSize(image, &width, &height) != 0;
}

}  // namespace corvane::menus
