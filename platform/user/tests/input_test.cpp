// Input routing: activation on click with its packing, capture and WM_CANCELMODE,
// double-click synthesis, WindowFromPoint, keyboard state and TranslateMessage, hooks.
#include "fixture.h"

namespace wmtest {
namespace {

class InputTest : public WmTest {};

TEST_F(InputTest, ClickOnInactiveWindowDeactivatesTheOldAndActivatesTheNew) {
  HWND a = top("a", {0, 0, 100, 100});
  HWND b = top("b", {200, 0, 300, 100});
  h.pump();
  ASSERT_EQ(GetActiveWindow(), b);
  auto& spy = h.spy(HWND(), [](UINT m) {
    return m == WM_MOUSEACTIVATE || m == WM_NCACTIVATE || m == WM_ACTIVATE || m == WM_SETFOCUS ||
           m == WM_KILLFOCUS || m == WM_LBUTTONDOWN;
  });
  h.click(a, {10, 10});
  struct Row {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
  };
  const Row expected[] = {
      {a, WM_MOUSEACTIVATE, a.value, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)},
      {b, WM_NCACTIVATE, FALSE, 0},
      {b, WM_ACTIVATE, WA_INACTIVE, MAKELPARAM(a.value, 0)},
      {a, WM_NCACTIVATE, TRUE, 0},
      {a, WM_ACTIVATE, WA_CLICKACTIVE, MAKELPARAM(b.value, 0)},
      {b, WM_KILLFOCUS, a.value, 0},
      {a, WM_SETFOCUS, b.value, 0},
      {a, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10)},
  };
  ASSERT_EQ(spy.events().size(), std::size(expected)) << ::testing::PrintToString(spy.names());
  for (size_t i = 0; i < std::size(expected); ++i) {
    const auto& e = spy.events()[i];
    EXPECT_EQ(e.hwnd, expected[i].hwnd) << i;
    EXPECT_EQ(e.message, expected[i].msg) << i;
    EXPECT_EQ(e.wParam, expected[i].wParam) << i;
    EXPECT_EQ(e.lParam, expected[i].lParam) << i;
  }
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(h.top_level().front(), a);
}

TEST_F(InputTest, CaptureTakesEveryMouseMessageUntilReleasedOrCancelled) {
  HWND a = top("a", {0, 0, 100, 100}, WS_POPUP | WS_VISIBLE);
  HWND b = top("b", {200, 0, 300, 100}, WS_POPUP | WS_VISIBLE);
  h.pump();
  SetCapture(a);
  auto& spy = h.spy(HWND(), [](UINT m) { return m == WM_MOUSEMOVE || m == WM_LBUTTONDOWN; });
  h.mouse_move({250, 50});  // over b
  ASSERT_EQ(spy.events().size(), 1u);
  EXPECT_EQ(spy.events()[0].hwnd, a);
  EXPECT_EQ(spy.events()[0].lParam, MAKELPARAM(250, 50));  // a's client coordinates
  SendMessage(a, WM_CANCELMODE, 0, 0);                     // what a modal loop sends first
  EXPECT_FALSE(GetCapture());
  spy.clear();
  h.mouse_button(plat::testing::Button::Left, true);
  h.mouse_button(plat::testing::Button::Left, false);
  ASSERT_FALSE(spy.events().empty());
  EXPECT_EQ(spy.events()[0].hwnd, b);
  SetCapture(b);
  DestroyWindow(b);
  EXPECT_FALSE(GetCapture());
}

