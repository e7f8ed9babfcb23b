// Windows and classes: creation and destruction sequences, handle quarantine, subclass
// and superclass chains, extra bytes and pointer slots, Z-order and the tree queries.
#include <cstring>

#include "fixture.h"

namespace wmtest {
namespace {

class WindowsTest : public WmTest {};

std::vector<std::string> namesOf(const plat::testing::MessageSpy& spy) {
  return spy.names();
}

TEST_F(WindowsTest, CreationSendsItsMessagesInOrder) {
  auto& spy = h.spy();
  HWND w = top("main", {10, 10, 210, 110}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ASSERT_TRUE(w);
  std::vector<std::string> seq;
  for (const auto& e : spy.events())
    if (e.hwnd == w && e.message != WM_NCHITTEST && e.message != WM_SETCURSOR)
      seq.push_back(w16x::MessageName(e.message));
  std::vector<std::string> expected = {
      "WM_GETMINMAXINFO", "WM_NCCREATE",   "WM_NCCALCSIZE",        "WM_CREATE",           "WM_SIZE",
      "WM_MOVE",          "WM_SHOWWINDOW", "WM_WINDOWPOSCHANGING", "WM_WINDOWPOSCHANGED", "WM_NCACTIVATE",
      "WM_ACTIVATE",      "WM_SETFOCUS"};
  EXPECT_EQ(seq, expected);
  EXPECT_EQ(GetActiveWindow(), w);
  RECT rc;
  GetClientRect(w, &rc);
  EXPECT_EQ(rc.right, 200 - 2 * 4);              // thick frame on both sides
  EXPECT_EQ(rc.bottom, 100 - 2 * 4 - (20 - 1));  // frame and caption
}

TEST_F(WindowsTest, CreateReturningMinusOneDestroysTheWindow) {
  HWND seen;
  nextHandler() = [&](HWND hw, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    seen = hw;
    if (msg == WM_CREATE) return -1;
    return std::nullopt;
  };
  auto& spy = h.spy(HWND(), [](UINT m) { return m == WM_DESTROY || m == WM_NCDESTROY; });
  EXPECT_FALSE(top("bad", {0, 0, 50, 50}));
  EXPECT_FALSE(IsWindow(seen));
  EXPECT_EQ(namesOf(spy), (std::vector<std::string>{"WM_DESTROY", "WM_NCDESTROY"}));
}

TEST_F(WindowsTest, DestructionGoesOwnedFirstThenDestroyDownAndNcDestroyUp) {
  HWND owner = top("owner", {0, 0, 300, 300});
  HWND c1 = child(owner, 1, {0, 0, 50, 50});
  HWND c2 = child(c1, 2, {0, 0, 20, 20});
  HWND popup = top("popup", {50, 50, 100, 100}, WS_POPUP | WS_VISIBLE, owner);
  h.pump();
  std::vector<std::string> log;
  auto label = [&](HWND x) { return x == owner ? "owner" : x == c1 ? "c1" : x == c2 ? "c2" : "popup"; };
  for (HWND x : {owner, c1, c2, popup})
    on(x, [&, x](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (msg == WM_DESTROY) log.push_back(std::string("D ") + label(x));
      if (msg == WM_NCDESTROY) log.push_back(std::string("N ") + label(x));
      return std::nullopt;
    });
  ASSERT_TRUE(DestroyWindow(owner));
  EXPECT_EQ(log, (std::vector<std::string>{"D popup", "N popup", "D owner", "D c1", "D c2", "N c2", "N c1",
                                           "N owner"}));
  for (HWND x : {owner, c1, c2, popup}) EXPECT_FALSE(IsWindow(x));
  EXPECT_TRUE(user::checkInvariants());
}

TEST_F(WindowsTest, WindowMayDestroyItselfFromItsOwnProcedure) {
  HWND w = top("w", {0, 0, 100, 100});
  on(w, [](HWND hw, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_USER) {
      DestroyWindow(hw);
      return 5;
    }
    return std::nullopt;
  });
  EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 5);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(DestroyWindow(w));
}

TEST_F(WindowsTest, ADyingWindowTakesNoNewChildren) {
  HWND p = top("p", {0, 0, 100, 100});
  HWND made;
  on(p, [&](HWND hw, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_DESTROY) made = child(hw, 9, {0, 0, 10, 10});
    return std::nullopt;
  });
  DestroyWindow(p);
  EXPECT_FALSE(made);
  EXPECT_EQ(user::liveWindowCount(), 0u);
}

