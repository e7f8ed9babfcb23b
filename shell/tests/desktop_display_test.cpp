// The desktop display over the real stores, resource table, caches and stock pictures, with
// object services that serve item headers from a table and open plain windows: the order
// windows and drawing objects are made and freed in, the wallpaper hand-over, the rights
// of the close, additions and removals on the current and stored desktops, and the
// broadcasts of a shared desktop.
#include "shell/desktop_display.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "funcky/text.h"
#include "platform/gdi/surface.h"
#include "shell/caches.h"
#include "shell/desktop_records.h"
#include "shell/dragdrop.h"
#include "shell/pictures.h"
#include "shell/resource.h"
#include "shell/rights.h"
#include "shell/startup.h"
#include "shell/sysblock.h"
#include "shell_fixture.h"
#include "win16/profile.h"

namespace shell {
namespace {

constexpr const char* kItemClass = "TestItemWindow";

std::vector<std::string>* windowLog = nullptr;

// The item windows note their own destruction, by title (the item's ID).
w16::LRESULT itemWindowProc(w16::HWND window, w16::UINT message, w16::WPARAM wParam, w16::LPARAM lParam) {
  if (message == w16::WM_DESTROY && windowLog) {
    char title[32] = {};
    w16::GetWindowText(window, title, sizeof title);
    windowLog->push_back(std::string("destroy ") + title);
  }
  return w16::DefWindowProc(window, message, wParam, lParam);
}

class TableObjects : public ObjectServices {
 public:
  explicit TableObjects(std::vector<std::string>& log) : log_(log) {}
  int SetObjectComponents(uint8_t*, const char*, const uint8_t*) override { return 0; }
  int GetDesktopItem(const char* id, DesktopEntry& entry, w16::LOGFONT& font) override {
    auto it = items.find(funcky::textUpper(id));
    if (it == items.end()) return 0;
    entry = it->second;
    font = w16::LOGFONT{};
    font.lfHeight = -11;
    return 1;
  }
  int CreateObjectWindow(const char* id, uint16_t index) override { return open(id, index); }
  int CreateMenuWindow(const char* id, uint16_t index) override { return open(id, index); }

  std::map<std::string, DesktopEntry> items;

 private:
  int open(const char* id, uint16_t index) {
    GlobalState& g = globals();
    const w16::RECT r = g.currentDesktop->entries[index].rect;
    w16::HWND window = w16::CreateWindow(kItemClass, id, w16::WS_POPUP, r.left, r.top, r.right - r.left,
                                         r.bottom - r.top, w16::HWND(), w16::HMENU(), g.instance, nullptr);
    g.currentDesktop->entries[index].window = window;
    log_.push_back("create " + std::string(id) + " at " + std::to_string(index));
    return window ? 1 : 0;
  }
  std::vector<std::string>& log_;
};

DesktopEntry item(const std::string& id, const std::string& picture, uint16_t options = 0) {
  DesktopEntry e;
  e.id = id;
  e.caption = "Caption of " + id;
  e.picture = picture;
  e.style = 0x0084;
  e.options = options;
  e.rect = {20, 30, 90, 100};
  e.showState = id[0] == 'M' ? 1 : 0;
  e.background = 0x00808080;
  return e;
}

struct DesktopDisplay : testing::SessionFixture {
  void SetUp() override {
    SessionFixture::SetUp();
    ASSERT_EQ(InstallStockPictures("F:\\CORVA"), 1);
    ASSERT_EQ(InitIconCache(1), 1);
    ASSERT_EQ(InitImageCache(1), 1);
    w16::WNDCLASS wc;
    wc.lpfnWndProc = itemWindowProc;
    wc.hInstance = globals().instance;
    wc.lpszClassName = kItemClass;
    ASSERT_TRUE(w16::RegisterClass(&wc));
    windowLog = &log;
    services().objects = &objects;
    for (const char* id : {"O3101", "O3102", "O3103", "O2104", "O1105"})
      objects.items[id] = item(id, "defobj.ico");
    objects.items["O3106"] = item("O3106", "letter.bmp");
    objects.items["O3107"] = item("O3107", "");
    objects.items["M3201"] =
        item("M3201", "menu.ico", desktop::kUseDesktopColours | desktop::kUseDesktopFont);
    recordBoxes();
  }
  void TearDown() override {
    if (globals().currentDesktop) CloseDesktop();
    globals().currentDesktop.reset();
    windowLog = nullptr;
    w16::UnregisterClass(kItemClass, globals().instance);
    (void)InitIconCache(0);
    (void)InitImageCache(0);
    SessionFixture::TearDown();
  }

