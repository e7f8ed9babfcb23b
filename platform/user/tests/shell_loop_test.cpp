// A primary window run by a loop shaped like the shell's: queue status, get, translate,
// dispatch, an idle slice when the queue is empty, then a peek without removal. Its
// posted start-up messages arrive in order, commands arrive, timers fire on virtual time.
#include "fixture.h"

namespace wmtest {
namespace {

class ShellLoopTest : public WmTest {};

struct Primary {
  std::vector<std::string> log;
  int idleSlices = 0;
  HWND hwnd;
};
Primary* g_primary;

LRESULT mainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Primary& p = *g_primary;
  switch (msg) {
    case 0x408:
      p.log.push_back("phase2");
      PostMessage(hwnd, 0x409, 0, 0);
      SetTimer(hwnd, 1, 1000, nullptr);  // a scheduler-style timer
      return 0;
    case 0x409:
      p.log.push_back("phase3");
      PostMessage(hwnd, 0x470, 0, 0);
      return 0;
    case 0x470:
      p.log.push_back("logon");
      return 0;
    case WM_COMMAND:
      p.log.push_back("command " + std::to_string(wParam));
      if (wParam == 199) DestroyWindow(hwnd);
      return 0;
    case WM_TIMER:
      p.log.push_back("timer@" + std::to_string(GetTickCount()));
      return 0;
    case WM_CHAR:
      p.log.push_back(std::string("char ") + char(wParam));
      return 0;
    case WM_DESTROY:
      KillTimer(hwnd, 1);
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// The program body's loop: returns when WM_QUIT has been read.
void runShellLoop(plat::testing::Harness& h, Primary& p, const std::function<void(int)>& idleScript) {
  MSG msg;
  bool quit = false;
  while (!quit) {
    while (GetQueueStatus(QS_ALLINPUT) && GetMessage(&msg, HWND(), 0, 0)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    if (msg.message == WM_QUIT) break;
    ++p.idleSlices;  // one slice of the script scheduler
    idleScript(p.idleSlices);
    if (PeekMessage(&msg, HWND(), 0, 0, PM_NOREMOVE) && msg.message == WM_QUIT) quit = true;
    if (!quit && !GetQueueStatus(QS_ALLINPUT)) {
      // Nothing to do: let virtual time reach the next timer, as waiting on the real screen would.
      if (auto due = user::nextTimerDue()) h.clock().setTicks(*due);
    }
  }
}

TEST_F(ShellLoopTest, PrimaryWindowGetsItsPhasesInOrderCommandsAndTimers) {
  Primary p;
  g_primary = &p;
  WNDCLASS wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = mainWndProc;
  wc.hbrBackground = HBRUSH(COLOR_BACKGROUND + 1);
  wc.lpszClassName = "CorvMain";
  ASSERT_TRUE(RegisterClass(&wc));
  p.hwnd = CreateWindow("CorvMain", "", WS_POPUP | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                        GetSystemMetrics(SM_CYSCREEN), HWND(), HMENU(), HINSTANCE(), nullptr);
  ASSERT_TRUE(p.hwnd);
  uint32_t t0 = GetTickCount();
  PostMessage(p.hwnd, 0x408, 0, 0);
  runShellLoop(h, p, [&](int slice) {
    if (slice == 1) {
      PostMessage(p.hwnd, WM_COMMAND, 1357, 0);
      h.key_down('K', 'k');
      h.key_up('K');
    }
    if (GetTickCount() - t0 >= 3000 && IsWindow(p.hwnd)) PostMessage(p.hwnd, WM_COMMAND, 199, 0);
  });
  std::vector<std::string> expected = {"phase2",
                                       "phase3",
                                       "logon",
                                       "command 1357",
                                       "char k",
                                       "timer@" + std::to_string(t0 + 1000),
                                       "timer@" + std::to_string(t0 + 2000),
                                       "timer@" + std::to_string(t0 + 3000),
                                       "command 199"};
  EXPECT_EQ(p.log, expected);
  EXPECT_GT(p.idleSlices, 3);
  EXPECT_FALSE(IsWindow(p.hwnd));
  UnregisterClass("CorvMain", HINSTANCE());
}

TEST_F(ShellLoopTest, PeekWithoutRemovalLeavesTheMessageForGetMessage) {
  HWND w = top("w", {0, 0, 10, 10}, WS_POPUP);
  h.pump();
  PostMessage(w, 0x408, 0, 0);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, HWND(), 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, 0x408);
  ASSERT_TRUE(PeekMessage(&m, HWND(), 0, 0, PM_NOREMOVE | PM_NOYIELD));
  ASSERT_TRUE(GetMessage(&m, HWND(), 0, 0));
  EXPECT_EQ(m.message, 0x408);
  EXPECT_FALSE(PeekMessage(&m, HWND(), 0, 0, PM_NOREMOVE));
}

}  // namespace
}  // namespace wmtest
