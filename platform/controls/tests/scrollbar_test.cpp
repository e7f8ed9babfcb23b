// SCROLLBAR and the window bars: range and position clamping, the SB_ codes of each part
// (clicks, auto-repeat, thumb drags, keys), disabled bars, showing and hiding window bars,
// and the classic look of a bar (golden image).
#include "platform/user/scrollbar.h"

#include "platform/controls/tests/fixture.h"

namespace ctltest {
namespace {

// A vertical control 17 x 200: arrows at 0-17 and 183-200, the thumb 17 high in between.
class ScrollBarTest : public ControlTest {
 protected:
  HWND bar = make("SCROLLBAR", "", SBS_VERT, 7, 17, 200);

  std::vector<int> codes() {
    std::vector<int> out;
    for (const Scroll& s : hostLog().scrolls) out.push_back(s.code);
    return out;
  }
};

TEST_F(ScrollBarTest, RangeAndPositionAreClampedToEachOther) {
  struct Row {
    int lo, hi;    // SetScrollRange (skipped when lo > hi: refused)
    int set;       // SetScrollPos
    int previous;  // what it returns
    int expected;  // GetScrollPos
  };
  const Row rows[] = {
      {0, 50, 20, 0, 20},        {0, 50, 60, 20, 50},
      {0, 50, -5, 50, 0},        {10, 20, 15, 10, 15},  // the range moved the position 0 up to 10
      {5, 1, 99, 15, 20},  // an inverted range is refused; the old one still clamps
      {-30, -10, -20, -10, -20},
  };
  for (const Row& r : rows) {
    SetScrollRange(bar, SB_CTL, r.lo, r.hi, FALSE);
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, r.set, TRUE), r.previous) << r.lo << ".." << r.hi << " set " << r.set;
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), r.expected) << r.lo << ".." << r.hi << " set " << r.set;
  }
  int lo = 1, hi = 1;
  GetScrollRange(bar, SB_CTL, &lo, &hi);
  EXPECT_EQ(lo, -30);
  EXPECT_EQ(hi, -10);
  // SB_CTL names only SCROLLBAR controls; a window's own bars start at 0-100.
  EXPECT_EQ(SetScrollPos(host, SB_CTL, 5, FALSE), 0);
  GetScrollRange(host, SB_VERT, &lo, &hi);
  EXPECT_EQ(hi, 100);
}

TEST_F(ScrollBarTest, EachPartSendsItsCodeThenEndScroll) {
  SetScrollRange(bar, SB_CTL, 0, 100, FALSE);
  SetScrollPos(bar, SB_CTL, 50, FALSE);
  RECT thumb;
  ASSERT_TRUE(user::scrollBarThumbRect(bar, SB_CTL, &thumb));
  POINT origin{0, 0};
  ClientToScreen(bar, &origin);
  int thumbTop = thumb.top - origin.y, thumbBottom = thumb.bottom - origin.y;
  struct Row {
    POINT at;
    std::vector<int> expected;
  };
  const Row rows[] = {
      {{8, 5}, {SB_LINEUP, SB_ENDSCROLL}},
      {{8, 195}, {SB_LINEDOWN, SB_ENDSCROLL}},
      {{8, int16_t(thumbTop - 5)}, {SB_PAGEUP, SB_ENDSCROLL}},
      {{8, int16_t(thumbBottom + 5)}, {SB_PAGEDOWN, SB_ENDSCROLL}},
      {{8, int16_t((thumbTop + thumbBottom) / 2)}, {SB_THUMBPOSITION, SB_ENDSCROLL}},  // clicked, not moved
  };
  for (const Row& r : rows) {
    hostLog().scrolls.clear();
    h.click(bar, r.at);
    EXPECT_EQ(codes(), r.expected) << r.at.y;
  }
  ASSERT_FALSE(hostLog().scrolls.empty());
  EXPECT_EQ(hostLog().scrolls[0].msg, UINT(WM_VSCROLL));
  EXPECT_EQ(hostLog().scrolls[0].bar, bar) << "the control names itself in lParam's high word";
  EXPECT_EQ(hostLog().scrolls[0].pos, 50) << "SB_THUMBPOSITION carries the position";
}

TEST_F(ScrollBarTest, HeldArrowRepeatsOnATimerUntilReleased) {
  SetScrollRange(bar, SB_CTL, 0, 1000, FALSE);
  hostLog().followScroll = true;
  static plat::testing::Harness* harness;
  harness = &h;
  POINT arrow{8, 195};
  ClientToScreen(bar, &arrow);
  h.mouse_move(arrow);
  // Release after one second of virtual time, from inside the tracking loop.
  UINT release = SetTimer(HWND(), 0, 1000, [](HWND, UINT, UINT id, DWORD) {
    KillTimer(HWND(), id);
    backend::InputEvent up;
    up.kind = backend::EventKind::MouseButton;
    POINT p;
    GetCursorPos(&p);
    up.x = p.x;
    up.y = p.y;
    up.button = backend::MouseButton::Left;
    up.down = false;
    harness->headless().inject(up);
  });
  ASSERT_NE(release, 0u);
  h.mouse_button(plat::testing::Button::Left, true);
  std::vector<int> seen = codes();
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.back(), SB_ENDSCROLL);
  // 1 at once, then one after 400 ms and every 50 ms after that: 1 + 1 + 12 within the second.
  long lines = std::count(seen.begin(), seen.end(), SB_LINEDOWN);
  EXPECT_GE(lines, 12);
  EXPECT_LE(lines, 15);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), lines) << "the parent moved the bar one line per code";
  size_t before = seen.size();
  h.advance(500);
  EXPECT_EQ(codes().size(), before) << "nothing repeats after the release";
}

