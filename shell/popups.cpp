#include "shell/popups.h"

#include <array>
#include <initializer_list>
#include <vector>

#include "shell/globals.h"
#include "shell/rights.h"
#include "shell/startup.h"

using namespace w16;

namespace shell {
namespace {

// One item of a submenu: a text or a bitmap resource, a separator (neither), and whether
// it starts a new column.
struct SubItem {
  const char* text;
  const char* bitmap;
  UINT command;
  bool newColumn = false;
};

constexpr SubItem kSeparator{nullptr, nullptr, 0};

const std::vector<SubItem>* submenuItems(int type) {
  static const std::vector<SubItem> border = {{"&Default", nullptr, IDM_BORDERDEFAULT},
                                              kSeparator,
                                              {nullptr, "brdr1", 1001},
                                              kSeparator,
                                              {nullptr, "brdr2", 1002},
                                              {"&None", nullptr, IDM_BORDERNONE, true},
                                              kSeparator,
                                              {nullptr, "brdr3", 1003},
                                              kSeparator,
                                              {nullptr, "brdr4", 1004}};
  static const std::vector<SubItem> desktopMenuStyle = {{nullptr, "mstyle2", 1011},
                                                        {nullptr, "mstyle3", 1012, true}};
  static const std::vector<SubItem> objectStyle = {{nullptr, "ostyle1", 1101},
                                                   kSeparator,
                                                   {nullptr, "ostyle2", 1102},
                                                   kSeparator,
                                                   {nullptr, "ostyle6", 1106},
                                                   {nullptr, "ostyle3", 1103, true},
                                                   kSeparator,
                                                   {nullptr, "ostyle5", 1105},
                                                   kSeparator,
                                                   {nullptr, "ostyle4", 1104}};
  static const std::vector<SubItem> menuStyle = {{nullptr, "mnstyle1", 1014},
                                                 kSeparator,
                                                 {nullptr, "mnstyle2", 1015},
                                                 kSeparator,
                                                 {nullptr, "mnstyle3", 1016},
                                                 {nullptr, "mnstyle4", 1017, true},
                                                 kSeparator,
                                                 {nullptr, "mnstyle5", 1018},
                                                 kSeparator,
                                                 {nullptr, "mnstyle6", 1019}};
  static const std::vector<SubItem> arrange = {
      {nullptr, "arng3", 1082}, kSeparator, {nullptr, "arng4", 1083}};
  static const std::vector<SubItem> title = {{"&None", nullptr, 8950},
                                             {"D&efault", nullptr, 8951},
                                             kSeparator,
                                             {"&Horizontal", nullptr, 8952},
                                             {"&Vertical", nullptr, 8953},
                                             kSeparator,
                                             {"Set &Width", nullptr, 8954},
                                             {"&Increase Width\t    +", nullptr, 8955},
                                             {"&Decrease Width\t     -", nullptr, 8956}};
  switch (type) {
    case kSubmenuBorder:
      return &border;
    case kSubmenuDesktopMenuStyle:
      return &desktopMenuStyle;
    case kSubmenuObjectStyle:
      return &objectStyle;
    case kSubmenuMenuStyle:
      return &menuStyle;
    case kSubmenuArrange:
      return &arrange;
    case kSubmenuTitle:
      return &title;
    default:
      return nullptr;
  }
}

struct Slot {
  HMENU menu;
  std::vector<HBITMAP> bitmaps;
};

std::array<Slot, 12>& slots() {
  static std::array<Slot, 12> s;
  return s;
}

void destroySlot(Slot& slot) {
  if (slot.menu && IsMenu(slot.menu)) DestroyMenu(slot.menu);
  for (HBITMAP bitmap : slot.bitmaps) DeleteObject(bitmap);
  slot = Slot{};
}

bool allowed(uint16_t rights) {
  return adminOverride() || userHasAccess(rights);
}

POINT pointOf(DWORD point) {
  return POINT{static_cast<int16_t>(LOWORD(point)), static_cast<int16_t>(HIWORD(point))};
}

void appendSubmenu(HMENU popup, const char* text, int type) {
  if (HMENU sub = BuildPopupSubmenu(0, type)) AppendMenu(popup, MF_POPUP, sub.value, text);
}

// Tracks a menu at the screen point with the audit of window creation and destruction
// off (the popup windows are no programs of the user).
void track(HMENU menu, HWND owner, POINT screen) {
  const bool tracking = flags().trackWindows != 0;
  SetWindowTracking(0);
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, screen.x, screen.y, 0, owner, nullptr);
  SetWindowTracking(tracking ? 1 : 0);
}

// Tracks the popup, then destroys the submenus that were built (with their bitmaps) and
// the popup.
void trackAndDestroy(HMENU popup, HWND owner, POINT screen, std::initializer_list<int> submenus) {
  track(popup, owner, screen);
  for (int type : submenus) BuildPopupSubmenu(1, type);
  DestroyMenu(popup);
}

}  // namespace

