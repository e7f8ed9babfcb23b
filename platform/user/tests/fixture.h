// Shared fixture of the window-manager tests: a harness, two test classes ("TestWnd",
// and "DblWnd" with CS_DBLCLKS) whose procedure runs per-window handlers, and helpers
// that make top-level and child windows.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/harness.h"
#include "win16/user.h"

namespace wmtest {

using namespace w16;
using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

inline std::map<uint16_t, Handler>& handlers() {
  static std::map<uint16_t, Handler> h;
  return h;
}
inline Handler& nextHandler() {  // given to the next window that receives its first message
  static Handler h;
  return h;
}

inline LRESULT testProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto& map = handlers();
  auto it = map.find(hwnd.value);
  if (it == map.end() && nextHandler()) {
    it = map.emplace(hwnd.value, nextHandler()).first;
    nextHandler() = nullptr;
  }
  if (it != map.end()) {
    Handler h = it->second;  // the handler may replace itself
    if (auto r = h(hwnd, msg, wParam, lParam)) return *r;
  }
  if (msg == WM_NCDESTROY) map.erase(hwnd.value);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// A handler that paints the whole client area in one colour.
inline Handler fillClient(COLORREF colour) {
  return [colour](HWND hw, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg != WM_PAINT) return std::nullopt;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hw, &ps);
    RECT rc;
    GetClientRect(hw, &rc);
    HBRUSH b = CreateSolidBrush(colour);
    FillRect(dc, &rc, b);
    DeleteObject(b);
    EndPaint(hw, &ps);
    return 0;
  };
}

class WmTest : public ::testing::Test {
 protected:
  plat::testing::Harness h;

  WmTest() {
    handlers().clear();
    nextHandler() = nullptr;
    WNDCLASS wc;
    wc.lpfnWndProc = testProc;
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = "TestWnd";
    RegisterClass(&wc);
    wc.style = CS_DBLCLKS;
    wc.lpszClassName = "DblWnd";
    RegisterClass(&wc);
  }
  ~WmTest() override {
    EXPECT_TRUE(user::checkInvariants());
    for (HWND t : h.top_level()) DestroyWindow(t);
    EXPECT_TRUE(user::checkInvariants());
    handlers().clear();
  }

  HWND top(const char* title, RECT r, DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE,
           HWND owner = HWND(), const char* cls = "TestWnd") {
    return CreateWindow(cls, title, style, r.left, r.top, r.right - r.left, r.bottom - r.top, owner, HMENU(),
                        HINSTANCE(), nullptr);
  }
  HWND child(HWND parent, int id, RECT r, DWORD style = WS_CHILD | WS_VISIBLE, const char* cls = "TestWnd") {
    return CreateWindow(cls, "", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                        HMENU(uint16_t(id)), HINSTANCE(), nullptr);
  }
  static void on(HWND hwnd, Handler fn) { handlers()[hwnd.value] = std::move(fn); }
};

}  // namespace wmtest