TEST_F(WindowsTest, HandlesOfDestroyedWindowsAreNotReusedAtOnce) {
  std::vector<HWND> dead;
  for (int i = 0; i < 50; ++i) {
    HWND w = top("w", {0, 0, 10, 10}, WS_POPUP);
    dead.push_back(w);
    DestroyWindow(w);
  }
  for (int i = 0; i < 200; ++i) {
    HWND w = top("n", {0, 0, 10, 10}, WS_POPUP);
    for (HWND d : dead) ASSERT_NE(w.value, d.value);
    DestroyWindow(w);
  }
}

LRESULT baseProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER) return LRESULT(wParam) * 10 + 1;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}
WNDPROC g_superBase;
LRESULT superProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER) return CallWindowProc(g_superBase, hwnd, msg, wParam, lParam) * 10 + 2;
  return CallWindowProc(g_superBase, hwnd, msg, wParam, lParam);
}
WNDPROC g_sub1Prev, g_sub2Prev;
LRESULT sub1(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER) return CallWindowProc(g_sub1Prev, hwnd, msg, wParam, lParam) * 10 + 3;
  return CallWindowProc(g_sub1Prev, hwnd, msg, wParam, lParam);
}
LRESULT sub2(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER) return CallWindowProc(g_sub2Prev, hwnd, msg, wParam, lParam) * 10 + 4;
  if (msg == WM_GETTEXT) {  // answers GetWindowText itself
    std::strncpy(reinterpret_cast<char*>(lParam), "sub2", wParam);
    return 4;
  }
  return CallWindowProc(g_sub2Prev, hwnd, msg, wParam, lParam);
}

TEST_F(WindowsTest, SuperclassAndSubclassChainsForwardInOrder) {
  WNDCLASS base;
  base.lpfnWndProc = baseProc;
  base.cbWndExtra = 6;
  base.lpszClassName = "BaseBox";
  ASSERT_TRUE(RegisterClass(&base));
  WNDCLASS info;
  ASSERT_TRUE(GetClassInfo(HINSTANCE(), "basebox", &info));  // names ignore case
  g_superBase = info.lpfnWndProc;
  info.lpfnWndProc = superProc;
  info.cbWndExtra = int16_t(info.cbWndExtra + 4);
  info.lpszClassName = "scBaseBox";
  ASSERT_TRUE(RegisterClass(&info));
  EXPECT_FALSE(RegisterClass(&info));  // already registered

  HWND w = CreateWindow("SCBASEBOX", "", WS_POPUP, 0, 0, 10, 10, HWND(), HMENU(), HINSTANCE(), nullptr);
  ASSERT_TRUE(w);
  EXPECT_EQ(GetClassWord(w, GCW_CBWNDEXTRA), 10);
  EXPECT_EQ(SendMessage(w, WM_USER, 7, 0), 712);
  g_sub1Prev = reinterpret_cast<WNDPROC>(SetWindowLongPtr(w, GWL_WNDPROC, reinterpret_cast<intptr_t>(sub1)));
  g_sub2Prev = reinterpret_cast<WNDPROC>(SetWindowLongPtr(w, GWL_WNDPROC, reinterpret_cast<intptr_t>(sub2)));
  EXPECT_EQ(g_sub1Prev, superProc);
  EXPECT_EQ(g_sub2Prev, sub1);
  EXPECT_EQ(SendMessage(w, WM_USER, 7, 0), 71234);
  char buf[16];
  EXPECT_EQ(GetWindowText(w, buf, sizeof buf), 4);
  EXPECT_STREQ(buf, "sub2");
  // Removing the subclasses in order restores the chain.
  SetWindowLongPtr(w, GWL_WNDPROC, reinterpret_cast<intptr_t>(g_sub2Prev));
  SetWindowLongPtr(w, GWL_WNDPROC, reinterpret_cast<intptr_t>(g_sub1Prev));
  EXPECT_EQ(SendMessage(w, WM_USER, 7, 0), 712);
  EXPECT_FALSE(UnregisterClass("scBaseBox", HINSTANCE()));  // a window of it exists
  DestroyWindow(w);
  EXPECT_TRUE(UnregisterClass("scBaseBox", HINSTANCE()));
  EXPECT_TRUE(UnregisterClass("BaseBox", HINSTANCE()));
}

