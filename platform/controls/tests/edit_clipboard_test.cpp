// EDIT's undo (one level that toggles, a run of typing as one step), cut, copy, paste and
// clear through the clipboard (mirrored to the back end's), the caret, the highlight of the
// selection, the I-beam cursor and the scroll bars of a multi-line edit.
#include "platform/controls/tests/fixture.h"
#include "platform/user/scrollbar.h"
#include "win16/kernel.h"

namespace ctltest {
namespace {

std::string clipboardText(UINT format = CF_TEXT) {
  std::string out;
  if (!OpenClipboard(HWND())) return "<busy>";
  HGLOBAL mem = GetClipboardData(format);
  if (const char* p = static_cast<const char*>(GlobalLock(mem))) {
    out = p;
    GlobalUnlock(mem);
  } else {
    out = "<none>";
  }
  CloseClipboard();
  return out;
}

void putClipboard(UINT format, const std::string& text) {
  ASSERT_TRUE(OpenClipboard(HWND()));
  EmptyClipboard();
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, DWORD(text.size() + 1));
  std::memcpy(GlobalLock(mem), text.c_str(), text.size() + 1);
  GlobalUnlock(mem);
  EXPECT_EQ(SetClipboardData(format, mem), mem);
  CloseClipboard();
}

TEST_F(ControlTest, UndoTogglesAndTakesARunOfTypingAsOneStep) {
  HWND e = make("EDIT", "", 0, 1);
  SetWindowText(e, "start");
  EXPECT_FALSE(SendMessage(e, EM_CANUNDO, 0, 0)) << "WM_SETTEXT empties the undo buffer";
  SetFocus(e);
  SendMessage(e, EM_SETSEL, 0, MAKELPARAM(5, 5));
  h.type(" more");
  SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0, 5));
  SendMessage(e, EM_REPLACESEL, 0, lparam_from("begin"));
  struct Row {
    UINT msg;
    const char* text;
    LRESULT result;
  };
  const Row rows[] = {
      {EM_UNDO, "start more", TRUE},  // the replacement goes
      {WM_UNDO, "begin more", TRUE},  // undoing the undo redoes it
      {EM_UNDO, "start more", TRUE},  {EM_EMPTYUNDOBUFFER, "start more", 0},
      {EM_UNDO, "start more", FALSE},  // nothing left to undo
  };
  for (const Row& r : rows) {
    EXPECT_EQ(SendMessage(e, r.msg, 0, 0), r.result) << r.text;
    EXPECT_EQ(text(e), r.text);
  }
  // The typing run: one undo takes all of it, and the caret goes back to where it began.
  SendMessage(e, EM_SETSEL, 0, MAKELPARAM(10, 10));
  h.type("!!!");
  EXPECT_EQ(text(e), "start more!!!");
  EXPECT_TRUE(SendMessage(e, EM_CANUNDO, 0, 0));
  h.key('Z', plat::testing::Ctrl);
  EXPECT_EQ(text(e), "start more");
  EXPECT_EQ(SendMessage(e, EM_GETSEL, 0, 0), MAKELONG(10, 10));
  EXPECT_TRUE(SendMessage(e, EM_GETMODIFY, 0, 0));
}

TEST_F(ControlTest, CutCopyPasteAndClearGoThroughTheClipboard) {
  HWND e = make("EDIT", "alpha beta", 0, 1);
  SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0, 5));
  SendMessage(e, WM_COPY, 0, 0);
  EXPECT_EQ(clipboardText(), "alpha");
  EXPECT_EQ(h.headless().text(), "alpha") << "mirrored to the back end's clipboard";
  EXPECT_EQ(text(e), "alpha beta");
  SendMessage(e, WM_CUT, 0, 0);
  EXPECT_EQ(text(e), " beta");
  SendMessage(e, EM_SETSEL, 0, MAKELPARAM(5, 5));
  SendMessage(e, WM_PASTE, 0, 0);
  EXPECT_EQ(text(e), " betaalpha");
  EXPECT_EQ(SendMessage(e, EM_UNDO, 0, 0), TRUE) << "a paste can be undone";
  EXPECT_EQ(text(e), " beta");
  SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0, 1));
  SendMessage(e, WM_CLEAR, 0, 0);
  EXPECT_EQ(text(e), "beta");
  EXPECT_EQ(clipboardText(), "alpha") << "clear leaves the clipboard alone";

  // Text another program put on the host's clipboard is what a paste gets.
  h.headless().setText("from host");
  SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0, -1));
  SendMessage(e, WM_PASTE, 0, 0);
  EXPECT_EQ(text(e), "from host");
  // A single-line edit pastes one line; keys do the same as the messages.
  putClipboard(CF_TEXT, "one\r\ntwo");
  SetFocus(e);
  SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0, -1));
  h.key(VK_INSERT, plat::testing::Shift);
  EXPECT_EQ(text(e), "onetwo");
  SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0, 3));
  h.key('X', plat::testing::Ctrl);
  EXPECT_EQ(text(e), "two");
  EXPECT_EQ(clipboardText(), "one");
}