TEST_F(InputTest, DoubleClicksNeedTheClassStyleTimeDistanceAndSameWindow) {
  struct Case {
    const char* name;
    const char* cls;
    uint32_t gapMs;
    int dx;
    bool expectDouble;
  };
  const Case cases[] = {
      {"quick", "DblWnd", 100, 0, true},
      {"at the limit", "DblWnd", 500, 2, true},
      {"too slow", "DblWnd", 501, 0, false},
      {"too far", "DblWnd", 100, 3, false},
      {"no class style", "TestWnd", 100, 0, false},
  };
  for (const Case& c : cases) {
    HWND w = top("w", {0, 0, 200, 200}, WS_POPUP | WS_VISIBLE, HWND(), c.cls);
    h.pump();
    auto& spy = h.spy(w, [](UINT m) { return m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK; });
    h.clock().advance(1000);
    h.click(w, {50, 50});
    h.clock().advance(c.gapMs);
    h.click(w, {int16_t(50 + c.dx), 50});
    std::vector<UINT> expected = {WM_LBUTTONDOWN, UINT(c.expectDouble ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN)};
    EXPECT_EQ(spy.messages(), expected) << c.name;
    DestroyWindow(w);
  }
  // A third click after a double click starts again.
  HWND w = top("w", {0, 0, 200, 200}, WS_POPUP | WS_VISIBLE, HWND(), "DblWnd");
  auto& spy = h.spy(w, [](UINT m) { return m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK; });
  h.click(w, {5, 5});
  h.click(w, {5, 5});
  h.click(w, {5, 5});
  EXPECT_EQ(spy.messages(), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}));
  // A second click on another window is a single click.
  HWND other = top("o", {300, 0, 400, 100}, WS_POPUP | WS_VISIBLE, HWND(), "DblWnd");
  auto& spy2 = h.spy(other, [](UINT m) { return m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK; });
  h.click(w, {99, 50});
  h.click(other, {0, 50});
  EXPECT_EQ(spy2.messages(), (std::vector<UINT>{WM_LBUTTONDOWN}));
}

TEST_F(InputTest, WindowFromPointSkipsHiddenDisabledAndTransparentWindows) {
  HWND back = top("back", {0, 0, 300, 300}, WS_POPUP | WS_VISIBLE);
  HWND front = top("front", {0, 0, 100, 100}, WS_POPUP | WS_VISIBLE);
  HWND hidden = child(back, 1, {150, 0, 250, 100}, WS_CHILD);
  HWND disabled = child(back, 2, {150, 150, 250, 250}, WS_CHILD | WS_VISIBLE | WS_DISABLED);
  HWND transparent = child(back, 3, {0, 150, 100, 250});
  HWND under = child(back, 4, {0, 150, 100, 250});
  on(transparent, [](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_NCHITTEST) return HTTRANSPARENT;
    return std::nullopt;
  });
  SetWindowPos(transparent, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  struct Case {
    POINT pt;
    HWND expected;
  };
  const Case cases[] = {
      {{50, 50}, front},
      {{200, 50}, back},   // hidden child
      {{200, 200}, back},  // disabled child
      {{50, 200}, under},  // transparent child
      {{500, 500}, GetDesktopWindow()},
  };
  for (const Case& c : cases) EXPECT_EQ(WindowFromPoint(c.pt), c.expected) << c.pt.x << "," << c.pt.y;
  ShowWindow(front, SW_HIDE);
  EXPECT_EQ(WindowFromPoint(POINT{50, 50}), back);
  EXPECT_EQ(ChildWindowFromPoint(back, POINT{200, 50}), hidden);  // does not skip hidden windows
  (void)disabled;
}

TEST_F(InputTest, ConsecutiveMouseMovesMergeIntoTheLast) {
  HWND w = top("w", {0, 0, 200, 200}, WS_POPUP | WS_VISIBLE);
  h.pump();
  auto& spy = h.spy(w, [](UINT m) { return m == WM_MOUSEMOVE || m == WM_LBUTTONDOWN; });
  backend::InputEvent move;
  move.kind = backend::EventKind::MouseMove;
  for (int x = 10; x <= 50; x += 10) {
    move.x = x;
    move.y = 5;
    h.headless().inject(move);
  }
  backend::InputEvent down;
  down.kind = backend::EventKind::MouseButton;
  down.button = backend::MouseButton::Left;
  down.down = true;
  down.x = 50;
  down.y = 5;
  h.headless().inject(down);
  move.x = 60;
  h.headless().inject(move);
  h.pump();
  ASSERT_EQ(spy.events().size(), 3u);
  EXPECT_EQ(spy.events()[0].lParam, MAKELPARAM(50, 5));  // one move, at the last point
  EXPECT_EQ(spy.events()[1].message, UINT(WM_LBUTTONDOWN));
  EXPECT_EQ(spy.events()[2].lParam, MAKELPARAM(60, 5));  // a move after a click stays its own
}

TEST_F(InputTest, DisabledWindowsGetNoMouseInput) {
  HWND w = top("w", {0, 0, 100, 100}, WS_POPUP | WS_VISIBLE);
  HWND c = child(w, 1, {0, 0, 50, 50});
  h.pump();
  auto& spy = h.spy(HWND(), [](UINT m) { return m == WM_LBUTTONDOWN; });
  EnableWindow(c, FALSE);
  h.click(c, {10, 10});
  ASSERT_EQ(spy.events().size(), 1u);
  EXPECT_EQ(spy.events()[0].hwnd, w);  // the parent takes the click
  EnableWindow(w, FALSE);
  spy.clear();
  h.click(w, {60, 60});
  EXPECT_TRUE(spy.events().empty());
}