TEST_F(WindowsTest, ExtraBytesUseOldOffsetsAndPointerSlots) {
  WNDCLASS wc;
  wc.lpfnWndProc = DefWindowProc;
  wc.cbWndExtra = 6;
  wc.cbClsExtra = 2;
  wc.lpszClassName = "Extra";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND w = CreateWindow("Extra", "", WS_POPUP, 0, 0, 10, 10, HWND(), HMENU(), HINSTANCE(), nullptr);
  ASSERT_TRUE(w);
  EXPECT_EQ(SetWindowWord(w, 0, 0x1234), 0);
  EXPECT_EQ(GetWindowWord(w, 0), 0x1234);
  EXPECT_EQ(GetWindowLong(w, 0), 0x1234);
  SetWindowLong(w, 2, LONG(0xAABBCCDD));
  EXPECT_EQ(GetWindowWord(w, 2), 0xCCDD);
  EXPECT_EQ(GetWindowWord(w, 4), 0xAABB);
  EXPECT_EQ(GetWindowLong(w, 3), 0);  // 3..6 is past the end
  EXPECT_EQ(GetWindowWord(w, 5), 0);
  EXPECT_EQ(SetWindowLong(w, 4, 1), 0);

  int object = 0;
  SetWindowLongPtr(w, 2, reinterpret_cast<intptr_t>(&object));
  EXPECT_EQ(reinterpret_cast<int*>(GetWindowLongPtr(w, 2)), &object);
  SetWindowWord(w, 2, 0);  // a narrower write to the slot wins over the kept pointer
  EXPECT_NE(reinterpret_cast<int*>(GetWindowLongPtr(w, 2)), &object);

  SetClassWord(w, 0, 0x5151);
  EXPECT_EQ(GetClassWord(w, 0), 0x5151);
  EXPECT_EQ(GetClassWord(w, 2), 0);
  DestroyWindow(w);
  UnregisterClass("Extra", HINSTANCE());
}

TEST_F(WindowsTest, ZOrderPutsTopmostFirstAndOwnedAboveOwners) {
  HWND a = top("a", {0, 0, 50, 50});
  HWND b = top("b", {0, 0, 50, 50});
  HWND tm = CreateWindowEx(WS_EX_TOPMOST, "TestWnd", "tm", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, HWND(),
                           HMENU(), HINSTANCE(), nullptr);
  HWND owned = top("owned", {0, 0, 20, 20}, WS_POPUP | WS_VISIBLE, a);
  BringWindowToTop(b);
  EXPECT_EQ(h.top_level(), (std::vector<HWND>{tm, b, owned, a}));
  BringWindowToTop(a);  // its owned popup comes along above it
  EXPECT_EQ(h.top_level(), (std::vector<HWND>{tm, owned, a, b}));
  SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowPos(tm, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetWindow(h.top_level().front(), GW_HWNDNEXT), owned);
  EXPECT_EQ(GetParent(owned), a);  // the owner of an owned popup
  EXPECT_EQ(GetWindow(owned, GW_OWNER), a);
  EXPECT_TRUE(user::checkInvariants());

  std::vector<HWND> seen;
  EnumWindows(
      [](HWND x, LPARAM l) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(l)->push_back(x);
        return TRUE;
      },
      lparam_from(&seen));
  EXPECT_EQ(seen, h.top_level());
}

TEST_F(WindowsTest, ChildQueriesAndProperties) {
  HWND p = top("p", {0, 0, 200, 200});
  HWND c = child(p, 42, {10, 10, 50, 50});
  HWND g = child(c, 43, {1, 1, 5, 5});
  EXPECT_EQ(GetDlgItem(p, 42), c);
  EXPECT_EQ(GetDlgCtrlID(c), 42);
  EXPECT_EQ(GetParent(c), p);
  EXPECT_TRUE(IsChild(p, g));
  EXPECT_FALSE(IsChild(c, p));
  EXPECT_EQ(FindWindow("testwnd", "p"), p);
  POINT pt{0, 0};
  ClientToScreen(g, &pt);
  RECT pr;
  GetClientRect(p, &pr);
  POINT pc{0, 0};
  ClientToScreen(p, &pc);
  EXPECT_EQ(pt.x, pc.x + 11);
  EXPECT_EQ(pt.y, pc.y + 11);

  EXPECT_TRUE(SetProp(c, "ibSize", 18));
  EXPECT_EQ(GetProp(c, "IBSIZE"), 18u);
  EXPECT_EQ(RemoveProp(c, "ibSize"), 18u);
  EXPECT_EQ(GetProp(c, "ibSize"), 0u);
  SetWindowText(p, "title");
  char buf[8];
  EXPECT_EQ(GetWindowText(p, buf, 4), 3);
  EXPECT_STREQ(buf, "tit");
  EXPECT_EQ(GetWindowTextLength(p), 5);
}

