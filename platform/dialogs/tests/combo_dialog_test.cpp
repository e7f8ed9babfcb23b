// A combo box in a dialog, driven as its callers are: items filled in WM_INITDIALOG, a
// choice from the list, typing, and Enter that closes an open list before it presses OK.
#include "platform/dialogs/tests/fixture.h"

namespace dlgtest {
namespace {

TEST_F(DialogTest, ComboBoxInADialogChoosesTypesAndAnswersEnter) {
  procLog().onInit = [](HWND dlg) {
    for (const char* s : {"calc.exe", "calendar.exe", "cardfile.exe", "clock.exe"})
      SendDlgItemMessage(dlg, 310, CB_ADDSTRING, 0, lparam_from(s));
  };
  std::string chosen, typed;
  bool stayedOpen = false;
  h.on_dialog("RUNLIKE", [&](plat::testing::DialogDriver& d) {
    EXPECT_EQ(d.items(310),
              (std::vector<std::string>{"calc.exe", "calendar.exe", "cardfile.exe", "clock.exe"}));
    d.select(310, "clock.exe");
    chosen = d.text(310);
    d.set_text(310, "notepad.exe");
    typed = d.text(310);
    // Enter with the list open closes the list; the dialog stays.
    HWND combo = d.item(310);
    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    d.press_enter();
    stayedOpen = IsWindow(d.hwnd()) && !SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0);
    EXPECT_EQ(procLog().commands(), std::vector<int>());
    d.press_enter();  // now OK
  });
  int result = DialogBoxParam(kInstance, "RUNLIKE", HWND(), recordingProc, 0);
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(chosen, "clock.exe");
  EXPECT_EQ(typed, "notepad.exe");
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(procLog().commands(), std::vector<int>{IDOK});
}

}  // namespace
}  // namespace dlgtest
