// Shared set-up of the control tests: a harness and a parent window that records the
// notifications, owner-draw requests and colour requests its controls send.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/testing/harness.h"
#include "win16/controls.h"

namespace ctltest {

using namespace w16;

struct Notice {
  int id;
  int code;
  bool operator==(const Notice&) const = default;
};

struct Scroll {
  UINT msg;  // WM_HSCROLL or WM_VSCROLL
  int code;
  int pos;
  HWND bar;  // the control, or 0 for the window's own bars
  bool operator==(const Scroll&) const = default;
};

struct HostLog {
  std::vector<Notice> notices;
  std::vector<Scroll> scrolls;
  bool followScroll = false;  // answer a scroll bar control's codes by moving its position
  std::vector<DRAWITEMSTRUCT> draws;
  std::vector<MEASUREITEMSTRUCT> measures;
  std::vector<std::pair<HWND, int>> colorRequests;  // control, CTLCOLOR_*
  UINT measuredHeight = 0;                          // answer to WM_MEASUREITEM (0: leave it)
  HBRUSH colorAnswer;
};

inline HostLog& hostLog() {
  static HostLog log;
  return log;
}

inline LRESULT hostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HostLog& log = hostLog();
  switch (msg) {
    case WM_COMMAND:
      log.notices.push_back(Notice{int(wParam), int(HIWORD(lParam))});
      return 0;
    case WM_DRAWITEM:
      log.draws.push_back(*lparam_as<DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_MEASUREITEM: {
      auto* mis = lparam_as<MEASUREITEMSTRUCT*>(lParam);
      log.measures.push_back(*mis);
      if (log.measuredHeight) mis->itemHeight = log.measuredHeight;
      return TRUE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
      HWND bar(HIWORD(lParam));
      log.scrolls.push_back(Scroll{msg, int(wParam), int16_t(LOWORD(lParam)), bar});
      if (log.followScroll && bar) {
        int lo, hi, pos = GetScrollPos(bar, SB_CTL);
        GetScrollRange(bar, SB_CTL, &lo, &hi);
        switch (int(wParam)) {
          case SB_LINEUP:
            pos -= 1;
            break;
          case SB_LINEDOWN:
            pos += 1;
            break;
          case SB_PAGEUP:
            pos -= 10;
            break;
          case SB_PAGEDOWN:
            pos += 10;
            break;
          case SB_TOP:
            pos = lo;
            break;
          case SB_BOTTOM:
            pos = hi;
            break;
          case SB_THUMBPOSITION:
            pos = int16_t(LOWORD(lParam));
            break;
          default:
            break;
        }
        SetScrollPos(bar, SB_CTL, pos, TRUE);
      }
      return 0;
    }
    case WM_CTLCOLOR:
      log.colorRequests.emplace_back(HWND(LOWORD(lParam)), int(HIWORD(lParam)));
      if (log.colorAnswer) return log.colorAnswer.value;
      break;
    default:
      break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Differing pixels between `image` and the golden PNG `name` of the tests' data folder (-1 when
// it is missing or of another size); CORVANE_UPDATE_GOLDEN=1 writes it (see the harness).
inline long compareGolden(const gdi::Surface& image, const std::string& name) {
  return plat::testing::Harness::compare_golden(image, std::string(CORVANE_TEST_DATA) + "/" + name);
}

class ControlTest : public ::testing::Test {
 protected:
  ControlTest() {
    hostLog() = HostLog{};
    WNDCLASS wc;
    wc.lpfnWndProc = hostProc;
    wc.lpszClassName = "CtlHost";
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    RegisterClass(&wc);
    host = CreateWindow("CtlHost", "Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, HWND(), HMENU(),
                        HINSTANCE(), nullptr);
  }

  HWND make(const char* cls, const char* text, DWORD style, int id, int w = 200, int hgt = 100) {
    HWND c = CreateWindow(cls, text, WS_CHILD | WS_VISIBLE | style, 10, 10, w, hgt, host, HMENU(id),
                          HINSTANCE(), nullptr);
    EXPECT_TRUE(c) << cls;
    return c;
  }

  // The top-left width x height pixels of the host's client area, as the screen shows them.
  gdi::Surface hostArea(int width, int height) {
    POINT origin{0, 0};
    ClientToScreen(host, &origin);
    return h.crop(RECT{origin.x, origin.y, int16_t(origin.x + width), int16_t(origin.y + height)});
  }

  std::string text(HWND hwnd) {
    std::string s(size_t(GetWindowTextLength(hwnd)) + 1, '\0');
    s.resize(size_t(GetWindowText(hwnd, s.data(), int(s.size()))));
    return s;
  }

  plat::testing::Harness h;
  HWND host;
};

}  // namespace ctltest
