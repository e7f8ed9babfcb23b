// LISTBOX: sorted insertion, insertion ignoring sort, searches, selection and its
// notifications, owner-drawn items and item rectangles.
#include <algorithm>

#include "platform/controls/tests/fixture.h"

namespace ctltest {
namespace {

std::vector<std::string> itemsOf(HWND lb) {
  std::vector<std::string> out;
  int n = int(SendMessage(lb, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char buf[64];
    SendMessage(lb, LB_GETTEXT, WPARAM(i), lparam_from(buf));
    out.push_back(buf);
  }
  return out;
}

LRESULT add(HWND lb, const char* s, DWORD data = 0) {
  LRESULT i = SendMessage(lb, LB_ADDSTRING, 0, lparam_from(s));
  SendMessage(lb, LB_SETITEMDATA, WPARAM(i), LPARAM(data));
  return i;
}

TEST_F(ControlTest, SortedListsUseThePinnedCollationAndKeepEqualKeysInArrivalOrder) {
  HWND lb = make("LISTBOX", "", LBS_SORT, 1);
  // Upper-cased with the CP1252 table, then bytewise: blank < digits < letters; "a" equals "A".
  const char* inserts[] = {"b", "A", "10", " x", "a", "B", "9", "\xE9t\xE9", "Z"};
  DWORD data = 1;
  for (const char* s : inserts) add(lb, s, data++);
  EXPECT_EQ(itemsOf(lb), (std::vector<std::string>{" x", "10", "9", "A", "a", "b", "B", "Z", "\xE9t\xE9"}));
  // Equal keys keep their arrival order: "A" (2) before "a" (5), "b" (1) before "B" (6).
  std::vector<DWORD> order;
  for (int i = 3; i < 7; ++i) order.push_back(DWORD(SendMessage(lb, LB_GETITEMDATA, WPARAM(i), 0)));
  EXPECT_EQ(order, (std::vector<DWORD>{2, 5, 1, 6}));
  // The returned index is where the item went.
  EXPECT_EQ(add(lb, "AA"), 5);
}

TEST_F(ControlTest, InsertStringIgnoresSortingAndChecksItsIndex) {
  HWND lb = make("LISTBOX", "", LBS_SORT, 1);
  add(lb, "b");
  add(lb, "d");
  EXPECT_EQ(SendMessage(lb, LB_INSERTSTRING, 0, lparam_from("z")),
            0);  // newest first, as the evaluator expects
  EXPECT_EQ(SendMessage(lb, LB_INSERTSTRING, WPARAM(-1), lparam_from("a")), 3);
  EXPECT_EQ(SendMessage(lb, LB_INSERTSTRING, 9, lparam_from("q")), LB_ERR);
  EXPECT_EQ(itemsOf(lb), (std::vector<std::string>{"z", "b", "d", "a"}));
  EXPECT_EQ(SendMessage(lb, LB_DELETESTRING, 1, 0), 3);
  EXPECT_EQ(SendMessage(lb, LB_DELETESTRING, 3, 0), LB_ERR);
  EXPECT_EQ(SendMessage(lb, LB_GETTEXTLEN, 7, 0), LB_ERR);
  SendMessage(lb, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessage(lb, LB_GETCOUNT, 0, 0), 0);
}

TEST_F(ControlTest, FindsArePrefixOrExactIgnoringCaseStartAfterTheIndexAndWrap) {
  HWND lb = make("LISTBOX", "", 0, 1);
  for (const char* s : {"calc.exe", "Calendar", "notepad.exe", "CALC"}) add(lb, s);
  struct Row {
    UINT msg;
    int after;
    const char* key;
    LRESULT expected;
  };
  const Row rows[] = {
      {LB_FINDSTRING, -1, "cal", 0},
      {LB_FINDSTRING, 0, "CAL", 1},
      {LB_FINDSTRING, 1, "cal", 3},
      {LB_FINDSTRING, 3, "cal", 0},  // wraps
      {LB_FINDSTRING, -1, "xyz", LB_ERR},
      {LB_FINDSTRING, 2, "", 3},
      {LB_FINDSTRINGEXACT, -1, "CALC.EXE", 0},
      {LB_FINDSTRINGEXACT, -1, "calc", 3},
      {LB_FINDSTRINGEXACT, 3, "calc", 3},
      {LB_FINDSTRINGEXACT, -1, "calc.ex", LB_ERR},
  };
  for (const Row& r : rows)
    EXPECT_EQ(SendMessage(lb, r.msg, WPARAM(r.after), lparam_from(r.key)), r.expected)
        << (r.msg == LB_FINDSTRING ? "prefix " : "exact ") << r.key << " after " << r.after;
  EXPECT_EQ(SendMessage(lb, LB_SELECTSTRING, WPARAM(-1), lparam_from("NOTE")), 2);
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 2);
}

TEST_F(ControlTest, UserSelectionNotifiesOnlyWithNotifyAndProgramSelectionNever) {
  struct Row {
    DWORD style;
    std::vector<Notice> expected;
  };
  const Row rows[] = {
      // focus, click on 1, Down to 2, (Down at the end: nothing), double click on 1
      {LBS_NOTIFY,
       {{1, LBN_SETFOCUS}, {1, LBN_SELCHANGE}, {1, LBN_SELCHANGE}, {1, LBN_SELCHANGE}, {1, LBN_DBLCLK}}},
      {0, {{1, LBN_SETFOCUS}}},
  };
  for (const Row& r : rows) {
    hostLog() = HostLog{};
    HWND lb = make("LISTBOX", "", r.style, 1);
    for (const char* s : {"one", "two", "three"}) add(lb, s);
    SendMessage(lb, LB_SETCURSEL, 0, 0);  // no notification
    RECT item;
    SendMessage(lb, LB_GETITEMRECT, 1, lparam_from(&item));
    h.click(lb, POINT{5, int16_t(item.top + 1)});
    EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 1);
    h.key(VK_DOWN);
    EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 2);
    h.key(VK_DOWN);  // already at the end: no change, no notification
    if (r.style & LBS_NOTIFY) {
      h.advance(1000);
      h.double_click(lb, POINT{5, int16_t(item.top + 1)});
    }
    EXPECT_EQ(hostLog().notices, r.expected);
    EXPECT_EQ(SendMessage(lb, LB_SETCURSEL, 7, 0), LB_ERR);
    EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), LB_ERR);
    DestroyWindow(lb);
  }
}

