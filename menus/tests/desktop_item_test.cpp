// Desktop entries read from real object and menu records, and the least menu window.
#include "menus/desktop_item.h"

#include <gtest/gtest.h>

#include <cstring>

#include "menus/menu_records.h"
#include "menus/menu_window.h"
#include "menus/object_records.h"
#include "records_fixture.h"

namespace corvane::menus {
namespace {

using testing::RecordsFixture;

struct DesktopItems : RecordsFixture {};

TEST_F(DesktopItems, EntriesCopyTheObjectHeaderAndTheMenuHead) {
  ObjectHeader object;
  object.setId("O3010");
  object.setText("An object");
  object.setIconFile("MINE.ICO");
  object.setIconIndex(4);
  object.setStyle(kLookTextIcon | kBorder3D);
  object.setOptions(kOptionMoveable | kEventDoubleClick);
  object.setRect({11, 22, 133, 144});
  object.setBackColour(0x00112233);
  object.setTextColour(0x00445566);
  object.font()[0] = 0xF4;  // height -12
  object.font()[1] = 0xFF;
  ASSERT_EQ(SetObjectComponents(object, "x = 1", {}), 1);

  shell::DesktopEntry entry;
  w16::LOGFONT font{};
  ASSERT_EQ(GetDesktopItem("o3010", entry, font), 1);
  EXPECT_EQ(entry.id, "O3010");
  EXPECT_EQ(entry.caption, "An object");
  EXPECT_EQ(entry.picture, "MINE.ICO");
  EXPECT_EQ(entry.iconIndex, 4);
  EXPECT_EQ(entry.style, kLookTextIcon | kBorder3D);
  EXPECT_EQ(entry.options, kOptionMoveable | kEventDoubleClick);
  EXPECT_EQ(entry.rect.left, 11);
  EXPECT_EQ(entry.rect.bottom, 144);
  EXPECT_EQ(entry.showState, 1);
  EXPECT_EQ(entry.background, 0x00112233u);
  EXPECT_EQ(entry.textColour, 0x00445566u);
  EXPECT_EQ(entry.type, 0);
  EXPECT_EQ(font.lfHeight, -12);

  MenuHeader menu;
  menu.setId("M3020");
  menu.setTitle("A menu");
  menu.setMenuStyle(3);
  menu.setStyleWord(0x2080);
  menu.setOptions(0x000C);
  menu.setIconFile("MENU.ICO");
  menu.setRect({5, 6, 205, 306});
  menu.bytes[188] = 0xAB;  // the four bytes after the rectangle travel with the entry
  menu.bytes[191] = 0xCD;
  menu.setShowState(2);
  menu.setCaptionSize(14);
  std::vector<uint8_t> record(menu.bytes.begin(), menu.bytes.end());
  ASSERT_EQ(SetMenuRecord(record), 1);
  ASSERT_EQ(GetDesktopItem("M3020", entry, font), 1);
  EXPECT_EQ(entry.caption, "A menu");
  EXPECT_EQ(entry.type, 3);
  EXPECT_EQ(entry.style, 0x2080);
  EXPECT_EQ(entry.options, 0x000C);
  EXPECT_EQ(entry.captionSize, 14);
  EXPECT_EQ(entry.showState, 2);
  EXPECT_EQ(entry.menuExtra, (std::array<uint8_t, 4>{0xAB, 0, 0, 0xCD}));
  EXPECT_EQ(entry.rect.right, 205);

  EXPECT_EQ(GetDesktopItem("O3999", entry, font), 0);
  EXPECT_EQ(GetDesktopItem("D3010", entry, font), 0);
  EXPECT_EQ(GetDesktopItem("", entry, font), 0);
}

TEST_F(DesktopItems, TheLeastMenuWindowKeepsItsEntryCurrent) {
  shell::GlobalState& g = shell::globals();
  g.currentDesktop = shell::DesktopRecord{};
  shell::DesktopEntry entry;
  entry.id = "M3020";
  entry.caption = "A menu";
  entry.rect = {10, 20, 110, 80};
  entry.showState = 1;
  g.currentDesktop->entries.push_back(entry);
  EXPECT_EQ(CreateMenuWindow("O3020", 0), 0);
  EXPECT_EQ(CreateMenuWindow("M3020", 1), 0);
  ASSERT_EQ(CreateMenuWindow("M3020", 0), 1);
  const w16::HWND window = g.currentDesktop->entries[0].window;
  ASSERT_TRUE(w16::IsWindow(window));
  w16::MoveWindow(window, 40, 50, 100, 60, w16::TRUE);
  EXPECT_EQ(g.currentDesktop->entries[0].rect.left, 40);
  w16::DestroyWindow(window);
  EXPECT_FALSE(g.currentDesktop->entries[0].window);
  g.currentDesktop.reset();
}

}  // namespace
}  // namespace corvane::menus
