// The message queue: retrieval order, filters, WM_QUIT in nested loops, re-entrant sends,
// queue status, posting from another thread, timers on virtual time, and stalls.
#include <thread>

#include "fixture.h"

namespace wmtest {
namespace {

class QueueTest : public WmTest {};

std::vector<UINT> drain(HWND filter = HWND(), UINT first = 0, UINT last = 0) {
  std::vector<UINT> out;
  MSG m;
  while (PeekMessage(&m, filter, first, last, PM_REMOVE)) {
    out.push_back(m.message);
    if (m.message == WM_PAINT) ValidateRect(m.hwnd, nullptr);
    if (m.message == WM_QUIT) break;
  }
  return out;
}

TEST_F(QueueTest, RetrievalOrderIsPostedInputPaintTimer) {
  HWND w = top("w", {0, 0, 200, 100});
  SetFocus(w);
  h.pump();
  ASSERT_EQ(GetFocus(), w);
  SetTimer(w, 7, 10, nullptr);
  h.clock().advance(20);
  InvalidateRect(w, nullptr, TRUE);
  h.key_down('A');  // input arrives before the posts but is retrieved after them
  PostMessage(w, WM_USER + 1, 0, 0);
  PostMessage(w, WM_USER + 2, 0, 0);
  EXPECT_EQ(drain(), (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_KEYDOWN, WM_PAINT, WM_TIMER}));
  KillTimer(w, 7);
}

TEST_F(QueueTest, FiltersLeaveOtherMessagesQueuedInOrder) {
  HWND a = top("a", {0, 0, 100, 100});
  HWND b = top("b", {200, 0, 300, 100});
  h.pump();
  PostMessage(a, WM_USER + 1, 0, 0);
  PostMessage(b, WM_USER + 2, 0, 0);
  PostMessage(a, WM_MOUSEMOVE, 0, 0);
  PostMessage(b, WM_KEYDOWN, 'X', 0);
  PostMessage(a, WM_USER + 3, 0, 0);
  InvalidateRect(a, nullptr, FALSE);
  struct Case {
    HWND filter;
    UINT first, last;
    std::vector<UINT> expected;
  };
  // Each row runs on what the rows above left behind.
  const Case cases[] = {
      {HWND(), WM_MOUSEFIRST, WM_MOUSELAST, {WM_MOUSEMOVE}},
      {b, 0, 0, {WM_USER + 2, WM_KEYDOWN}},
      {HWND(), WM_KEYFIRST, WM_KEYLAST, {}},
      {HWND(), WM_USER, WM_USER + 0x10, {WM_USER + 1, WM_USER + 3}},  // no WM_PAINT outside the range
      {HWND(), 0, 0, {WM_PAINT}},
  };
  for (const Case& c : cases) EXPECT_EQ(drain(c.filter, c.first, c.last), c.expected) << "filter " << c.first;
}

TEST_F(QueueTest, NullWindowPostsAreSeenOnlyWithoutWindowFilterAndDroppedByDispatch) {
  HWND w = top("w", {0, 0, 100, 100});
  h.pump();
  EXPECT_FALSE(PostMessage(HWND(0x7FF0), WM_USER, 0, 0));  // not a window
  ASSERT_TRUE(PostMessage(HWND(), WM_USER + 5, 1, 2));
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, w, 0, 0, PM_REMOVE));
  ASSERT_TRUE(PeekMessage(&m, HWND(), 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 5);
  EXPECT_EQ(DispatchMessage(&m), 0);
}

TEST_F(QueueTest, QuitInNestedLoopIsRepostedAndEndsTheOuterLoop) {
  HWND w = top("w", {0, 0, 100, 100});
  h.pump();
  std::vector<std::string> log;
  on(w, [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg != WM_USER) return std::nullopt;
    log.push_back("nested start");
    MSG m;
    while (GetMessage(&m, HWND(), 0, 0)) DispatchMessage(&m);
    log.push_back("nested saw quit");
    PostQuitMessage(int(m.wParam));  // as modal loops do
    return 0;
  });
  PostMessage(w, WM_USER, 0, 0);
  PostMessage(w, WM_USER + 1, 0, 0);
  PostQuitMessage(3);
  on(w, [&, inner = handlers()[w.value]](HWND hw, UINT msg, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
    if (msg == WM_USER + 1) log.push_back("user+1");
    return inner(hw, msg, wp, lp);
  });
  MSG m;
  int outer = 0;
  while (GetMessage(&m, HWND(), 0, 0)) {
    DispatchMessage(&m);
    ++outer;
  }
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3);
  EXPECT_EQ(log, (std::vector<std::string>{"nested start", "user+1", "nested saw quit"}));
  EXPECT_FALSE(PeekMessage(&m, HWND(), 0, 0, PM_REMOVE));  // the quit was taken once
}

