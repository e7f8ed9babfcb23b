// The non-client model: client rectangles by style, hit codes at sample points, the
// caption replaced through the NC messages, move and size tracking with drags, keys and a
// WM_WINDOWPOSCHANGING veto, the caption buttons, the menu hooks, and the frame's pixels.
#include "fixture.h"
#include "platform/user/menu_hooks.h"

namespace wmtest {
namespace {

class NonClientTest : public WmTest {
 protected:
  ~NonClientTest() override { user::setMenuHooks({}); }
};

RECT clientOnScreen(HWND w) {
  RECT rc;
  GetClientRect(w, &rc);
  POINT a{0, 0};
  ClientToScreen(w, &a);
  OffsetRect(&rc, a.x, a.y);
  return rc;
}

RECT windowRect(HWND w) {
  RECT rc;
  GetWindowRect(w, &rc);
  return rc;
}

int hitAt(HWND w, int x, int y) {
  return int16_t(SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(WORD(x), WORD(y))));
}

// Menu hooks that record their calls; the bar is 18 pixels high whatever the menu.
struct HookLog {
  std::vector<std::string> calls;
};
HookLog* g_hooks = nullptr;

void installRecordingHooks(HookLog& log) {
  g_hooks = &log;
  user::MenuHooks hooks;
  hooks.barHeight = [](HMENU, int) { return 18; };
  hooks.paintBar = [](HWND, HDC dc, const RECT& bar) {
    HBRUSH b = CreateSolidBrush(RGB(0, 255, 0));
    FillRect(dc, &bar, b);
    DeleteObject(b);
  };
  hooks.trackBar = [](HWND, POINT p, unsigned key) {
    g_hooks->calls.push_back("bar " + std::to_string(p.x) + "," + std::to_string(p.y) + " " +
                             std::to_string(key));
  };
  hooks.trackSystemMenu = [](HWND, POINT p) {
    g_hooks->calls.push_back("sys " + std::to_string(p.x) + "," + std::to_string(p.y));
  };
  hooks.windowDestroyed = [](HWND) { g_hooks->calls.push_back("destroyed"); };
  user::setMenuHooks(hooks);
}

TEST_F(NonClientTest, ClientRectangleFollowsFrameCaptionMenuAndScrollBars) {
  HookLog log;
  installRecordingHooks(log);
  // Window 200 x 150 at (10, 10); the expected client rectangle is in window coordinates.
  struct Case {
    DWORD style;
    bool menu;
    RECT client;
  };
  const DWORD overlapped = WS_OVERLAPPEDWINDOW;
  const Case cases[] = {
      {WS_POPUP, false, {0, 0, 200, 150}},
      {WS_POPUP | WS_BORDER, false, {1, 1, 199, 149}},
      {WS_POPUP | WS_DLGFRAME, false, {4, 4, 196, 146}},
      {WS_POPUP | WS_THICKFRAME, false, {4, 4, 196, 146}},
      {WS_POPUP | WS_CAPTION, false, {1, 20, 199, 149}},
      {overlapped, false, {4, 23, 196, 146}},
      {overlapped, true, {4, 41, 196, 146}},
      {overlapped | WS_VSCROLL, false, {4, 23, 179, 146}},
      {overlapped | WS_HSCROLL, false, {4, 23, 196, 129}},
      {overlapped | WS_VSCROLL | WS_HSCROLL, true, {4, 41, 179, 129}},
      {WS_CHILD | WS_BORDER | WS_VSCROLL, true, {1, 1, 182, 149}},  // a child has no menu bar
  };
  HWND parent = top("parent", {0, 0, 400, 400}, WS_POPUP | WS_VISIBLE);
  for (const Case& c : cases) {
    HWND w;
    if (c.style & WS_CHILD)
      w = CreateWindow("TestWnd", "", c.style | WS_VISIBLE, 10, 10, 200, 150, parent, HMENU(7), HINSTANCE(),
                       nullptr);
    else
      w = CreateWindow("TestWnd", "t", c.style | WS_VISIBLE, 10, 10, 200, 150, HWND(),
                       c.menu ? HMENU(1) : HMENU(), HINSTANCE(), nullptr);
    ASSERT_TRUE(w);
    RECT wr = windowRect(w), cr = clientOnScreen(w);
    OffsetRect(&cr, -wr.left, -wr.top);
    EXPECT_EQ(cr.left, c.client.left) << std::hex << c.style;
    EXPECT_EQ(cr.top, c.client.top) << std::hex << c.style;
    EXPECT_EQ(cr.right, c.client.right) << std::hex << c.style;
    EXPECT_EQ(cr.bottom, c.client.bottom) << std::hex << c.style;
    // AdjustWindowRect gives back the window from the client (scroll bars aside).
    if (!(c.style & (WS_VSCROLL | WS_HSCROLL | WS_CHILD))) {
      RECT adj{0, 0, int16_t(cr.right - cr.left), int16_t(cr.bottom - cr.top)};
      AdjustWindowRect(&adj, c.style, c.menu);
      EXPECT_EQ(adj.right - adj.left, 200) << std::hex << c.style;
      EXPECT_EQ(adj.bottom - adj.top, 150) << std::hex << c.style;
    }
    DestroyWindow(w);
  }
}

TEST_F(NonClientTest, HitCodesAtSamplePoints) {
  HookLog log;
  installRecordingHooks(log);
  HWND w = CreateWindow("TestWnd", "hits", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE, 100,
                        100, 300, 200, HWND(), HMENU(1), HINSTANCE(), nullptr);
  // Window 300 x 200 at (100, 100): frame 4, caption rows 4-22, menu 23-40, client to
  // x 279 / y 179, vertical bar x 279-295, horizontal bar y 179-195.
  struct Case {
    int x, y, hit;
  };
  const Case cases[] = {
      {50, 50, HTNOWHERE},    {100, 100, HTTOPLEFT},     {120, 102, HTTOPLEFT}, {200, 101, HTTOP},
      {398, 100, HTTOPRIGHT}, {101, 200, HTLEFT},        {398, 200, HTRIGHT},   {101, 299, HTBOTTOMLEFT},
      {200, 298, HTBOTTOM},   {399, 299, HTBOTTOMRIGHT}, {101, 120, HTTOPLEFT}, {110, 110, HTSYSMENU},
      {200, 110, HTCAPTION},  {390, 110, HTZOOM},        {370, 110, HTREDUCE},  {200, 130, HTMENU},
      {200, 150, HTCLIENT},   {385, 150, HTVSCROLL},     {200, 285, HTHSCROLL}, {385, 285, HTNOWHERE},
  };
  for (const Case& c : cases) EXPECT_EQ(hitAt(w, c.x, c.y), c.hit) << c.x << "," << c.y;
  // A maximised window and a plain border cannot be sized: their frame is HTBORDER.
  ShowWindow(w, SW_SHOWMAXIMIZED);
  EXPECT_EQ(hitAt(w, 1, 300), HTBORDER);
  HWND b = top("b", {500, 500, 600, 600}, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
  EXPECT_EQ(hitAt(b, 500, 550), HTBORDER);
  EXPECT_EQ(hitAt(b, 550, 510), HTCAPTION);
}

// A window procedure that takes a caption of its own (10 pixels, or `*size`) at the top of a
// bordered window, as the small-caption tool windows do through the NC messages.
Handler smallCaption(int* painted, const int* size) {
  return [painted, size](HWND hw, UINT msg, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
    switch (msg) {
      case WM_NCCALCSIZE: {
        LRESULT r = DefWindowProc(hw, msg, wParam, lParam);
        lparam_as<RECT*>(lParam)->top += *size;
        return r;
      }
      case WM_NCHITTEST: {
        LRESULT r = DefWindowProc(hw, msg, wParam, lParam);
        RECT wr;
        GetWindowRect(hw, &wr);
        POINT p = MAKEPOINT(lParam);
        if (r == HTNOWHERE && p.y >= wr.top + 1 && p.y < wr.top + 11) return HTCAPTION;
        return r;
      }
      case WM_NCPAINT:
      case WM_NCACTIVATE: {
        LRESULT r = DefWindowProc(hw, msg, wParam, lParam);
        HDC dc = GetWindowDC(hw);
        RECT wr;
        GetWindowRect(hw, &wr);
        RECT bar{1, 1, int16_t(wr.right - wr.left - 1), 11};
        HBRUSH b = CreateSolidBrush(RGB(255, 0, 255));
        FillRect(dc, &bar, b);
        DeleteObject(b);
        ReleaseDC(hw, dc);
        ++*painted;
        return r;
      }
      default:
        return std::nullopt;
    }
  };
}

TEST_F(NonClientTest, AWindowProcedureReplacesTheCaptionThroughTheNcMessages) {
  static int painted, size;  // the handler outlives the test body (teardown destroys the window)
  painted = 0;
  size = 10;
  nextHandler() = smallCaption(&painted, &size);
  HWND w = top("tool", {100, 100, 300, 200}, WS_POPUP | WS_BORDER | WS_VISIBLE);
  h.pump();
  RECT cr = clientOnScreen(w);
  EXPECT_EQ(cr.top, 111);
  EXPECT_EQ(cr.left, 101);
  // DefWindowProc leaves the strip to the procedure: HTNOWHERE there, the procedure's HTCAPTION.
  EXPECT_EQ(int16_t(DefWindowProc(w, WM_NCHITTEST, 0, MAKELPARAM(150, 105))), HTNOWHERE);
  EXPECT_EQ(hitAt(w, 150, 105), HTCAPTION);
  EXPECT_GT(painted, 0);
  EXPECT_EQ(h.pixel(150, 105), RGB(255, 0, 255));
  EXPECT_EQ(h.pixel(100, 105), GetSysColor(COLOR_WINDOWFRAME));  // the border stays DefWindowProc's
  // Its caption moves the window like a standard one.
  ASSERT_TRUE(h.drag_frame(w, HTCAPTION, 30, 40));
  RECT wr = windowRect(w);
  EXPECT_EQ(wr.left, 130);
  EXPECT_EQ(wr.top, 140);
  // A new caption size takes effect through SWP_DRAWFRAME, without a move or a size.
  size = 20;
  SetWindowPos(w, HWND(), 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_DRAWFRAME);
  EXPECT_EQ(clientOnScreen(w).top, 141 + 20);
  EXPECT_EQ(windowRect(w).top, 140);
}

TEST_F(NonClientTest, DraggingTheCaptionMovesAndAVetoKeepsThePlace) {
  HWND w = top("mover", {100, 100, 300, 250}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  h.pump();
  auto& spy = h.spy(w, [](UINT m) { return m == WM_MOVE || m == WM_SIZE; });
  ASSERT_TRUE(h.drag_frame(w, HTCAPTION, 50, -30));
  RECT r = windowRect(w);
  EXPECT_EQ(r.left, 150);
  EXPECT_EQ(r.top, 70);
  EXPECT_EQ(r.right - r.left, 200);
  EXPECT_EQ(spy.names(), (std::vector<std::string>{"WM_MOVE"}));       // one SetWindowPos, no size change
  EXPECT_EQ(h.pixel(200, 70 + 10), GetSysColor(COLOR_ACTIVECAPTION));  // the outline is gone again
  EXPECT_FALSE(GetCapture());

  // A WM_WINDOWPOSCHANGING handler that adds SWP_NOMOVE refuses the move.
  on(w, [](HWND, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (msg == WM_WINDOWPOSCHANGING) lparam_as<WINDOWPOS*>(lParam)->flags |= SWP_NOMOVE;
    return std::nullopt;
  });
  ASSERT_TRUE(h.drag_frame(w, HTCAPTION, -80, 60));
  r = windowRect(w);
  EXPECT_EQ(r.left, 150);
  EXPECT_EQ(r.top, 70);
}

TEST_F(NonClientTest, DraggingTheFrameSizesWithinTheTrackingLimits) {
  HWND w = top("sizer", {100, 100, 300, 250}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  on(w, [](HWND, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (msg == WM_GETMINMAXINFO) {
      auto* mm = lparam_as<MINMAXINFO*>(lParam);
      mm->ptMinTrackSize = POINT{150, 120};
      mm->ptMaxTrackSize = POINT{400, 300};
      return 0;
    }
    return std::nullopt;
  });
  h.pump();
  struct Case {
    int hit, dx, dy;
    RECT expected;
  };
  const Case cases[] = {
      {HTBOTTOMRIGHT, 40, 30, {100, 100, 340, 280}},
      {HTLEFT, -20, 99, {80, 100, 340, 280}},  // only the left edge moves
      {HTTOP, 0, 500, {80, 160, 340, 280}},    // the minimum height holds the top
      {HTRIGHT, 900, 0, {80, 160, 480, 280}},  // the maximum width holds the right
      {HTTOPLEFT, 10, -20, {90, 140, 480, 280}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(h.drag_frame(w, c.hit, c.dx, c.dy)) << c.hit;
    RECT r = windowRect(w);
    EXPECT_EQ(r.left, c.expected.left) << c.hit;
    EXPECT_EQ(r.top, c.expected.top) << c.hit;
    EXPECT_EQ(r.right, c.expected.right) << c.hit;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.hit;
  }
  RECT cr;
  GetClientRect(w, &cr);
  EXPECT_EQ(cr.right, 390 - 8);  // the client follows the new size
}

TEST_F(NonClientTest, MoveAndSizeFromTheKeyboard) {
  HWND w = top("keys", {100, 100, 300, 250}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  h.pump();
  struct Case {
    UINT command;
    std::vector<int> keys;
    RECT expected;
  };
  const Case cases[] = {
      {SC_MOVE, {VK_RIGHT, VK_RIGHT, VK_DOWN, VK_RETURN}, {116, 108, 316, 258}},
      {SC_MOVE, {VK_LEFT, VK_UP, VK_ESCAPE}, {116, 108, 316, 258}},  // Esc cancels
      {SC_SIZE,
       {VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RETURN},
       {116, 108, 332, 258}},  // first arrow picks the edge
      {SC_SIZE, {VK_UP, VK_UP, VK_RETURN}, {116, 100, 332, 258}},
  };
  for (const Case& c : cases) {
    for (int vk : c.keys) h.key_down(vk), h.key_up(vk);
    PostMessage(w, WM_SYSCOMMAND, c.command, 0);
    h.pump();
    RECT r = windowRect(w);
    EXPECT_EQ(r.left, c.expected.left) << c.command;
    EXPECT_EQ(r.top, c.expected.top) << c.command;
    EXPECT_EQ(r.right, c.expected.right) << c.command;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.command;
    EXPECT_FALSE(GetCapture());
  }
  // A maximised window is neither moved nor sized.
  ShowWindow(w, SW_SHOWMAXIMIZED);
  h.key_down(VK_RIGHT), h.key_up(VK_RIGHT), h.key_down(VK_RETURN), h.key_up(VK_RETURN);
  SendMessage(w, WM_SYSCOMMAND, SC_MOVE, 0);
  h.pump();
  EXPECT_EQ(windowRect(w).left, 0);
}

TEST_F(NonClientTest, CaptionButtonsAndDoubleClicks) {
  HWND w = top("buttons", {100, 100, 300, 250}, WS_OVERLAPPEDWINDOW | WS_VISIBLE, HWND(), "DblWnd");
  h.pump();
  HWND screen = GetDesktopWindow();  // its client coordinates are screen coordinates
  auto clickScreen = [&](int x, int y) { h.click(screen, POINT{int16_t(x), int16_t(y)}); };
  // Maximise button (x 278-295), pressed and released outside it: nothing.
  h.drag_screen(POINT{285, 110}, POINT{200, 110});
  EXPECT_FALSE(IsZoomed(w));
  h.clock().advance(1000);  // not a double click
  clickScreen(285, 110);
  EXPECT_TRUE(IsZoomed(w));
  RECT r = windowRect(w);
  EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXSCREEN));
  // The same button now restores (the window fills the screen: its frame starts at 0).
  h.clock().advance(1000);
  clickScreen(GetSystemMetrics(SM_CXSCREEN) - 10, 10);
  EXPECT_FALSE(IsZoomed(w));
  EXPECT_EQ(windowRect(w).left, 100);
  // A double click on the caption maximises, another restores.
  h.clock().advance(1000);
  h.double_click(w, POINT{100, -10});
  EXPECT_TRUE(IsZoomed(w));
  h.clock().advance(1000);
  h.double_click(w, POINT{100, -10});
  EXPECT_FALSE(IsZoomed(w));
  // Minimise button (x 259-276).
  h.clock().advance(1000);
  clickScreen(265, 110);
  EXPECT_TRUE(IsIconic(w));
  ShowWindow(w, SW_RESTORE);
  // A double click on the system box closes (there is no menu module here to open it first).
  h.clock().advance(1000);
  h.double_click(screen, POINT{110, 110});
  EXPECT_FALSE(IsWindow(w));
}

TEST_F(NonClientTest, MenuHooksGetTheBarTheSystemMenuAndTheKeys) {
  HookLog log;
  installRecordingHooks(log);
  HWND w = CreateWindow("TestWnd", "menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200, HWND(),
                        HMENU(1), HINSTANCE(), nullptr);
  h.pump();
  EXPECT_EQ(h.pixel(200, 130), RGB(0, 255, 0));  // the bar painted by the hook
  h.click(w, POINT{50, -10});                    // on the bar (client top is y 141)
  h.click(GetDesktopWindow(), POINT{110, 110});  // on the system box
  h.key(VK_MENU);                                // Alt alone
  h.key('F', plat::testing::Alt);                // Alt+F
  h.key(VK_SPACE, plat::testing::Alt);
  h.key_down(VK_MENU), h.key_down('X'), h.key_up('X'), h.key_up(VK_MENU);  // Alt used with a key: no bar
  h.pump();
  DestroyWindow(w);
  EXPECT_EQ(log.calls,
            (std::vector<std::string>{"bar 154,131 0", "sys 110,110", "bar -1,-1 0", "bar -1,-1 102",
                                      "sys -1,-1", "bar -1,-1 120", "destroyed"}));

  // Without WS_SYSMENU, Alt+Space opens nothing and Alt alone enters the bar only.
  log.calls.clear();
  HWND bare = CreateWindow("TestWnd", "bare", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 100, 100, HWND(),
                           HMENU(), HINSTANCE(), nullptr);
  h.pump();
  h.key(VK_SPACE, plat::testing::Alt);
  h.key(VK_MENU);
  h.pump();
  DestroyWindow(bare);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"destroyed"}));
}

TEST_F(NonClientTest, FramePixelsFollowActivation) {
  HWND a = top("first", {100, 100, 300, 250}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  h.pump();
  EXPECT_EQ(h.pixel(150, 110), GetSysColor(COLOR_ACTIVECAPTION));
  EXPECT_EQ(h.pixel(102, 200), GetSysColor(COLOR_ACTIVEBORDER));
  EXPECT_EQ(h.pixel(100, 200), GetSysColor(COLOR_WINDOWFRAME));
  HWND b = top("second", {400, 100, 600, 250}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  h.pump();
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_EQ(h.pixel(150, 110), GetSysColor(COLOR_INACTIVECAPTION));
  EXPECT_EQ(h.pixel(450, 110), GetSysColor(COLOR_ACTIVECAPTION));
  SetActiveWindow(a);
  h.pump();
  EXPECT_EQ(h.pixel(150, 110), GetSysColor(COLOR_ACTIVECAPTION));
  EXPECT_EQ(h.pixel(450, 110), GetSysColor(COLOR_INACTIVECAPTION));
}

TEST_F(NonClientTest, TheWindowDcCoversTheWholeWindow) {
  HWND w = top("dc", {100, 100, 300, 250}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  h.pump();
  HDC dc = GetWindowDC(w);
  RECT all{0, 0, 200, 150};
  HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
  FillRect(dc, &all, b);
  DeleteObject(b);
  ReleaseDC(w, dc);
  EXPECT_EQ(h.pixel(100, 100), RGB(1, 2, 3));  // the frame
  EXPECT_EQ(h.pixel(150, 110), RGB(1, 2, 3));  // the caption
  EXPECT_EQ(h.pixel(200, 200), RGB(1, 2, 3));  // and the client area
  EXPECT_NE(h.pixel(300, 200), RGB(1, 2, 3));  // nothing outside
}

// The classic look on a small screen, compared pixel by pixel with a picture checked by eye
// once (CORVANE_UPDATE_GOLDEN=1 writes it again). Captions carry no text: the picture does not
// depend on a font.
TEST(NonClientGolden, ClassicFramesAndCaptions) {
  plat::testing::Harness h({.screen = {360, 240}});
  WNDCLASS wc;
  wc.lpfnWndProc = DefWindowProc;
  wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
  wc.lpszClassName = "GoldWnd";
  RegisterClass(&wc);
  auto make = [](DWORD style, int x, int y, int cx, int cy) {
    return CreateWindow("GoldWnd", "", style | WS_VISIBLE, x, y, cx, cy, HWND(), HMENU(), HINSTANCE(),
                        nullptr);
  };
  make(WS_POPUP | WS_DLGFRAME, 10, 150, 120, 70);                                // dialog frame, inactive
  make(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 150, 150, 190, 70);  // border, min box only
  HWND big = make(WS_OVERLAPPEDWINDOW, 20, 10, 240, 120);                        // thick frame, active
  h.pump();
  ASSERT_EQ(GetActiveWindow(), big);
  std::string golden = std::string(CORVANE_TEST_DATA) + "/classic_frames.png";
  EXPECT_EQ(h.compare_png(golden), 0) << "compare with " << golden;
}

}  // namespace
}  // namespace wmtest