TEST_F(InputTest, KeyboardStateTranslationAndPacking) {
  HWND w = top("w", {0, 0, 100, 100});
  h.pump();
  SetFocus(w);
  auto& spy = h.spy(w, [](UINT m) { return m >= WM_KEYFIRST && m <= WM_KEYLAST; });
  h.type("aB");
  std::vector<UINT> expected = {WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_KEYDOWN,
                                WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_KEYUP};
  EXPECT_EQ(spy.messages(), expected);
  ASSERT_EQ(spy.events().size(), expected.size());
  EXPECT_EQ(spy.events()[1].wParam, 'a');
  EXPECT_EQ(spy.events()[5].wParam, 'B');
  LPARAM down = spy.events()[0].lParam, up = spy.events()[2].lParam;
  EXPECT_EQ(LOWORD(down), 1);               // repeat count
  EXPECT_EQ((HIWORD(down) & 0xFF), 0x1E);   // scan code of A
  EXPECT_EQ((uint32_t(up) >> 30) & 3, 3u);  // previous state and transition
  EXPECT_EQ((uint32_t(down) >> 30) & 3, 0u);

  spy.clear();
  h.key('X', plat::testing::Alt);
  std::vector<UINT> alt = {WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP, WM_SYSKEYUP};
  EXPECT_EQ(spy.messages(), alt);
  EXPECT_TRUE(uint32_t(spy.events()[1].lParam) & (1u << 29));  // Alt context

  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0);
  h.key(VK_CAPITAL);
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 0x8000, 0);
  spy.clear();
  h.type("c");
  EXPECT_EQ(spy.events()[1].wParam, 'C');  // caps lock
  h.key(VK_CAPITAL);
  h.key_down(VK_SHIFT);
  h.pump();
  EXPECT_NE(GetKeyState(VK_SHIFT) & 0x8000, 0);
  EXPECT_NE(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);
  h.key_up(VK_SHIFT);
  h.pump();
  EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
}

TEST_F(InputTest, BackEndCharacterWinsOverTheUsLayout) {
  HWND w = top("w", {0, 0, 100, 100});
  h.pump();
  SetFocus(w);
  auto& spy = h.spy(w, [](UINT m) { return m == WM_CHAR; });
  h.key_down(0xDE, char(0xE4));  // a layout key that makes a-umlaut
  h.key_up(0xDE);
  h.pump();
  ASSERT_EQ(spy.events().size(), 1u);
  EXPECT_EQ(spy.events()[0].wParam, 0xE4);
}

TEST_F(InputTest, ClickOnTheDisabledOwnerOfAModalPopupActivatesThePopup) {
  HWND owner = top("owner", {0, 0, 300, 300});
  HWND dialog = top("dialog", {400, 0, 500, 100}, WS_POPUP | WS_CAPTION | WS_VISIBLE, owner);
  EnableWindow(owner, FALSE);
  HWND other = top("other", {600, 0, 700, 100});
  h.pump();
  ASSERT_EQ(GetActiveWindow(), other);
  auto& spy = h.spy(owner, [](UINT m) { return m == WM_LBUTTONDOWN || m == WM_MOUSEACTIVATE; });
  h.click(owner, {50, 50});
  EXPECT_TRUE(spy.events().empty());
  EXPECT_EQ(GetActiveWindow(), dialog);
  // The refused click beeps: MessageBeep rings the back end's bell with its type.
  MessageBeep(MB_ICONEXCLAMATION);
  EXPECT_EQ(h.headless().rings(), (std::vector<unsigned>{0, MB_ICONEXCLAMATION}));
  // When the popup goes, activation returns to its owner.
  EnableWindow(owner, TRUE);
  DestroyWindow(dialog);
  EXPECT_EQ(GetActiveWindow(), owner);
}