HMENU BuildPopupSubmenu(int mode, int type) {
  const std::vector<SubItem>* items = submenuItems(type);
  if (!items) return HMENU();
  Slot& slot = slots()[static_cast<size_t>(type)];
  destroySlot(slot);
  if (mode != 0) return HMENU();
  slot.menu = CreatePopupMenu();
  for (const SubItem& item : *items) {
    const UINT column = item.newColumn ? MF_MENUBARBREAK : 0;
    if (item.bitmap) {
      HBITMAP bitmap = LoadBitmap(globals().instance, item.bitmap);
      if (bitmap) {
        slot.bitmaps.push_back(bitmap);
        AppendMenu(slot.menu, MF_BITMAP | column, item.command, bitmap);
      } else {
        AppendMenu(slot.menu, MF_STRING | column, item.command, item.bitmap);  // the artwork is missing
      }
    } else if (item.text) {
      AppendMenu(slot.menu, MF_STRING | column, item.command, item.text);
    } else {
      AppendMenu(slot.menu, MF_SEPARATOR, 0, static_cast<LPCSTR>(nullptr));
    }
  }
  return slot.menu;
}

void ShowDesktopPopup(HWND mainWindow, DWORD point) {
  HMENU popup = CreatePopupMenu();
  if (allowed(kRightOperatingSystem)) {
    AppendMenu(popup, MF_STRING, 198, "&Run...");
    AppendMenu(popup, MF_SEPARATOR, 0, static_cast<LPCSTR>(nullptr));
  }
  struct Entry {
    uint16_t rights;
    UINT command;
    const char* text;
  };
  bool listShown = false;
  for (const Entry& e :
       {Entry{kRightDesktops, 1071, "&Desktops"}, Entry{kRightMenus, 1070, "&Menus"},
        Entry{kRightObjects, 1072, "&Objects"}, Entry{kRightApplications, 1061, "App&lications"}})
    if (allowed(e.rights)) {
      AppendMenu(popup, MF_STRING, e.command, e.text);
      listShown = true;
    }
  if (listShown) AppendMenu(popup, MF_SEPARATOR, 0, static_cast<LPCSTR>(nullptr));
  AppendMenu(popup, MF_STRING, 1926, "Dri&ve Manager");
  AppendMenu(popup, MF_STRING, 1060, "&Color Library");
  AppendMenu(popup, MF_STRING, 1092, "&Image Library");
  AppendMenu(popup, MF_SEPARATOR, 0, static_cast<LPCSTR>(nullptr));
  const bool maintainsDesktops = allowed(kRightDesktops | kRightMaintenance);
  if (maintainsDesktops) AppendMenu(popup, MF_STRING, 1901, "Desktop &Properties");
  if (allowed(kRightAdministration)) AppendMenu(popup, MF_STRING, 1096, "&User Properties");
  if (maintainsDesktops) AppendMenu(popup, MF_STRING, 1939, "&Administration...");
  AppendMenu(popup, MF_STRING, 1902, "&System Menu...");
  AppendMenu(popup, MF_SEPARATOR, 0, static_cast<LPCSTR>(nullptr));
  appendSubmenu(popup, "Arra&nge", kSubmenuArrange);
  AppendMenu(popup, MF_STRING, 1900, "E&xit");
  trackAndDestroy(popup, mainWindow, pointOf(point), {kSubmenuArrange});
}

