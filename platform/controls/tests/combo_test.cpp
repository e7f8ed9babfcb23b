// COMBOBOX: selection to field text for each kind, searches, the drop-down list opening and
// closing (button, keys, a click outside) with its notifications, the keyboard of a
// drop-down list, the edit's messages, owner-drawn items and the classic look.
#include "platform/controls/tests/fixture.h"
#include "platform/user/scrollbar.h"

namespace ctltest {
namespace {

class ComboTest : public ControlTest {
 protected:
  HWND combo(DWORD style, int height = 120, int id = 5) {
    HWND c = make("COMBOBOX", "", style | WS_TABSTOP, id, 150, height);
    for (const char* s : {"Notepad", "calc.exe", "Clock", "Write"})
      SendMessage(c, CB_ADDSTRING, 0, lparam_from(s));
    return c;
  }
  std::vector<int> codes(int id = 5) {
    std::vector<int> out;
    for (const Notice& n : hostLog().notices)
      if (n.id == id) out.push_back(n.code);
    return out;
  }
  static HWND listOf(HWND c) {
    HWND found;
    EnumWindows(
        [](HWND h, LPARAM l) -> BOOL {
          char name[16];
          GetClassName(h, name, sizeof name);
          if (std::string(name) == "ComboLBox") *lparam_as<HWND*>(l) = h;
          return TRUE;
        },
        lparam_from(&found));
    return found ? found : GetDlgItem(c, kComboListId);
  }
};

TEST_F(ComboTest, SelectionSetsTheFieldTextInEveryKind) {
  for (DWORD kind : {CBS_SIMPLE, CBS_DROPDOWN, CBS_DROPDOWNLIST}) {
    HWND c = combo(kind | CBS_SORT, 120, 10 + int(kind));
    struct Row {
      UINT msg;
      WPARAM wParam;
      const char* arg;
      LRESULT result;
      const char* text;
    };
    // Sorted: calc.exe, Clock, Notepad, Write.
    const Row rows[] = {
        {CB_SETCURSEL, 2, nullptr, 2, "Notepad"},        {CB_SETCURSEL, 0, nullptr, 0, "calc.exe"},
        {CB_SELECTSTRING, WPARAM(-1), "cl", 1, "Clock"}, {CB_SELECTSTRING, WPARAM(-1), "zz", CB_ERR, "Clock"},
        {CB_SETCURSEL, 9, nullptr, CB_ERR, ""},          {CB_SELECTSTRING, 1, "w", 3, "Write"},
    };
    for (const Row& r : rows) {
      EXPECT_EQ(SendMessage(c, r.msg, r.wParam, r.arg ? lparam_from(r.arg) : 0), r.result) << kind;
      EXPECT_EQ(text(c), r.text) << "kind " << kind << " after " << (r.arg ? r.arg : "SETCURSEL");
    }
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(codes(10 + int(kind)), std::vector<int>()) << "programmatic changes notify nothing";
    DestroyWindow(c);
  }
}

TEST_F(ComboTest, SearchesIgnoreCaseAndSortedListsCollate) {
  HWND c = combo(CBS_DROPDOWN | CBS_SORT);
  SendMessage(c, CB_ADDSTRING, 0, lparam_from("CALC.EXE"));
  struct Row {
    UINT msg;
    int after;
    const char* key;
    LRESULT found;
  };
  // calc.exe, CALC.EXE (equal keys keep their order), Clock, Notepad, Write.
  const Row rows[] = {
      {CB_FINDSTRINGEXACT, -1, "Calc.Exe", 0},
      {CB_FINDSTRINGEXACT, 0, "calc.exe", 1},
      {CB_FINDSTRINGEXACT, -1, "calc", CB_ERR},
      {CB_FINDSTRING, -1, "cl", 2},
      {CB_FINDSTRING, 2, "c", 0},  // wraps past the end
      {CB_FINDSTRING, -1, "x", CB_ERR},
  };
  for (const Row& r : rows)
    EXPECT_EQ(SendMessage(c, r.msg, WPARAM(r.after), lparam_from(r.key)), r.found)
        << r.key << " after " << r.after;
  char buf[32];
  EXPECT_EQ(SendMessage(c, CB_GETLBTEXT, 3, lparam_from(buf)), 7);
  EXPECT_STREQ(buf, "Notepad");
  EXPECT_EQ(SendMessage(c, CB_GETLBTEXTLEN, 4, 0), 5);
  EXPECT_EQ(SendMessage(c, CB_GETLBTEXTLEN, 5, 0), CB_ERR);
  EXPECT_EQ(SendMessage(c, CB_INSERTSTRING, 0, lparam_from("zzz")), 0) << "insertion ignores sorting";
  EXPECT_EQ(SendMessage(c, CB_SETITEMDATA, 1, 77), CB_OKAY);
  EXPECT_EQ(SendMessage(c, CB_GETITEMDATA, 1, 0), 77);
  EXPECT_EQ(SendMessage(c, CB_DELETESTRING, 0, 0), 5);
  EXPECT_EQ(SendMessage(c, CB_GETCOUNT, 0, 0), 5);
  SendMessage(c, CB_SETCURSEL, 0, 0);
  EXPECT_EQ(SendMessage(c, CB_RESETCONTENT, 0, 0), CB_OKAY);
  EXPECT_EQ(SendMessage(c, CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(text(c), "") << "emptying the list clears the edit";
}

TEST_F(ComboTest, DropDownOpensOnItsButtonAndClosesOnAChoiceOrAClickOutside) {
  HWND c = combo(CBS_DROPDOWN, 120);
  RECT rc;
  GetClientRect(c, &rc);
  int field = rc.bottom;
  EXPECT_LT(field, 40) << "a drop-down combo is as high as its field";
  HWND list = listOf(c);
  ASSERT_TRUE(list);
  EXPECT_FALSE(IsWindowVisible(list));

  h.click(c, {int16_t(rc.right - 5), int16_t(field / 2)});
  EXPECT_EQ(codes(), (std::vector<int>{CBN_SETFOCUS, CBN_DROPDOWN}));
  EXPECT_TRUE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_TRUE(IsWindowVisible(list));
  RECT combo, drop;
  GetWindowRect(c, &combo);
  GetWindowRect(list, &drop);
  EXPECT_EQ(drop.top, combo.bottom) << "the list opens below the field";
  EXPECT_EQ(drop.left, combo.left);
  int itemHeight = int(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
  EXPECT_EQ((drop.bottom - drop.top - 2) % itemHeight, 0) << "whole items";
  EXPECT_LE(drop.bottom - drop.top, 120 - field);

  hostLog().notices.clear();
  h.click(list, {10, int16_t(itemHeight + itemHeight / 2)});  // the second item
  EXPECT_EQ(codes(), (std::vector<int>{CBN_CLOSEUP, CBN_SELCHANGE}));
  EXPECT_EQ(text(c), "calc.exe");
  EXPECT_FALSE(IsWindowVisible(list));
  EXPECT_EQ(GetCapture(), HWND()) << "the closed list gave the capture back";

  SendMessage(c, CB_SHOWDROPDOWN, TRUE, 0);
  hostLog().notices.clear();
  h.click(host, {400, 400});  // outside: closes, chooses nothing
  EXPECT_EQ(codes(), (std::vector<int>{CBN_CLOSEUP}));
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 1);
  EXPECT_FALSE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  hostLog().notices.clear();
  SendMessage(c, CB_SHOWDROPDOWN, TRUE, 0);
  SendMessage(c, CB_SHOWDROPDOWN, FALSE, 0);
  EXPECT_EQ(codes(), (std::vector<int>{CBN_DROPDOWN, CBN_CLOSEUP}));
}

TEST_F(ComboTest, ScrollBarStylesGoToTheListWhoseBarScrollsWithoutClosingIt) {
  HWND c = combo(CBS_DROPDOWN | WS_VSCROLL, 80);
  EXPECT_FALSE(GetWindowLong(c, GWL_STYLE) & WS_VSCROLL) << "the field has no bar";
  for (int i = 0; i < 20; ++i)
    SendMessage(c, CB_ADDSTRING, 0, lparam_from(("more " + std::to_string(i)).c_str()));
  SendMessage(c, CB_SHOWDROPDOWN, TRUE, 0);
  HWND list = listOf(c);
  EXPECT_TRUE(GetWindowLong(list, GWL_STYLE) & WS_VSCROLL) << "the list has it";
  RECT bar;
  ASSERT_TRUE(user::scrollBarScreenRect(list, SB_VERT, &bar));
  hostLog().notices.clear();
  h.click(GetDesktopWindow(), POINT{int16_t(bar.left + 8), int16_t(bar.bottom - 5)});  // its down arrow
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 1);
  EXPECT_TRUE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0)) << "scrolling is no click outside";
  EXPECT_EQ(GetCapture(), list);
  EXPECT_EQ(codes(), std::vector<int>());
}

TEST_F(ComboTest, DropDownListKeyboard) {
  HWND c = combo(CBS_DROPDOWNLIST);
  SetFocus(c);
  hostLog().notices.clear();
  struct Row {
    int vk;
    unsigned mods;
    int selection;
    bool dropped;
    std::vector<int> notices;
  };
  const Row rows[] = {
      {VK_DOWN, 0, 0, false, {CBN_SELCHANGE}},
      {VK_DOWN, 0, 1, false, {CBN_SELCHANGE}},
      {VK_END, 0, 3, false, {CBN_SELCHANGE}},
      {VK_DOWN, 0, 3, false, {}},  // already the last
      {VK_HOME, 0, 0, false, {CBN_SELCHANGE}},
      {VK_F4, 0, 0, true, {CBN_DROPDOWN}},
      {VK_DOWN, 0, 1, true, {CBN_SELCHANGE}},
      {VK_ESCAPE, 0, 0, false, {CBN_SELCHANGE, CBN_CLOSEUP}},  // Esc puts the old choice back
      {VK_DOWN, plat::testing::Alt, 0, true, {CBN_DROPDOWN}},
      {VK_DOWN, 0, 1, true, {CBN_SELCHANGE}},
      {VK_RETURN, 0, 1, false, {CBN_CLOSEUP}},
  };
  for (const Row& r : rows) {
    hostLog().notices.clear();
    h.key(r.vk, r.mods);
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), r.selection) << r.vk;
    EXPECT_EQ(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0) != 0, r.dropped) << r.vk;
    EXPECT_EQ(codes(), r.notices) << r.vk;
  }
  h.type("w");
  EXPECT_EQ(text(c), "Write") << "a character picks the next item starting with it";
  h.type("N");
  EXPECT_EQ(text(c), "Notepad");
}

