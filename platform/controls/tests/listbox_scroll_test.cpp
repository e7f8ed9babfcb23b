// LISTBOX: whole-item heights (LBS_NOINTEGRALHEIGHT keeps the height asked for), owner-drawn
// variable items, and its own scroll bars following the top item.
#include "platform/controls/tests/fixture.h"

namespace ctltest {
namespace {

int clientHeightOf(HWND hwnd) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  return rc.bottom;
}

TEST_F(ControlTest, ListBoxesShowWholeItemsUnlessAskedNotTo) {
  HWND probe = make("LISTBOX", "", 0, 1, 100, 200);
  int item = int(SendMessage(probe, LB_GETITEMHEIGHT, 0, 0));
  ASSERT_GT(item, 3);
  int asked = item * 5 + item / 2;  // five and a half items
  struct Row {
    DWORD style;
    int expectedClient;
  };
  const Row rows[] = {
      {0, item * 5},
      {WS_BORDER, item * 5},  // the frame comes on top of the whole items
      {LBS_NOINTEGRALHEIGHT, asked},
      {LBS_NOINTEGRALHEIGHT | WS_BORDER, asked - 2},
  };
  int id = 10;
  for (const Row& r : rows) {
    HWND lb = make("LISTBOX", "", r.style, id++, 100, asked);
    EXPECT_EQ(clientHeightOf(lb), r.expectedClient) << std::hex << r.style;
    MoveWindow(lb, 10, 10, 100, asked + item, TRUE);  // resizing keeps the rule
    EXPECT_EQ(clientHeightOf(lb), r.expectedClient + item) << std::hex << r.style;
  }
  // A font given later (as dialogs do) cuts the height asked for, not the one already cut.
  HWND lb = make("LISTBOX", "", 0, 20, 100, asked);
  HFONT big = CreateFont(-item * 2, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  SendMessage(lb, WM_SETFONT, big.value, FALSE);
  int bigItem = int(SendMessage(lb, LB_GETITEMHEIGHT, 0, 0));
  EXPECT_EQ(clientHeightOf(lb), asked / bigItem * bigItem);
  DestroyWindow(lb);
  DeleteObject(big);
}

TEST_F(ControlTest, OwnerDrawnVariableItemsHaveTheirOwnHeights) {
  struct Measured {
    UINT id;
    DWORD data;
  };
  static std::vector<Measured> asked;
  asked.clear();
  static int heights[] = {10, 30, 20, 40, 15};
  WNDCLASS wc;
  wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg == WM_MEASUREITEM) {
      auto* mis = lparam_as<MEASUREITEMSTRUCT*>(lParam);
      asked.push_back(Measured{mis->itemID, mis->itemData});
      mis->itemHeight = UINT(heights[mis->itemData % 5]);
      return TRUE;
    }
    return hostProc(hwnd, msg, wParam, lParam);
  };
  wc.lpszClassName = "VarHost";
  RegisterClass(&wc);
  HWND parent = CreateWindow("VarHost", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 300, HWND(), HMENU(),
                             HINSTANCE(), nullptr);
  HWND lb = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWVARIABLE | WS_VSCROLL, 0, 0, 100,
                         60, parent, HMENU(3), HINSTANCE(), nullptr);
  for (DWORD d = 0; d < 5; ++d) SendMessage(lb, LB_ADDSTRING, 0, LPARAM(d));
  ASSERT_EQ(asked.size(), 5u);
  EXPECT_EQ(asked[3].id, 3u);
  EXPECT_EQ(asked[3].data, 3u) << "the item's data word comes along";
  EXPECT_EQ(clientHeightOf(lb), 60) << "variable lists keep their height";
  struct Row {
    int index, top, bottom;
  };
  const Row rows[] = {{0, 0, 10}, {1, 10, 40}, {2, 40, 60}, {3, 60, 100}};
  for (const Row& r : rows) {
    RECT rc;
    SendMessage(lb, LB_GETITEMRECT, WPARAM(r.index), lparam_from(&rc));
    EXPECT_EQ(rc.top, r.top) << r.index;
    EXPECT_EQ(rc.bottom, r.bottom) << r.index;
    EXPECT_EQ(SendMessage(lb, LB_GETITEMHEIGHT, WPARAM(r.index), 0), r.bottom - r.top);
  }
  h.click(lb, {5, 45});
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 2) << "hit testing follows the heights";
  SendMessage(lb, LB_SETCURSEL, 4, 0);  // 40 + 15 = 55 fits from item 3
  EXPECT_EQ(SendMessage(lb, LB_GETTOPINDEX, 0, 0), 3);
  EXPECT_EQ(SendMessage(lb, LB_SETITEMHEIGHT, 3, MAKELPARAM(50, 0)), LB_OKAY);
  EXPECT_EQ(SendMessage(lb, LB_GETITEMHEIGHT, 3, 0), 50);
  int lo, hi;
  GetScrollRange(lb, SB_VERT, &lo, &hi);
  EXPECT_EQ(hi, 4) << "50 + 15 no longer fit in 60: the last item is seen whole only from the top";
  DestroyWindow(parent);
}

