// Popup tracking: choosing by mouse and keyboard, cancelling (Esc, a click outside,
// WM_CANCELMODE, the owner going, WM_QUIT), the messages the owner gets, placement, and the
// command posted after the popup has closed.
#include <gtest/gtest-spi.h>

#include <map>

#include "fixture.h"

namespace menutest {
namespace {

using plat::testing::Button;
using plat::testing::kMenuCancel;
using plat::testing::kMenuLeaveOpen;
using plat::testing::MenuSnapshot;

class TrackTest : public MenuTest {
 protected:
  // Tracks the sample popup at (100, 100); `answer` runs at the first idle moment.
  BOOL track(std::function<int(const MenuSnapshot&)> answer, UINT flags = TPM_LEFTALIGN,
             const RECT* exclude = nullptr) {
    h.on_popup_menu(std::move(answer));
    BOOL shown = TrackPopupMenu(menu, flags, 100, 100, 0, owner, exclude);
    h.pump();
    return shown;
  }
  void TearDown() override {
    EXPECT_EQ(shownPopups(), 0) << "a popup window outlived its tracking";
    EXPECT_EQ(GetCapture(), HWND()) << "the capture outlived the tracking";
    DestroyMenu(menu);
  }

  HWND owner = makeOwner();
  HMENU menu = sample();
};

TEST_F(TrackTest, ChosenCommandIsPostedAfterThePopupClosed) {
  int popupsAtCommand = -1;
  ownerLog().onMessage = [&](HWND, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_COMMAND) popupsAtCommand = shownPopups();
  };
  h.on_popup_menu([](const MenuSnapshot& s) { return s.id_of("Three"); });
  EXPECT_TRUE(TrackPopupMenu(menu, TPM_LEFTALIGN, 100, 100, 0, owner, nullptr));
  EXPECT_TRUE(commands().empty()) << "the command is posted, not sent";
  h.pump();
  EXPECT_EQ(commands(), std::vector<int>{103});
  EXPECT_EQ(popupsAtCommand, 0);
  EXPECT_EQ(ownerLog().of(WM_COMMAND)[0].lParam, 0);
  // The owner heard the tracking start, the popup open, the selection and the close, in order.
  std::vector<Seen> seen = ownerLog().seen;
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(seen[0], (Seen{WM_INITMENU, menu.value, 0}));
  EXPECT_EQ(seen[1], (Seen{WM_INITMENUPOPUP, menu.value, MAKELPARAM(0, 0)}));
  std::vector<Seen> selects = ownerLog().of(WM_MENUSELECT);
  ASSERT_GE(selects.size(), 2u);
  EXPECT_EQ(selects.front().wParam, 103);
  EXPECT_EQ(HIWORD(selects.front().lParam), menu.value);
  EXPECT_TRUE(LOWORD(selects.front().lParam) & MF_HILITE);
  EXPECT_EQ(selects.back(), (Seen{WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0)})) << "closed";
}

TEST_F(TrackTest, SubmenuItemsAreChosenThroughTheirPopup) {
  HMENU sub = GetSubMenu(menu, 5);
  EXPECT_TRUE(track([](const MenuSnapshot& s) { return s.id_of("Beta"); }));
  EXPECT_EQ(commands(), std::vector<int>{202});
  std::vector<Seen> inits = ownerLog().of(WM_INITMENUPOPUP);
  ASSERT_EQ(inits.size(), 2u);
  EXPECT_EQ(inits[1], (Seen{WM_INITMENUPOPUP, sub.value, MAKELPARAM(5, 0)})) << "its position in the parent";
}