TEST_F(QueueTest, SendMessageIsReentrantAndZeroForDestroyedWindows) {
  HWND w = top("w", {0, 0, 100, 100});
  auto& spy = h.spy(w, [](UINT m) { return m == WM_USER; });
  on(w, [&](HWND hw, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (msg != WM_USER) return std::nullopt;
    if (wp == 0) return 1;
    return 10 + SendMessage(hw, WM_USER, WPARAM(wp - 1), 0);  // sends to itself while handling
  });
  EXPECT_EQ(SendMessage(w, WM_USER, 3, 0), 31);
  ASSERT_EQ(spy.events().size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(spy.events()[size_t(i)].depth, i);
  EXPECT_FALSE(InSendMessage());
  DestroyWindow(w);
  EXPECT_EQ(SendMessage(w, WM_USER, 3, 0), 0);
}

TEST_F(QueueTest, QueueStatusReportsWhatIsQueuedAndWhatIsNew) {
  HWND w = top("w", {0, 0, 100, 100});
  h.pump();
  GetQueueStatus(QS_ALLINPUT);
  EXPECT_EQ(GetQueueStatus(QS_ALLINPUT), 0u);
  PostMessage(w, WM_USER, 0, 0);
  DWORD s = GetQueueStatus(QS_ALLINPUT);
  EXPECT_EQ(HIWORD(s), QS_POSTMESSAGE);
  EXPECT_EQ(LOWORD(s), QS_POSTMESSAGE);
  s = GetQueueStatus(QS_ALLINPUT);
  EXPECT_EQ(HIWORD(s), QS_POSTMESSAGE);
  EXPECT_EQ(LOWORD(s), 0);  // nothing new since the last call
  h.key_down('B');
  EXPECT_EQ(HIWORD(GetQueueStatus(QS_KEY)), QS_KEY);
  EXPECT_EQ(HIWORD(GetQueueStatus(QS_MOUSE)), 0);
  h.pump();
}

TEST_F(QueueTest, PostMessageFromAnotherThreadWakesAndArrives) {
  HWND w = top("w", {0, 0, 100, 100});
  h.pump();
  std::thread t([w] {
    for (int i = 0; i < 100; ++i) PostMessage(w, WM_USER + 9, WPARAM(i), 0);
  });
  t.join();
  EXPECT_TRUE(h.headless().woken());
  MSG m;
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(PeekMessage(&m, HWND(), 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, WPARAM(i));
  }
}

TEST_F(QueueTest, TimersFireInOrderOnVirtualTimeAndMergeLateTicks) {
  HWND w = top("w", {0, 0, 100, 100});
  h.pump();
  std::vector<std::pair<uint32_t, WPARAM>> fired;
  on(w, [&](HWND, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_TIMER) fired.emplace_back(h.now(), wp);
    return std::nullopt;
  });
  uint32_t t0 = h.now();
  SetTimer(w, 1, 300, nullptr);
  SetTimer(w, 2, 500, nullptr);
  h.advance(1000);
  std::vector<std::pair<uint32_t, WPARAM>> expected = {{300, 1}, {500, 2}, {600, 1}, {900, 1}, {1000, 2}};
  for (auto& e : expected) e.first += t0;
  EXPECT_EQ(fired, expected);

  fired.clear();
  h.clock().advance(2000);  // nobody dispatches for a long time: one tick per timer, not seven
  h.pump();
  EXPECT_EQ(fired.size(), 2u);

  // KillTimer removes a tick that is already due.
  fired.clear();
  h.clock().advance(600);
  KillTimer(w, 1);
  h.pump();
  EXPECT_EQ(fired, (std::vector<std::pair<uint32_t, WPARAM>>{{h.now(), 2}}));
  // SetTimer with the same window and id replaces the timer.
  SetTimer(w, 2, 50, nullptr);
  fired.clear();
  h.advance(120);
  EXPECT_EQ(fired.size(), 2u);
  KillTimer(w, 2);
  EXPECT_FALSE(KillTimer(w, 2));
}

