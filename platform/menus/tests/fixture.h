// Shared set-up of the menu tests: a harness, the tests' menu bundle bound to an instance,
// and an owner window that records the menu messages it gets.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "platform/menus/menus_internal.h"
#include "platform/res/res.h"
#include "platform/testing/harness.h"
#include "platform/user/menu_hooks.h"
#include "win16/menus.h"

base::ConstBytes menuTestBundle();

namespace menutest {

using namespace w16;

inline const HINSTANCE kInstance(0x7E21);

struct Seen {
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  bool operator==(const Seen&) const = default;
};

struct OwnerLog {
  std::vector<Seen> seen;  // the menu messages, in order (SC_CLOSE is only recorded)
  std::function<void(HWND, UINT, WPARAM, LPARAM)> onMessage;
  LRESULT menuCharAnswer = 0;
  std::vector<Seen> of(UINT msg) const {
    std::vector<Seen> out;
    for (const Seen& s : seen)
      if (s.msg == msg) out.push_back(s);
    return out;
  }
};

inline OwnerLog& ownerLog() {
  static OwnerLog log;
  return log;
}

inline LRESULT ownerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  OwnerLog& log = ownerLog();
  switch (msg) {
    case WM_INITMENU:
    case WM_INITMENUPOPUP:
    case WM_MENUSELECT:
    case WM_MENUCHAR:
    case WM_ENTERIDLE:
    case WM_COMMAND:
    case WM_SYSCOMMAND:
      log.seen.push_back(Seen{msg, wParam, lParam});
      if (log.onMessage) log.onMessage(hwnd, msg, wParam, lParam);
      if (msg == WM_MENUCHAR) return log.menuCharAnswer;
      if (msg == WM_COMMAND || (msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE)) return 0;
      break;
    default:
      break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

class MenuTest : public ::testing::Test {
 protected:
  MenuTest() : MenuTest(plat::testing::HarnessOptions{}) {}
  explicit MenuTest(plat::testing::HarnessOptions options) : h(options) {
    ownerLog() = OwnerLog{};
    EXPECT_TRUE(res::bindBundle(kInstance, menuTestBundle()).ok());
    w16x::InstallMenus();
    WNDCLASS wc;
    wc.lpfnWndProc = ownerProc;
    wc.hInstance = kInstance;
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = "MenuOwner";
    RegisterClass(&wc);
  }
  ~MenuTest() override {
    EXPECT_TRUE(menus::checkMenus());
    res::unbindBundle(kInstance);
  }

  HWND makeOwner(HMENU bar = HMENU(), DWORD style = WS_OVERLAPPEDWINDOW, RECT at = {20, 20, 420, 320}) {
    HWND owner = CreateWindow("MenuOwner", "Owner", style | WS_VISIBLE, at.left, at.top, at.right - at.left,
                              at.bottom - at.top, HWND(), bar, kInstance, nullptr);
    EXPECT_TRUE(owner);
    if (bar) {
      EXPECT_EQ(GetMenu(owner), bar);
    }
    h.pump();
    ownerLog().seen.clear();
    return owner;
  }

  // A popup of string items "One" (101), "Two" (102), separator, "&Three" (103), grayed
  // "&Four" (104), and "&Sub" with "&Alpha" (201), "&Beta" (202).
  HMENU sample() {
    HMENU m = CreatePopupMenu(), sub = CreatePopupMenu();
    AppendMenu(sub, MF_STRING, 201, "&Alpha");
    AppendMenu(sub, MF_STRING, 202, "&Beta");
    AppendMenu(m, MF_STRING, 101, "One");
    AppendMenu(m, MF_STRING, 102, "Two");
    AppendMenu(m, MF_SEPARATOR, 0, nullptr);
    AppendMenu(m, MF_STRING, 103, "&Three");
    AppendMenu(m, MF_STRING | MF_GRAYED, 104, "&Four");
    AppendMenu(m, MF_POPUP, sub.value, "&Sub");
    return m;
  }

  std::vector<int> commands() const {
    std::vector<int> out;
    for (const Seen& s : ownerLog().of(WM_COMMAND)) out.push_back(s.wParam);
    return out;
  }

  // Keys for the menu loop to read, queued without dispatching them.
  void queueKeys(std::initializer_list<int> vks) {
    for (int vk : vks) {
      h.key_down(vk);
      h.key_up(vk);
    }
  }
  void queueChar(char c) {
    h.key_down(std::toupper(static_cast<unsigned char>(c)));
    h.key_up(std::toupper(static_cast<unsigned char>(c)));
  }

  // Points at an item of a shown menu and clicks it (inside an answerer: the clicks reach
  // the tracking through its capture).
  void clickItem(HMENU menu, int position, plat::testing::Button button = plat::testing::Button::Left) {
    RECT rc;
    ASSERT_TRUE(w16x::GetTrackedItemRect(menu, position, &rc)) << "item " << position << " is not shown";
    h.mouse_move(POINT{int16_t((rc.left + rc.right) / 2), int16_t((rc.top + rc.bottom) / 2)});
    h.mouse_button(button, true);
    h.mouse_button(button, false);
  }
  void clickAt(POINT screen) {
    h.mouse_move(screen);
    h.mouse_button(plat::testing::Button::Left, true);
    h.mouse_button(plat::testing::Button::Left, false);
  }
  // Top-left corner of the popup window showing `menu` (its first item lies 1 pixel inside).
  POINT popupOrigin(HMENU menu) {
    RECT rc{};
    EXPECT_TRUE(w16x::GetTrackedItemRect(menu, 0, &rc));
    return POINT{int16_t(rc.left - 1), int16_t(rc.top - 1)};
  }
  int shownPopups() {
    int n = 0;
    for (HWND w : h.top_level()) {
      char cls[16];
      GetClassName(w, cls, sizeof cls);
      if (std::string(cls) == "#32768" && IsWindowVisible(w)) ++n;
    }
    return n;
  }

  plat::testing::Harness h;
};

}  // namespace menutest