TEST_F(ScrollBarTest, DraggedThumbTracksAndEndsAtTheDropPosition) {
  SetScrollRange(bar, SB_CTL, 0, 100, FALSE);
  hostLog().followScroll = true;
  ASSERT_TRUE(h.drag_scroll_thumb(bar, SB_CTL, 60));
  std::vector<int> seen = codes();
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[seen.size() - 2], SB_THUMBPOSITION);
  EXPECT_EQ(seen.back(), SB_ENDSCROLL);
  int tracks = 0, lastTrack = -1;
  for (const Scroll& s : hostLog().scrolls)
    if (s.code == SB_THUMBTRACK) {
      ++tracks;
      EXPECT_GT(s.pos, lastTrack) << "a downward drag tracks increasing positions";
      lastTrack = s.pos;
    }
  EXPECT_GE(tracks, 1);  // the moves of one gesture merge (consecutive moves are one)
  EXPECT_EQ(lastTrack, 60);
  EXPECT_EQ(hostLog().scrolls[seen.size() - 2].pos, 60);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 60);
  RECT thumb, expected;
  ASSERT_TRUE(user::scrollBarThumbRect(bar, SB_CTL, &thumb));
  ASSERT_TRUE(user::scrollBarThumbRect(bar, SB_CTL, &expected, 60));
  EXPECT_TRUE(EqualRect(&thumb, &expected)) << "the thumb is drawn where the position puts it";
}

TEST_F(ScrollBarTest, DisabledArrowsAndBarsSendNothing) {
  SetScrollRange(bar, SB_CTL, 0, 100, FALSE);
  SetScrollPos(bar, SB_CTL, 50, FALSE);
  EXPECT_TRUE(EnableScrollBar(bar, SB_CTL, ESB_DISABLE_LTUP));
  EXPECT_FALSE(EnableScrollBar(bar, SB_CTL, ESB_DISABLE_LTUP)) << "no change";
  h.click(bar, {8, 5});
  EXPECT_TRUE(codes().empty()) << "the up arrow is off";
  h.click(bar, {8, 195});
  EXPECT_EQ(codes(), (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL}));
  EnableScrollBar(bar, SB_CTL, ESB_DISABLE_BOTH);
  hostLog().scrolls.clear();
  for (int y : {5, 60, 100, 195}) h.click(bar, {8, int16_t(y)});
  EXPECT_TRUE(codes().empty());
  RECT thumb;
  EXPECT_FALSE(user::scrollBarThumbRect(bar, SB_CTL, &thumb)) << "a disabled bar has no thumb";
  EnableScrollBar(bar, SB_CTL, ESB_ENABLE_BOTH);
  EnableWindow(bar, FALSE);
  h.click(bar, {8, 195});
  EXPECT_TRUE(codes().empty()) << "a disabled control gets no input";
}

TEST_F(ScrollBarTest, KeysSendTheirCodes) {
  SetFocus(bar);
  struct Row {
    int vk;
    int code;
  };
  const Row rows[] = {{VK_UP, SB_LINEUP},     {VK_DOWN, SB_LINEDOWN}, {VK_PRIOR, SB_PAGEUP},
                      {VK_NEXT, SB_PAGEDOWN}, {VK_HOME, SB_TOP},      {VK_END, SB_BOTTOM}};
  for (const Row& r : rows) {
    hostLog().scrolls.clear();
    h.key(r.vk);
    EXPECT_EQ(codes(), (std::vector<int>{r.code, SB_ENDSCROLL})) << r.vk;
  }
  hostLog().scrolls.clear();
  h.key(VK_LEFT);
  EXPECT_TRUE(codes().empty()) << "a vertical bar ignores the sideways arrows";
}

TEST_F(ScrollBarTest, EmptyRangeHidesAWindowBarAndARangeShowsIt) {
  HWND w = make("STATIC", "", WS_VSCROLL | WS_HSCROLL, 9);
  auto style = [&] { return DWORD(GetWindowLong(w, GWL_STYLE)); };
  SetScrollRange(w, SB_VERT, 0, 0, TRUE);
  EXPECT_FALSE(style() & WS_VSCROLL);
  EXPECT_TRUE(style() & WS_HSCROLL);
  SetScrollRange(w, SB_VERT, 0, 5, TRUE);
  EXPECT_TRUE(style() & WS_VSCROLL);
  ShowScrollBar(w, SB_BOTH, FALSE);
  EXPECT_FALSE(style() & (WS_VSCROLL | WS_HSCROLL));
  RECT rc;
  EXPECT_FALSE(user::scrollBarScreenRect(w, SB_HORZ, &rc));
  ShowScrollBar(bar, SB_CTL, FALSE);
  EXPECT_FALSE(IsWindowVisible(bar));
}