TEST_F(ControlTest, ClipboardConvertsBetweenAnsiAndOemAndRefusesMisuse) {
  EXPECT_EQ(SetClipboardData(CF_TEXT, HGLOBAL()), HGLOBAL()) << "closed";
  EXPECT_EQ(GetClipboardData(CF_TEXT), HGLOBAL());
  ASSERT_TRUE(OpenClipboard(host));
  EXPECT_FALSE(OpenClipboard(host)) << "it is open already";
  EXPECT_TRUE(CloseClipboard());
  EXPECT_FALSE(CloseClipboard());
  putClipboard(CF_OEMTEXT, "\x82t\x82");  // CP437 e-acute
  EXPECT_EQ(clipboardText(CF_TEXT), "\xE9t\xE9");
  EXPECT_EQ(h.headless().text(), "\xE9t\xE9");
  putClipboard(CF_TEXT, "caf\xE9");
  EXPECT_EQ(clipboardText(CF_OEMTEXT), "caf\x82");
  // A password edit never gives its text away.
  HWND pw = make("EDIT", "secret", ES_PASSWORD, 2);
  SendMessage(pw, EM_SETSEL, 0, MAKELPARAM(0, -1));
  SendMessage(pw, WM_COPY, 0, 0);
  SendMessage(pw, WM_CUT, 0, 0);
  EXPECT_EQ(clipboardText(), "caf\xE9");
  EXPECT_EQ(text(pw), "secret");
  // A read-only edit copies but neither cuts nor pastes.
  HWND ro = make("EDIT", "fixed", ES_READONLY, 3);
  SendMessage(ro, EM_SETSEL, 0, MAKELPARAM(0, -1));
  SendMessage(ro, WM_CUT, 0, 0);
  SendMessage(ro, WM_PASTE, 0, 0);
  EXPECT_EQ(text(ro), "fixed");
  SendMessage(ro, WM_COPY, 0, 0);
  EXPECT_EQ(clipboardText(), "fixed");
}

TEST_F(ControlTest, FocusedEditShowsABlinkingCaretAtTheInsertionPoint) {
  HWND e = make("EDIT", "abc", 0, 1, 120, 24);
  h.pump();
  size_t timersBefore = user::liveTimerCount();
  SetCaretBlinkTime(400);
  SetFocus(e);
  SendMessage(e, EM_SETSEL, 0, MAKELPARAM(3, 3));
  POINT at;
  GetCaretPos(&at);
  HDC dc = GetDC(e);
  SIZE size;
  GetTextExtentPoint(dc, "abc", 3, &size);
  ReleaseDC(e, dc);
  EXPECT_EQ(at.x, 2 + size.cx) << "after the third character, past the margin";
  POINT screen = at;
  ClientToScreen(e, &screen);
  int y = screen.y + 2;
  EXPECT_EQ(h.pixel(screen.x, y), 0x000000u) << "the caret inverts the white background";
  EXPECT_EQ(user::liveTimerCount(), timersBefore + 1) << "one blink timer";
  h.advance(400);
  EXPECT_EQ(h.pixel(screen.x, y), 0xFFFFFFu) << "blinked off";
  h.advance(400);
  EXPECT_EQ(h.pixel(screen.x, y), 0x000000u) << "and on again";
  h.type("d");
  POINT moved;
  GetCaretPos(&moved);
  EXPECT_GT(moved.x, at.x) << "the caret follows the insertion point";
  InvalidateRect(e, nullptr, TRUE);
  h.pump();
  ClientToScreen(e, &moved);
  EXPECT_EQ(h.pixel(moved.x, y), 0x000000u) << "a repaint keeps the caret whole";
  HideCaret(e);
  EXPECT_EQ(h.pixel(moved.x, y), 0xFFFFFFu);
  EXPECT_EQ(user::liveTimerCount(), timersBefore) << "a hidden caret has no timer: an idle program sleeps";
  ShowCaret(e);
  SetFocus(host);
  EXPECT_EQ(h.pixel(moved.x, y), 0xFFFFFFu) << "the caret goes with the focus";
  EXPECT_EQ(user::liveTimerCount(), timersBefore);
}

