// Menu benchmarks on the headless back end: opening, painting and closing a 20-item popup
// (TrackPopupMenu closed by an Esc the modal idle injects), and a full repaint of a framed
// 640x480 window with an eight-item menu bar (frame, bar and client area).
#include <benchmark/benchmark.h>

#include "base/clock.h"
#include "platform/backend/headless/headless.h"
#include "platform/user/menu_hooks.h"
#include "platform/user/wm_testing.h"
#include "win16/menus.h"

using namespace w16;

namespace {

bool g_emulateBar = false;  // DefWindowProc does not lay bars out yet: the window does it

LRESULT framedProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (g_emulateBar && GetMenu(hwnd)) {
    if (msg == WM_NCCALCSIZE) {
      DefWindowProc(hwnd, msg, wParam, lParam);
      auto* rc = lparam_as<RECT*>(lParam);
      rc->top = int16_t(rc->top + user::menuHooks().barHeight(GetMenu(hwnd), rc->right - rc->left));
      return 0;
    }
    if (msg == WM_NCPAINT) {
      DefWindowProc(hwnd, msg, wParam, lParam);
      RECT bar;
      w16x::GetMenuBarRect(hwnd, &bar);
      HDC dc = GetWindowDC(hwnd);
      user::menuHooks().paintBar(hwnd, dc, bar);
      ReleaseDC(hwnd, dc);
      return 0;
    }
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Closes every popup at its first idle moment with an Esc.
class EscapeIdle : public backend::ModalIdle {
 public:
  explicit EscapeIdle(backend::headless::Headless& headless) : headless_(headless) {}
  bool idle(uint16_t, const std::string&, backend::ModalKind) override {
    for (bool down : {true, false}) {
      backend::InputEvent ev;
      ev.kind = backend::EventKind::Key;
      ev.vk = VK_ESCAPE;
      ev.down = down;
      headless_.inject(ev);
    }
    return true;
  }

 private:
  backend::headless::Headless& headless_;
};

struct Screen {
  base::ScopedVirtualClock clock;
  backend::headless::Headless headless{1024, 768, &clock.clock()};
  EscapeIdle escape{headless};
  HWND window;

  explicit Screen(HMENU bar) {
    user::resetForTests();
    backend::Backend b = headless.backend();
    b.modalIdle = &escape;
    backend::install(b);
    w16x::InstallMenus();
    WNDCLASS wc;
    wc.lpfnWndProc = framedProc;
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = "BenchFramed";
    RegisterClass(&wc);
    HMENU probe = CreateMenu();
    AppendMenu(probe, MF_STRING, 1, "Probe");
    HWND p = CreateWindow("BenchFramed", "", WS_POPUP, 0, 0, 200, 100, HWND(), probe, HINSTANCE(), nullptr);
    RECT rc;
    GetClientRect(p, &rc);
    g_emulateBar = rc.bottom == 100;
    DestroyWindow(p);
    if (IsMenu(probe)) DestroyMenu(probe);
    window = CreateWindow("BenchFramed", "Framed", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 640, 480, HWND(),
                          bar, HINSTANCE(), nullptr);
    pump();
  }
  ~Screen() {
    user::resetForTests();
    w16x::DestroyAllMenusForTests();
    backend::uninstall();
  }
  static void pump() {
    MSG m;
    while (PeekMessage(&m, HWND(), 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
};

void BM_OpenAndClose20ItemPopup(benchmark::State& state) {
  Screen s{HMENU()};
  HMENU menu = CreatePopupMenu();
  for (int i = 0; i < 20; ++i) {
    std::string text = "Item &" + std::to_string(i) + "\tCtrl+" + std::to_string(i);
    AppendMenu(menu, MF_STRING | (i % 5 == 4 ? MF_CHECKED : 0), UINT(100 + i), text.c_str());
  }
  for (auto _ : state) {
    TrackPopupMenu(menu, TPM_LEFTALIGN, 200, 100, 0, s.window, nullptr);
    Screen::pump();  // what the popup uncovered
  }
  DestroyMenu(menu);
}
BENCHMARK(BM_OpenAndClose20ItemPopup)->Unit(benchmark::kMicrosecond);

void BM_RepaintFramedWindowWithMenuBar(benchmark::State& state) {
  HMENU bar = CreateMenu();
  for (const char* title :
       {"&File", "&Edit", "&Search", "&Debug", "&Language", "&Reference", "&Window", "&Help"}) {
    HMENU popup = CreatePopupMenu();
    AppendMenu(popup, MF_STRING, 1, "Item");
    AppendMenu(bar, MF_POPUP, popup.value, title);
  }
  Screen s{bar};
  for (auto _ : state) {
    DrawMenuBar(s.window);  // lays the bar out again and invalidates the whole window
    Screen::pump();
  }
}
BENCHMARK(BM_RepaintFramedWindowWithMenuBar)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
