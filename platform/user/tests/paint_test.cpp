// Painting: uncovered windows and the desktop repaint, BeginPaint's erase and validation
// rules, WM_SETREDRAW, and the pixels windows leave on the screen surface.
#include "fixture.h"

namespace wmtest {
namespace {

class PaintTest : public WmTest {};

struct PaintLog {
  std::vector<std::pair<HWND, RECT>> paints;
};

Handler painter(PaintLog& log, COLORREF fill) {
  return [&log, fill](HWND hw, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg != WM_PAINT) return std::nullopt;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hw, &ps);
    log.paints.emplace_back(hw, ps.rcPaint);
    RECT rc;
    GetClientRect(hw, &rc);
    HBRUSH b = CreateSolidBrush(fill);
    FillRect(dc, &rc, b);
    DeleteObject(b);
    EndPaint(hw, &ps);
    return 0;
  };
}

TEST_F(PaintTest, WindowUncoveredByAnotherRepaintsOnlyWhatWasCovered) {
  PaintLog log;
  HWND below = top("below", {0, 0, 200, 200}, WS_POPUP | WS_VISIBLE);
  on(below, painter(log, RGB(255, 0, 0)));
  HWND cover = top("cover", {50, 50, 100, 120}, WS_POPUP | WS_VISIBLE);
  on(cover, painter(log, RGB(0, 0, 255)));
  HWND desk = GetDesktopWindow();
  h.pump();
  EXPECT_EQ(h.pixel(60, 60), RGB(0, 0, 255));
  EXPECT_EQ(h.pixel(10, 10), RGB(255, 0, 0));
  EXPECT_EQ(h.pixel(300, 300), GetSysColor(COLOR_BACKGROUND));

  log.paints.clear();
  ShowWindow(cover, SW_HIDE);
  h.pump();
  ASSERT_EQ(log.paints.size(), 1u);
  EXPECT_EQ(log.paints[0].first, below);
  RECT r = log.paints[0].second;
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.top, 50);
  EXPECT_EQ(r.right, 100);
  EXPECT_EQ(r.bottom, 120);
  EXPECT_EQ(h.pixel(60, 60), RGB(255, 0, 0));

  // Moving the lower window away uncovers the desktop, which repaints its colour.
  auto& spy = h.spy(desk, [](UINT m) { return m == WM_ERASEBKGND; });
  MoveWindow(below, 400, 0, 200, 200, TRUE);
  h.pump();
  EXPECT_EQ(spy.events().size(), 1u);
  EXPECT_EQ(h.pixel(10, 10), GetSysColor(COLOR_BACKGROUND));
  EXPECT_EQ(h.pixel(410, 10), RGB(255, 0, 0));
}

TEST_F(PaintTest, ActivatingACoveredWindowRaisesAndRepaintsIt) {
  PaintLog log;
  HWND a = top("a", {0, 0, 200, 200}, WS_POPUP | WS_VISIBLE);
  on(a, painter(log, RGB(255, 0, 0)));
  HWND b = top("b", {100, 100, 300, 300}, WS_POPUP | WS_VISIBLE);
  on(b, painter(log, RGB(0, 0, 255)));
  h.pump();
  EXPECT_EQ(h.pixel(150, 150), RGB(0, 0, 255));
  h.click(a, {10, 10});
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(h.top_level().front(), a);
  EXPECT_EQ(h.pixel(150, 150), RGB(255, 0, 0));
  EXPECT_EQ(h.pixel(250, 250), RGB(0, 0, 255));
}

TEST_F(PaintTest, ChildrenAreClippedOutOfTheParentAndDrawAboveIt) {
  PaintLog log;
  HWND p = top("p", {0, 0, 200, 200}, WS_POPUP | WS_VISIBLE);
  on(p, painter(log, RGB(0, 255, 0)));
  HWND c = child(p, 1, {20, 20, 60, 60});
  on(c, painter(log, RGB(0, 0, 0)));
  h.pump();
  InvalidateRect(p, nullptr, TRUE);
  h.pump();  // the parent repaints but cannot draw over its child
  EXPECT_EQ(h.pixel(30, 30), RGB(0, 0, 0));
  EXPECT_EQ(h.pixel(10, 10), RGB(0, 255, 0));
}

TEST_F(PaintTest, BeginPaintValidatesBeforeEraseSoUpdateWindowInEraseReturns) {
  HWND w = top("w", {0, 0, 100, 100}, WS_POPUP | WS_VISIBLE);
  h.pump();
  int paints = 0, erases = 0;
  on(w, [&](HWND hw, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_ERASEBKGND) {
      ++erases;
      UpdateWindow(hw);  // as the object window does
      return 0;          // not erased: fErase stays TRUE
    }
    if (msg == WM_PAINT) {
      ++paints;
      PAINTSTRUCT ps;
      BeginPaint(hw, &ps);
      EXPECT_TRUE(ps.fErase);
      EndPaint(hw, &ps);
      return 0;
    }
    return std::nullopt;
  });
  InvalidateRect(w, nullptr, TRUE);
  h.pump();
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(erases, 1);
  RECT rc;
  EXPECT_FALSE(GetUpdateRect(w, &rc, FALSE));
}

TEST_F(PaintTest, DefWindowProcValidatesSoPaintIsNotRepeated) {
  HWND w = top("w", {0, 0, 100, 100}, WS_POPUP | WS_VISIBLE);
  auto& spy = h.spy(w, [](UINT m) { return m == WM_PAINT; });
  h.pump();
  InvalidateRect(w, nullptr, FALSE);
  h.pump();
  EXPECT_EQ(spy.events().size(), 2u);
  EXPECT_EQ(HIWORD(GetQueueStatus(QS_PAINT)), 0);
}