// Keys the menu reads: D U L R down, up, left, right; E enter; X escape; lower case: a character.
TEST_F(TrackTest, KeyboardTable) {
  const std::map<char, int> kKeys{{'D', VK_DOWN},  {'U', VK_UP},     {'L', VK_LEFT},
                                  {'R', VK_RIGHT}, {'E', VK_RETURN}, {'X', VK_ESCAPE}};
  struct Row {
    const char* keys;
    LRESULT menuChar;  // the owner's answer to WM_MENUCHAR
    int command;       // 0: none
  };
  const Row rows[] = {
      {"DE", 0, 101},
      {"DDDE", 0, 103},  // the separator is skipped
      {"UEE", 0, 201},
      {"URDE", 0, 202},  // up wraps to the popup item; right opens it
      {"URLX", 0, 0},
      {"X", 0, 0},  // left closes the submenu, Esc the popup
      {"t", 0, 103},
      {"sb", 0, 202},  // mnemonics, also inside a submenu
      {"fX", 0, 0},
      {"UUEX", 0, 0},  // a grayed item is selected, never chosen
      {"zX", 0, 0},
      {"z", MAKELONG(1, 2), 102},  // WM_MENUCHAR: 2 chooses its item
      {"z", MAKELONG(0, 1), 0},    // 1 closes the menu
  };
  for (const Row& row : rows) {
    ownerLog().seen.clear();
    ownerLog().menuCharAnswer = row.menuChar;
    EXPECT_TRUE(track([&](const MenuSnapshot&) {
      for (const char* k = row.keys; *k; ++k) {
        auto named = kKeys.find(*k);
        if (named != kKeys.end())
          queueKeys({named->second});
        else
          queueChar(*k);
      }
      return kMenuLeaveOpen;
    })) << row.keys;
    EXPECT_EQ(commands(), row.command ? std::vector<int>{row.command} : std::vector<int>{}) << row.keys;
    EXPECT_EQ(shownPopups(), 0) << row.keys;
  }
  // The unknown character was offered to the owner with the popup's handle.
  std::vector<Seen> asked = ownerLog().of(WM_MENUCHAR);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], (Seen{WM_MENUCHAR, 'z', MAKELPARAM(MF_POPUP, menu.value)}));
}

TEST_F(TrackTest, SeveralItemsWithOneMnemonicAreSelectedInTurn) {
  HMENU twins = CreatePopupMenu();
  AppendMenu(twins, MF_STRING, 1, "&Copy");
  AppendMenu(twins, MF_STRING, 2, "&Cut");
  h.on_popup_menu([&](const MenuSnapshot&) {
    queueChar('c');
    queueChar('c');
    queueKeys({VK_RETURN});
    return kMenuLeaveOpen;
  });
  TrackPopupMenu(twins, 0, 50, 50, 0, owner, nullptr);
  h.pump();
  EXPECT_EQ(commands(), std::vector<int>{2});
  DestroyMenu(twins);
}

TEST_F(TrackTest, ClicksOutsideCancelUnlessInTheExcludedRectangle) {
  RECT exclude{0, 0, 60, 60};
  int openAfterExcludedClick = -1;
  EXPECT_TRUE(track(
      [&](const MenuSnapshot&) {
        clickAt(POINT{30, 30});  // inside the rectangle: nothing happens
        openAfterExcludedClick = w16x::MenuEscapesToClose();
        clickAt(POINT{700, 600});  // anywhere else: the menu closes
        return kMenuLeaveOpen;
      },
      TPM_LEFTALIGN, &exclude));
  EXPECT_EQ(openAfterExcludedClick, 1);
  EXPECT_TRUE(commands().empty());
  // The click that closed the menu went nowhere else.
  EXPECT_TRUE(ownerLog().of(WM_COMMAND).empty());
}

TEST_F(TrackTest, ButtonsThatChoose) {
  struct Row {
    UINT flags;
    Button button;
    int position;
    int command;
  };
  const Row rows[] = {
      {TPM_LEFTBUTTON, Button::Left, 1, 102}, {TPM_RIGHTBUTTON, Button::Right, 1, 102},
      {TPM_LEFTBUTTON, Button::Right, 1, 0},  // the right button chooses only when asked to
      {TPM_LEFTBUTTON, Button::Left, 4, 0},   // grayed
      {TPM_LEFTBUTTON, Button::Left, 2, 0},   // the separator
  };
  for (const Row& row : rows) {
    ownerLog().seen.clear();
    track(
        [&](const MenuSnapshot&) {
          clickItem(menu, row.position, row.button);
          if (w16x::MenuEscapesToClose()) queueKeys({VK_ESCAPE});
          return kMenuLeaveOpen;
        },
        row.flags);
    EXPECT_EQ(commands(), row.command ? std::vector<int>{row.command} : std::vector<int>{}) << row.position;
  }
}

