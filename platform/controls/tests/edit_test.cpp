// EDIT: selection packing, lines, the modify flag, the limit, styles that change typed
// text, and notifications.
#include "platform/controls/tests/fixture.h"

namespace ctltest {
namespace {

LRESULT sel(HWND e) {
  return SendMessage(e, EM_GETSEL, 0, 0);
}

TEST_F(ControlTest, SelectionIsPackedStartEndAndClampedToTheText) {
  HWND e = make("EDIT", "hello world", 0, 1);
  struct Row {
    int start, end;
    LRESULT packed;
  };
  const Row rows[] = {
      {2, 5, MAKELONG(2, 5)}, {5, 2, MAKELONG(2, 5)},  {0, -1, MAKELONG(0, 11)}, {3, 400, MAKELONG(3, 11)},
      {7, 7, MAKELONG(7, 7)}, {-1, 0, MAKELONG(7, 7)},  // start -1 keeps the selection
  };
  for (const Row& r : rows) {
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(WORD(r.start), WORD(r.end)));
    EXPECT_EQ(sel(e), r.packed) << r.start << ", " << r.end;
  }
  SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0, 5));
  SendMessage(e, EM_REPLACESEL, 0, lparam_from("HELLO, big"));
  EXPECT_EQ(text(e), "HELLO, big world");
  EXPECT_EQ(sel(e), MAKELONG(10, 10)) << "the caret follows the inserted text";
}

TEST_F(ControlTest, LinesOfAMultiLineEditAreIndexedByTheirCrLfEnds) {
  HWND e = make("EDIT", "ab\r\ncde\r\n\r\nf", ES_MULTILINE | ES_AUTOHSCROLL, 1);
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 4);
  struct Row {
    UINT msg;
    int arg;
    LRESULT expected;
  };
  const Row rows[] = {
      {EM_LINEINDEX, 0, 0},    {EM_LINEINDEX, 1, 4},     {EM_LINEINDEX, 2, 9},     {EM_LINEINDEX, 3, 11},
      {EM_LINEINDEX, 4, -1},   {EM_LINEFROMCHAR, 0, 0},  {EM_LINEFROMCHAR, 2, 0},  {EM_LINEFROMCHAR, 4, 1},
      {EM_LINEFROMCHAR, 9, 2}, {EM_LINEFROMCHAR, 11, 3}, {EM_LINEFROMCHAR, 99, 3}, {EM_LINELENGTH, 5, 3},
      {EM_LINELENGTH, 9, 0},   {EM_LINELENGTH, 11, 1},
  };
  for (const Row& r : rows)
    EXPECT_EQ(SendMessage(e, r.msg, WPARAM(r.arg), 0), r.expected)
        << std::hex << r.msg << std::dec << " " << r.arg;
  char line[16] = {};
  line[0] = char(sizeof line);  // the first word holds the buffer size
  EXPECT_EQ(SendMessage(e, EM_GETLINE, 1, lparam_from(line)), 3);
  EXPECT_EQ(std::string(line, 3), "cde");
  // -1 means the caret's line (EM_LINEINDEX) or the selection start's (EM_LINEFROMCHAR).
  SendMessage(e, EM_SETSEL, 0, MAKELPARAM(6, 6));
  EXPECT_EQ(SendMessage(e, EM_LINEINDEX, WPARAM(-1), 0), 4);
  EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, WPARAM(-1), 0), 1);
  // A single-line edit is one line.
  HWND single = make("EDIT", "abc", 0, 2);
  EXPECT_EQ(SendMessage(single, EM_GETLINECOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessage(single, EM_LINELENGTH, 0, 0), 3);
}