TEST_F(ControlTest, MultipleSelectionListsReportSelectedItemsInOrder) {
  HWND lb = make("LISTBOX", "", LBS_MULTIPLESEL, 1);
  for (const char* s : {"a", "b", "c", "d", "e"}) add(lb, s);
  SendMessage(lb, LB_SETSEL, TRUE, 3);
  SendMessage(lb, LB_SETSEL, TRUE, 1);
  SendMessage(lb, LB_SELITEMRANGE, TRUE, MAKELPARAM(4, 4));
  EXPECT_EQ(SendMessage(lb, LB_GETSELCOUNT, 0, 0), 3);
  int16_t got[8] = {};
  EXPECT_EQ(SendMessage(lb, LB_GETSELITEMS, 8, lparam_from(got)), 3);
  EXPECT_EQ((std::vector<int>{got[0], got[1], got[2]}), (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(SendMessage(lb, LB_GETSELITEMS, 2, lparam_from(got)), 2) << "at most the room given";
  EXPECT_EQ(SendMessage(lb, LB_SETCURSEL, 0, 0), LB_ERR) << "single-selection only";
  SendMessage(lb, LB_SETSEL, FALSE, LPARAM(-1));
  EXPECT_EQ(SendMessage(lb, LB_GETSELCOUNT, 0, 0), 0);
  HWND single = make("LISTBOX", "", 0, 2);
  EXPECT_EQ(SendMessage(single, LB_GETSELCOUNT, 0, 0), LB_ERR);
}

TEST_F(ControlTest, OwnerDrawnListMeasuresOnceAndDrawsWithTheRightActions) {
  hostLog().measuredHeight = 20;
  HWND lb = make("LISTBOX", "", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 7, 200, 70);
  ASSERT_EQ(hostLog().measures.size(), 1u);
  EXPECT_EQ(hostLog().measures[0].CtlType, ODT_LISTBOX);
  EXPECT_EQ(hostLog().measures[0].CtlID, 7u);
  EXPECT_EQ(SendMessage(lb, LB_GETITEMHEIGHT, 0, 0), 20);
  for (DWORD i = 0; i < 5; ++i) add(lb, ("item" + std::to_string(i)).c_str(), 100 + i);
  EXPECT_EQ(hostLog().measures.size(), 1u) << "fixed height: measured once";
  hostLog().draws.clear();
  UpdateWindow(lb);
  // 70 pixels of 20-pixel items: items 0-3 are (partly) visible and drawn whole.
  std::vector<UINT> drawn;
  for (const auto& d : hostLog().draws) {
    EXPECT_EQ(d.itemAction, ODA_DRAWENTIRE);
    EXPECT_EQ(d.itemData, 100 + d.itemID) << "the data word of a list with strings";
    EXPECT_EQ(d.rcItem.top, int16_t(d.itemID * 20));
    EXPECT_EQ(d.hwndItem, lb);
    drawn.push_back(d.itemID);
  }
  EXPECT_EQ(drawn, (std::vector<UINT>{0, 1, 2, 3}));
  hostLog().draws.clear();
  SendMessage(lb, LB_SETCURSEL, 1, 0);
  SendMessage(lb, LB_SETCURSEL, 2, 0);
  struct Draw {
    UINT item, action, state;
    bool operator==(const Draw&) const = default;
  };
  std::vector<Draw> seen;
  for (const auto& d : hostLog().draws) seen.push_back(Draw{d.itemID, d.itemAction, d.itemState});
  EXPECT_EQ(seen, (std::vector<Draw>{
                      {1, ODA_SELECT, ODS_SELECTED}, {1, ODA_SELECT, 0}, {2, ODA_SELECT, ODS_SELECTED}}));
  hostLog().draws.clear();
  SetFocus(lb);
  ASSERT_EQ(hostLog().draws.size(), 1u);
  EXPECT_EQ(hostLog().draws[0].itemAction, ODA_FOCUS);
  EXPECT_EQ(hostLog().draws[0].itemState, ODS_SELECTED | ODS_FOCUS);
}

TEST_F(ControlTest, ItemRectanglesFollowTheTopIndexAndItemHeight) {
  HWND lb = make("LISTBOX", "", 0, 1, 150, 60);
  for (int i = 0; i < 10; ++i) add(lb, "x");
  int height = int(SendMessage(lb, LB_GETITEMHEIGHT, 0, 0));
  ASSERT_GT(height, 0);
  struct Row {
    int top, index;
    LRESULT result;
    int rectTop;
  };
  const Row rows[] = {
      {0, 0, LB_OKAY, 0}, {0, 3, LB_OKAY, 3}, {4, 6, LB_OKAY, 2}, {4, 1, LB_OKAY, -3}, {0, 10, LB_ERR, 0}};
  for (const Row& r : rows) {
    SendMessage(lb, LB_SETTOPINDEX, WPARAM(r.top), 0);
    EXPECT_EQ(SendMessage(lb, LB_GETTOPINDEX, 0, 0), r.top);
    RECT rc{};
    EXPECT_EQ(SendMessage(lb, LB_GETITEMRECT, WPARAM(r.index), lparam_from(&rc)), r.result);
    if (r.result == LB_OKAY) {
      RECT client;
      GetClientRect(lb, &client);
      EXPECT_EQ((std::vector<int>{rc.left, rc.top, rc.right, rc.bottom}),
                (std::vector<int>{0, r.rectTop * height, client.right, (r.rectTop + 1) * height}))
          << "top " << r.top << " index " << r.index;
    }
  }
  EXPECT_EQ(SendMessage(lb, LB_SETITEMHEIGHT, 0, 25), LB_OKAY);
  EXPECT_EQ(SendMessage(lb, LB_GETITEMHEIGHT, 0, 0), 25);
  EXPECT_EQ(SendMessage(lb, LB_SETITEMHEIGHT, 0, 0), LB_ERR);
  SendMessage(lb, LB_SETHORIZONTALEXTENT, 500, 0);
  EXPECT_EQ(SendMessage(lb, LB_GETHORIZONTALEXTENT, 0, 0), 500);
}

TEST_F(ControlTest, TabStopsAreQuartersOfTheDialogBaseUnit) {
  HWND lb = make("LISTBOX", "", LBS_USETABSTOPS, 1, 300, 40);
  add(lb, "a\tb");
  // The left edge of the text after the tab: the first inked column right of the "a".
  auto secondColumn = [&]() {
    InvalidateRect(lb, nullptr, TRUE);
    UpdateWindow(lb);
    gdi::Surface shot = h.capture(lb, true);
    int height = int(SendMessage(lb, LB_GETITEMHEIGHT, 0, 0));
    for (int x = 20; x < shot.width; ++x)
      for (int y = 0; y < height; ++y)
        if ((shot.at(x, y) & 0xFFFFFF) != 0xFFFFFF) return x;
    return -1;
  };
  // By default every 32 quarters of the 8-pixel base unit: 64 pixels from the text origin.
  int byDefault = secondColumn();
  int16_t stops[] = {40};  // 40 quarters = 80 pixels
  EXPECT_TRUE(SendMessage(lb, LB_SETTABSTOPS, 1, lparam_from(stops)));
  int set = secondColumn();
  ASSERT_GT(byDefault, 0);
  EXPECT_EQ(set - byDefault, 16) << byDefault << " then " << set;
  EXPECT_GE(byDefault, 64);
  EXPECT_LT(byDefault, 72);
}

std::vector<int> selectedOf(HWND lb) {
  int16_t got[32] = {};
  int n = int(SendMessage(lb, LB_GETSELITEMS, 32, lparam_from(got)));
  return std::vector<int>(got, got + std::max(n, 0));
}

TEST_F(ControlTest, ExtendedSelectionFollowsShiftAndCtrl) {
  HWND lb = make("LISTBOX", "", LBS_EXTENDEDSEL | LBS_NOTIFY, 1, 150, 200);
  for (int i = 0; i < 8; ++i) add(lb, "item");
  int height = int(SendMessage(lb, LB_GETITEMHEIGHT, 0, 0));
  auto clickItem = [&](int index, int vkHeld) {
    h.advance(1000);
    if (vkHeld) h.key_down(vkHeld);
    h.click(lb, POINT{5, int16_t(index * height + 1)});
    if (vkHeld) h.key_up(vkHeld);
    h.pump();
  };
  struct Step {
    const char* what;
    int index;
    int held;  // VK_SHIFT, VK_CONTROL or 0; -1: Shift+Down from the caret instead of a click
    std::vector<int> selected;
  };
  const Step steps[] = {
      {"a click selects one item", 2, 0, {2}},
      {"Shift+click selects from the anchor", 5, VK_SHIFT, {2, 3, 4, 5}},
      {"Shift+click the other way replaces the range", 0, VK_SHIFT, {0, 1, 2}},
      {"Ctrl+click adds one item and moves the anchor", 6, VK_CONTROL, {0, 1, 2, 6}},
      {"Ctrl+click again removes it", 6, VK_CONTROL, {0, 1, 2}},
      {"a plain click starts again", 4, 0, {4}},
      {"Shift+Down extends from the anchor", 0, -1, {4, 5}},
  };
  for (const Step& s : steps) {
    if (s.held == -1) {
      SetFocus(lb);
      h.key(VK_DOWN, plat::testing::Shift);
    } else {
      clickItem(s.index, s.held);
    }
    EXPECT_EQ(selectedOf(lb), s.selected) << s.what;
  }
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 5) << "the caret of a multiple-selection list";
}

TEST_F(ControlTest, MultiColumnListsFillColumnsTopToBottom) {
  HWND lb = make("LISTBOX", "", LBS_MULTICOLUMN | LBS_NOTIFY, 1, 200, 100);
  SendMessage(lb, LB_SETITEMHEIGHT, 0, 20);  // five rows
  SendMessage(lb, LB_SETCOLUMNWIDTH, 60, 0);
  for (int i = 0; i < 23; ++i) add(lb, "x");
  struct Row {
    int index;
    RECT rect;
  };
  const Row rows[] = {
      {0, {0, 0, 60, 20}}, {4, {0, 80, 60, 100}}, {5, {60, 0, 120, 20}}, {17, {180, 40, 240, 60}}};
  for (const Row& r : rows) {
    RECT rc{};
    SendMessage(lb, LB_GETITEMRECT, WPARAM(r.index), lparam_from(&rc));
    EXPECT_EQ((std::vector<int>{rc.left, rc.top, rc.right, rc.bottom}),
              (std::vector<int>{r.rect.left, r.rect.top, r.rect.right, r.rect.bottom}))
        << r.index;
  }
  h.click(lb, POINT{130, 65});  // third column, fourth row
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 13);
  h.key(VK_RIGHT);  // a column to the right: the fourth column is partly visible
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 18);
  h.key(VK_RIGHT);  // past the last full column: whole columns scroll
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 22);
  EXPECT_EQ(SendMessage(lb, LB_GETTOPINDEX, 0, 0) % 5, 0) << "the top is a column's first item";
  RECT rc{};
  SendMessage(lb, LB_GETITEMRECT, 22, lparam_from(&rc));
  EXPECT_GE(rc.left, 0);
  EXPECT_LE(rc.right, 240);
}

}  // namespace
}  // namespace ctltest