TEST_F(WindowsTest, MoveWindowSendsPositionChangesAndMovesChildren) {
  HWND p = top("p", {0, 0, 200, 200}, WS_POPUP | WS_VISIBLE);
  HWND c = child(p, 1, {10, 10, 20, 20});
  auto& spy = h.spy(p, [](UINT m) { return m == WM_MOVE || m == WM_SIZE; });
  MoveWindow(p, 100, 50, 300, 250, TRUE);
  ASSERT_EQ(spy.events().size(), 2u);
  EXPECT_EQ(spy.events()[0].message, WM_SIZE);
  EXPECT_EQ(spy.events()[0].lParam, MAKELPARAM(300, 250));
  EXPECT_EQ(spy.events()[1].lParam, MAKELPARAM(100, 50));
  RECT rc;
  GetWindowRect(c, &rc);
  EXPECT_EQ(rc.left, 110);
  EXPECT_EQ(rc.top, 60);
  WINDOWPLACEMENT wp;
  ASSERT_TRUE(GetWindowPlacement(p, &wp));
  EXPECT_EQ(wp.rcNormalPosition.left, 100);
  EXPECT_EQ(wp.showCmd, SW_SHOWNORMAL);
}

TEST_F(WindowsTest, MinimiseMaximiseAndRestoreKeepTheNormalRectangle) {
  HWND w = top("w", {100, 100, 300, 250}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  RECT rc;
  ShowWindow(w, SW_SHOWMAXIMIZED);
  EXPECT_TRUE(IsZoomed(w));
  GetWindowRect(w, &rc);
  EXPECT_EQ(rc.right - rc.left, GetSystemMetrics(SM_CXSCREEN));
  ShowWindow(w, SW_RESTORE);
  EXPECT_FALSE(IsZoomed(w));
  GetWindowRect(w, &rc);
  EXPECT_EQ(rc.left, 100);
  EXPECT_EQ(rc.bottom, 250);
  ShowWindow(w, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(w));
  GetWindowRect(w, &rc);
  EXPECT_EQ(rc.right - rc.left, GetSystemMetrics(SM_CXICON));
  // The first slot is at the bottom left, with room below the icon for its title.
  EXPECT_LT(rc.left, GetSystemMetrics(SM_CXICONSPACING));
  EXPECT_GT(rc.top, GetSystemMetrics(SM_CYSCREEN) - GetSystemMetrics(SM_CYICONSPACING));
  EXPECT_LT(rc.bottom, GetSystemMetrics(SM_CYSCREEN) - 16);
  WINDOWPLACEMENT wp;
  GetWindowPlacement(w, &wp);
  EXPECT_EQ(wp.showCmd, SW_SHOWMINIMIZED);
  EXPECT_EQ(wp.rcNormalPosition.left, 100);
  wp.flags = WPF_SETMINPOSITION;
  wp.ptMinPosition = POINT{40, 50};
  wp.showCmd = SW_SHOWMINIMIZED;
  SetWindowPlacement(w, &wp);
  GetWindowRect(w, &rc);
  EXPECT_EQ(rc.left, 40);
  EXPECT_EQ(rc.top, 50);
  ShowWindow(w, SW_RESTORE);
  GetWindowRect(w, &rc);
  EXPECT_EQ(rc.left, 100);
  // Styles ask for the state at creation.
  HWND z = top("z", {0, 0, 50, 50}, WS_OVERLAPPEDWINDOW | WS_MAXIMIZE | WS_VISIBLE);
  EXPECT_TRUE(IsZoomed(z));
  HWND m = top("m", {0, 0, 50, 50}, WS_OVERLAPPEDWINDOW | WS_MINIMIZE);
  EXPECT_TRUE(IsIconic(m));
  EXPECT_FALSE(IsWindowVisible(m));
}

TEST_F(WindowsTest, TinyFramedWindowsHaveAnEmptyClientInsideThem) {
  HWND w = top("w", {10, 10, 12, 12}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  RECT rc;
  GetClientRect(w, &rc);
  EXPECT_EQ(rc.right, 0);
  EXPECT_EQ(rc.bottom, 0);
  EXPECT_TRUE(user::checkInvariants());
  h.pump();  // paints without drawing outside
}

TEST_F(WindowsTest, PostsToADestroyedWindowAreDropped) {
  HWND w = top("w", {0, 0, 10, 10}, WS_POPUP);
  h.pump();
  PostMessage(w, WM_USER, 0, 0);
  DestroyWindow(w);
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, HWND(), 0, 0, PM_REMOVE));
}

}  // namespace
}  // namespace wmtest