  // A stored desktop with the given items (an empty ID leaves a free slot).
  void storeDesktop(const std::string& id, const std::vector<std::string>& ids, std::string wallpaper = "") {
    DesktopRecord d;
    d.id = id;
    d.description = "Desktop " + id;
    d.background = 0x00C0C0C0;
    d.font.lfHeight = -9;
    d.wallpaper = wallpaper;
    for (const std::string& itemId : ids)
      d.entries.push_back(itemId.empty() ? DesktopEntry{} : objects.items[itemId]);
    const uint16_t access = globals().user.access;
    const uint16_t admin = globals().adminMode;
    globals().adminMode = 1;
    ASSERT_EQ(SaveDesktopRecord(d), 1);
    globals().adminMode = admin;
    globals().user.access = access;
  }
  DesktopRecord stored(const std::string& id) {
    DesktopRecord d;
    EXPECT_EQ(GetDesktopRecord(id, d), 1);
    return d;
  }
  std::vector<std::string> entryIds() const {
    std::vector<std::string> ids;
    for (const DesktopEntry& e : globals().currentDesktop->entries) ids.push_back(e.id);
    return ids;
  }
  DesktopEntry& entry(size_t i) { return globals().currentDesktop->entries.at(i); }
  static size_t pinnedPictures() {
    size_t pins = 0;
    for (CacheKind kind : {CacheKind::Icons, CacheKind::Images})
      for (size_t slot = 0; slot < CacheCapacity(kind); ++slot) pins += CacheEntryAt(kind, slot).pins;
    return pins;
  }

  std::vector<std::string> log;
  TableObjects objects{log};
  testing::RecordingAdmin& broadcaster = admin;
};

TEST_F(DesktopDisplay, SwitchingDesktopsFreesAndMakesWindowsInOrderWithBalancedDrawingObjects) {
  storeDesktop("D3001", {"O3101", "", "M3201", "O3106", "O3107"});
  storeDesktop("D3002", {"O3102"});
  const gdi::GdiObjectCounts before = gdi::liveObjects();

  ASSERT_EQ(ShowDesktop("D3001"), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"create O3101 at 0", "create M3201 at 2", "create O3106 at 3",
                                           "create O3107 at 4"}));
  // Own brush and font for objects with their own colours and font; none for the menu that
  // uses the desktop's; every picture borrowed and pinned: an icon, a menu icon, an image, and
  // "def.ico" for an object without a picture.
  EXPECT_TRUE(entry(0).brush && entry(0).font);
  EXPECT_FALSE(entry(2).brush || entry(2).font);
  for (size_t i : {0u, 2u, 3u, 4u}) EXPECT_NE(entry(i).pictureHandle, 0) << i;
  EXPECT_EQ(pinnedPictures(), 4u);
  EXPECT_TRUE(globals().currentDesktop->brushHandle && globals().currentDesktop->fontHandle);
  EXPECT_EQ(gdi::liveObjects().brushes, before.brushes + 4);  // header, O3101, O3106, O3107
  EXPECT_EQ(gdi::liveObjects().fonts, before.fonts + 4);
  EXPECT_TRUE(w16::IsWindowVisible(w16::GetDesktopWindow()));

  log.clear();
  ASSERT_EQ(ShowDesktop("D3002"), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"destroy O3107", "destroy O3106", "destroy M3201", "destroy O3101",
                                           "create O3102 at 0"}));
  EXPECT_EQ(pinnedPictures(), 1u);

  log.clear();
  ASSERT_EQ(CloseDesktop(), 1);
  EXPECT_EQ(log, std::vector<std::string>{"destroy O3102"});
  EXPECT_EQ(gdi::liveObjects().brushes, before.brushes);
  EXPECT_EQ(gdi::liveObjects().fonts, before.fonts);
  EXPECT_EQ(pinnedPictures(), 0u);
  // The stored record carries no window or run-time handle.
  for (const DesktopEntry& e : stored("D3002").entries) EXPECT_FALSE(e.window);
}

