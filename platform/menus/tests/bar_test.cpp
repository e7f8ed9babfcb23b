// Menu bars and the system menu: the bar's layout, SetMenu and the client area, clicks and
// keys on the bar (through the window manager's menu hooks, and end to end through
// DefWindowProc), the system menu's items by the window's state, and dialogs whose template
// names a menu.
#include "fixture.h"
#include "win16/dialogs.h"

namespace menutest {
namespace {

using plat::testing::kMenuCancel;
using plat::testing::kMenuLeaveOpen;
using plat::testing::MenuSnapshot;

class BarTest : public MenuTest {
 protected:
  HMENU bar = LoadMenu(kInstance, "EDITOR");
  HWND owner = makeOwner(bar);
  const POINT fromKeyboard{-1, -1};

  RECT barItem(int position) {
    RECT rc{};
    EXPECT_TRUE(w16x::GetMenuBarItemRect(owner, position, &rc));
    return rc;
  }
};

TEST_F(BarTest, RowsWrapAtTheWidthAndAtBreaks) {
  HMENU m = CreateMenu();
  AppendMenu(m, MF_STRING, 1, "&File");
  AppendMenu(m, MF_STRING, 2, "&Edit");
  AppendMenu(m, MF_STRING, 3, "&Help");
  int row = GetSystemMetrics(SM_CYMENU);
  auto height = [&](int width) { return user::menuHooks().barHeight(m, width); };
  EXPECT_EQ(height(600), row);
  EXPECT_EQ(height(1), 3 * row) << "every item on a row of its own, none dropped";
  ModifyMenu(m, 2, MF_BYCOMMAND | MF_STRING | MF_MENUBREAK, 2, "&Edit");
  EXPECT_EQ(height(600), 2 * row);
  EXPECT_EQ(user::menuHooks().barHeight(HMENU(), 600), 0);
  DestroyMenu(m);
}

TEST_F(BarTest, SetMenuMakesRoomForTheBar) {
  HWND plain = makeOwner();
  RECT before, with, without;
  GetClientRect(plain, &before);
  HMENU m = CreateMenu();
  AppendMenu(m, MF_STRING, 1, "&Go");
  EXPECT_TRUE(SetMenu(plain, m));
  EXPECT_EQ(GetMenu(plain), m);
  GetClientRect(plain, &with);
  EXPECT_EQ(with.bottom, before.bottom - GetSystemMetrics(SM_CYMENU));
  EXPECT_FALSE(SetMenu(owner, m)) << "a bar belongs to one window";
  EXPECT_TRUE(SetMenu(plain, HMENU()));
  GetClientRect(plain, &without);
  EXPECT_EQ(without.bottom, before.bottom);
  HMENU popup = CreatePopupMenu(), holder = CreatePopupMenu();
  AppendMenu(holder, MF_POPUP, popup.value, "In use");
  EXPECT_FALSE(SetMenu(plain, popup)) << "a popup of another menu";
  DestroyMenu(holder);
  DestroyMenu(m);
}

TEST_F(BarTest, ClickOnTheBarOpensItsPopup) {
  HMENU file = GetSubMenu(bar, 0), edit = GetSubMenu(bar, 1);
  std::string shown;
  h.on_popup_menu([&](const MenuSnapshot& s) {
    shown = s.dump();
    return s.id_of("E&xit");
  });
  h.open_menu_bar_item(owner, "File");
  h.pump();
  EXPECT_EQ(shown.substr(0, shown.find('\n')), "\"&New\" 1210");
  EXPECT_EQ(commands(), std::vector<int>{199});
  EXPECT_EQ(ownerLog().of(WM_INITMENU).at(0).wParam, bar.value);
  EXPECT_EQ(ownerLog().of(WM_INITMENUPOPUP).at(0), (Seen{WM_INITMENUPOPUP, file.value, MAKELPARAM(0, 0)}));

  ownerLog().seen.clear();
  h.on_popup_menu([](const MenuSnapshot& s) { return s.id_of("&Deep"); });  // in Edit's submenu
  h.open_menu_bar_item(owner, "&Edit");
  h.pump();
  EXPECT_EQ(commands(), std::vector<int>{1501});
  EXPECT_EQ(ownerLog().of(WM_INITMENUPOPUP).at(0), (Seen{WM_INITMENUPOPUP, edit.value, MAKELPARAM(1, 0)}));
}

TEST_F(BarTest, MovingAlongTheBarSwitchesPopups) {
  HMENU edit = GetSubMenu(bar, 1);
  h.on_popup_menu([&](const MenuSnapshot&) {
    RECT rc = barItem(1);
    h.mouse_move(POINT{int16_t((rc.left + rc.right) / 2), int16_t((rc.top + rc.bottom) / 2)});
    clickItem(edit, 2);  // "&Paste", in the second column
    return kMenuLeaveOpen;
  });
  h.open_menu_bar_item(owner, "File");
  h.pump();
  EXPECT_EQ(commands(), std::vector<int>{1310});
}

TEST_F(BarTest, KeyboardTable) {
  struct Row {
    unsigned key;  // the mnemonic of Alt+letter, 0 for Alt or F10 alone
    std::vector<int> keys;
    int command;
    bool popupOpened;
  };
  const Row rows[] = {
      {0, {VK_RIGHT, VK_DOWN, VK_RETURN}, 1285, true},                      // Edit's first item
      {0, {VK_RETURN, VK_DOWN, VK_RETURN, VK_ESCAPE, VK_ESCAPE}, 0, true},  // File's Save is grayed
      {'e', {VK_UP, VK_RETURN}, 1310, true},                                // Alt+E opens Edit
      {'e', {VK_RIGHT, VK_RETURN}, 1490, true},  // right of Edit: Help, a command on the bar
      {'h', {}, 1490, false},                    // Alt+H chooses the bar's own command
      {'f', {VK_ESCAPE, VK_ESCAPE}, 0, true},    // one Esc closes the popup, the next the bar
      {0, {VK_LEFT, VK_RETURN}, 1490, false},    // left of File wraps to Help
  };
  for (const Row& row : rows) {
    ownerLog().seen.clear();
    if (!row.keys.empty())
      h.on_popup_menu([&](const MenuSnapshot&) {
        for (int vk : row.keys) queueKeys({vk});
        return kMenuLeaveOpen;
      });
    user::menuHooks().trackBar(owner, fromKeyboard, row.key);
    h.pump();
    std::vector<int> expected = row.command ? std::vector<int>{row.command} : std::vector<int>{};
    EXPECT_EQ(commands(), expected) << row.key << " " << row.keys.size();
    EXPECT_EQ(!ownerLog().of(WM_INITMENUPOPUP).empty(), row.popupOpened) << row.key << " " << row.keys.size();
    EXPECT_EQ(shownPopups(), 0);
  }
}

TEST_F(BarTest, UnknownLetterAsksTheOwnerAndLeavesMenuMode) {
  user::menuHooks().trackBar(owner, fromKeyboard, 'q');
  EXPECT_EQ(ownerLog().of(WM_MENUCHAR).at(0), (Seen{WM_MENUCHAR, 'q', MAKELPARAM(0, bar.value)}));
  EXPECT_TRUE(ownerLog().of(WM_INITMENUPOPUP).empty());
  EXPECT_EQ(GetCapture(), HWND());
}

TEST_F(BarTest, SelectedBarItemIsHighlightedWhileTracked) {
  RECT rc = barItem(1);
  COLORREF during = 0;
  h.on_popup_menu([&](const MenuSnapshot&) {
    during = h.pixel(rc.left + 1, rc.top + 1);
    return kMenuCancel;
  });
  h.pump();
  COLORREF before = h.pixel(rc.left + 1, rc.top + 1);
  user::menuHooks().trackBar(owner, fromKeyboard, 'e');
  EXPECT_EQ(before, GetSysColor(COLOR_MENU));
  EXPECT_EQ(during, GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(h.pixel(rc.left + 1, rc.top + 1), GetSysColor(COLOR_MENU));
}

TEST_F(BarTest, SystemMenuItemsFollowTheWindowsState) {
  struct Row {
    const char* name;
    DWORD style;
    int show;
    const char* grayed;  // by position: R M S N X, '-' enabled, 'g' grayed
  };
  const Row rows[] = {
      {"normal", WS_OVERLAPPEDWINDOW, SW_SHOWNORMAL, "g----"},
      {"maximised", WS_OVERLAPPEDWINDOW, SW_SHOWMAXIMIZED, "-gg-g"},
      {"minimised", WS_OVERLAPPEDWINDOW, SW_MINIMIZE, "--gg-"},
      {"fixed frame", WS_CAPTION | WS_SYSMENU, SW_SHOWNORMAL, "g-ggg"},
  };
  for (const Row& row : rows) {
    HWND w = makeOwner(HMENU(), row.style);
    ShowWindow(w, row.show);
    h.pump();
    ownerLog().seen.clear();
    std::string states;
    h.on_popup_menu([&](const MenuSnapshot& s) {
      for (int i = 0; i < 5; ++i) states += (s.items[size_t(i)].state & MF_GRAYED) ? 'g' : '-';
      return s.id_of("&Close");
    });
    user::menuHooks().trackSystemMenu(w, POINT{30, 30});
    h.pump();
    EXPECT_EQ(states, row.grayed) << row.name;
    HMENU sys = GetSystemMenu(w, FALSE);
    EXPECT_EQ(ownerLog().of(WM_INITMENUPOPUP).at(0), (Seen{WM_INITMENUPOPUP, sys.value, MAKELPARAM(0, 1)}))
        << row.name;
    EXPECT_EQ(ownerLog().of(WM_SYSCOMMAND).at(0).wParam, SC_CLOSE)
        << row.name << ": posted as a system command";
    EXPECT_TRUE(commands().empty()) << row.name;
    DestroyWindow(w);
  }
}

// The system menu a click on the caption's box opened: a second click on the box within the
// double-click time closes the window; a later one only closes the menu.
TEST_F(BarTest, SecondClickOnTheBoxCloses) {
  for (uint32_t delay : {0u, 600u}) {
    ownerLog().seen.clear();
    h.on_popup_menu([&](const MenuSnapshot&) {
      h.clock().advance(delay);
      clickAt(POINT{30, 25});
      return kMenuLeaveOpen;
    });
    MSG m;
    PeekMessage(&m, HWND(), 0, 0, PM_NOREMOVE);  // the box's click is the message last taken
    user::menuHooks().trackSystemMenu(owner, POINT{30, 25});
    h.pump();
    std::vector<Seen> sys = ownerLog().of(WM_SYSCOMMAND);
    ASSERT_EQ(sys.size(), delay ? 0u : 1u) << delay;
    if (!delay) {
      EXPECT_EQ(sys[0].wParam, SC_CLOSE);
    }
    EXPECT_EQ(shownPopups(), 0);
  }
}

// The small-caption windows track their system menu themselves and expect WM_COMMAND.
TEST_F(BarTest, SystemMenuTrackedAsAPopupSendsCommands) {
  h.on_popup_menu([](const MenuSnapshot& s) { return s.id_of("&Move"); });
  TrackPopupMenu(GetSystemMenu(owner, FALSE), TPM_LEFTALIGN, 40, 40, 0, owner, nullptr);
  h.pump();
  EXPECT_EQ(commands(), std::vector<int>{SC_MOVE});
  EXPECT_TRUE(ownerLog().of(WM_SYSCOMMAND).empty());
}

TEST_F(BarTest, AltSpaceOrNoBarOpensTheSystemMenu) {
  HWND plain = makeOwner();
  for (unsigned key : {unsigned(' '), 0u}) {
    ownerLog().seen.clear();
    HWND w = key == ' ' ? owner : plain;
    std::string first;
    POINT corner{};
    h.on_popup_menu([&](const MenuSnapshot& s) {
      first = s.items.at(0).text;
      corner = popupOrigin(s.menu);
      return kMenuCancel;
    });
    user::menuHooks().trackBar(w, fromKeyboard, key);
    EXPECT_EQ(first, "&Restore") << key;
    // Below the caption: at the client area's left edge, above the bar when there is one.
    POINT client{0, 0};
    ClientToScreen(w, &client);
    RECT bar{}, window;
    GetWindowRect(w, &window);
    int top = w16x::GetMenuBarRect(w, &bar) ? window.top + bar.top : client.y;
    EXPECT_EQ(corner.x, client.x) << key;
    EXPECT_EQ(corner.y, top) << key;
  }
}

// The whole way through the window manager: a click on the bar, Alt+letter, F10 and
// Alt+Space reach the menus through DefWindowProc.
TEST_F(BarTest, KeysAndClicksThroughDefWindowProc) {
  using plat::testing::Alt;
  h.on_popup_menu([](const MenuSnapshot& s) { return s.id_of("E&xit"); });
  h.open_menu_bar_item(owner, "File");
  h.on_popup_menu([](const MenuSnapshot& s) { return s.id_of("&Paste"); });
  h.key('E', Alt);
  h.on_popup_menu([&](const MenuSnapshot&) {
    queueKeys({VK_DOWN, VK_RETURN});  // F10 selects File: Down opens it on New
    return kMenuLeaveOpen;
  });
  h.key(VK_F10);
  h.pump();
  EXPECT_EQ(commands(), (std::vector<int>{199, 1310, 1210}));
  h.on_popup_menu([](const MenuSnapshot& s) { return s.id_of("&Close"); });
  h.key(VK_SPACE, Alt);
  h.pump();
  RECT window;
  GetWindowRect(owner, &window);
  h.double_click(GetDesktopWindow(), POINT{int16_t(window.left + 10), int16_t(window.top + 10)});  // the box
  std::vector<Seen> sys = ownerLog().of(WM_SYSCOMMAND);
  ASSERT_GE(sys.size(), 3u);
  EXPECT_EQ(sys[sys.size() - 2].wParam, SC_CLOSE) << "chosen in the system menu";
  EXPECT_EQ(sys.back().wParam, SC_CLOSE) << "the double click on the box";
  for (size_t i = 0; i + 2 < sys.size(); ++i) EXPECT_EQ(sys[i].wParam & 0xFFF0, SC_KEYMENU);
}

BOOL dialogProc(HWND, UINT msg, WPARAM, LPARAM) {
  return msg == WM_INITDIALOG;
}

// A modeless dialog's bar answers Alt+letter through IsDialogMessage, as the script editor's does.
TEST_F(BarTest, DialogBarTakesAltLetterThroughIsDialogMessage) {
  using plat::testing::Alt;
  HWND dialog = CreateDialog(kInstance, "MENUDLG", owner, dialogProc);
  ASSERT_TRUE(dialog);
  int chosen = 0;
  h.on_popup_menu([&](const MenuSnapshot& s) {
    chosen = s.id_of("&Deep");
    return chosen;
  });
  plat::testing::DialogDriver driver = h.driver(dialog);
  h.key_down(VK_MENU);
  h.key_down('E');
  h.key_up('E');
  h.key_up(VK_MENU);
  driver.pump();
  EXPECT_EQ(chosen, 1501);
  DestroyWindow(dialog);
}

TEST_F(BarTest, DialogTemplateMenuGivesTheDialogABar) {
  HWND dialog = CreateDialog(kInstance, "MENUDLG", owner, dialogProc);
  ASSERT_TRUE(dialog);
  HMENU m = GetMenu(dialog);
  ASSERT_TRUE(m);
  EXPECT_EQ(h.menu_snapshot(m).items.at(0).text, "&File");
  EXPECT_EQ(GetMenuItemCount(m), 3);
  // The bar is room taken besides the template's client area, not out of it.
  RECT expected{0, 0, 160, 80}, client;
  MapDialogRect(dialog, &expected);
  GetClientRect(dialog, &client);
  EXPECT_EQ(client.right, expected.right);
  EXPECT_EQ(client.bottom, expected.bottom);
  DestroyWindow(dialog);  // the bar goes with it (the harness checks for leaks)
  EXPECT_FALSE(IsMenu(m));
}

}  // namespace
}  // namespace menutest
