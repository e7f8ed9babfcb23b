// Showing, closing and changing the current desktop, and placing items on stored ones.
#include "shell/desktop_display.h"

#include <cstring>
#include <string>

#include "funcky/funcky.h"
#include "funcky/text.h"
#include "script/quote.h"
#include "shell/caches.h"
#include "shell/config.h"
#include "shell/desktop_records.h"
#include "shell/globals.h"
#include "shell/msgbox.h"
#include "shell/report.h"
#include "shell/resource_id.h"
#include "shell/rights.h"
#include "shell/services.h"
#include "shell/uihelpers.h"
#include "win16/profile.h"

namespace shell {

using namespace w16;

namespace {

constexpr int kAlreadyOnDesktopStyle = 145;
constexpr const char* kDesktopSection = "DESKTOP";
constexpr size_t kWallpaperLength = 128;
constexpr const char* kDefaultIcon = "def.ico";
constexpr const char* kEntryLimitText = "The desktop cannot hold another item.";

bool sameId(std::string_view a, std::string_view b) {
  return a.size() == b.size() && funcky::memCompareFold(a.data(), b.data(), a.size()) == 0;
}
// `text` holds `part` ignoring case at a position after its first character.
bool containsAfterFirst(std::string_view text, std::string_view part) {
  if (text.size() < 2) return false;
  const std::string upper = funcky::textUpper(text.substr(1));
  return upper.find(part) != std::string::npos;
}
bool isItemId(std::string_view id) {
  return !id.empty() && (id[0] == 'O' || id[0] == 'M');
}
char scopeOf(std::string_view id) {
  return id.size() > 1 ? id[1] : '\0';
}

// The cursor shown while a desktop changes, restored when the change ends.
class WaitCursor {
 public:
  WaitCursor() : previous_(SetCursor(LoadCursor(HINSTANCE(), IDC_WAIT))) {}
  ~WaitCursor() { SetCursor(previous_); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  HCURSOR previous_;
};

// One rule for every object entry, added or shown: .BMP and .PCX pictures are images,
// everything else (icon files, programs, libraries, no name) an icon.
enum class Picture { None, Icon, Image };
Picture pictureKind(const DesktopEntry& entry) {
  if (entry.id.empty()) return Picture::None;
  if (entry.id[0] == 'M') return containsAfterFirst(entry.picture, ".ICO") ? Picture::Icon : Picture::None;
  if (containsAfterFirst(entry.picture, ".BMP") || containsAfterFirst(entry.picture, ".PCX"))
    return Picture::Image;
  return Picture::Icon;
}

void releasePicture(DesktopEntry& entry) {
  if (entry.pinnedPicture) {
    if (entry.pinnedIsImage)
      ReleaseImage(p3::HIMAGE(entry.pinnedPicture));
    else
      ReleaseIcon(HICON(entry.pinnedPicture));
  }
  entry.pinnedPicture = 0;
  entry.pinnedIsImage = false;
  entry.pictureHandle = 0;
}

void loadPicture(DesktopEntry& entry) {
  releasePicture(entry);
  switch (pictureKind(entry)) {
    case Picture::None:
      return;
    case Picture::Icon: {
      const HICON icon =
          GetIcon(entry.picture.empty() ? kDefaultIcon : entry.picture.c_str(), entry.iconIndex);
      if (icon && PinIcon(icon)) entry.pinnedPicture = icon.value;
      entry.pictureHandle = icon.value;
      return;
    }
    case Picture::Image:
      SetEntryImage(entry, GetImage(entry.picture.c_str()));
      return;
  }
}

// Brush unless the entry uses the desktop's colours, font unless it uses the desktop's
// font, and its picture.
void loadEntryGdi(DesktopEntry& entry, const LOGFONT& font) {
  if (!(entry.options & desktop::kUseDesktopColours)) entry.brush = CreateSolidBrush(entry.background);
  if (!(entry.options & desktop::kUseDesktopFont)) entry.font = CreateFontIndirect(&font);
  loadPicture(entry);
}

void freeEntryGdi(DesktopEntry& entry) {
  if (entry.isFree()) return;
  if (!(entry.options & desktop::kUseDesktopColours) && entry.brush) DeleteObject(entry.brush);
  if (!(entry.options & desktop::kUseDesktopFont) && entry.font) DeleteObject(entry.font);
  entry.brush = HBRUSH();
  entry.font = HFONT();
  releasePicture(entry);
}

void destroyEntryWindow(DesktopEntry& entry) {
  const HWND window = entry.window;
  if (window && IsWindow(window)) DestroyWindow(window);
}

// The entry at `index` of the current desktop made a free slot, its drawing objects freed
// and its window destroyed.
void clearCurrentEntry(size_t index) {
  std::vector<DesktopEntry>& entries = globals().currentDesktop->entries;
  freeEntryGdi(entries[index]);
  destroyEntryWindow(entries[index]);
  // The window's own clean-up may have touched the entry (or, through a script, the array).
  if (index < entries.size()) entries[index] = DesktopEntry{};
}

int openEntryWindow(size_t index) {
  ObjectServices* objects = services().objects;
  const DesktopEntry& entry = globals().currentDesktop->entries[index];
  if (!objects) return 0;
  const uint16_t n = static_cast<uint16_t>(index);
  return entry.id[0] == 'O' ? objects->CreateObjectWindow(entry.id.c_str(), n)
                            : objects->CreateMenuWindow(entry.id.c_str(), n);
}

// The item's entry and font as its record gives them; 0 when it cannot be read.
int readItem(std::string_view id, DesktopEntry& entry, LOGFONT& font) {
  ObjectServices* objects = services().objects;
  const std::string name(id);
  if (!objects || !objects->GetDesktopItem(name.c_str(), entry, font) || !isItemId(entry.id)) return 0;
  entry.window = HWND();
  entry.font = HFONT();
  entry.brush = HBRUSH();
  entry.pictureHandle = 0;
  return 1;
}

void moveEntryTo(DesktopEntry& entry, POINT point) {
  if (point.x == 0 && point.y == 0) return;
  ClampRectToScreen(point, &entry.rect);
}

int indexOf(const DesktopRecord& record, std::string_view id) {
  for (size_t i = 0; i < record.entries.size(); ++i)
    if (!record.entries[i].isFree() && sameId(record.entries[i].id, id)) return static_cast<int>(i);
  return -1;
}

// Where a new item goes when it is not on the desktop yet: the first free slot, else a new
// slot at the end; -1 when the desktop is full (nothing changes then).
int freeSlot(DesktopRecord& record) {
  for (size_t i = 0; i < record.entries.size(); ++i)
    if (record.entries[i].isFree()) return static_cast<int>(i);
  if (record.entries.size() >= desktop::kMaxEntries) {
    ReportError(kErrorData, kEntryLimitText);
    return -1;
  }
  record.entries.emplace_back();
  return static_cast<int>(record.entries.size() - 1);
}

bool askReplaceCopy() {
  return MSGDLG(globals().mainWindow, kAlreadyOnDesktopStyle, kAlreadyOnDesktopTitle,
                kAlreadyOnDesktopText) == 1;
}

std::string trimmed(std::string_view id) {
  return std::string(funcky::trimRight(id));
}
// Item IDs are stored upper-case, as the object and menu records keep them.
std::string itemIdOf(std::string_view id) {
  return funcky::textUpper(funcky::trimRight(id));
}

void broadcast(const std::string& line) {
  if (AdminServices* admin = services().admin) admin->BroadcastCommand(line.c_str());
}

}  // namespace

void SetEntryImage(DesktopEntry& entry, p3::HIMAGE image) {
  if (image) PinImage(image);  // before the old pin goes: it may be the same picture
  releasePicture(entry);
  if (!image) return;
  entry.pinnedPicture = image.value;
  entry.pinnedIsImage = true;
  entry.pictureHandle = image.value;
}

int ApplyWallpaper() {
  GlobalState& g = globals();
  if (!g.currentDesktop) return 1;
  WaitCursor wait;
  const DesktopRecord& current = *g.currentDesktop;
  char profileWallpaper[kWallpaperLength + 1] = {};
  GetProfileString(kDesktopSection, "WALLPAPER", "", profileWallpaper, sizeof profileWallpaper);
  const int profileTile = static_cast<int>(GetProfileInt(kDesktopSection, "TileWallpaper", 0));
  const bool sameWallpaper = sameId(current.wallpaper, profileWallpaper);
  const bool sameTile = current.tile == profileTile;
  if (sameWallpaper && sameTile) return 1;
  if (!sameTile) WriteProfileString(kDesktopSection, "TileWallpaper", std::to_string(current.tile).c_str());
  // The window system reads the tile flag when it is handed the wallpaper, so a changed
  // flag hands the wallpaper over again.
  char path[kPathBufferSize] = {};
  if (!current.wallpaper.empty()) FindDataFile(current.wallpaper.c_str(), path);
  const std::string upper = funcky::textUpper(path);
  SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, const_cast<char*>(upper.c_str()), SPIF_UPDATEINIFILE);
  if (upper.empty()) WriteProfileString(kDesktopSection, "Wallpaper", "");
  InvalidateRect(GetDesktopWindow(), nullptr, TRUE);
  return 1;
}

int LoadDesktopEntryGdi(int n) {
  GlobalState& g = globals();
  if (!g.currentDesktop || n < 0 || static_cast<size_t>(n) >= g.currentDesktop->entries.size()) return 0;
  DesktopEntry& entry = g.currentDesktop->entries[static_cast<size_t>(n)];
  if (entry.isFree() || !isItemId(entry.id)) return 1;
  LOGFONT font{};
  if (!(entry.options & desktop::kUseDesktopFont)) {
    DesktopEntry stored;
    if (ObjectServices* objects = services().objects)
      (void)objects->GetDesktopItem(entry.id.c_str(), stored, font);
  }
  loadEntryGdi(entry, font);
  return 1;
}

int FreeDesktopEntryGdi(int n) {
  GlobalState& g = globals();
  if (!g.currentDesktop || n < 0 || static_cast<size_t>(n) >= g.currentDesktop->entries.size()) return 0;
  freeEntryGdi(g.currentDesktop->entries[static_cast<size_t>(n)]);
  return 1;
}

int FindObjectOnCurDesktop(std::string_view id) {
  const GlobalState& g = globals();
  return g.currentDesktop ? indexOf(*g.currentDesktop, id) : -1;
}

int FindDesktopEntryByHwnd(HWND window) {
  const GlobalState& g = globals();
  if (!g.currentDesktop || !window) return -1;
  const std::vector<DesktopEntry>& entries = g.currentDesktop->entries;
  for (size_t i = 0; i < entries.size(); ++i)
    if (!entries[i].isFree() && entries[i].window == window) return static_cast<int>(i);
  return -1;
}

int CloseDesktop() {
  GlobalState& g = globals();
  if (!g.currentDesktop) return 0;
  DesktopRecord& current = *g.currentDesktop;
  for (size_t i = current.entries.size(); i-- > 0;) {
    if (i >= current.entries.size()) continue;  // a window's clean-up changed the array
    freeEntryGdi(current.entries[i]);
    destroyEntryWindow(current.entries[i]);
    if (i < current.entries.size()) current.entries[i].window = HWND();
  }
  if (current.fontHandle) DeleteObject(current.fontHandle);
  if (current.brushHandle) DeleteObject(current.brushHandle);
  current.fontHandle = HFONT();
  current.brushHandle = HBRUSH();
  // A public or shared desktop keeps what was changed only for a user who may maintain it.
  if (MayChangeResource(current.id, kRightMaintenance)) (void)SaveDesktopRecord(current);
  return 1;
}

int ShowDesktop(std::string_view id) {
  GlobalState& g = globals();
  WaitCursor wait;
  const std::string wanted = trimmed(id.empty() ? std::string_view(g.user.curDesktop) : id);
  DesktopRecord record;
  if (!GetDesktopRecord(wanted, record)) return 0;
  const HWND desktopWindow = GetDesktopWindow();
  ShowWindow(desktopWindow, SW_HIDE);
  if (g.currentDesktop && !g.currentDesktop->id.empty()) {
    const bool same = sameId(g.currentDesktop->id, wanted);
    CloseDesktop();
    // The same desktop again: shown as the close has just stored it, so that what changed
    // while it was current is neither lost on the screen nor written over at its next close.
    if (same) {
      DesktopRecord stored;
      if (GetDesktopRecord(wanted, stored)) record = std::move(stored);
    }
  }
  g.currentDesktop = std::move(record);
  ApplyWallpaper();
  if (g.adminBarWindow && IsWindow(g.adminBarWindow))
    SendMessage(g.adminBarWindow, WM_COMMAND, kAdminBarRebuild, 0);
  DesktopRecord& current = *g.currentDesktop;
  current.brushHandle = CreateSolidBrush(current.background);
  if (current.font.lfHeight != 0) current.fontHandle = CreateFontIndirect(&current.font);
  for (size_t i = 0; i < current.entries.size(); ++i) LoadDesktopEntryGdi(static_cast<int>(i));
  for (size_t i = 0; i < g.currentDesktop->entries.size(); ++i)
    if (!g.currentDesktop->entries[i].isFree() && isItemId(g.currentDesktop->entries[i].id))
      openEntryWindow(i);
  ShowWindow(desktopWindow, SW_SHOW);
  return 1;
}

int AddObjectToCurDesktop(std::string_view id, POINT point) {
  GlobalState& g = globals();
  const std::string item = itemIdOf(id);
  if (!isItemId(item) || !g.currentDesktop) return 0;
  // Read before anything is removed: an item that cannot be read leaves the desktop as it was.
  DesktopEntry entry;
  LOGFONT font{};
  if (!readItem(item, entry, font)) return 0;
  int slot = FindObjectOnCurDesktop(item);
  if (slot >= 0) {
    if (item[0] == 'O' && !askReplaceCopy()) return 0;
    RemoveObjectFromCurDesktop(item);
  } else {
    slot = freeSlot(*g.currentDesktop);
    if (slot < 0) return 0;
  }
  if (item[0] == 'O') entry.showState = 1;
  moveEntryTo(entry, point);
  DesktopEntry& placed = g.currentDesktop->entries[static_cast<size_t>(slot)];
  placed = std::move(entry);
  loadEntryGdi(placed, font);
  openEntryWindow(static_cast<size_t>(slot));
  return 1;
}

int AddObjectToCurDesktopEx(std::string_view id, POINT point) {
  GlobalState& g = globals();
  const std::string item = itemIdOf(id);
  if (g.currentDesktop && scopeOf(g.currentDesktop->id) == '1' && scopeOf(item) == '2') {
    const std::string& desk = g.currentDesktop->id;
    if (!IsResourceId(desk, "D") || !IsResourceId(item, "OM")) return 0;
    (void)SaveDesktopRecord(*g.currentDesktop);
    broadcast("_deskAddObject(" + script::QuoteQscString(desk) + ", " + script::QuoteQscString(item) + ", " +
              std::to_string(point.x) + ", " + std::to_string(point.y) + ")");
  }
  return AddObjectToCurDesktop(item, point);
}

int AddObjectToDesktop(std::string_view desktopId, std::string_view id, int x, int y) {
  GlobalState& g = globals();
  const std::string desk = trimmed(desktopId);
  if (desk.empty() || desk[0] != 'D') return 0;
  const POINT point{static_cast<int16_t>(x), static_cast<int16_t>(y)};
  if (g.currentDesktop && sameId(g.currentDesktop->id, desk)) return AddObjectToCurDesktopEx(id, point);
  const std::string item = itemIdOf(id);
  if (!isItemId(item)) return 0;
  DesktopRecord record;
  if (!GetDesktopRecord(desk, record)) return 0;
  DesktopEntry entry;
  LOGFONT font{};
  if (!readItem(item, entry, font)) return 0;
  int slot = indexOf(record, item);
  if (slot >= 0) {
    if (item[0] == 'O' && !askReplaceCopy()) return 0;
  } else {
    slot = freeSlot(record);
    if (slot < 0) return 0;
  }
  if (item[0] == 'O') entry.showState = 1;
  moveEntryTo(entry, point);
  record.entries[static_cast<size_t>(slot)] = std::move(entry);
  return SaveDesktopRecord(record);
}

int RemoveObjectFromCurDesktop(std::string_view id) {
  GlobalState& g = globals();
  const std::string item = itemIdOf(id);
  if (!isItemId(item)) return 0;
  if (!g.currentDesktop) return 1;
  if (const int index = FindObjectOnCurDesktop(item); index >= 0)
    clearCurrentEntry(static_cast<size_t>(index));
  const std::string& desk = g.currentDesktop->id;
  if (scopeOf(desk) == '1' && IsResourceId(desk, "D")) {
    if (SaveDesktopRecord(*g.currentDesktop))
      broadcast("UpdateResource(" + script::QuoteQscString(desk) + ")");
  }
  return 1;
}

int RemoveObjectFromDesktop(std::string_view desktopId, std::string_view id) {
  GlobalState& g = globals();
  const std::string item = itemIdOf(id);
  const std::string desk = trimmed(desktopId);
  if (!isItemId(item)) return 0;
  if (g.currentDesktop && sameId(g.currentDesktop->id, desk)) {
    if (const int index = FindObjectOnCurDesktop(item); index >= 0)
      clearCurrentEntry(static_cast<size_t>(index));
    return 1;
  }
  DesktopRecord record;
  if (!GetDesktopRecord(desk, record)) return 0;
  if (const int index = indexOf(record, item); index >= 0) record.entries[static_cast<size_t>(index)] = {};
  return SaveDesktopRecord(record);
}

}  // namespace shell