TEST_F(ControlTest, ListBoxScrollBarFollowsTheTopItem) {
  HWND lb = make("LISTBOX", "", WS_VSCROLL | LBS_NOTIFY, 1, 100, 100);
  int rows = clientHeightOf(lb) / int(SendMessage(lb, LB_GETITEMHEIGHT, 0, 0));
  for (int i = 0; i < 3; ++i) SendMessage(lb, LB_ADDSTRING, 0, lparam_from("few"));
  EXPECT_FALSE(GetWindowLong(lb, GWL_STYLE) & WS_VSCROLL) << "no bar while everything fits";
  for (int i = 3; i < 30; ++i)
    SendMessage(lb, LB_ADDSTRING, 0, lparam_from(("item " + std::to_string(i)).c_str()));
  EXPECT_TRUE(GetWindowLong(lb, GWL_STYLE) & WS_VSCROLL) << "the bar comes back when needed";
  rows = clientHeightOf(lb) / int(SendMessage(lb, LB_GETITEMHEIGHT, 0, 0));
  int lo, hi;
  GetScrollRange(lb, SB_VERT, &lo, &hi);
  EXPECT_EQ(hi, 30 - rows);
  struct Row {
    int code, thumb, top;
  };
  const Row table[] = {{SB_LINEDOWN, 0, 1},       {SB_PAGEDOWN, 0, 1 + rows - 1},
                       {SB_BOTTOM, 0, 30 - rows}, {SB_LINEDOWN, 0, 30 - rows},
                       {SB_THUMBTRACK, 7, 7},     {SB_LINEUP, 0, 6},
                       {SB_THUMBPOSITION, -3, 0}, {SB_TOP, 0, 0}};
  for (const Row& r : table) {
    SendMessage(lb, WM_VSCROLL, WPARAM(r.code), MAKELPARAM(WORD(r.thumb), 0));
    EXPECT_EQ(SendMessage(lb, LB_GETTOPINDEX, 0, 0), r.top) << r.code;
    EXPECT_EQ(GetScrollPos(lb, SB_VERT), r.top) << r.code;
  }
  SetFocus(lb);
  h.key(VK_END);
  EXPECT_EQ(GetScrollPos(lb, SB_VERT), 30 - rows) << "keys that scroll move the bar";
  SendMessage(lb, LB_RESETCONTENT, 0, 0);
  EXPECT_FALSE(GetWindowLong(lb, GWL_STYLE) & WS_VSCROLL);
}

TEST_F(ControlTest, HorizontalExtentScrollsSideways) {
  HWND lb = make("LISTBOX", "", WS_HSCROLL, 1, 100, 100);
  SendMessage(lb, LB_ADDSTRING, 0, lparam_from("a long line of text"));
  SendMessage(lb, LB_SETHORIZONTALEXTENT, 300, 0);
  int lo, hi;
  GetScrollRange(lb, SB_HORZ, &lo, &hi);
  RECT rc;
  GetClientRect(lb, &rc);
  EXPECT_EQ(hi, 300 - rc.right);
  auto& rec = h.record(lb);
  SendMessage(lb, WM_HSCROLL, SB_THUMBPOSITION, MAKELPARAM(40, 0));
  UpdateWindow(lb);
  ASSERT_FALSE(rec.texts().empty());
  EXPECT_EQ(rec.texts().back().args[0], 2 - 40) << "drawn 40 pixels to the left";
  EXPECT_EQ(GetScrollPos(lb, SB_HORZ), 40);
}

}  // namespace
}  // namespace ctltest