TEST_F(QueueTest, WindowlessTimerGetsItsOwnIdAndRunsItsProcedure) {
  static int calls;
  calls = 0;
  auto proc = [](HWND hwnd, UINT msg, UINT, DWORD) {
    EXPECT_FALSE(hwnd);
    EXPECT_EQ(msg, WM_TIMER);
    ++calls;
  };
  UINT a = SetTimer(HWND(), 501, 1000, proc);
  UINT b = SetTimer(HWND(), 501, 1000, proc);
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);  // the requested id is ignored
  h.advance(1000);
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(KillTimer(HWND(), a));
  EXPECT_TRUE(KillTimer(HWND(), b));
}

TEST_F(QueueTest, TimersOfADestroyedWindowGoWithIt) {
  HWND w = top("w", {0, 0, 100, 100});
  SetTimer(w, 1, 10, nullptr);
  DestroyWindow(w);
  EXPECT_EQ(user::liveTimerCount(), 0u);
}

TEST_F(QueueTest, GetMessageWithNothingThatCanArriveEndsTheLoop) {
  h.allow_stall();
  h.pump();  // the desktop's first paint
  MSG m;
  EXPECT_FALSE(GetMessage(&m, HWND(), 0, 0));
  EXPECT_EQ(h.stalls(), 1);
}

TEST_F(QueueTest, WaitMessageJumpsVirtualTimeToTheNextTimer) {
  HWND w = top("w", {0, 0, 100, 100});
  h.pump();
  uint32_t t0 = h.now();
  SetTimer(w, 1, 250, nullptr);
  WaitMessage();
  EXPECT_EQ(h.now() - t0, 250u);
  MSG m;
  ASSERT_TRUE(GetMessage(&m, HWND(), 0, 0));
  EXPECT_EQ(m.message, WM_TIMER);
  KillTimer(w, 1);
}

TEST_F(QueueTest, WaitMessageWaitsForWhatCameSinceTheLastLook) {
  HWND w = top("w", {0, 0, 100, 100});
  h.pump();
  h.allow_stall();  // on the headless screen a wait with nothing to come is a stall
  MSG m;
  auto peekMouse = [&] { return PeekMessage(&m, HWND(), WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE); };
  PostMessage(w, WM_USER, 0, 0);
  EXPECT_FALSE(peekMouse());  // a tracking loop's filter leaves the post queued
  int stalls = h.stalls();
  WaitMessage();  // it was looked at: wait for something new
  EXPECT_EQ(h.stalls(), stalls + 1);
  PostMessage(w, WM_USER + 1, 0, 0);
  WaitMessage();  // a new post: at once
  EXPECT_EQ(h.stalls(), stalls + 1);

  uint32_t t0 = h.now();
  SetTimer(w, 1, 100, nullptr);
  EXPECT_FALSE(peekMouse());
  WaitMessage();  // until the timer falls due
  EXPECT_EQ(h.now() - t0, 100u);
  EXPECT_EQ(h.stalls(), stalls + 1);
  EXPECT_FALSE(peekMouse());
  WaitMessage();  // a due timer already looked at is nothing new
  EXPECT_EQ(h.stalls(), stalls + 2);
  KillTimer(w, 1);
  SetTimer(w, 2, 50, nullptr);
  h.clock().advance(60);
  EXPECT_FALSE(GetMessage(&m, HWND(), WM_USER + 5, WM_USER + 5));  // a filtered-out due timer: no spin
  EXPECT_EQ(h.stalls(), stalls + 3);
  KillTimer(w, 2);
  h.pump();
}

// A screen that can block, with hooks at the two points where another thread's post or the
// real clock can slip between a look at the queue and the wait that follows it. A wait that
// would block with nothing queued and no deadline is recorded (a real screen hangs there)
// and returns, so a lost wake-up fails the test instead of hanging it.
class RacyScreen final : public backend::Display, public backend::InputSource, public backend::Wake {
 public:
  RacyScreen(base::VirtualClock& clock, bool blocks) : clock_(clock), blocks_(blocks) {}
  std::function<void()> onPending, onPresent;  // each runs once, at the next call
  int wakes = 0, endlessWaits = 0;