TEST_F(ComboTest, DropDownEditTypesAndForwardsTheEditMessages) {
  HWND c = combo(CBS_DROPDOWN);
  HWND edit = GetDlgItem(c, kComboEditId);
  ASSERT_TRUE(edit);
  SetFocus(c);
  EXPECT_EQ(GetFocus(), edit);
  hostLog().notices.clear();
  h.type("cl");
  EXPECT_EQ(text(c), "cl");
  EXPECT_EQ(codes(), (std::vector<int>{CBN_EDITUPDATE, CBN_EDITCHANGE, CBN_EDITUPDATE, CBN_EDITCHANGE}));
  SetWindowText(c, "Clock.exe");
  EXPECT_EQ(text(edit), "Clock.exe") << "WM_SETTEXT sets the edit's text";
  SendMessage(c, CB_SETEDITSEL, 0, MAKELPARAM(2, 5));
  EXPECT_EQ(SendMessage(c, CB_GETEDITSEL, 0, 0), MAKELONG(2, 5));
  SendMessage(c, CB_LIMITTEXT, 3, 0);
  SetWindowText(c, "");
  h.type("abcdef");
  EXPECT_EQ(text(c), "abc");
  h.key(VK_DOWN);  // an arrow in the edit picks the next item
  EXPECT_EQ(text(c), "Notepad");
  HWND list = combo(CBS_DROPDOWNLIST, 120, 6);
  EXPECT_EQ(SendMessage(list, CB_GETEDITSEL, 0, 0), CB_ERR) << "a drop-down list has no edit";
  EXPECT_EQ(SendMessage(list, WM_SETTEXT, 0, lparam_from("wr")), TRUE);
  EXPECT_EQ(text(list), "Write");
}