void ShowObjectPopup(HWND objectWindow, DWORD point) {
  if (!allowed(kRightObjects | kRightMaintenance)) return;
  HMENU popup = CreatePopupMenu();
  AppendMenu(popup, MF_STRING, IDM_POPUPPROPERTIES, "&Properties");
  AppendMenu(popup, MF_STRING, IDM_OBJECTACTION, "&Action");
  appendSubmenu(popup, "&Style", kSubmenuObjectStyle);
  AppendMenu(popup, MF_SEPARATOR, 0, static_cast<LPCSTR>(nullptr));
  AppendMenu(popup, MF_STRING, IDM_DUPLICATE, "&Duplicate");
  AppendMenu(popup, MF_STRING, IDM_REMOVEOBJECT, "&Remove");
  POINT screen = pointOf(point);
  ClientToScreen(objectWindow, &screen);
  trackAndDestroy(popup, objectWindow, screen, {kSubmenuObjectStyle});
}

void ShowMenuWindowPopup(HWND menuWindow, DWORD point) {
  if (!allowed(kRightMenus | kRightMaintenance)) return;
  HMENU popup = CreatePopupMenu();
  AppendMenu(popup, MF_STRING, IDM_POPUPPROPERTIES, "&Properties");
  appendSubmenu(popup, "&Title", kSubmenuTitle);
  appendSubmenu(popup, "&Style", kSubmenuMenuStyle);
  AppendMenu(popup, MF_SEPARATOR, 0, static_cast<LPCSTR>(nullptr));
  AppendMenu(popup, MF_STRING, IDM_REMOVEOBJECT, "&Remove");
  POINT screen = pointOf(point);
  ClientToScreen(menuWindow, &screen);
  trackAndDestroy(popup, menuWindow, screen, {kSubmenuTitle, kSubmenuMenuStyle});
}

void ShowMenuItemPopup(HWND window, DWORD point) {
  if (!allowed(kRightMenus | kRightMaintenance)) return;
  HMENU popup = CreatePopupMenu();
  AppendMenu(popup, MF_STRING, IDM_MENUPROPERTIES, "&Menu Properties");
  appendSubmenu(popup, "Menu &Title", kSubmenuTitle);
  appendSubmenu(popup, "Menu &Style", kSubmenuMenuStyle);
  AppendMenu(popup, MF_SEPARATOR, 0, static_cast<LPCSTR>(nullptr));
  AppendMenu(popup, MF_STRING, IDM_REMOVEMENU, "&Remove Menu");
  AppendMenu(popup, MF_SEPARATOR, 0, static_cast<LPCSTR>(nullptr));
  AppendMenu(popup, MF_STRING, IDM_POPUPPROPERTIES, "Object &Properties");
  AppendMenu(popup, MF_STRING, IDM_OBJECTACTION, "Object &Action");
  AppendMenu(popup, MF_STRING, IDM_REMOVEOBJECT, "Remove &Object");
  POINT screen = pointOf(point);
  ClientToScreen(window, &screen);
  trackAndDestroy(popup, window, screen, {kSubmenuTitle, kSubmenuMenuStyle});
}

void TrackSubMenu(HWND window, DWORD point, int type) {
  HMENU sub = BuildPopupSubmenu(0, type);
  if (!sub) return;
  track(sub, window, pointOf(point));
  BuildPopupSubmenu(1, type);
}

}  // namespace shell