LRESULT journal(int code, WPARAM, LPARAM lParam);
std::vector<EVENTMSG> g_journal;
HHOOK g_journalHook;
LRESULT journal(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) g_journal.push_back(*lparam_as<EVENTMSG*>(lParam));
  return CallNextHookEx(g_journalHook, code, wParam, lParam);
}
std::vector<std::pair<int, HWND>> g_shell;
HHOOK g_shellHooks[2];
LRESULT shellHook1(int code, WPARAM wParam, LPARAM lParam) {
  g_shell.emplace_back(code * 10 + 1, HWND(wParam));
  return CallNextHookEx(g_shellHooks[0], code, wParam, lParam);
}
LRESULT shellHook2(int code, WPARAM wParam, LPARAM lParam) {
  g_shell.emplace_back(code * 10 + 2, HWND(wParam));
  return CallNextHookEx(g_shellHooks[1], code, wParam, lParam);
}

TEST_F(InputTest, JournalHookSeesEveryInputEventAsItIsRetrieved) {
  g_journal.clear();
  HWND w = top("w", {0, 0, 100, 100});
  h.pump();
  g_journalHook = SetWindowsHookEx(WH_JOURNALRECORD, journal, HINSTANCE(), HTASK());
  ASSERT_TRUE(g_journalHook);
  h.key('Q');
  h.click(w, {5, 5});
  std::vector<UINT> msgs;
  for (const auto& e : g_journal) msgs.push_back(e.message);
  EXPECT_EQ(msgs, (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP, WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}));
  EXPECT_EQ(g_journal[0].paramL & 0xFF, UINT('Q'));
  EXPECT_EQ(g_journal[0].paramL >> 8, 0x10u);  // scan code
  POINT pt{5, 5};
  ClientToScreen(w, &pt);
  EXPECT_EQ(g_journal[3].paramL, UINT(pt.x));
  EXPECT_TRUE(UnhookWindowsHookEx(g_journalHook));
  EXPECT_FALSE(UnhookWindowsHookEx(g_journalHook));
}

TEST_F(InputTest, ShellHooksSeeUnownedTopLevelWindowsLastInstalledFirst) {
  g_shell.clear();
  g_shellHooks[1] = SetWindowsHookEx(WH_SHELL, shellHook2, HINSTANCE(), HTASK());
  g_shellHooks[0] = SetWindowsHookEx(WH_SHELL, shellHook1, HINSTANCE(), HTASK());
  HWND w = top("w", {0, 0, 100, 100});
  child(w, 1, {0, 0, 10, 10});
  HWND owned = top("owned", {0, 0, 10, 10}, WS_POPUP, w);
  DestroyWindow(owned);
  DestroyWindow(w);
  using P = std::pair<int, HWND>;
  EXPECT_EQ(g_shell, (std::vector<P>{{HSHELL_WINDOWCREATED * 10 + 1, w},
                                     {HSHELL_WINDOWCREATED * 10 + 2, w},
                                     {HSHELL_WINDOWDESTROYED * 10 + 1, w},
                                     {HSHELL_WINDOWDESTROYED * 10 + 2, w}}));
  UnhookWindowsHookEx(g_shellHooks[0]);
  UnhookWindowsHookEx(g_shellHooks[1]);
}

TEST_F(InputTest, ModalLoopsCancelTheCaptureAndTellTheJournal) {
  HWND w = top("w", {0, 0, 100, 100});
  SetCapture(w);
  auto& spy = h.spy(w, [](UINT m) { return m == WM_CANCELMODE; });
  w16x::CancelModeForModal();
  EXPECT_EQ(spy.events().size(), 1u);
  EXPECT_FALSE(GetCapture());
  static std::vector<int> codes;
  codes.clear();
  HHOOK hook = SetWindowsHookEx(
      WH_JOURNALRECORD, [](int code, WPARAM, LPARAM) -> LRESULT { return codes.push_back(code), 0; },
      HINSTANCE(), HTASK());
  w16x::JournalSystemModal(true);
  w16x::JournalSystemModal(false);
  EXPECT_EQ(codes, (std::vector<int>{HC_SYSMODALON, HC_SYSMODALOFF}));
  UnhookWindowsHookEx(hook);
}

LRESULT (*g_desktopPrev)(HWND, UINT, WPARAM, LPARAM);
std::vector<POINT> g_desktopClicks;
LRESULT desktopSubclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_RBUTTONDOWN) g_desktopClicks.push_back(MAKEPOINT(lParam));
  return CallWindowProc(g_desktopPrev, hwnd, msg, wParam, lParam);
}

