// Shared UI helpers: saved placements as stored bytes, clamping to the screen, the
// window-type query, DelayUntilInput's early end, global buffers and the text utilities.
#include "shell/uihelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/startup.h"
#include "shell_fixture.h"

namespace shell::testing {
namespace {

using namespace w16;

using Helpers = ShellFixture;

TEST_F(Helpers, PlacementHeadOfNormalMinimisedAndMaximisedWindows) {
  HWND window = CreateWindow("STATIC", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 20, 300, 200, HWND(),
                             HMENU(), HINSTANCE(), nullptr);
  std::vector<uint8_t> block(winstate::kStateBlockSize, 0xEE);
  ASSERT_EQ(SaveWindowPlacement(window, block), 1);
  EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + 6),
            (std::vector<uint8_t>{22, 0, 1, 0, 1, 0}));
  EXPECT_EQ(std::vector<uint8_t>(block.begin() + 14, block.begin() + 22),
            (std::vector<uint8_t>{10, 0, 20, 0, 0x36, 1, 220, 0}));  // 10, 20, 310, 220
  EXPECT_EQ(block[22], 0xEE);                                        // the window's own word is left alone
  const WINDOWPLACEMENT read = ReadWindowPlacement(block);
  EXPECT_EQ(read.showCmd, 1);
  EXPECT_EQ(read.rcNormalPosition.right, 310);

  ShowWindow(window, SW_SHOWMINIMIZED);
  ASSERT_EQ(SaveWindowPlacement(window, block), 1);
  EXPECT_EQ(block[4], 2);
  RECT iconic;
  GetWindowRect(window, &iconic);
  EXPECT_EQ(ReadWindowPlacement(block).ptMinPosition.x, iconic.left);
  ShowWindow(window, SW_SHOWMAXIMIZED);
  ASSERT_EQ(SaveWindowPlacement(window, block), 1);
  EXPECT_EQ(block[4], 3);
  DestroyWindow(window);
}

TEST_F(Helpers, ClampKeepsTheSizeAndEndsInsideTheScreen) {
  RECT rect{0, 0, 100, 50};
  ClampRectToScreen({200, 300}, &rect);
  EXPECT_EQ(rect.left, 200);
  EXPECT_EQ(rect.bottom, 350);
  ClampRectToScreen({1000, 740}, &rect);
  EXPECT_EQ(rect.right, 1024);
  EXPECT_EQ(rect.bottom, 768);
  EXPECT_EQ(rect.right - rect.left, 100);
}