  int width() const override { return 640; }
  int height() const override { return 480; }
  void present(const uint32_t*, std::span<const backend::Rect>) override { once(onPresent); }
  void setCursor(int, int, std::span<const uint32_t>, int, int) override {}
  void showCursor(bool) override {}
  backend::InputEvent wait(std::optional<uint32_t> deadline) override {
    if (wakes > 0)
      --wakes;  // the wake-up is taken: it routes nothing
    else if (!deadline)
      ++endlessWaits;
    else if (int32_t(*deadline - clock_.ticks()) > 0)
      clock_.advance(*deadline - clock_.ticks());
    return {};
  }
  bool pending() override {
    once(onPending);
    return wakes > 0;
  }
  bool canBlock() const override { return blocks_; }
  void requestQuit() override {}
  void wake() override { ++wakes; }

 private:
  static void once(std::function<void()>& f) {
    if (auto g = std::move(f)) {
      f = nullptr;
      g();
    }
  }
  base::VirtualClock& clock_;
  bool blocks_;
};

struct ScreenSwap {  // installs a screen for one test, then puts the harness's back
  backend::Backend saved = backend::current();
  explicit ScreenSwap(RacyScreen& s) {
    backend::Backend b;
    b.display = &s;
    b.input = &s;
    b.wake = &s;
    backend::install(b);
  }
  ~ScreenSwap() { backend::install(saved); }
};

TEST_F(QueueTest, PostBetweenTheLookAndTheWaitEndsGetMessage) {
  HWND w = top("w", {0, 0, 100, 100});
  h.pump();
  RacyScreen screen(h.clock(), true);
  ScreenSwap swap(screen);
  // The post lands after GetMessage looked at the posts, and its wake-up is taken by the
  // routing of back-end events that follows in the same look.
  screen.onPending = [w] { PostMessage(w, WM_USER + 3, 0, 0); };
  MSG m;
  ASSERT_TRUE(GetMessage(&m, HWND(), 0, 0));
  EXPECT_EQ(m.message, WM_USER + 3u);
  EXPECT_EQ(screen.endlessWaits, 0) << "the wake-up was lost: a real screen would block for good";

  // WaitMessage after an empty look: the same wake-up must end it.
  MSG none;
  EXPECT_FALSE(PeekMessage(&none, HWND(), 0, 0, PM_REMOVE | PM_NOYIELD));
  screen.onPending = [w] { PostMessage(w, WM_USER + 4, 0, 0); };
  WaitMessage();
  EXPECT_EQ(screen.endlessWaits, 0);
  ASSERT_TRUE(PeekMessage(&m, HWND(), 0, 0, PM_REMOVE | PM_NOYIELD));
  EXPECT_EQ(m.message, WM_USER + 4u);
}

TEST_F(QueueTest, TimerFallingDueWhilePresentingStillEndsTheWait) {
  for (bool blocks : {true, false}) {  // a real screen, and one that never blocks (a stall)
    SCOPED_TRACE(blocks ? "blocking screen" : "non-blocking screen");
    HWND w = top("w", {0, 0, 100, 100});
    h.pump();
    RacyScreen screen(h.clock(), blocks);
    ScreenSwap swap(screen);
    h.allow_stall();
    int stalls = h.stalls();
    SetTimer(w, 1, 20, nullptr);
    HDC dc = GetDC(w);  // something to present before the wait
    PatBlt(dc, 0, 0, 10, 10, BLACKNESS);
    ReleaseDC(w, dc);
    // The look finds no timer due; presenting takes the clock past the timer.
    screen.onPresent = [this] { h.clock().advance(30); };
    MSG m;
    ASSERT_TRUE(GetMessage(&m, HWND(), 0, 0));
    EXPECT_EQ(m.message, UINT(WM_TIMER));
    EXPECT_EQ(screen.endlessWaits, 0) << "waited with no deadline for a timer already due";
    EXPECT_EQ(h.stalls(), stalls);
    EXPECT_TRUE(screen.onPresent == nullptr) << "nothing was presented before the wait";
    KillTimer(w, 1);
    DestroyWindow(w);
  }
}

TEST_F(QueueTest, RegisteredMessagesAreSharedByNameIgnoringCase) {
  UINT a = RegisterWindowMessage("WM_GETWINDOWTYPE");
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(RegisterWindowMessage("wm_getwindowtype"), a);
  EXPECT_NE(RegisterWindowMessage("OTHER"), a);
  EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

}  // namespace
}  // namespace wmtest
