// The dialog manager: dialog units, the creation sequence, modal runs and their ends.
#include <gtest/gtest-spi.h>

#include <algorithm>

#include "platform/dialogs/tests/fixture.h"

namespace dlgtest {
namespace {

std::vector<int> childIds(HWND dialog) {
  std::vector<int> ids;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ids.push_back(GetDlgCtrlID(c));
  return ids;
}

TEST_F(DialogTest, DialogUnitsComeFromTheTemplateFontOrTheSystemBaseUnits) {
  HWND withFont = CreateDialog(kInstance, "TESTDLG", HWND(), recordingProc);
  HWND withoutFont = CreateDialog(kInstance, "nofont", HWND(), recordingProc);
  ASSERT_TRUE(withFont);
  ASSERT_TRUE(withoutFont);
  struct Row {
    HWND dialog;
    RECT units, pixels;
  };
  // "MS Sans Serif" 8 is 6 x 13 in the metric font; without a font the base units are 8 x 16.
  // x = du * baseX / 4, y = du * baseY / 8, rounded to nearest.
  const Row rows[] = {
      {withFont, {4, 8, 8, 16}, {6, 13, 12, 26}},
      {withFont, {1, 1, 3, 5}, {2, 2, 5, 8}},  // 1.5 -> 2, 1.625 -> 2, 4.5 -> 5, 8.125 -> 8
      {withFont, {-1, -1, 0, 0}, {-2, -2, 0, 0}},
      {withoutFont, {4, 8, 10, 12}, {8, 16, 20, 24}},
      {HWND(), {4, 8, 1, 1}, {8, 16, 2, 2}},  // not a dialog: the system base units
  };
  for (const Row& r : rows) {
    RECT rc = r.units;
    MapDialogRect(r.dialog, &rc);
    EXPECT_EQ((std::vector<int>{rc.left, rc.top, rc.right, rc.bottom}),
              (std::vector<int>{r.pixels.left, r.pixels.top, r.pixels.right, r.pixels.bottom}))
        << r.units.left << "," << r.units.top << "," << r.units.right << "," << r.units.bottom;
  }
  // Controls are placed in dialog units: the edit's template rectangle 40, 4, 80 x 12.
  RECT expected{40, 4, 120, 16};
  MapDialogRect(withFont, &expected);
  RECT actual;
  HWND edit = GetDlgItem(withFont, 101);
  GetWindowRect(edit, &actual);
  POINT origin{0, 0};
  ClientToScreen(withFont, &origin);
  EXPECT_EQ(actual.left - origin.x, expected.left);
  EXPECT_EQ(actual.top - origin.y, expected.top);
  EXPECT_EQ(actual.right - actual.left, expected.right - expected.left);
  // The template size is the client size.
  RECT client, size{0, 0, 160, 100};
  GetClientRect(withFont, &client);
  MapDialogRect(withFont, &size);
  EXPECT_EQ(client.right, size.right);
  EXPECT_EQ(client.bottom, size.bottom);
}

TEST_F(DialogTest, CreationMakesControlsInTemplateOrderSetsTheirFontThenInitialises) {
  std::vector<HWND> fontsSet;
  auto& spy = h.spy(HWND(), [](UINT m) { return m == WM_SETFONT || m == WM_INITDIALOG; });
  HWND dlg = CreateDialog(kInstance, "TestDlg", HWND(), recordingProc);
  ASSERT_TRUE(dlg);
  EXPECT_EQ(childIds(dlg), (std::vector<int>{100, 101, 102, 103, 104, 105, 106, IDOK, IDCANCEL}));
  // Every control hears WM_SETFONT with the dialog's font before the dialog hears WM_INITDIALOG.
  const auto& events = spy.events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().message, WM_INITDIALOG);
  HFONT font(uint16_t(SendMessage(dlg, WM_GETFONT, 0, 0)));
  EXPECT_TRUE(font);
  size_t setFonts = 0;
  for (const auto& e : events)
    if (e.message == WM_SETFONT) {
      ++setFonts;
      EXPECT_EQ(e.wParam, font.value);
      EXPECT_EQ(GetParent(e.hwnd), dlg);
    }
  EXPECT_EQ(setFonts, 9u);
  EXPECT_EQ(HFONT(uint16_t(SendDlgItemMessage(dlg, 101, WM_GETFONT, 0, 0))), font);
  // WM_INITDIALOG: wParam the first tab stop (the edit: the label has none), lParam the parameter.
  EXPECT_EQ(events.back().wParam, GetDlgItem(dlg, 101).value);
  // The dialog is hidden: the template has no WS_VISIBLE.
  EXPECT_FALSE(IsWindowVisible(dlg));
  DestroyWindow(dlg);
  // A template without a font sends no WM_SETFONT.
  spy.clear();
  HWND plain = CreateDialogParam(kInstance, "NOFONT", HWND(), recordingProc, 1234);
  ASSERT_TRUE(plain);
  ASSERT_EQ(spy.events().size(), 1u);
  EXPECT_EQ(spy.events()[0].message, WM_INITDIALOG);
  EXPECT_EQ(spy.events()[0].lParam, 1234);
}

TEST_F(DialogTest, InitDialogTrueFocusesTheFirstTabStopAndFalseKeepsTheProcedureChoice) {
  struct Row {
    BOOL result;
    int focusSetByProc;  // 0: none
    int expectedFocus;
  };
  const Row rows[] = {{TRUE, 0, 101}, {FALSE, 106, 106}, {TRUE, 106, 101}};
  for (const Row& r : rows) {
    procLog() = ProcLog{};
    procLog().initResult = r.result;
    int setBy = r.focusSetByProc;
    procLog().onInit = [setBy](HWND dlg) {
      if (setBy) SetFocus(GetDlgItem(dlg, setBy));
    };
    int focused = 0;
    h.on_dialog("TESTDLG", [&](plat::testing::DialogDriver& d) {
      focused = GetDlgCtrlID(GetFocus());
      d.end(IDOK);
    });
    EXPECT_EQ(DialogBox(kInstance, "TESTDLG", HWND(), recordingProc), IDOK);
    EXPECT_EQ(focused, r.expectedFocus) << "init result " << r.result << ", proc focus " << r.focusSetByProc;
  }
}

TEST_F(DialogTest, ModalRunDisablesTheOwnerAndGivesBackEnablingAndFocus) {
  HWND owner = makeOwner();
  HWND field =
      CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, owner, HMENU(5), kInstance, nullptr);
  SetFocus(field);
  bool ownerEnabledDuring = true;
  bool dialogActive = false;
  h.on_dialog("TESTDLG", [&](plat::testing::DialogDriver& d) {
    ownerEnabledDuring = IsWindowEnabled(owner);
    dialogActive = GetActiveWindow() == d.hwnd() && IsWindowVisible(d.hwnd());
    EXPECT_EQ(GetParent(d.hwnd()), owner);
    d.set_text(101, "typed");
    d.click(IDOK);
  });
  std::string typed;
  procLog().onCommand = [&](HWND dlg, WPARAM id) -> BOOL {
    if (id != IDOK && id != IDCANCEL) return FALSE;  // notifications of the controls
    char text[32];
    GetDlgItemText(dlg, 101, text, sizeof text);
    typed = text;
    EndDialog(dlg, id == IDOK ? 42 : 0);
    return TRUE;
  };
  EXPECT_EQ(DialogBoxParam(kInstance, "TESTDLG", field, recordingProc, 0),
            42);  // a child names its top window
  EXPECT_FALSE(ownerEnabledDuring);
  EXPECT_TRUE(dialogActive);
  EXPECT_EQ(typed, "typed");
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetActiveWindow(), owner);
  EXPECT_EQ(GetFocus(), field);
  EXPECT_EQ(h.find_window("#32770"), HWND()) << "the dialog is destroyed";
}

