// Modal loops beyond the answerers: idle notices to the owner, ends from timers, WM_QUIT,
// dialogs of a template's own class, and keyboard navigation in a plain window.
#include "platform/dialogs/tests/fixture.h"

namespace dlgtest {
namespace {

HWND& dialogToEnd() {
  static HWND dialog;
  return dialog;
}

// The owner ends the dialog from its timer; the harness's spy records what it is sent.
LRESULT timerOwner(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER) {
    KillTimer(hwnd, wParam);
    if (HWND dlg = dialogToEnd()) EndDialog(dlg, 55);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

class LoopTest : public DialogTest {
 protected:
  LoopTest() {
    WNDCLASS wc;
    wc.lpfnWndProc = timerOwner;
    wc.hInstance = kInstance;
    wc.lpszClassName = "IdleOwner";
    RegisterClass(&wc);
  }
};

TEST_F(LoopTest, AnIdleModalLoopTellsItsOwnerAndATimerCanEndTheDialog) {
  HWND owner = CreateWindow("IdleOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, HWND(),
                            HMENU(), kInstance, nullptr);
  auto& ownerSpy = h.spy(owner, [](UINT m) { return m == WM_ENTERIDLE || m == WM_TIMER; });
  SetTimer(owner, 1, 500, nullptr);
  procLog().onInit = [](HWND dlg) { dialogToEnd() = dlg; };
  uint32_t start = h.now();
  EXPECT_EQ(DialogBox(kInstance, "NOFONT", owner, recordingProc), 55);
  EXPECT_GE(h.now() - start, 500u) << "virtual time moved to the timer";
  const auto& seen = ownerSpy.events();
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0].message, WM_ENTERIDLE);
  EXPECT_EQ(seen[0].wParam, MSGF_DIALOGBOX);
  EXPECT_EQ(HWND(LOWORD(seen[0].lParam)), dialogToEnd());
  EXPECT_EQ(seen.back().message, WM_TIMER);
  dialogToEnd() = HWND();
}

TEST_F(LoopTest, QuitEndsTheModalLoopAndIsPostedAgainForTheOuterLoop) {
  h.on_dialog("NOFONT", [](plat::testing::DialogDriver&) { PostQuitMessage(3); });
  EXPECT_EQ(DialogBox(kInstance, "NOFONT", HWND(), recordingProc), IDCANCEL);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, HWND(), 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3);
}

LRESULT ownClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && wParam == IDOK) {
    char text[32];
    GetDlgItemText(hwnd, 10, text, sizeof text);
    EndDialog(hwnd, text[0] == 'y' ? 9 : 8);
    return 0;
  }
  return DefDlgProc(hwnd, msg, wParam, lParam);
}

TEST_F(LoopTest, ATemplateMayNameItsOwnClassWhoseProcedureUsesDefDlgProc) {
  WNDCLASS wc;
  wc.lpfnWndProc = ownClassProc;
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.hInstance = kInstance;
  wc.lpszClassName = "OwnDlgClass";
  ASSERT_TRUE(RegisterClass(&wc));
  h.on_dialog("OWNCLASS", [](plat::testing::DialogDriver& d) {
    char cls[32];
    GetClassName(d.hwnd(), cls, sizeof cls);
    EXPECT_STREQ(cls, "OwnDlgClass");
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 10) << "DefDlgProc's WM_INITDIALOG answer focuses the first tab stop";
    d.set_text(10, "yes");
    d.press_enter();
  });
  EXPECT_EQ(DialogBox(kInstance, "OWNCLASS", HWND(), nullptr), 9);
}

TEST_F(LoopTest, AnyWindowWithChildrenGetsTheKeyboardInterface) {
  HWND panel = makeOwner();
  HWND a = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 50, 20, panel, HMENU(1),
                        kInstance, nullptr);
  HWND b = CreateWindow("BUTTON", "Go", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 30, 50, 20,
                        panel, HMENU(2), kInstance, nullptr);
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetFocus(a);
  plat::testing::DialogDriver d(h, panel);
  d.press_tab();
  EXPECT_EQ(GetFocus(), b);
  d.press_tab();
  EXPECT_EQ(GetFocus(), a);
  auto& spy = h.spy(panel, [](UINT m) { return m == WM_COMMAND; });
  d.press_enter();
  EXPECT_EQ(spy.commands(), (std::vector<int>{2})) << "Enter goes to the default push button";
}

}  // namespace
}  // namespace dlgtest

namespace dlgtest {
namespace {

BOOL shellBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    SetDlgItemText(hwnd, 268, lparam_as<const char*>(lParam));
    return TRUE;
  }
  if (msg == WM_CTLCOLOR && HIWORD(lParam) == CTLCOLOR_EDIT)  // the Win16 convention: the brush is the answer
    return BOOL(GetStockObject(LTGRAY_BRUSH).value);
  if (msg == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) {
    EndDialog(hwnd, wParam);
    return TRUE;
  }
  return FALSE;
}

TEST_F(LoopTest, AShellStyleMessageDialogRunsFromItsTemplateAndIsAnsweredById) {
  HWND owner = makeOwner();
  std::string shown;
  bool readOnly = false;
  h.on_dialog("MSGDLG", [&](plat::testing::DialogDriver& d) {
    shown = d.text(268);
    readOnly = GetWindowLong(d.item(268), GWL_STYLE) & ES_READONLY;
    gdi::Surface edit = h.capture(d.item(268), true);
    EXPECT_EQ(edit.at(edit.width - 2, edit.height - 2) & 0xFFFFFF, 0xC0C0C0u)
        << "the dialog's brush paints the edit";
    d.click(IDOK);
  });
  EXPECT_EQ(DialogBoxParam(kInstance, "MSGDLG", owner, shellBoxProc, lparam_from("Select OK to exit ...")),
            IDOK);
  EXPECT_EQ(shown, "Select OK to exit ...");
  EXPECT_TRUE(readOnly);
}

TEST_F(LoopTest, AMultiLineEditLeavesTabEscAndEnterToTheDialogUnlessItWantsReturn) {
  struct Row {
    DWORD extraStyle;
    int vk;
    std::vector<int> commands;
    int focusAfter;
    const char* text;
  };
  const Row rows[] = {
      {0, VK_RETURN, {IDOK}, 268, ""},
      {0, VK_TAB, {}, IDOK, ""},
      {0, VK_ESCAPE, {IDCANCEL}, 268, ""},
      {ES_WANTRETURN, VK_RETURN, {}, 268, "\r\n"},
  };
  for (const Row& r : rows) {
    procLog() = ProcLog{};
    procLog().onCommand = [](HWND, WPARAM) -> BOOL { return TRUE; };
    HWND dlg = CreateDialog(kInstance, "MSGDLG", HWND(), recordingProc);
    HWND edit = GetDlgItem(dlg, 268);
    SetWindowLong(edit, GWL_STYLE, LONG((GetWindowLong(edit, GWL_STYLE) & ~ES_READONLY) | r.extraStyle));
    SetFocus(edit);
    plat::testing::DialogDriver d(h, dlg);
    h.key_down(r.vk);
    h.key_up(r.vk);
    d.pump();
    EXPECT_EQ(procLog().commands(), r.commands) << r.vk;
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), r.focusAfter) << r.vk;
    EXPECT_EQ(d.text(268), r.text) << r.vk;
    DestroyWindow(dlg);
  }
}

}  // namespace
}  // namespace dlgtest
