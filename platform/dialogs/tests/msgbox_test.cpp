// MessageBox: the buttons each flag asks for, the default button, the answer returned,
// Esc, the default caption, layout limits and modality; answered through the facade.
#include <algorithm>

#include "platform/dialogs/tests/fixture.h"

namespace dlgtest {
namespace {

struct Shown {
  std::vector<int> buttons;  // visible, left to right
  int focused = 0;
  std::string text, caption;
  UINT flags = 0;
  RECT window;
  bool iconShown = false;
};

Shown look(HWND box) {
  Shown s;
  std::vector<std::pair<int, int>> byX;
  for (int id = IDOK; id <= IDNO; ++id) {
    HWND b = GetDlgItem(box, id);
    if (b && IsWindowVisible(b)) {
      RECT rc;
      GetWindowRect(b, &rc);
      byX.emplace_back(rc.left, id);
    }
  }
  std::sort(byX.begin(), byX.end());
  for (auto& [x, id] : byX) s.buttons.push_back(id);
  s.focused = GetDlgCtrlID(GetFocus());
  w16x::MessageBoxInfo(box, &s.text, &s.caption, &s.flags);
  GetWindowRect(box, &s.window);
  s.iconShown = IsWindowVisible(GetDlgItem(box, 20));
  return s;
}

TEST_F(DialogTest, MessageBoxFlagsChooseButtonsDefaultAndResult) {
  struct Row {
    UINT flags;
    std::vector<int> buttons;
    int focused;
    int answer;
  };
  const Row rows[] = {
      {MB_OK, {IDOK}, IDOK, IDOK},
      {MB_OKCANCEL, {IDOK, IDCANCEL}, IDOK, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, {IDABORT, IDRETRY, IDIGNORE}, IDRETRY, IDIGNORE},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, {IDYES, IDNO, IDCANCEL}, IDCANCEL, IDNO},
      {MB_YESNO | MB_ICONQUESTION, {IDYES, IDNO}, IDYES, IDYES},
      {MB_RETRYCANCEL | MB_DEFBUTTON3, {IDRETRY, IDCANCEL}, IDCANCEL, IDRETRY},  // past the last: the last
  };
  HWND owner = makeOwner();
  for (const Row& r : rows) {
    Shown seen;
    UINT flagsSeen = 0;
    bool ownerEnabled = true;
    h.on_message_box(
        [&](const std::string& text, const std::string&, UINT flags) {
          EXPECT_EQ(text, "Proceed?");
          flagsSeen = flags;
          ownerEnabled = IsWindowEnabled(owner);
          seen = look(GetActiveWindow());
          return r.answer;
        },
        plat::testing::Answer::Once);
    EXPECT_EQ(MessageBox(owner, "Proceed?", "Title", r.flags), r.answer) << std::hex << r.flags;
    EXPECT_EQ(flagsSeen, r.flags);
    EXPECT_EQ(seen.buttons, r.buttons) << std::hex << r.flags;
    EXPECT_EQ(seen.focused, r.focused) << std::hex << r.flags;
    EXPECT_EQ(seen.caption, "Title");
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
  }
}

TEST_F(DialogTest, MessageBoxKeysAndDefaults) {
  // Enter picks the default button; Esc is Cancel, or OK in a box with only OK; a box
  // without Cancel ignores Esc.
  struct Row {
    UINT flags;
    int key;
    int result;  // 0: the key does nothing (the box is then ended with IDNO)
  };
  const Row rows[] = {{MB_OK, VK_ESCAPE, IDOK},           {MB_OKCANCEL, VK_ESCAPE, IDCANCEL},
                      {MB_YESNO, VK_ESCAPE, 0},           {MB_YESNO | MB_DEFBUTTON2, VK_RETURN, IDNO},
                      {MB_YESNOCANCEL, VK_RETURN, IDYES}, {MB_ABORTRETRYIGNORE, 'R', IDRETRY}};
  for (const Row& r : rows) {
    h.on_dialog("MSGBOX", [&](plat::testing::DialogDriver& d) {
      if (r.key == 'R') {  // a button mnemonic: Alt+R
        h.key_down(VK_MENU);
        h.key_down('R', 'r');
        h.key_up('R');
        h.key_up(VK_MENU);
        d.pump();
      } else {
        r.key == VK_ESCAPE ? d.press_escape() : d.press_enter();
      }
      if (IsWindow(d.hwnd()) && !r.result) d.end(IDNO);
    });
    int expected = r.result ? r.result : IDNO;
    EXPECT_EQ(MessageBox(HWND(), "Text", "Caption", r.flags), expected)
        << std::hex << r.flags << " key " << r.key;
  }
}

TEST_F(DialogTest, MessageBoxWithoutCaptionReadsErrorAndWrapsLongText) {
  Shown seen;
  h.on_message_box([&](const std::string&, const std::string&, UINT) {
    seen = look(GetActiveWindow());
    return IDOK;
  });
  std::string longText;
  for (int i = 0; i < 60; ++i) longText += "word ";
  EXPECT_EQ(MessageBox(HWND(), longText.c_str(), nullptr, MB_OK | MB_ICONHAND), IDOK);
  EXPECT_EQ(seen.caption, "Error");
  EXPECT_TRUE(seen.iconShown);
  int screen = GetSystemMetrics(SM_CXSCREEN);
  int width = seen.window.right - seen.window.left;
  EXPECT_GT(width, screen / 2) << "the text fills the width before it wraps";
  EXPECT_LE(width, screen * 5 / 8 + 120) << "wrapped at 5/8 of the screen (plus icon, margins, frame)";
  EXPECT_LE(std::abs((seen.window.left + seen.window.right) / 2 - screen / 2), 1) << "centred";
}

TEST_F(DialogTest, SystemModalBoxDisablesEveryTopLevelWindowUntilAnswered) {
  HWND a = makeOwner();
  HWND b = makeOwner();
  bool aEnabled = true, bEnabled = true;
  h.on_message_box([&](const std::string&, const std::string&, UINT) {
    aEnabled = IsWindowEnabled(a);
    bEnabled = IsWindowEnabled(b);
    return IDOK;
  });
  EXPECT_EQ(MessageBox(a, "Stop", "System", MB_OK | MB_SYSTEMMODAL), IDOK);
  EXPECT_FALSE(aEnabled);
  EXPECT_FALSE(bEnabled);
  EXPECT_TRUE(IsWindowEnabled(a));
  EXPECT_TRUE(IsWindowEnabled(b));
}

TEST_F(DialogTest, DialogsAskForTheirBackgroundAsDialogsAndMessageBoxesAsMessageBoxes) {
  std::vector<int> asked;
  static std::vector<int>* seen = nullptr;
  seen = &asked;
  DLGPROC proc = [](HWND hwnd, UINT msg, WPARAM, LPARAM lParam) -> BOOL {
    if (msg == WM_CTLCOLOR && HWND(LOWORD(lParam)) == hwnd) seen->push_back(HIWORD(lParam));
    return FALSE;
  };
  HWND dlg = CreateDialog(kInstance, "NOFONT", HWND(), proc);
  ShowWindow(dlg, SW_SHOWNORMAL);
  UpdateWindow(dlg);
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked[0], CTLCOLOR_DLG);
  DestroyWindow(dlg);
  // A message box asks its owner's dialog procedure nothing; its own request is CTLCOLOR_MSGBOX.
  auto& spy = h.spy(HWND(), [](UINT m) { return m == WM_CTLCOLOR; });
  int kind = -1;
  h.on_message_box([&](const std::string&, const std::string&, UINT) {
    HWND box = GetActiveWindow();
    for (const auto& e : spy.events())
      if (e.hwnd == box && HWND(LOWORD(e.lParam)) == box) kind = HIWORD(e.lParam);
    return IDOK;
  });
  EXPECT_EQ(MessageBox(HWND(), "x", "y", MB_OK), IDOK);
  EXPECT_EQ(kind, CTLCOLOR_MSGBOX);
}

}  // namespace
}  // namespace dlgtest