TEST_F(TrackTest, OwnerSetsItemsUpInInitMenuPopup) {
  ownerLog().onMessage = [&](HWND, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITMENUPOPUP && HMENU(wParam) == menu) {
      EnableMenuItem(menu, 101, MF_BYCOMMAND | MF_GRAYED);
      CheckMenuItem(menu, 102, MF_BYCOMMAND | MF_CHECKED);
    }
  };
  UINT stateShown = 0;
  track([&](const MenuSnapshot& s) {
    stateShown = s.items[1].state;
    clickItem(menu, 0);  // grayed by the owner: not chosen
    queueKeys({VK_ESCAPE});
    return kMenuLeaveOpen;
  });
  EXPECT_EQ(stateShown, MF_CHECKED);
  EXPECT_TRUE(commands().empty());
}

// A popup's corner relative to the point given, by alignment, moved back onto the screen.
TEST_F(TrackTest, Placement) {
  struct Row {
    UINT flags;
    int x, y;
    const char* where;
  };
  const Row rows[] = {{TPM_LEFTALIGN, 100, 100, "left"},
                      {TPM_RIGHTALIGN, 300, 100, "right"},
                      {TPM_CENTERALIGN, 300, 100, "centre"},
                      {TPM_LEFTALIGN, 1020, 760, "edge"},
                      {TPM_RIGHTALIGN, 5, 5, "off left"}};
  for (const Row& row : rows) {
    RECT shown{};
    h.on_popup_menu([&](const MenuSnapshot&) {
      POINT corner = popupOrigin(menu);
      RECT last;
      w16x::GetTrackedItemRect(menu, GetMenuItemCount(menu) - 1, &last);
      shown = RECT{corner.x, corner.y, int16_t(last.right + 1), int16_t(last.bottom + 1)};
      return kMenuCancel;
    });
    TrackPopupMenu(menu, row.flags, row.x, row.y, 0, owner, nullptr);
    int w = shown.right - shown.left, hgt = shown.bottom - shown.top;
    ASSERT_GT(w, 20) << row.where;
    int left = std::string(row.where) == "left"     ? row.x
               : std::string(row.where) == "right"  ? row.x - w
               : std::string(row.where) == "centre" ? row.x - w / 2
               : std::string(row.where) == "edge"   ? 1024 - w
                                                    : 0;
    EXPECT_EQ(shown.left, left) << row.where;
    EXPECT_EQ(shown.top, std::string(row.where) == "edge" ? 768 - hgt : row.y) << row.where;
  }
}

// Whatever ends the tracking from outside, it closes without a command.
TEST_F(TrackTest, EndedFromOutside) {
  static HWND target;
  struct Row {
    const char* name;
    TIMERPROC end;
  };
  const Row rows[] = {
      {"WM_CANCELMODE to the capture",
       [](HWND, UINT, UINT, DWORD) { SendMessage(GetCapture(), WM_CANCELMODE, 0, 0); }},
      {"a modal loop starting", [](HWND, UINT, UINT, DWORD) { w16x::CancelModeForModal(); }},
      {"the capture taken", [](HWND, UINT, UINT, DWORD) { SetCapture(target); }},
  };
  for (const Row& row : rows) {
    ownerLog().seen.clear();
    target = owner;
    UINT timer = SetTimer(HWND(), 0, 10, row.end);
    EXPECT_TRUE(track([](const MenuSnapshot&) { return kMenuLeaveOpen; })) << row.name;
    KillTimer(HWND(), timer);
    ReleaseCapture();
    EXPECT_TRUE(commands().empty()) << row.name;
    std::vector<Seen> idle = ownerLog().of(WM_ENTERIDLE);
    ASSERT_FALSE(idle.empty()) << row.name;
    EXPECT_EQ(idle[0].wParam, MSGF_MENU) << row.name;
  }
}

TEST_F(TrackTest, MenuDestroyedWhileShownEndsTheTracking) {
  static HMENU victim;
  victim = menu;
  UINT timer = SetTimer(HWND(), 0, 10, [](HWND, UINT, UINT, DWORD) { DestroyMenu(victim); });
  EXPECT_TRUE(track([](const MenuSnapshot&) { return kMenuLeaveOpen; }));
  KillTimer(HWND(), timer);
  EXPECT_FALSE(IsMenu(menu));
  menu = HMENU();
}

