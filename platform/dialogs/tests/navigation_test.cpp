// IsDialogMessage: the dialog keyboard interface, driven through real key input into a
// modeless dialog whose loop asks IsDialogMessage first.
#include "platform/dialogs/tests/fixture.h"

namespace dlgtest {
namespace {

enum Mod { None, Shift, Alt };

struct KeyRow {
  const char* what;
  int focusBefore;
  int vk;
  char ch;  // the character the key carries (mnemonics)
  Mod mod;
  int focusAfter;
  std::vector<int> commands;  // BN_CLICKED of buttons the key pressed included
  int checked;                // a button that must be checked afterwards (0: none)
};

class NavigationTest : public DialogTest {
 protected:
  void press(const plat::testing::DialogDriver& d, const KeyRow& r) {
    if (r.mod == Shift) h.key_down(VK_SHIFT);
    if (r.mod == Alt) h.key_down(VK_MENU);
    h.key_down(r.vk, r.ch);
    h.key_up(r.vk);
    if (r.mod == Alt) h.key_up(VK_MENU);
    if (r.mod == Shift) h.key_up(VK_SHIFT);
    plat::testing::DialogDriver(h, d.hwnd()).pump();
  }
};

TEST_F(NavigationTest, KeysMoveTheFocusAndSendCommandsAsTheDialogInterfaceSays) {
  const KeyRow rows[] = {
      {"Tab from the edit", 101, VK_TAB, 0, None, 102, {}, 0},
      {"Tab into the radio group stops at its tab stop", 102, VK_TAB, 0, None, 103, {}, 0},
      {"Tab leaves the group for the list", 103, VK_TAB, 0, None, 106, {}, 0},
      {"Tab from the last control wraps", IDCANCEL, VK_TAB, 0, None, 101, {}, 0},
      {"Shift+Tab goes back and wraps", 101, VK_TAB, 0, Shift, IDCANCEL, {}, 0},
      {"Down in a group checks the next auto radio button", 103, VK_DOWN, 0, None, 104, {104}, 104},
      {"Up wraps within the group", 103, VK_UP, 0, None, 105, {105}, 105},
      {"Enter goes to the default button", 101, VK_RETURN, 0, None, 101, {IDOK}, 0},
      {"Enter on a focused push button is that button",
       IDCANCEL,
       VK_RETURN,
       0,
       None,
       IDCANCEL,
       {IDCANCEL},
       0},
      {"Esc is IDCANCEL", 106, VK_ESCAPE, 0, None, 106, {IDCANCEL}, 0},
      {"a label's mnemonic focuses the control after it", 106, 'N', 'n', Alt, 101, {}, 0},
      {"a check box mnemonic focuses and checks it", 101, 'C', 'c', Alt, 102, {102}, 102},
      {"a mnemonic character without Alt where no control wants characters",
       103,
       'C',
       'c',
       None,
       102,
       {102},
       102},
      {"the edit keeps characters for itself", 101, 'C', 'c', None, 101, {}, 0},
      {"the list keeps its arrows", 106, VK_DOWN, 0, None, 106, {}, 0},
  };
  for (const KeyRow& r : rows) {
    procLog() = ProcLog{};
    procLog().onCommand = [](HWND, WPARAM) -> BOOL { return TRUE; };  // record only
    HWND dlg = CreateDialog(kInstance, "TESTDLG", HWND(), recordingProc);
    ASSERT_TRUE(dlg);
    ShowWindow(dlg, SW_SHOWNORMAL);
    SendDlgItemMessage(dlg, 106, LB_ADDSTRING, 0, lparam_from("b"));
    SendDlgItemMessage(dlg, 106, LB_ADDSTRING, 0, lparam_from("a"));
    SetFocus(GetDlgItem(dlg, r.focusBefore));
    plat::testing::DialogDriver d(h, dlg);
    press(d, r);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), r.focusAfter) << r.what;
    EXPECT_EQ(procLog().commands(), r.commands) << r.what;
    if (r.checked) {
      EXPECT_EQ(IsDlgButtonChecked(dlg, r.checked), 1u) << r.what;
    }
    DestroyWindow(dlg);
  }
}

TEST_F(NavigationTest, HiddenAndDisabledControlsAreSkippedAndDisabledDefaultsBeep) {
  HWND dlg = CreateDialog(kInstance, "TESTDLG", HWND(), recordingProc);
  ShowWindow(dlg, SW_SHOWNORMAL);
  procLog().onCommand = [](HWND, WPARAM) -> BOOL { return TRUE; };
  EnableWindow(GetDlgItem(dlg, 102), FALSE);
  ShowWindow(GetDlgItem(dlg, 103), SW_HIDE);
  EXPECT_EQ(GetDlgCtrlID(GetNextDlgTabItem(dlg, GetDlgItem(dlg, 101), FALSE)), 106);
  EXPECT_EQ(GetDlgCtrlID(GetNextDlgTabItem(dlg, GetDlgItem(dlg, 106), TRUE)), 101);
  EXPECT_EQ(GetDlgCtrlID(GetNextDlgGroupItem(dlg, GetDlgItem(dlg, 104), FALSE)), 105);
  EXPECT_EQ(GetDlgCtrlID(GetNextDlgGroupItem(dlg, GetDlgItem(dlg, 104), TRUE)), 105) << "103 is hidden";
  // Enter whose default button is disabled sends nothing.
  EnableWindow(GetDlgItem(dlg, IDOK), FALSE);
  SetFocus(GetDlgItem(dlg, 101));
  plat::testing::DialogDriver(h, dlg).press_enter();
  EXPECT_TRUE(procLog().commands().empty());
  // WM_NEXTDLGCTL moves like Tab, and selects an edit's whole text.
  SetDlgItemText(dlg, 101, "abc");
  SetFocus(GetDlgItem(dlg, IDCANCEL));
  SendMessage(dlg, WM_NEXTDLGCTL, 0, 0);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 101);
  EXPECT_EQ(SendDlgItemMessage(dlg, 101, EM_GETSEL, 0, 0), MAKELONG(0, 3));
}

TEST_F(NavigationTest, FocusIsKeptAcrossDeactivation) {
  HWND other = makeOwner();
  HWND dlg = CreateDialog(kInstance, "TESTDLG", HWND(), recordingProc);
  ShowWindow(dlg, SW_SHOWNORMAL);
  SetFocus(GetDlgItem(dlg, 106));
  SetActiveWindow(other);
  EXPECT_NE(GetFocus(), GetDlgItem(dlg, 106));
  SetActiveWindow(dlg);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 106));
}

TEST_F(NavigationTest, MessagesOfOtherWindowsAreLeftToTheCaller) {
  HWND other = makeOwner();
  HWND dlg = CreateDialog(kInstance, "TESTDLG", HWND(), recordingProc);
  MSG m;
  m.hwnd = other;
  m.message = WM_KEYDOWN;
  m.wParam = VK_TAB;
  EXPECT_FALSE(IsDialogMessage(dlg, &m));
  m.hwnd = GetDlgItem(dlg, 101);
  EXPECT_TRUE(IsDialogMessage(dlg, &m));
  EXPECT_FALSE(IsDialogMessage(dlg, nullptr));
}

}  // namespace
}  // namespace dlgtest