TEST_F(ComboTest, SimpleComboShowsItsListAndHearsClicksInIt) {
  HWND c = combo(CBS_SIMPLE, 120);
  HWND list = GetDlgItem(c, kComboListId);
  ASSERT_TRUE(list);
  EXPECT_TRUE(IsWindowVisible(list));
  int itemHeight = int(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
  h.click(list, {10, int16_t(itemHeight * 2 + 2)});
  EXPECT_EQ(text(c), "Clock");
  std::vector<int> seen = codes();
  EXPECT_NE(std::find(seen.begin(), seen.end(), CBN_SELCHANGE), seen.end());
  hostLog().notices.clear();
  h.double_click(list, {10, 2});
  seen = codes();
  EXPECT_NE(std::find(seen.begin(), seen.end(), CBN_DBLCLK), seen.end());
  EXPECT_EQ(text(c), "Notepad");
  SetWindowText(c, "");
  SetFocus(c);
  h.type("wr");
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 3) << "the list follows what is typed";
}

TEST_F(ComboTest, OwnerDrawnItemsAreMeasuredAndDrawnAsTheCombos) {
  hostLog().measuredHeight = 20;
  HWND c = combo(CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 150);
  ASSERT_GE(hostLog().measures.size(), 2u);
  EXPECT_EQ(hostLog().measures[0].CtlType, UINT(ODT_COMBOBOX));
  EXPECT_EQ(hostLog().measures[0].itemID, UINT(-1)) << "the selection field first";
  EXPECT_EQ(hostLog().measures[1].CtlType, UINT(ODT_COMBOBOX));
  EXPECT_EQ(hostLog().measures[1].CtlID, 5u);
  SendMessage(c, CB_SETCURSEL, 1, 0);
  SendMessage(c, CB_SHOWDROPDOWN, TRUE, 0);
  hostLog().draws.clear();
  h.pump();
  ASSERT_FALSE(hostLog().draws.empty());
  bool sawItem = false, sawField = false;
  for (const DRAWITEMSTRUCT& d : hostLog().draws) {
    EXPECT_EQ(d.CtlType, UINT(ODT_COMBOBOX));
    EXPECT_EQ(d.hwndItem, c);
    if (d.rcItem.bottom - d.rcItem.top == 20) sawItem = true;
    if (d.itemID == 1) sawField = true;
  }
  EXPECT_TRUE(sawItem) << "list items at the measured height";
  EXPECT_TRUE(sawField);
  char buf[16];
  EXPECT_EQ(SendMessage(c, CB_GETLBTEXT, 0, lparam_from(buf)), 7) << "CBS_HASSTRINGS keeps the texts";
}

TEST_F(ComboTest, ClassicLookMatchesTheGoldenImage) {
  HWND list = combo(CBS_DROPDOWNLIST, 100, 6);
  MoveWindow(list, 10, 10, 150, 100, TRUE);
  SendMessage(list, CB_SETCURSEL, 2, 0);
  HWND drop = combo(CBS_DROPDOWN, 100, 7);
  MoveWindow(drop, 10, 50, 150, 100, TRUE);
  SendMessage(drop, CB_SETCURSEL, 0, 0);
  SendMessage(drop, CB_SHOWDROPDOWN, TRUE, 0);
  SendMessage(GetDlgItem(drop, kComboEditId), EM_SETSEL, 0, MAKELPARAM(0, 0));
  h.pump();
  EXPECT_EQ(compareGolden(hostArea(180, 170), "combos.png"), 0);
}

}  // namespace
}  // namespace ctltest
