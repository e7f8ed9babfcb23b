// Window-manager benchmarks on the headless back end: composing and painting a
// 1024x768 screen of 200 small windows with text, a full repaint of one framed window
// (frame, caption and client), and posted and sent message round trips.
#include <benchmark/benchmark.h>

#include "base/clock.h"
#include "platform/backend/headless/headless.h"
#include "platform/user/wm_testing.h"
#include "win16/user.h"

using namespace w16;

namespace {

LRESULT textProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    SetBkMode(dc, TRANSPARENT);
    DrawText(dc, "Object 123", -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EndPaint(hwnd, &ps);
    return 0;
  }
  if (msg == WM_USER) return LRESULT(wParam) + 1;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

struct Screen {
  base::ScopedVirtualClock clock;
  backend::headless::Headless headless{1024, 768, &clock.clock()};
  std::vector<HWND> windows;

  explicit Screen(int count) {
    user::resetForTests();
    backend::install(headless.backend());
    WNDCLASS wc;
    wc.lpfnWndProc = textProc;
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = "BenchWnd";
    RegisterClass(&wc);
    for (int i = 0; i < count; ++i) {
      int x = (i % 20) * 50, y = (i / 20) * 70;
      windows.push_back(CreateWindow("BenchWnd", "tile", WS_POPUP | WS_BORDER | WS_VISIBLE, x, y, 64, 80,
                                     HWND(), HMENU(), HINSTANCE(), nullptr));
    }
    pump();
  }
  ~Screen() {
    user::resetForTests();
    backend::uninstall();
  }
  static void pump() {
    MSG m;
    while (PeekMessage(&m, HWND(), 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }
};

void BM_RepaintScreenOf200Windows(benchmark::State& state) {
  Screen s(200);
  for (auto _ : state) {
    InvalidateRect(HWND(), nullptr, TRUE);
    Screen::pump();
  }
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_RepaintScreenOf200Windows)->Unit(benchmark::kMillisecond);

void BM_CreateAndComposeScreenOf200Windows(benchmark::State& state) {
  for (auto _ : state) {
    Screen s(200);
    benchmark::DoNotOptimize(s.windows.back());
  }
}
BENCHMARK(BM_CreateAndComposeScreenOf200Windows)->Unit(benchmark::kMillisecond);

void BM_RepaintFramedWindow(benchmark::State& state) {
  Screen s(0);
  HWND w = CreateWindow("BenchWnd", "Corvane", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 640, 480, HWND(),
                        HMENU(), HINSTANCE(), nullptr);
  Screen::pump();
  for (auto _ : state) {
    SendMessage(w, WM_NCPAINT, 1, 0);
    InvalidateRect(w, nullptr, TRUE);
    Screen::pump();
  }
}
BENCHMARK(BM_RepaintFramedWindow)->Unit(benchmark::kMicrosecond);

void BM_PostedRoundTrip(benchmark::State& state) {
  Screen s(1);
  HWND w = s.windows[0];
  MSG m;
  for (auto _ : state) {
    PostMessage(w, WM_USER, 1, 0);
    PeekMessage(&m, HWND(), 0, 0, PM_REMOVE);
    benchmark::DoNotOptimize(DispatchMessage(&m));
  }
}
BENCHMARK(BM_PostedRoundTrip);

void BM_SentRoundTrip(benchmark::State& state) {
  Screen s(1);
  HWND w = s.windows[0];
  for (auto _ : state) benchmark::DoNotOptimize(SendMessage(w, WM_USER, 1, 0));
}
BENCHMARK(BM_SentRoundTrip);

}  // namespace

BENCHMARK_MAIN();