// A window that changes its entry's picture hands it over through SetEntryImage, so the
// pins stay balanced whatever the picture name says by the time the desktop closes.
TEST_F(DesktopDisplay, APictureChangedWhileShownIsReleasedByWhatWasPinned) {
  storeDesktop("D3001", {"O3101", "O3106"});
  ASSERT_EQ(ShowDesktop("D3001"), 1);
  ASSERT_EQ(pinnedPictures(), 2u);
  entry(0).picture = "letter.bmp";  // an image dropped on the icon object
  SetEntryImage(entry(0), GetImage("letter.bmp"));
  EXPECT_EQ(entry(0).pictureHandle, entry(1).pictureHandle);  // one cached image, pinned twice
  EXPECT_EQ(pinnedPictures(), 2u);
  SetEntryImage(entry(1), p3::HIMAGE());
  EXPECT_EQ(entry(1).pictureHandle, 0);
  EXPECT_EQ(pinnedPictures(), 1u);
  ASSERT_EQ(CloseDesktop(), 1);
  EXPECT_EQ(pinnedPictures(), 0u);
}

TEST_F(DesktopDisplay, ADesktopThatCannotBeReadChangesNothingAndIsReported) {
  storeDesktop("D3001", {"O3101"});
  globals().user.curDesktop = "D3001";
  ASSERT_EQ(ShowDesktop(""), 1);  // the user's CURDESKTOP
  const w16::HWND window = entry(0).window;
  log.clear();
  for (const char* id : {"D3999", "O3101", "D3000000000000000001", ""}) {
    globals().user.curDesktop = id[0] ? "D3998" : "";
    EXPECT_EQ(ShowDesktop(id), 0) << id;
  }
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(globals().currentDesktop->id, "D3001");
  EXPECT_TRUE(w16::IsWindow(window));
}

TEST_F(DesktopDisplay, ShowingTheCurrentDesktopAgainKeepsWhatChangedWhileItWasShown) {
  storeDesktop("D3001", {"O3101"});
  ASSERT_EQ(ShowDesktop("D3001"), 1);
  entry(0).rect = {300, 200, 370, 270};  // the object window was moved
  ASSERT_EQ(ShowDesktop("D3001"), 1);
  EXPECT_EQ(entry(0).rect.left, 300);
  EXPECT_EQ(stored("D3001").entries[0].rect.left, 300);
}

TEST_F(DesktopDisplay, TheCloseWritesAPublicOrSharedDesktopOnlyForAMaintainer) {
  struct Case {
    const char* id;
    uint16_t access;
    uint16_t adminMode;
    bool written;
  } cases[] = {
      {"D3010", 0, 0, true},
      {"D2011", kRightUpdatePublic, 0, false},
      {"D2012", kRightMaintenance, 0, false},
      {"D2013", kRightUpdatePublic | kRightMaintenance, 0, true},
      {"D1014", kRightUpdatePublic | kRightMaintenance, 0, false},
      {"D1015", kRightUpdateShared | kRightMaintenance, 0, true},
      {"D1016", 0, 1, true},
  };
  for (const Case& c : cases) {
    storeDesktop(c.id, {"O3101"});
    globals().user.access = c.access;
    globals().adminMode = c.adminMode;
    ASSERT_EQ(ShowDesktop(c.id), 1);
    globals().currentDesktop->description = "changed";
    entry(0).rect.left = 500;
    ASSERT_EQ(CloseDesktop(), 1);
    globals().currentDesktop.reset();
    const DesktopRecord after = stored(c.id);
    EXPECT_EQ(after.description == "changed", c.written) << c.id;
    EXPECT_EQ(after.entries[0].rect.left == 500, c.written) << c.id;
  }
  EXPECT_TRUE(boxes.empty());  // dropped changes are not an error
}

