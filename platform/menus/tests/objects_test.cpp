// Menu objects: building by command and by position, state and text queries, popups and
// their destruction, menus from resource templates, the system menu's standard items.
#include "fixture.h"

namespace menutest {
namespace {

using plat::testing::MenuSnapshot;

class ObjectsTest : public MenuTest {};

// Each row builds a menu with one call sequence and reads it back as a snapshot.
TEST_F(ObjectsTest, BuildingTable) {
  struct Row {
    const char* name;
    std::function<void(HMENU)> build;
    const char* dump;
  };
  HBITMAP picture = CreateBitmap(8, 6, 1, 32, nullptr);
  const Row rows[] = {
      {"strings and separator",
       [](HMENU m) {
         AppendMenu(m, MF_STRING, 1, "&Open");
         AppendMenu(m, MF_SEPARATOR, 0, nullptr);
         AppendMenu(m, MF_STRING | MF_GRAYED | MF_CHECKED, 2, "Save\tCtrl+S");
         AppendMenu(m, MF_STRING | MF_DISABLED, 3, "Gone");
       },
       "\"&Open\" 1\nseparator\n\"Save\tCtrl+S\" 2 grayed checked\n\"Gone\" 3 disabled\n"},
      {"breaks",
       [](HMENU m) {
         AppendMenu(m, MF_STRING, 1, "A");
         AppendMenu(m, MF_STRING | MF_MENUBARBREAK, 2, "B");
         AppendMenu(m, MF_STRING | MF_MENUBREAK, 3, "C");
         AppendMenu(m, MF_SEPARATOR | MF_MENUBARBREAK, 0, nullptr);
       },
       "\"A\" 1\n\"B\" 2 menubarbreak\n\"C\" 3 menubreak\nseparator menubarbreak\n"},
      {"bitmaps",
       [picture](HMENU m) {
         AppendMenu(m, MF_BITMAP, 1001, picture);
         AppendMenu(m, MF_SEPARATOR, 0, nullptr);
         AppendMenu(m, MF_BITMAP | MF_MENUBARBREAK, 1002, picture);
       },
       "[bitmap] 1001\nseparator\n[bitmap] 1002 menubarbreak\n"},
      {"popup",
       [](HMENU m) {
         HMENU sub = CreatePopupMenu();
         AppendMenu(sub, MF_STRING, 7, "Inner");
         AppendMenu(m, MF_POPUP, sub.value, "&Outer");
         AppendMenu(m, MF_STRING, 8, "After");
       },
       "\"&Outer\" popup\n  \"Inner\" 7\n\"After\" 8\n"},
      {"insert by position and by command",
       [](HMENU m) {
         AppendMenu(m, MF_STRING, 1, "One");
         AppendMenu(m, MF_STRING, 3, "Three");
         InsertMenu(m, 1, MF_BYPOSITION | MF_STRING, 2, "Two");         // before position 1
         InsertMenu(m, 1, MF_BYCOMMAND | MF_STRING, 0, "Zero");         // before command 1
         InsertMenu(m, UINT(-1), MF_BYPOSITION | MF_STRING, 4, "End");  // -1: at the end
       },
       "\"Zero\" 0\n\"One\" 1\n\"Two\" 2\n\"Three\" 3\n\"End\" 4\n"},
      {"modify and delete",
       [](HMENU m) {
         AppendMenu(m, MF_STRING, 1, "One");
         AppendMenu(m, MF_STRING, 2, "Two");
         AppendMenu(m, MF_STRING, 3, "Three");
         ModifyMenu(m, 2, MF_BYCOMMAND | MF_STRING | MF_CHECKED, 22, "Twenty-two");
         DeleteMenu(m, 0, MF_BYPOSITION);
         RemoveMenu(m, 3, MF_BYCOMMAND);
       },
       "\"Twenty-two\" 22 checked\n"},
      {"modify a popup item",  // the popup it replaces goes (the harness checks for leaks)
       [](HMENU m) {
         HMENU sub = CreatePopupMenu(), other = CreatePopupMenu();
         AppendMenu(sub, MF_STRING, 7, "Inner");
         AppendMenu(other, MF_STRING, 8, "Other");
         AppendMenu(m, MF_POPUP, sub.value, "Sub");
         AppendMenu(m, MF_POPUP, other.value, "Kept");
         ModifyMenu(m, 0, MF_BYPOSITION | MF_STRING, 9, "Plain");
         ModifyMenu(m, 1, MF_BYPOSITION | MF_POPUP, other.value, "Renamed");
       },
       "\"Plain\" 9\n\"Renamed\" popup\n  \"Other\" 8\n"},
  };
  for (const Row& row : rows) {
    HMENU m = CreatePopupMenu();
    row.build(m);
    EXPECT_EQ(h.menu_snapshot(m).dump(), row.dump) << row.name;
    MenuSnapshot snap = h.menu_snapshot(m);
    if (std::string(row.name) == "bitmaps") {
      EXPECT_EQ(snap.items[0].bitmap, picture);
    }
    DestroyMenu(m);
  }
  DeleteObject(picture);
}

TEST_F(ObjectsTest, CommandsAreFoundThroughPopupsAndReportThePreviousState) {
  HMENU m = sample();
  EXPECT_EQ(EnableMenuItem(m, 202, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(EnableMenuItem(m, 202, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(CheckMenuItem(m, 201, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
  EXPECT_EQ(CheckMenuItem(m, 201, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
  EXPECT_EQ(EnableMenuItem(m, 999, MF_BYCOMMAND | MF_GRAYED), -1);
  EXPECT_EQ(CheckMenuItem(m, 9, MF_BYPOSITION | MF_CHECKED), -1);
  EXPECT_EQ(GetMenuState(m, 104, MF_BYCOMMAND), MF_GRAYED);
  EXPECT_EQ(GetMenuState(m, 5, MF_BYPOSITION), UINT(MF_POPUP | (2 << 8)));  // a popup: its item count above
  EXPECT_EQ(GetMenuState(m, 999, MF_BYCOMMAND), UINT(-1));
  EXPECT_EQ(GetMenuItemID(m, 5), UINT(-1));
  EXPECT_EQ(GetMenuItemID(m, 3), 103);
  EXPECT_EQ(GetMenuItemCount(m), 6);
  EXPECT_EQ(GetMenuItemCount(HMENU()), -1);
  EXPECT_EQ(GetSubMenu(m, 0), HMENU());
  char text[4];
  EXPECT_EQ(GetMenuString(m, 201, text, sizeof text, MF_BYCOMMAND), 3);  // cut to the buffer
  EXPECT_STREQ(text, "&Al");
  EXPECT_EQ(GetMenuString(m, 999, text, sizeof text, MF_BYCOMMAND), 0);
  EXPECT_STREQ(text, "");
  DestroyMenu(m);
}

TEST_F(ObjectsTest, PopupsBelongToOneItemAndGoWithTheirMenu) {
  HMENU m = sample();
  HMENU sub = GetSubMenu(m, 5);
  ASSERT_TRUE(IsMenu(sub));
  HMENU other = CreatePopupMenu();
  EXPECT_FALSE(AppendMenu(other, MF_POPUP, sub.value, "Twice")) << "a popup already in a menu";
  EXPECT_FALSE(AppendMenu(sub, MF_POPUP, m.value, "Loop")) << "a menu inside its own popup";
  EXPECT_FALSE(AppendMenu(other, MF_POPUP, 0x7123, "Nothing")) << "not a menu";

  EXPECT_TRUE(RemoveMenu(m, 5, MF_BYPOSITION));  // keeps the popup, which is free again
  EXPECT_TRUE(IsMenu(sub));
  EXPECT_TRUE(AppendMenu(other, MF_POPUP, sub.value, "Moved"));
  EXPECT_TRUE(DeleteMenu(other, 0, MF_BYPOSITION));  // destroys it
  EXPECT_FALSE(IsMenu(sub));

  HMENU nested = CreatePopupMenu(), inner = CreatePopupMenu();
  AppendMenu(nested, MF_POPUP, inner.value, "Inner");
  AppendMenu(other, MF_POPUP, nested.value, "Nested");
  DestroyMenu(other);  // recursive
  EXPECT_FALSE(IsMenu(nested));
  EXPECT_FALSE(IsMenu(inner));
  EXPECT_FALSE(DestroyMenu(other));
  EXPECT_FALSE(EnableMenuItem(m, 101, MF_GRAYED) == -1);
  DestroyMenu(m);
}

TEST_F(ObjectsTest, DestroyingAPopupTakesItsItemOut) {
  HMENU m = sample();
  HMENU sub = GetSubMenu(m, 5);
  DestroyMenu(sub);
  EXPECT_EQ(GetMenuItemCount(m), 5);
  EXPECT_EQ(h.menu_snapshot(m).items.back().text, "&Four");
  DestroyMenu(m);
}

TEST_F(ObjectsTest, LoadMenuBuildsTheTemplate) {
  HMENU m = LoadMenu(kInstance, "editor");  // names ignore case
  ASSERT_TRUE(m);
  EXPECT_EQ(h.menu_snapshot(m).dump(),
            "\"&File\" popup\n"
            "  \"&New\" 1210\n"
            "  \"&Save\" 1230 grayed\n"
            "  separator\n"
            "  \"E&xit\" 199\n"
            "\"&Edit\" popup\n"
            "  \"Undo\tCtrl+Z\" 1285 checked\n"
            "  \"&More\" popup\n"
            "    \"&Deep\" 1501\n"
            "  \"&Paste\" 1310 menubarbreak\n"
            "\"&Help\" 1490\n");
  DestroyMenu(m);
}

TEST_F(ObjectsTest, SystemMenuIsTheWindowsOwnCopy) {
  HWND a = makeOwner(), b = makeOwner();
  HMENU sys = GetSystemMenu(a, FALSE);
  ASSERT_TRUE(sys);
  EXPECT_EQ(GetSystemMenu(a, FALSE), sys);
  EXPECT_NE(GetSystemMenu(b, FALSE), sys);
  EXPECT_EQ(h.menu_snapshot(sys).dump(),
            "\"&Restore\" 61728\n\"&Move\" 61456\n\"&Size\" 61440\n\"Mi&nimize\" 61472\n\"Ma&ximize\" 61488\n"
            "separator\n\"&Close\tAlt+F4\" 61536\nseparator\n\"S&witch To...\tCtrl+Esc\" 61744\n");
  // What the shell's TrimSystemMenu does: positions 8 and then 7 go.
  DeleteMenu(sys, 8, MF_BYPOSITION);
  DeleteMenu(sys, 7, MF_BYPOSITION);
  EXPECT_EQ(GetMenuItemCount(sys), 7);
  EXPECT_EQ(GetMenuItemID(sys, 6), SC_CLOSE);
  EXPECT_EQ(GetSystemMenu(a, TRUE), HMENU());  // revert: the copy goes, the next is whole
  EXPECT_FALSE(IsMenu(sys));
  EXPECT_EQ(GetMenuItemCount(GetSystemMenu(a, FALSE)), 9);
  EXPECT_FALSE(SetMenu(a, GetSystemMenu(b, FALSE))) << "a system menu is no menu bar";
}

}  // namespace
}  // namespace menutest