TEST_F(PaintTest, DesktopHidesShowsAndStaysBelowEverything) {
  HWND desk = GetDesktopWindow();
  HWND w = top("w", {0, 0, 100, 100}, WS_POPUP | WS_VISIBLE);
  h.pump();
  ShowWindow(desk, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(desk));
  EXPECT_FALSE(IsWindowVisible(w));  // its children go with it
  ShowWindow(desk, SW_SHOW);
  h.pump();
  EXPECT_EQ(h.pixel(500, 500), GetSysColor(COLOR_BACKGROUND));
  // Z-order requests have no meaning for the desktop: nothing moves, nothing breaks.
  EXPECT_TRUE(BringWindowToTop(desk));
  EXPECT_TRUE(SetWindowPos(desk, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  ShowWindow(desk, SW_SHOWMAXIMIZED);
  h.pump();
  EXPECT_EQ(GetWindow(desk, GW_CHILD), w);
  RECT r;
  GetWindowRect(desk, &r);
  EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(WindowFromPoint(POINT{500, 500}), desk);
}

TEST_F(PaintTest, InvalidationAfterEndPaintAsksForAnotherPaint) {
  HWND w = top("w", {0, 0, 100, 100}, WS_POPUP | WS_VISIBLE);
  h.pump();
  int paints = 0;
  on(w, [&](HWND hw, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg != WM_PAINT) return std::nullopt;
    PAINTSTRUCT ps;
    BeginPaint(hw, &ps);
    EndPaint(hw, &ps);
    if (++paints < 3) InvalidateRect(hw, nullptr, FALSE);  // asks for the next frame
    return 0;
  });
  InvalidateRect(w, nullptr, FALSE);
  h.pump();
  EXPECT_EQ(paints, 3);
  EXPECT_EQ(HIWORD(GetQueueStatus(QS_PAINT)), 0);
}

TEST_F(PaintTest, UpdateRectIsInClientCoordinatesAndValidateRectShrinksIt) {
  HWND w = top("w", {100, 100, 300, 300}, WS_POPUP | WS_VISIBLE);
  h.pump();
  RECT a{10, 10, 20, 20}, b{50, 60, 70, 80};
  InvalidateRect(w, &a, FALSE);
  InvalidateRect(w, &b, FALSE);
  RECT u;
  ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
  EXPECT_EQ(u.left, 10);
  EXPECT_EQ(u.bottom, 80);
  ValidateRect(w, &b);
  ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
  EXPECT_EQ(u.right, 20);
  ValidateRect(w, nullptr);
  EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));
}

TEST_F(PaintTest, SetRedrawFalseSuppressesInvalidationAndTrueRepaintsNothing) {
  HWND p = top("p", {0, 0, 100, 100}, WS_POPUP | WS_VISIBLE);
  HWND c = child(p, 1, {0, 0, 50, 50});
  h.pump();
  auto& spy = h.spy(HWND(), [](UINT m) { return m == WM_PAINT; });
  SendMessage(p, WM_SETREDRAW, FALSE, 0);
  InvalidateRect(p, nullptr, TRUE);
  InvalidateRect(c, nullptr, TRUE);
  h.pump();
  EXPECT_TRUE(spy.events().empty());
  SendMessage(p, WM_SETREDRAW, TRUE, 0);
  h.pump();
  EXPECT_TRUE(spy.events().empty());
  InvalidateRect(c, nullptr, TRUE);
  h.pump();
  EXPECT_EQ(spy.events().size(), 1u);
}

TEST_F(PaintTest, CaptionedWindowGetsAFrameAndCaptionInTheActiveColour) {
  HWND w = top("Title", {10, 10, 210, 110}, WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE);
  h.pump();
  EXPECT_EQ(h.pixel(10, 10), GetSysColor(COLOR_WINDOWFRAME));    // frame line
  EXPECT_EQ(h.pixel(15, 20), GetSysColor(COLOR_ACTIVECAPTION));  // caption
  POINT c{5, 5};
  ClientToScreen(w, &c);
  EXPECT_EQ(h.pixel(c.x, c.y), GetSysColor(COLOR_WINDOW));  // class background
  HWND other = top("Other", {300, 300, 400, 400});
  h.pump();
  EXPECT_EQ(h.pixel(15, 20), GetSysColor(COLOR_INACTIVECAPTION));  // no longer active
  (void)other;
}

TEST_F(PaintTest, OwnDcKeepsItsObjectsAcrossPaintsAndGoesWithTheWindow) {
  WNDCLASS wc;
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "OwnDc";
  ASSERT_TRUE(RegisterClass(&wc));
  size_t before = gdi::liveObjects().dcs;
  HWND w =
      CreateWindow("OwnDc", "", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, HWND(), HMENU(), HINSTANCE(), nullptr);
  h.pump();
  HDC a = GetDC(w);
  SetTextColor(a, RGB(1, 2, 3));
  ReleaseDC(w, a);
  MoveWindow(w, 100, 100, 50, 50, TRUE);
  HDC b = GetDC(w);
  EXPECT_EQ(a, b);
  EXPECT_EQ(GetTextColor(b), RGB(1, 2, 3));
  SetPixel(b, 0, 0, RGB(9, 9, 9));  // the kept DC follows the window
  ReleaseDC(w, b);
  EXPECT_EQ(h.pixel(100, 100), RGB(9, 9, 9));
  EXPECT_EQ(gdi::liveObjects().dcs, before + 1);
  DestroyWindow(w);
  EXPECT_EQ(gdi::liveObjects().dcs, before);
  UnregisterClass("OwnDc", HINSTANCE());
}

}  // namespace
}  // namespace wmtest