// A window's own bar, end to end: the frame code reserves and paints it (through the shared
// painter) and hands a click on it to the tracker, which tells the window itself.
std::vector<std::pair<int, int>> g_windowScrolls;  // (code, lParam high word)

LRESULT barWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_VSCROLL) g_windowScrolls.emplace_back(int(wParam), int(HIWORD(lParam)));
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(ScrollBarTest, WindowBarIsPaintedAndTrackedByTheFrame) {
  WNDCLASS wc;
  wc.lpfnWndProc = barWindowProc;
  wc.lpszClassName = "BarWindow";
  wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
  RegisterClass(&wc);
  g_windowScrolls.clear();
  HWND w = make("BarWindow", "", WS_VSCROLL, 9, 100, 120);
  SetScrollRange(w, SB_VERT, 0, 10, FALSE);
  SetScrollPos(w, SB_VERT, 10, TRUE);
  h.pump();
  RECT win, barRect;
  GetWindowRect(w, &win);
  ASSERT_TRUE(user::scrollBarScreenRect(w, SB_VERT, &barRect));
  EXPECT_EQ(barRect.right, win.right) << "the bar fills the room the frame reserved";
  int x = barRect.left;
  // At the bottom position the thumb sits just above the down arrow: face colour, not shaft.
  EXPECT_EQ(h.pixel(x + 8, win.top + 120 - 17 - 8), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(h.pixel(x + 8, win.top + 40), GetSysColor(COLOR_SCROLLBAR));
  EXPECT_EQ(h.pixel(x, win.top + 40), GetSysColor(COLOR_WINDOWFRAME));

  h.click(GetDesktopWindow(), POINT{int16_t(x + 8), int16_t(barRect.top + 5)});
  EXPECT_EQ(g_windowScrolls, (std::vector<std::pair<int, int>>{{SB_LINEUP, 0}, {SB_ENDSCROLL, 0}}))
      << "window bars tell the window itself, with 0 for the control";
  SetScrollPos(w, SB_VERT, 0, TRUE);
  EXPECT_EQ(h.pixel(x + 8, win.top + 17 + 8), GetSysColor(COLOR_BTNFACE)) << "repainted in place";
  EXPECT_EQ(h.pixel(x + 8, win.top + 120 - 17 - 8), GetSysColor(COLOR_SCROLLBAR));
}

TEST_F(ScrollBarTest, ListBoxBarScrollsItsItemsEndToEnd) {
  HWND lb = make("LISTBOX", "", WS_VSCROLL | WS_BORDER, 9, 120, 100);
  for (int i = 0; i < 40; ++i)
    SendMessage(lb, LB_ADDSTRING, 0, lparam_from(("item " + std::to_string(i)).c_str()));
  h.pump();
  RECT barRect;
  ASSERT_TRUE(user::scrollBarScreenRect(lb, SB_VERT, &barRect));
  h.click(GetDesktopWindow(), POINT{int16_t(barRect.left + 8), int16_t(barRect.bottom - 5)});
  EXPECT_EQ(SendMessage(lb, LB_GETTOPINDEX, 0, 0), 1) << "the down arrow scrolls one item";
  int lo, hi;
  GetScrollRange(lb, SB_VERT, &lo, &hi);
  ASSERT_TRUE(h.drag_scroll_thumb(lb, SB_VERT, hi / 2));
  EXPECT_EQ(SendMessage(lb, LB_GETTOPINDEX, 0, 0), hi / 2) << "the dragged thumb scrolls to its place";
  EXPECT_EQ(GetScrollPos(lb, SB_VERT), hi / 2);
  RECT thumb;
  ASSERT_TRUE(user::scrollBarThumbRect(lb, SB_VERT, &thumb));
  EXPECT_EQ(h.pixel((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2),
            GetSysColor(COLOR_BTNFACE))
      << "the thumb is drawn where the position puts it";
}

TEST_F(ScrollBarTest, ClassicLookMatchesTheGoldenImage) {
  HWND horz = make("SCROLLBAR", "", SBS_HORZ, 8, 150, 17);
  MoveWindow(horz, 40, 10, 150, 17, TRUE);
  h.pump();  // the host first: it does not clip its children
  SetScrollRange(horz, SB_CTL, 0, 10, FALSE);
  SetScrollPos(horz, SB_CTL, 3, TRUE);
  EnableScrollBar(horz, SB_CTL, ESB_DISABLE_RTDN);
  SetScrollRange(bar, SB_CTL, 0, 4, FALSE);
  SetScrollPos(bar, SB_CTL, 1, TRUE);
  h.pump();
  EXPECT_EQ(compareGolden(hostArea(200, 220), "scrollbars.png"), 0);
}

}  // namespace
}  // namespace ctltest
