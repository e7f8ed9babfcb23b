// Menu benchmarks on the headless back end: opening, painting and closing a 20-item popup
// (TrackPopupMenu closed by an Esc the modal idle injects), and a full repaint of a framed
// 640x480 window with an eight-item menu bar (frame, bar and client area).
#include <benchmark/benchmark.h>

#include "base/clock.h"
#include "platform/backend/headless/headless.h"
#include "platform/user/wm_testing.h"
#include "win16/menus.h"

using namespace w16;

namespace {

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
    wc.lpfnWndProc = DefWindowProc;
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = "BenchFramed";
    RegisterClass(&wc);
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