// The owner may destroy the menu in answer to what the tracking tells it.
TEST_F(TrackTest, MenuDestroyedByTheOwnerWhileSelecting) {
  for (bool byMouse : {false, true}) {
    HMENU shown = sample();
    ownerLog().onMessage = [&](HWND, UINT msg, WPARAM, LPARAM lParam) {
      if (msg == WM_MENUSELECT && (LOWORD(lParam) & MF_HILITE) && IsMenu(shown)) DestroyMenu(shown);
    };
    h.on_popup_menu([&](const MenuSnapshot&) {
      if (byMouse) {
        RECT rc;
        w16x::GetTrackedItemRect(shown, 5, &rc);  // "&Sub": selecting it would open its popup
        h.mouse_move(POINT{int16_t(rc.left + 5), int16_t(rc.top + 3)});
      } else {
        queueKeys({VK_UP, VK_RETURN});
      }
      return kMenuLeaveOpen;
    });
    EXPECT_TRUE(TrackPopupMenu(shown, 0, 100, 100, 0, owner, nullptr));
    h.pump();
    EXPECT_FALSE(IsMenu(shown));
    EXPECT_TRUE(commands().empty());
  }
}

TEST_F(TrackTest, OwnerDestroyedWhileShownEndsTheTracking) {
  static HWND victim;
  victim = owner;
  UINT timer = SetTimer(HWND(), 0, 10, [](HWND, UINT, UINT, DWORD) { DestroyWindow(victim); });
  track([](const MenuSnapshot&) { return kMenuLeaveOpen; });
  KillTimer(HWND(), timer);
  EXPECT_FALSE(IsWindow(owner));
  EXPECT_TRUE(commands().empty());
}

TEST_F(TrackTest, QuitEndsTheTrackingAndStaysQueued) {
  UINT timer = SetTimer(HWND(), 0, 10, [](HWND, UINT, UINT, DWORD) { PostQuitMessage(3); });
  h.on_popup_menu([](const MenuSnapshot&) { return kMenuLeaveOpen; });
  EXPECT_TRUE(TrackPopupMenu(menu, 0, 100, 100, 0, owner, nullptr));
  KillTimer(HWND(), timer);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, HWND(), 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3);
}

TEST_F(TrackTest, TheDesktopCanOwnAPopup) {
  bool treeSound = false;
  h.on_popup_menu([&](const MenuSnapshot& s) {
    treeSound = user::checkInvariants();
    return s.id_of("Two");
  });
  EXPECT_TRUE(TrackPopupMenu(menu, 0, 10, 10, 0, GetDesktopWindow(), nullptr));
  h.pump();
  EXPECT_TRUE(treeSound);
}

// A tracking nobody answers fails the test, naming the menu, and closes.
TEST_F(TrackTest, UnansweredTrackingFailsLoudlyAndCloses) {
  static HMENU shown;
  static HWND by;
  shown = menu;
  by = owner;
  EXPECT_NONFATAL_FAILURE(TrackPopupMenu(shown, 0, 100, 100, 0, by, nullptr), "\"&Three\" 103");
  h.pump();
  EXPECT_TRUE(commands().empty());
}

TEST_F(TrackTest, RefusedArguments) {
  HMENU empty = CreatePopupMenu();
  EXPECT_FALSE(TrackPopupMenu(HMENU(0x7321), 0, 0, 0, 0, owner, nullptr));
  EXPECT_FALSE(TrackPopupMenu(menu, 0, 0, 0, 0, HWND(0x7321), nullptr));
  EXPECT_FALSE(TrackPopupMenu(empty, 0, 0, 0, 0, owner, nullptr));
  EXPECT_TRUE(ownerLog().seen.empty());
  DestroyMenu(empty);
  // A tracking inside a tracking is refused.
  BOOL inner = TRUE;
  track([&](const MenuSnapshot&) {
    inner = TrackPopupMenu(menu, 0, 0, 0, 0, owner, nullptr);
    return kMenuCancel;
  });
  EXPECT_FALSE(inner);
}

}  // namespace
}  // namespace menutest