TEST_F(DialogTest, EndDialogOfTheOuterDialogFromANestedOneEndsBothInTurn) {
  HWND owner = makeOwner();
  std::vector<std::string> order;
  h.on_dialog("TESTDLG", [&](plat::testing::DialogDriver& outer) {
    HWND outerHwnd = outer.hwnd();
    h.on_dialog("NOFONT", [&, outerHwnd](plat::testing::DialogDriver& inner) {
      EXPECT_FALSE(IsWindowEnabled(outerHwnd)) << "the inner dialog disables the outer one";
      EndDialog(outerHwnd, 7);  // the outer loop ends only after the inner one returns
      inner.end(3);
    });
    int inner = DialogBox(kInstance, "NOFONT", outerHwnd, recordingProc);
    order.push_back("inner " + std::to_string(inner));
    EXPECT_TRUE(IsWindow(outerHwnd));
  });
  int outer = DialogBox(kInstance, "TESTDLG", owner, recordingProc);
  order.push_back("outer " + std::to_string(outer));
  EXPECT_EQ(order, (std::vector<std::string>{"inner 3", "outer 7"}));
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(DialogTest, MissingTemplateOrFailedCreationReturnsMinusOne) {
  std::vector<std::string> missing;
  auto previous = res::setMissingResourceHandler([&](const std::string& what) { missing.push_back(what); });
  HWND owner = makeOwner();
  EXPECT_EQ(DialogBoxParam(kInstance, "NOSUCHDLG", owner, recordingProc, 0), -1);
  EXPECT_EQ(DialogBox(kInstance, MAKEINTRESOURCE(999), owner, recordingProc), -1);
  EXPECT_EQ(CreateDialog(kInstance, "NOSUCHDLG", owner, recordingProc), HWND());
  EXPECT_EQ(missing.size(), 3u);
  res::setMissingResourceHandler(std::move(previous));
  EXPECT_EQ(DialogBox(kInstance, "BADCLASS", owner, recordingProc), -1);
  EXPECT_TRUE(IsWindowEnabled(owner)) << "a dialog that was never run leaves its owner enabled";
  EXPECT_EQ(h.find_window("#32770"), HWND());
}

TEST_F(DialogTest, EndDialogDuringInitialisationEndsTheRunBeforeItIsShown) {
  HWND made;
  procLog().onInit = [&made](HWND dlg) {
    made = dlg;
    EndDialog(dlg, 12);
  };
  auto& spy = h.spy(HWND(), [](UINT m) { return m == WM_SHOWWINDOW; });
  EXPECT_EQ(DialogBox(kInstance, "NOFONT", HWND(), recordingProc), 12);
  for (const auto& e : spy.events()) EXPECT_FALSE(e.hwnd == made && e.wParam) << "the dialog was shown";
}

TEST_F(DialogTest, UnansweredModalDialogFailsTheTestAndEndsWithCancel) {
  int result = 0;
  EXPECT_NONFATAL_FAILURE(result = DialogBox(kInstance, "TESTDLG", HWND(), recordingProc),
                          "TESTDLG \"Test\"");
  EXPECT_EQ(result, IDCANCEL);
}

TEST_F(DialogTest, CloseBecomesCancelAndDefaultIdCanBeMoved) {
  HWND dlg = CreateDialog(kInstance, "TESTDLG", HWND(), recordingProc);
  procLog().onCommand = [](HWND, WPARAM) -> BOOL { return TRUE; };
  EXPECT_EQ(SendMessage(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
  SendMessage(dlg, WM_CLOSE, 0, 0);
  EXPECT_EQ(procLog().commands(), (std::vector<int>{IDCANCEL}));
  EXPECT_TRUE(IsWindow(dlg)) << "WM_CLOSE does not destroy a dialog by itself";
  SendMessage(dlg, DM_SETDEFID, IDCANCEL, 0);
  EXPECT_EQ(SendMessage(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDCANCEL, DC_HASDEFID));
  EXPECT_TRUE(SendDlgItemMessage(dlg, IDCANCEL, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON);
  EXPECT_TRUE(SendDlgItemMessage(dlg, IDOK, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON);
}

TEST_F(DialogTest, ItemHelpersReadAndWriteControlsById) {
  HWND dlg = CreateDialog(kInstance, "TESTDLG", HWND(), recordingProc);
  struct Row {
    const char* text;
    BOOL isSigned;
    UINT value;
    BOOL translated;
  };
  const Row rows[] = {{"123", FALSE, 123, TRUE},  {" -45 ", TRUE, UINT(-45), TRUE},
                      {"-45", FALSE, 0, FALSE},   {"65535", FALSE, 65535, TRUE},
                      {"65536", FALSE, 0, FALSE}, {"40000", TRUE, 0, FALSE},
                      {"12a", FALSE, 0, FALSE},   {"", FALSE, 0, FALSE}};
  for (const Row& r : rows) {
    SetDlgItemText(dlg, 101, r.text);
    BOOL ok = 7;
    EXPECT_EQ(GetDlgItemInt(dlg, 101, &ok, r.isSigned), r.value) << r.text;
    EXPECT_EQ(ok, r.translated) << r.text;
  }
  SetDlgItemInt(dlg, 101, UINT(-7), TRUE);
  char text[16];
  EXPECT_EQ(GetDlgItemText(dlg, 101, text, sizeof text), 2);
  EXPECT_STREQ(text, "-7");
  EXPECT_EQ(GetDlgItemText(dlg, 999, text, sizeof text), 0);
  EXPECT_STREQ(text, "");
  CheckRadioButton(dlg, 103, 105, 104);
  EXPECT_EQ((std::vector<UINT>{IsDlgButtonChecked(dlg, 103), IsDlgButtonChecked(dlg, 104),
                               IsDlgButtonChecked(dlg, 105)}),
            (std::vector<UINT>{0, 1, 0}));
  CheckDlgButton(dlg, 102, 1);
  EXPECT_EQ(IsDlgButtonChecked(dlg, 102), 1u);
}

}  // namespace
}  // namespace dlgtest