TEST_F(InputTest, TheDesktopCanBeSubclassedAndGetsRightClicksOnEmptyScreen) {
  g_desktopClicks.clear();
  HWND desk = GetDesktopWindow();
  g_desktopPrev = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(desk, GWL_WNDPROC, reinterpret_cast<intptr_t>(desktopSubclass)));
  ASSERT_TRUE(g_desktopPrev);
  HWND w = top("w", {0, 0, 100, 100}, WS_POPUP | WS_VISIBLE);
  h.pump();
  h.click(desk, {500, 400}, plat::testing::Button::Right);
  h.click(w, {10, 10}, plat::testing::Button::Right);  // a window is in the way
  ASSERT_EQ(g_desktopClicks.size(), 1u);
  EXPECT_EQ(g_desktopClicks[0].x, 500);
  char cls[16];
  GetClassName(desk, cls, sizeof cls);
  EXPECT_STREQ(cls, "#32769");
  SetWindowLongPtr(desk, GWL_WNDPROC, reinterpret_cast<intptr_t>(g_desktopPrev));
}

TEST_F(InputTest, ClassCursorReachesTheBackEndWhenThePointerEnters) {
  gdi::IconImage img;
  img.width = img.height = 16;  // smaller than the system arrow, to tell them apart
  img.hotX = img.hotY = 3;
  img.andMask.assign(16 * 16, 1);
  img.image = gdi::Surface(16, 16, 0);
  HCURSOR cursor = gdi::createCursorFromImage(img);
  ASSERT_TRUE(cursor);
  WNDCLASS wc;
  wc.lpfnWndProc = DefWindowProc;
  wc.hCursor = cursor;
  wc.lpszClassName = "WithCursor";
  RegisterClass(&wc);
  HWND w = CreateWindow("WithCursor", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, HWND(), HMENU(), HINSTANCE(),
                        nullptr);
  h.mouse_move({500, 500});  // over the desktop: the arrow of the platform's resources
  EXPECT_EQ(h.headless().cursorWidth(), 32);
  h.mouse_move({10, 10});
  EXPECT_EQ(h.headless().cursorWidth(), 16);
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_FALSE(h.headless().cursorVisible());
  EXPECT_EQ(ShowCursor(TRUE), 0);
  EXPECT_TRUE(h.headless().cursorVisible());
  DestroyWindow(w);
  UnregisterClass("WithCursor", HINSTANCE());
  SetCursor(HCURSOR());
  DestroyCursor(cursor);
}

TEST_F(InputTest, BroadcastReachesEveryTopLevelWindow) {
  HWND a = top("a", {0, 0, 10, 10}, WS_POPUP);
  HWND b = top("b", {0, 0, 10, 10}, WS_POPUP);
  HWND c = child(a, 1, {0, 0, 5, 5});
  auto& spy = h.spy(HWND(), [](UINT m) { return m == WM_USER + 3; });
  PostMessage(HWND_BROADCAST, WM_USER + 3, 0, 0);
  SendMessage(HWND_BROADCAST, WM_USER + 3, 1, 0);
  h.pump();
  std::vector<HWND> got;
  for (const auto& e : spy.events()) got.push_back(e.hwnd);
  EXPECT_EQ(got, (std::vector<HWND>{b, a, b, a}));
  (void)c;
}

TEST_F(InputTest, QuitRequestAsksEveryWindowAndEndsTheSessionOnlyWhenAllAgree) {
  HWND a = top("a", {0, 0, 100, 100});
  HWND b = top("b", {0, 0, 100, 100});
  bool refuse = true;
  auto& spy = h.spy(HWND(), [](UINT m) { return m == WM_QUERYENDSESSION || m == WM_ENDSESSION; });
  on(b, [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_QUERYENDSESSION) return refuse ? 0 : 1;
    return std::nullopt;
  });
  h.request_quit();
  EXPECT_FALSE(h.pump());
  EXPECT_EQ(spy.messages(), (std::vector<UINT>{WM_QUERYENDSESSION}));  // b is on top and refuses
  refuse = false;
  spy.clear();
  h.request_quit();
  EXPECT_TRUE(h.pump());
  EXPECT_EQ(spy.messages(),
            (std::vector<UINT>{WM_QUERYENDSESSION, WM_QUERYENDSESSION, WM_ENDSESSION, WM_ENDSESSION}));
  MSG m;
  EXPECT_FALSE(GetMessage(&m, HWND(), 0, 0));
  (void)a;
}

}  // namespace
}  // namespace wmtest