TEST_F(ControlTest, SelectionIsDrawnInTheHighlightColours) {
  HWND e = make("EDIT", "WWWW", 0, 1, 120, 24);
  SetFocus(e);
  SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0, 2));
  HideCaret(e);
  h.pump();
  // The first two characters' box: highlight (and highlight text), never inverted white.
  HDC dc = GetDC(e);
  SIZE two;
  GetTextExtentPoint(dc, "WW", 2, &two);
  ReleaseDC(e, dc);
  POINT p{2, 0};
  ClientToScreen(e, &p);
  int highlight = 0, black = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < two.cx; ++x) {
      COLORREF c = h.pixel(p.x + x, p.y + y);
      highlight += c == GetSysColor(COLOR_HIGHLIGHT);
      black += c == 0;
    }
  EXPECT_GT(highlight, two.cx * 4);
  EXPECT_EQ(black, 0);
  HWND lb = make("LISTBOX", "", 0, 2, 120, 60);
  SendMessage(lb, LB_ADDSTRING, 0, lparam_from("item"));
  SendMessage(lb, LB_SETCURSEL, 0, 0);
  h.pump();
  POINT q{100, 2};
  ClientToScreen(lb, &q);
  EXPECT_EQ(h.pixel(q.x, q.y), GetSysColor(COLOR_HIGHLIGHT));
}

TEST_F(ControlTest, PointerOverAnEditIsTheIBeam) {
  HWND e = make("EDIT", "abc", 0, 1, 120, 24);
  POINT p{10, 10};
  ClientToScreen(e, &p);
  h.mouse_move(p);
  HCURSOR shown = SetCursor(HCURSOR());
  EXPECT_EQ(shown, LoadCursor(HINSTANCE(), IDC_IBEAM));
  SetCursor(shown);
}

TEST_F(ControlTest, MultiLineEditKeepsItsScrollBarsInStep) {
  HWND e = make("EDIT", "", ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, 1, 120, 60);
  std::string text;
  for (int i = 0; i < 20; ++i) text += "line " + std::to_string(i) + "\r\n";
  SetWindowText(e, text.c_str());
  int lo, hi;
  GetScrollRange(e, SB_VERT, &lo, &hi);
  int visible = 20 + 1 - hi;  // 21 lines (the last one empty), less what does not fit
  EXPECT_GT(hi, 10);
  EXPECT_GT(visible, 1);
  hostLog().notices.clear();
  struct Row {
    int code;
    int thumb;
    int first;
  };
  const Row rows[] = {{SB_LINEDOWN, 0, 1},      {SB_PAGEDOWN, 0, 1 + visible},
                      {SB_BOTTOM, 0, hi},       {SB_LINEDOWN, 0, hi},
                      {SB_THUMBPOSITION, 2, 2}, {SB_PAGEUP, 0, 0},
                      {SB_THUMBTRACK, 99, hi},  {SB_TOP, 0, 0}};
  for (const Row& r : rows) {
    SendMessage(e, WM_VSCROLL, WPARAM(r.code), MAKELPARAM(WORD(r.thumb), 0));
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), r.first) << r.code;
    EXPECT_EQ(GetScrollPos(e, SB_VERT), r.first) << r.code;
  }
  bool heard = false;
  for (const Notice& n : hostLog().notices) heard = heard || n.code == EN_VSCROLL;
  EXPECT_TRUE(heard);
  // Moving the caret to the end scrolls, and the bar follows.
  SetFocus(e);
  SendMessage(e, EM_SETSEL, 0, MAKELPARAM(WORD(text.size()), WORD(text.size())));
  EXPECT_EQ(GetScrollPos(e, SB_VERT), SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0));
  EXPECT_GT(GetScrollPos(e, SB_VERT), 0);

  // Sideways: a long line scrolls by pixels as the caret goes to its end, and back.
  HWND wide = make("EDIT", "", ES_MULTILINE | ES_AUTOHSCROLL | WS_HSCROLL, 2, 80, 40);
  SetWindowText(wide, "a rather long line that does not fit");
  GetScrollRange(wide, SB_HORZ, &lo, &hi);
  EXPECT_GT(hi, 0);
  SetFocus(wide);
  SendMessage(wide, EM_SETSEL, 0, MAKELPARAM(36, 36));
  EXPECT_GT(GetScrollPos(wide, SB_HORZ), 0) << "the caret at the end pulled the text left";
  SendMessage(wide, WM_HSCROLL, SB_TOP, 0);
  EXPECT_EQ(GetScrollPos(wide, SB_HORZ), 0);
  POINT caret;
  GetCaretPos(&caret);
  EXPECT_GT(caret.x, 80) << "the caret stays at its character, now out of view";
}

}  // namespace
}  // namespace ctltest
