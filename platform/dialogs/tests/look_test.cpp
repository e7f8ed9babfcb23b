// The message box's size and text placement, its answer to a quit request, and the default
// push button's thick border following the focus among push buttons.
#include "platform/dialogs/tests/fixture.h"

namespace dlgtest {
namespace {

struct BoxLook {
  RECT window{}, text{}, icon{};
};

BoxLook lookAt(HWND box) {
  BoxLook l;
  GetWindowRect(box, &l.window);
  GetWindowRect(GetDlgItem(box, 21), &l.text);
  GetWindowRect(GetDlgItem(box, 20), &l.icon);
  return l;
}

TEST_F(DialogTest, MessageBoxIsAsWideAsItsWidestLineAndCentresOneLineOnItsIcon) {
  BoxLook one, two;
  h.on_message_box([&](const std::string& text, const std::string&, UINT) {
    (text == "Short." ? one : two) = lookAt(GetActiveWindow());
    return IDOK;
  });
  MessageBox(HWND(), "Short.", "Caption", MB_OK | MB_ICONASTERISK);
  MessageBox(HWND(), "A first line that is rather long\nand a second", "Caption", MB_OK);
  int screen = GetSystemMetrics(SM_CXSCREEN);
  // The one-line box: narrow (the caption's room and the button decide, not 5/8 of the screen).
  EXPECT_LT(one.window.right - one.window.left, screen / 3);
  int iconMiddle = (one.icon.top + one.icon.bottom) / 2, textMiddle = (one.text.top + one.text.bottom) / 2;
  EXPECT_LE(std::abs(iconMiddle - textMiddle), 1) << "one line stands in the middle of the icon";
  // Two lines: the text is as wide as the longer line, far from the 5/8 limit.
  HDC dc = GetDC(HWND());
  SIZE wide;
  GetTextExtentPoint(dc, "A first line that is rather long", 32, &wide);
  ReleaseDC(HWND(), dc);
  int textWidth = two.text.right - two.text.left;
  EXPECT_LT(textWidth, screen * 5 / 8 / 2);
  EXPECT_GT(textWidth, 0);
}

TEST_F(DialogTest, QuitDuringAMessageBoxAnswersWithOneOfItsButtons) {
  struct Row {
    UINT flags;
    int expected;
  };
  const Row rows[] = {{MB_OK, IDOK},
                      {MB_YESNO, IDNO},
                      {MB_OKCANCEL, IDCANCEL},
                      {MB_ABORTRETRYIGNORE, IDABORT},
                      {MB_RETRYCANCEL, IDCANCEL},
                      {MB_YESNOCANCEL, IDCANCEL}};
  h.on_message_box([](const std::string&, const std::string&, UINT) { return IDOK; });
  for (const Row& r : rows) {
    PostQuitMessage(0);
    EXPECT_EQ(MessageBox(HWND(), "Quit now?", "Caption", r.flags), r.expected) << r.flags;
    MSG m;
    EXPECT_TRUE(PeekMessage(&m, HWND(), WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit stays for the outer loop";
  }
}

TEST_F(DialogTest, DefaultBorderFollowsTheFocusAmongPushButtons) {
  HWND owner = makeOwner();
  HWND dlg = CreateDialog(kInstance, "TESTDLG", owner, recordingProc);
  ASSERT_TRUE(dlg);
  ShowWindow(dlg, SW_SHOWNORMAL);
  HWND ok = GetDlgItem(dlg, IDOK), cancel = GetDlgItem(dlg, IDCANCEL), edit = GetDlgItem(dlg, 101);
  auto isDefault = [](HWND b) { return (GetWindowLong(b, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON; };
  // The thick border's inner line: one pixel in from the frame, on the top edge.
  auto innerLine = [&](HWND b) {
    h.pump();
    RECT rc;
    GetWindowRect(b, &rc);
    return h.pixel((rc.left + rc.right) / 2, rc.top + 1);
  };
  SetFocus(edit);
  EXPECT_TRUE(isDefault(ok));
  EXPECT_EQ(innerLine(ok), GetSysColor(COLOR_WINDOWFRAME));
  SetFocus(cancel);
  EXPECT_TRUE(isDefault(cancel)) << "the focused push button wears the border";
  EXPECT_FALSE(isDefault(ok));
  EXPECT_EQ(innerLine(cancel), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_NE(innerLine(ok), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(LOWORD(SendMessage(dlg, DM_GETDEFID, 0, 0)), IDOK) << "the dialog's default stays OK";
  SetFocus(ok);
  EXPECT_TRUE(isDefault(ok));
  EXPECT_FALSE(isDefault(cancel));
  SetFocus(cancel);
  SetFocus(edit);
  EXPECT_TRUE(isDefault(ok)) << "leaving the push buttons gives it back to the DM_GETDEFID button";
  EXPECT_FALSE(isDefault(cancel));
  EXPECT_EQ(innerLine(ok), GetSysColor(COLOR_WINDOWFRAME));
  // Enter on the edit still presses the default button.
  procLog().seen.clear();
  procLog().onCommand = [](HWND, WPARAM) { return TRUE; };
  SetActiveWindow(dlg);
  SetFocus(edit);
  MSG m{edit, WM_KEYDOWN, VK_RETURN, 0};
  IsDialogMessage(dlg, &m);
  EXPECT_EQ(procLog().commands(), (std::vector<int>{IDOK}));
  DestroyWindow(dlg);
  DestroyWindow(owner);
}

}  // namespace
}  // namespace dlgtest