LRESULT typedWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && wParam == globals().windowTypeMessage) {
    if (GetWindowLong(hwnd, 0) == 1) return 0x20;  // answers
    globals().windowTypeAnswer = 0x8000;           // leaves the answer in the slot
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_F(Helpers, WindowTypeFromTheReplyOrTheSlotAndZeroWhenGone) {
  globals().windowTypeMessage = RegisterWindowMessage("WM_GETWINDOWTYPE");
  WNDCLASS wc;
  wc.lpfnWndProc = typedWindow;
  wc.cbWndExtra = 4;
  wc.lpszClassName = "TYPED";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND replying = CreateWindow("TYPED", "", WS_POPUP, 0, 0, 10, 10, HWND(), HMENU(), HINSTANCE(), nullptr);
  HWND leaving = CreateWindow("TYPED", "", WS_POPUP, 0, 0, 10, 10, HWND(), HMENU(), HINSTANCE(), nullptr);
  SetWindowLong(replying, 0, 1);
  EXPECT_EQ(GetWindowType(replying), 0x20u);
  EXPECT_EQ(GetWindowType(leaving), 0x8000u);
  DestroyWindow(leaving);
  EXPECT_EQ(GetWindowType(leaving), 0u);
  DestroyWindow(replying);
  UnregisterClass("TYPED", HINSTANCE());
}

TEST_F(Helpers, DelayEndsOnARightButtonButNotOnALeftOne) {
  static plat::testing::Harness* harness;
  harness = &h;
  services().switchTask = [] { harness->clock().advance(10); };
  HWND window = CreateWindow("STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, HWND(), HMENU(),
                             HINSTANCE(), nullptr);
  for (auto [message, waited] : {std::pair<UINT, uint32_t>{WM_LBUTTONDOWN, 500},
                                 {WM_KEYUP, 500},
                                 {WM_RBUTTONDOWN, 10},
                                 {WM_MBUTTONDOWN, 10},
                                 {WM_KEYDOWN, 10}}) {
    PostMessage(window, message, 0, MAKELPARAM(5, 5));
    const uint32_t start = h.now();
    DelayUntilInput(500);
    EXPECT_EQ(h.now() - start, waited) << message;
    MSG left;
    EXPECT_FALSE(PeekMessage(&left, HWND(), WM_KEYFIRST, WM_MOUSELAST, PM_NOREMOVE)) << message;  // taken
  }
  DestroyWindow(window);
}

TEST(TextUtilities, ClockTimeOnATwelveHourClock) {
  struct Case {
    int32_t seconds;
    int flag;
    const char* text;
  };
  char text[9];
  for (const Case& c : {Case{0, 0, "12:00 am"}, Case{59, 0, "12:00 am"}, Case{3600 + 5 * 60, 0, "1:05 am"},
                        Case{12 * 3600, 1, "12:00 PM"}, Case{23 * 3600 + 59 * 60, 0, "11:59 pm"},
                        Case{86400 + 13 * 3600, 1, "1:00 PM"}, Case{-60, 0, "11:59 pm"}})
    EXPECT_STREQ(FormatClockTime(c.seconds, text, c.flag), c.text) << c.seconds;
}

TEST(TextUtilities, SplitTimeAndBorders) {
  char text[] = "a|b||c";
  EXPECT_EQ(SplitString(text, '|'), 2);
  EXPECT_STREQ(text + 4, "");
  EXPECT_STREQ(text + 5, "c");
  char empty[] = "";
  EXPECT_EQ(SplitString(empty, '|'), -1);
  EXPECT_EQ(SplitString(nullptr, '|'), -1);
  char time[9];
  EXPECT_STREQ(SecondsToTimeStr(90061, time), "01:01:01");
  EXPECT_STREQ(SecondsToTimeStr(86399, time), "23:59:59");
  EXPECT_STREQ(SecondsToTimeStr(0, time), "00:00:00");
  EXPECT_TRUE(HasBorderStyle(0x100));
  EXPECT_FALSE(HasBorderStyle(0x40 | 0x800));
}

TEST_F(Helpers, CloseAllAsksEveryTopLevelWindowButTheShellsOwn) {
  auto make = [] {
    return CreateWindow("STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, HWND(), HMENU(), HINSTANCE(),
                        nullptr);
  };
  HWND main = make(), bar = make(), other = make();
  globals().mainWindow = main;
  globals().adminBarWindow = bar;
  auto& asked = h.spy(HWND(), [](UINT m) { return m == WM_QUERYENDSESSION; });
  CloseAllWindows();
  ASSERT_EQ(asked.events().size(), 1u);
  EXPECT_EQ(asked.events()[0].hwnd, other);
  EXPECT_EQ(asked.events()[0].wParam, 0u);
  EXPECT_EQ(asked.events()[0].lParam, 0);
  for (HWND w : {main, bar, other}) DestroyWindow(w);
  globals().mainWindow = globals().adminBarWindow = HWND();
}

TEST_F(Helpers, GlobalBuffersAreZeroedAndFreedWholly) {
  auto* bytes = static_cast<uint8_t*>(AllocGlobalBuf(300));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::count(bytes, bytes + 300, 0), 300);
  FreeGlobalBuf(bytes);  // the harness fails the test on a leaked block
  char* copy = DupString("name");
  EXPECT_STREQ(copy, "name");
  funcky::farFree(copy);
  EXPECT_EQ(DupString(nullptr), nullptr);
}

}  // namespace
}  // namespace shell::testing