TEST_F(DesktopDisplay, TheWallpaperIsHandedOverWhenWinIniSaysOtherwise) {
  struct Case {
    const char* profileWallpaper;
    const char* profileTile;
    const char* wallpaper;
    uint16_t tile;
    const char* wantWallpaper;
    const char* wantTile;
  } cases[] = {
      // The same name (any case) and tile: nothing is written.
      {"letter.bmp", "0", "LETTER.BMP", 0, "letter.bmp", "0"},
      // Another name: the file found, its path upper-cased.
      {"", "0", "letter.bmp", 0, "F:\\CORVA\\LETTER.BMP", "0"},
      // Only the tile differs.
      {"F:\\CORVA\\LETTER.BMP", "0", "F:\\CORVA\\LETTER.BMP", 1, "F:\\CORVA\\LETTER.BMP", "1"},
      // No wallpaper: cleared, and the tile written.
      {"F:\\CORVA\\LETTER.BMP", "0", "", 1, "", "1"},
      // A file that cannot be found clears the wallpaper.
      {"F:\\CORVA\\LETTER.BMP", "1", "nothere.bmp", 1, "", "1"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(w16::WriteProfileString("Desktop", "Wallpaper", c.profileWallpaper));
    ASSERT_TRUE(w16::WriteProfileString("Desktop", "TileWallpaper", c.profileTile));
    DesktopRecord d;
    d.id = "D3020";
    d.wallpaper = c.wallpaper;
    d.tile = c.tile;
    globals().currentDesktop = d;
    EXPECT_EQ(ApplyWallpaper(), 1);
    char wallpaper[130] = {}, tile[8] = {};
    w16::GetProfileString("Desktop", "Wallpaper", "?", wallpaper, sizeof wallpaper);
    w16::GetProfileString("Desktop", "TileWallpaper", "?", tile, sizeof tile);
    EXPECT_STREQ(wallpaper, c.wantWallpaper) << c.wallpaper;
    EXPECT_STREQ(tile, c.wantTile) << c.wallpaper;
  }
  globals().currentDesktop.reset();
}

TEST_F(DesktopDisplay, AddingToTheCurrentDesktopFillsAFreeSlotOrGrows) {
  storeDesktop("D3001", {"O3101", "", "O3102"});
  ASSERT_EQ(ShowDesktop("D3001"), 1);
  log.clear();
  ASSERT_EQ(AddObjectToCurDesktop("O3103  ", {0, 0}), 1);
  EXPECT_EQ(entryIds(), (std::vector<std::string>{"O3101", "O3103", "O3102"}));
  EXPECT_EQ(entry(1).showState, 1);
  EXPECT_TRUE(entry(1).brush && entry(1).font && entry(1).pictureHandle);
  ASSERT_EQ(AddObjectToCurDesktop("O3106", {400, 300}), 1);
  EXPECT_EQ(entryIds(), (std::vector<std::string>{"O3101", "O3103", "O3102", "O3106"}));
  // Moved to the point with its size kept.
  EXPECT_EQ(entry(3).rect.left, 400);
  EXPECT_EQ(entry(3).rect.top, 300);
  EXPECT_EQ(entry(3).rect.right - entry(3).rect.left, 70);
  EXPECT_EQ(log, (std::vector<std::string>{"create O3103 at 1", "create O3106 at 3"}));
  // Not an object or menu, or an item that cannot be read: nothing changes.
  EXPECT_EQ(AddObjectToCurDesktop("D3001", {0, 0}), 0);
  EXPECT_EQ(AddObjectToCurDesktop("O3999", {0, 0}), 0);
  EXPECT_EQ(entryIds().size(), 4u);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(DesktopDisplay, AnObjectAlreadyShownIsPlacedAgainOnlyWhenTheUserSaysSo) {
  storeDesktop("D3001", {"O3101", "M3201", "O3102"});
  ASSERT_EQ(ShowDesktop("D3001"), 1);
  const w16::HWND first = entry(0).window;

  // No: the old entry and its window stay.
  boxAnswer = w16::IDCANCEL;
  log.clear();
  EXPECT_EQ(AddObjectToCurDesktop("o3101", {0, 0}), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, kAlreadyOnDesktopTitle);
  EXPECT_EQ(boxes[0].second, kAlreadyOnDesktopText);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(entry(0).window, first);

  // Yes: the old window goes and the item comes back in the same slot.
  boxes.clear();
  boxAnswer = w16::IDOK;
  EXPECT_EQ(AddObjectToCurDesktop("O3101", {0, 0}), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"destroy O3101", "create O3101 at 0"}));
  EXPECT_EQ(entryIds(), (std::vector<std::string>{"O3101", "M3201", "O3102"}));

  // A menu is replaced without a question.
  boxes.clear();
  log.clear();
  EXPECT_EQ(AddObjectToCurDesktop("M3201", {0, 0}), 1);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(log, (std::vector<std::string>{"destroy M3201", "create M3201 at 1"}));

  // An item whose header cannot be read any more is not removed on the way.
  objects.items.erase("O3102");
  log.clear();
  EXPECT_EQ(AddObjectToCurDesktop("O3102", {0, 0}), 0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(entry(2).id, "O3102");
}

TEST_F(DesktopDisplay, ADesktopNeverPassesItsEntryLimit) {
  storeDesktop("D3001", std::vector<std::string>(desktop::kMaxEntries, "M3201"));
  EXPECT_EQ(AddObjectToDesktop("D3001", "O3101", 0, 0), 0);
  EXPECT_EQ(stored("D3001").entries.size(), desktop::kMaxEntries);
  ASSERT_EQ(ShowDesktop("D3001"), 1);
  EXPECT_EQ(AddObjectToCurDesktop("O3101", {0, 0}), 0);
  EXPECT_EQ(globals().currentDesktop->entries.size(), desktop::kMaxEntries);
  EXPECT_EQ(boxes.size(), 2u);  // each refusal says why
}

TEST_F(DesktopDisplay, StoredDesktopsChangeWithoutTouchingTheCurrentOne) {
  storeDesktop("D3001", {"O3101"});
  storeDesktop("D3002", {"O3102", ""});
  ASSERT_EQ(ShowDesktop("D3001"), 1);
  const w16::HWND window = entry(0).window;
  log.clear();

  EXPECT_EQ(AddObjectToDesktop("D3002 ", "O3103", 10, 20), 1);
  DesktopRecord other = stored("D3002");
  ASSERT_EQ(other.entries.size(), 2u);
  EXPECT_EQ(other.entries[1].id, "O3103");
  EXPECT_EQ(other.entries[1].rect.left, 10);
  EXPECT_EQ(other.entries[1].rect.top, 20);
  EXPECT_FALSE(other.entries[1].window);
  EXPECT_EQ(AddObjectToDesktop("D3002", "O3106", 0, 0), 1);
  EXPECT_EQ(stored("D3002").entries.size(), 3u);

  EXPECT_EQ(RemoveObjectFromDesktop("D3002", "o3102"), 1);
  other = stored("D3002");
  EXPECT_TRUE(other.entries[0].isFree());
  EXPECT_EQ(other.entries[1].id, "O3103");
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(entry(0).window, window);

  // The current desktop by ID: the window opens, and a removal is kept in memory.
  EXPECT_EQ(AddObjectToDesktop("D3001", "o3102", 0, 0), 1);
  EXPECT_EQ(log, std::vector<std::string>{"create O3102 at 1"});
  EXPECT_EQ(RemoveObjectFromDesktop("D3001", "O3101"), 1);
  EXPECT_TRUE(entry(0).isFree());
  EXPECT_EQ(stored("D3001").entries.size(), 1u);

  // Refusals: bad IDs, a missing desktop, a public desktop without the right.
  EXPECT_EQ(AddObjectToDesktop("X3002", "O3101", 0, 0), 0);
  EXPECT_EQ(AddObjectToDesktop("D3002", "D3001", 0, 0), 0);
  EXPECT_EQ(AddObjectToDesktop("D3999", "O3101", 0, 0), 0);
  EXPECT_EQ(RemoveObjectFromDesktop("D3999", "O3101"), 0);
  EXPECT_EQ(RemoveObjectFromCurDesktop("D3001"), 0);
  storeDesktop("D2003", {"O3101"});
  EXPECT_EQ(AddObjectToDesktop("D2003", "O3102", 0, 0), 0);
  EXPECT_EQ(RemoveObjectFromDesktop("D2003", "O3101"), 0);
  EXPECT_EQ(stored("D2003").entries[0].id, "O3101");
}

TEST_F(DesktopDisplay, ASharedDesktopTellsTheOtherUsersInExactLines) {
  globals().user.access = kRightUpdateShared | kRightMaintenance;
  storeDesktop("D1123", {"O3101"});
  ASSERT_EQ(ShowDesktop("D1123"), 1);

  ASSERT_EQ(AddObjectToCurDesktopEx("O2104", {30, 40}), 1);
  EXPECT_EQ(broadcaster.broadcasts, std::vector<std::string>{"_deskAddObject('D1123', 'O2104', 30, 40)"});
  // A private item on a shared desktop is not broadcast.
  ASSERT_EQ(AddObjectToCurDesktopEx("O3102", {0, 0}), 1);
  EXPECT_EQ(broadcaster.broadcasts.size(), 1u);

  ASSERT_EQ(RemoveObjectFromCurDesktop("O2104"), 1);
  EXPECT_EQ(broadcaster.broadcasts.back(), "UpdateResource('D1123')");
  EXPECT_EQ(stored("D1123").entries[1].id, "");  // written at once

  // An identifier that is not kind letter, scope digit and digits is never sent.
  broadcaster.broadcasts.clear();
  const std::string hostile = "O2')+kill('";
  objects.items[hostile] = item(hostile, "defobj.ico");
  EXPECT_EQ(AddObjectToCurDesktopEx(hostile, {0, 0}), 0);
  EXPECT_TRUE(broadcaster.broadcasts.empty());
  EXPECT_EQ(FindObjectOnCurDesktop(hostile), -1);
}

// Colours and images dropped on the Windows desktop reach the main window's commands.
TEST_F(DesktopDisplay, ADroppedColourIsStoredUnderTheRightsAndADroppedImageOnlyShown) {
  storeDesktop("D3001", {"O3101"});
  storeDesktop("D2002", {"O3101"});
  ASSERT_EQ(ShowDesktop("D3001"), 1);
  MAINWNDPROC(w16::HWND(), w16::WM_COMMAND, IDM_DROPCOLOR, w16::lparam_from("255"));
  EXPECT_EQ(globals().currentDesktop->background, 255u);
  EXPECT_EQ(stored("D3001").background, 255u);
  EXPECT_TRUE(entry(0).window);  // shown again

  ASSERT_EQ(ShowDesktop("D2002"), 1);  // public, and the user may not change it
  boxes.clear();
  MAINWNDPROC(w16::HWND(), w16::WM_COMMAND, IDM_DROPCOLOR, w16::lparam_from("65280"));
  EXPECT_EQ(globals().currentDesktop->background, 0x00C0C0C0u);
  EXPECT_EQ(stored("D2002").background, 0x00C0C0C0u);
  EXPECT_EQ(boxes.size(), 1u);  // the refused write is reported

  MAINWNDPROC(w16::HWND(), w16::WM_COMMAND, IDM_DROPIMAGE, w16::lparam_from("letter.bmp"));
  EXPECT_EQ(globals().currentDesktop->wallpaper, "letter.bmp");
  char wallpaper[130] = {};
  w16::GetProfileString("Desktop", "Wallpaper", "", wallpaper, sizeof wallpaper);
  EXPECT_STREQ(wallpaper, "F:\\CORVA\\LETTER.BMP");
  EXPECT_EQ(stored("D2002").wallpaper, "");
}

TEST_F(DesktopDisplay, EntriesAreFoundByIdAndByWindow) {
  storeDesktop("D3001", {"", "O3101", "M3201"});
  ASSERT_EQ(ShowDesktop("D3001"), 1);
  EXPECT_EQ(FindObjectOnCurDesktop("o3101"), 1);
  EXPECT_EQ(FindObjectOnCurDesktop("M3201"), 2);
  EXPECT_EQ(FindObjectOnCurDesktop("O3102"), -1);
  EXPECT_EQ(FindDesktopEntryByHwnd(entry(2).window), 2);
  EXPECT_EQ(FindDesktopEntryByHwnd(w16::HWND()), -1);
}

}  // namespace
}  // namespace shell