TEST_F(ControlTest, MultiLineEditsWrapAtBlanksUnlessTheyScrollSideways) {
  HWND wrapped = make("EDIT", "", ES_MULTILINE, 1, 60, 100);
  SetWindowText(wrapped, "aaaa bbbb cccc dddd");
  EXPECT_GT(SendMessage(wrapped, EM_GETLINECOUNT, 0, 0), 1);
  LRESULT second = SendMessage(wrapped, EM_LINEINDEX, 1, 0);
  ASSERT_GT(second, 0);
  EXPECT_EQ(GetWindowTextLength(wrapped), 19) << "wrapping adds no characters";
  char textBuf[32];
  GetWindowText(wrapped, textBuf, sizeof textBuf);
  EXPECT_EQ(textBuf[second - 1], ' ') << "the break follows a blank";
  HWND scrolling = make("EDIT", "aaaa bbbb cccc dddd", ES_MULTILINE | ES_AUTOHSCROLL, 2, 60, 100);
  EXPECT_EQ(SendMessage(scrolling, EM_GETLINECOUNT, 0, 0), 1);
}

TEST_F(ControlTest, TypingKeepsTheCaretInView) {
  HWND multi = make("EDIT", "", ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL, 1, 100, 40);
  SetFocus(multi);
  h.type("1\r2\r3\r4\r5\r6");
  LRESULT first = SendMessage(multi, EM_GETFIRSTVISIBLELINE, 0, 0);
  EXPECT_GT(first, 0) << "the last of six lines is in view";
  h.key(VK_HOME);
  for (int i = 0; i < 5; ++i) h.key(VK_UP);
  EXPECT_EQ(SendMessage(multi, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  // One line scrolls sideways: after typing past the width the first characters are not drawn.
  HWND single = make("EDIT", "", ES_AUTOHSCROLL, 2, 40, 20);
  SetFocus(single);
  h.type("abcdefghijklmnopqrstuvwxyz");
  auto& rec = h.record(single);
  InvalidateRect(single, nullptr, TRUE);
  UpdateWindow(single);
  ASSERT_FALSE(rec.texts().empty());
  std::string drawn = rec.texts()[0].text;
  EXPECT_NE(drawn.front(), 'a');
  EXPECT_EQ(drawn.back(), 'z');
}

TEST_F(ControlTest, ModifyFlagIsClearedBySetTextAndSetByTypingAndReplacing) {
  HWND e = make("EDIT", "start", 0, 1);
  EXPECT_FALSE(SendMessage(e, EM_GETMODIFY, 0, 0));
  SetFocus(e);
  h.type("x");
  EXPECT_TRUE(SendMessage(e, EM_GETMODIFY, 0, 0));
  SetWindowText(e, "again");
  EXPECT_FALSE(SendMessage(e, EM_GETMODIFY, 0, 0));
  SendMessage(e, EM_REPLACESEL, 0, lparam_from("!"));
  EXPECT_TRUE(SendMessage(e, EM_GETMODIFY, 0, 0));
  SendMessage(e, EM_SETMODIFY, FALSE, 0);
  EXPECT_FALSE(SendMessage(e, EM_GETMODIFY, 0, 0));
  EXPECT_EQ(text(e), "!again");
  // Typing goes in at the caret, after the "!" just inserted.
  h.type("ab");
  h.key(VK_END);
  h.type("c");
  h.key(VK_BACK);
  h.key(VK_HOME);
  h.key(VK_DELETE);
  EXPECT_EQ(text(e), "abagain");
}

TEST_F(ControlTest, TheLimitCutsInsertionsAndTellsTheParent) {
  HWND e = make("EDIT", "", 0, 3);
  SendMessage(e, EM_LIMITTEXT, 5, 0);
  SetFocus(e);
  hostLog().notices.clear();
  h.type("abcdefg");
  EXPECT_EQ(text(e), "abcde");
  int maxText = 0;
  for (const Notice& n : hostLog().notices) maxText += n.code == EN_MAXTEXT;
  EXPECT_EQ(maxText, 2) << "one EN_MAXTEXT per refused character";
  SendMessage(e, EM_SETSEL, 0, MAKELPARAM(1, 3));
  SendMessage(e, EM_REPLACESEL, 0, lparam_from("WXYZ"));
  EXPECT_EQ(text(e), "aWXde") << "a replacement is cut to the room left";
  // The default limit is 30,000 characters.
  HWND big = make("EDIT", "", 0, 4);
  SetWindowText(big, std::string(29998, 'x').c_str());
  SendMessage(big, EM_SETSEL, 0, MAKELPARAM(29998, 29998));
  SendMessage(big, EM_REPLACESEL, 0, lparam_from("abcd"));
  EXPECT_EQ(GetWindowTextLength(big), kEditDefaultLimit);
}

TEST_F(ControlTest, StylesShapeTypedTextAndReadOnlyRefusesIt) {
  struct Row {
    DWORD style;
    const char* typed;
    const char* expected;
  };
  const Row rows[] = {
      {ES_UPPERCASE, "abc", "ABC"},
      {ES_LOWERCASE, "ABC", "abc"},
      {ES_PASSWORD, "secret", "secret"},  // shown as '*', kept as typed
      {ES_READONLY, "abc", ""},
      {0, "a\tb\r", "ab"},  // a single line keeps no tabs or line ends
      {ES_MULTILINE | ES_AUTOHSCROLL, "a\rb", "a\r\nb"},
  };
  int id = 10;
  for (const Row& r : rows) {
    HWND e = make("EDIT", "", r.style, id++);
    SetFocus(e);
    for (const char* p = r.typed; *p; ++p) SendMessage(e, WM_CHAR, WPARAM(uint8_t(*p)), 1);
    EXPECT_EQ(text(e), r.expected) << std::hex << r.style;
  }
  HWND pw = make("EDIT", "pw", ES_PASSWORD, 30);
  auto& rec = h.record(pw);
  InvalidateRect(pw, nullptr, TRUE);
  UpdateWindow(pw);
  bool stars = false;
  for (const auto& call : rec.texts()) {
    EXPECT_EQ(call.text.find("pw"), std::string::npos) << "a password is never drawn";
    stars = stars || call.text == "**";
  }
  EXPECT_TRUE(stars);
}

TEST_F(ControlTest, EditNotifiesFocusAndChangesAndAsksForItsColours) {
  HWND e = make("EDIT", "", 0, 5);
  hostLog() = HostLog{};
  SetFocus(e);
  SendMessage(e, WM_CHAR, 'a', 1);
  SetFocus(host);
  std::vector<Notice> expected{{5, EN_SETFOCUS}, {5, EN_UPDATE}, {5, EN_CHANGE}, {5, EN_KILLFOCUS}};
  EXPECT_EQ(hostLog().notices, expected);
  EXPECT_EQ(SendMessage(e, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
  HWND multi = make("EDIT", "", ES_MULTILINE, 6);
  EXPECT_TRUE(SendMessage(multi, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS);
  EXPECT_TRUE(SendMessage(e, EM_CANUNDO, 0, 0)) << "what was typed can be undone";
}

TEST_F(ControlTest, AlignedEditsPlaceTheirTextAndClicksFindTheCharacter) {
  struct Row {
    DWORD style;
    int expectedX;  // -1: left, -2: centred, -3: right
  };
  const Row rows[] = {{ES_LEFT, -1}, {ES_CENTER, -2}, {ES_RIGHT, -3}};
  int id = 1;
  for (const Row& r : rows) {
    HWND e = make("EDIT", "abc", r.style, id++, 100, 20);
    auto& rec = h.record(e);
    InvalidateRect(e, nullptr, TRUE);
    UpdateWindow(e);
    ASSERT_FALSE(rec.texts().empty());
    int x = rec.texts()[0].args[0];
    HDC dc = GetDC(e);
    SIZE size;
    GetTextExtentPoint(dc, "abc", 3, &size);
    ReleaseDC(e, dc);
    // Two pixels of margin on each side of the text.
    int expected = r.expectedX == -1 ? 2 : r.expectedX == -2 ? 2 + (96 - size.cx) / 2 : 2 + 96 - size.cx;
    EXPECT_EQ(x, expected) << std::hex << r.style;
    // A click just right of the last character puts the caret at the end.
    h.advance(1000);
    h.click(e, POINT{int16_t(x + size.cx), 5});
    EXPECT_EQ(SendMessage(e, EM_GETSEL, 0, 0), MAKELONG(3, 3)) << std::hex << r.style;
  }
}

}  // namespace
}  // namespace ctltest
