// BUTTON and STATIC: clicks and check states by style, radio groups, owner-drawn buttons,
// colour requests of every control class, and statics' transparency.
#include "platform/controls/tests/fixture.h"

namespace ctltest {
namespace {

POINT middle(HWND hwnd) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  return POINT{int16_t(rc.right / 2), int16_t(rc.bottom / 2)};
}

TEST_F(ControlTest, ClicksNotifyAndAutomaticStylesChangeTheirCheck) {
  struct Row {
    DWORD style;
    std::vector<UINT> checks;  // after the first and second click
    LRESULT dlgCode;
  };
  const Row rows[] = {
      {BS_PUSHBUTTON, {0, 0}, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
      {BS_DEFPUSHBUTTON, {0, 0}, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
      {BS_CHECKBOX, {0, 0}, DLGC_BUTTON},  // the owner checks a plain check box
      {BS_AUTOCHECKBOX, {1, 0}, DLGC_BUTTON},
      {BS_RADIOBUTTON, {0, 0}, DLGC_BUTTON | DLGC_RADIOBUTTON},
      {BS_AUTORADIOBUTTON, {1, 1}, DLGC_BUTTON | DLGC_RADIOBUTTON},
  };
  int id = 20;
  for (const Row& r : rows) {
    HWND b = make("BUTTON", "Press", r.style, id, 80, 24);
    hostLog().notices.clear();
    std::vector<UINT> checks;
    for (int i = 0; i < 2; ++i) {
      h.advance(1000);  // not a double click
      h.click(b, middle(b));
      checks.push_back(UINT(SendMessage(b, BM_GETCHECK, 0, 0)));
    }
    EXPECT_EQ(checks, r.checks) << std::hex << r.style;
    EXPECT_EQ(hostLog().notices, (std::vector<Notice>{{id, BN_CLICKED}, {id, BN_CLICKED}}))
        << std::hex << r.style;
    EXPECT_EQ(SendMessage(b, WM_GETDLGCODE, 0, 0), r.dlgCode) << std::hex << r.style;
    DestroyWindow(b);
    ++id;
  }
}

TEST_F(ControlTest, APressReleasedOutsideIsNoClickAndTheSpaceBarClicks) {
  HWND b = make("BUTTON", "Go", BS_PUSHBUTTON, 9, 80, 24);
  h.mouse_move(POINT{30, 30});  // inside (the host's client starts below its caption)
  POINT inside = middle(b);
  ClientToScreen(b, &inside);
  h.mouse_move(inside);
  h.mouse_button(plat::testing::Button::Left, true);
  h.pump();
  EXPECT_TRUE(SendMessage(b, BM_GETSTATE, 0, 0) & 0x0004) << "pushed while the button is held";
  h.mouse_move(POINT{int16_t(inside.x + 300), inside.y});
  h.pump();
  EXPECT_FALSE(SendMessage(b, BM_GETSTATE, 0, 0) & 0x0004) << "not pushed once the mouse leaves";
  h.mouse_button(plat::testing::Button::Left, false);
  h.pump();
  EXPECT_TRUE(hostLog().notices.empty());
  SetFocus(b);
  h.key(VK_SPACE);
  EXPECT_EQ(hostLog().notices, (std::vector<Notice>{{9, BN_CLICKED}}));
}

TEST_F(ControlTest, AutomaticRadioButtonsUncheckTheRestOfTheirGroupOnly) {
  HWND a = make("BUTTON", "A", BS_AUTORADIOBUTTON | WS_GROUP, 1, 60, 20);
  HWND b = make("BUTTON", "B", BS_AUTORADIOBUTTON, 2, 60, 20);
  HWND c = make("BUTTON", "C", BS_AUTORADIOBUTTON | WS_GROUP, 3, 60, 20);  // the next group
  // Children are made on top; put them in creation order, as a dialog template does.
  for (HWND w : {a, b, c}) SetWindowPos(w, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  MoveWindow(b, 10, 40, 60, 20, TRUE);
  MoveWindow(c, 10, 70, 60, 20, TRUE);
  SendMessage(a, BM_SETCHECK, 1, 0);
  SendMessage(c, BM_SETCHECK, 1, 0);
  h.click(b, middle(b));
  EXPECT_EQ((std::vector<LRESULT>{SendMessage(a, BM_GETCHECK, 0, 0), SendMessage(b, BM_GETCHECK, 0, 0),
                                  SendMessage(c, BM_GETCHECK, 0, 0)}),
            (std::vector<LRESULT>{0, 1, 1}));
  h.advance(1000);
  h.double_click(b, middle(b));
  EXPECT_EQ(hostLog().notices.back(), (Notice{2, BN_DOUBLECLICKED}));
}

TEST_F(ControlTest, OwnerDrawnButtonsAskTheParentToDrawEachChange) {
  HWND b = make("BUTTON", "", BS_OWNERDRAW, 232, 40, 40);
  hostLog().draws.clear();
  InvalidateRect(b, nullptr, TRUE);
  UpdateWindow(b);
  ASSERT_EQ(hostLog().draws.size(), 1u);
  EXPECT_EQ(hostLog().draws[0].CtlType, ODT_BUTTON);
  EXPECT_EQ(hostLog().draws[0].CtlID, 232u);
  EXPECT_EQ(hostLog().draws[0].itemAction, ODA_DRAWENTIRE);
  hostLog().draws.clear();
  SetFocus(b);
  SendMessage(b, BM_SETSTATE, TRUE, 0);
  SendMessage(b, BM_SETSTATE, FALSE, 0);
  EnableWindow(b, FALSE);
  InvalidateRect(b, nullptr, TRUE);
  UpdateWindow(b);
  struct Draw {
    UINT action, state;
    bool operator==(const Draw&) const = default;
  };
  std::vector<Draw> seen;
  for (const auto& d : hostLog().draws) seen.push_back(Draw{d.itemAction, d.itemState});
  EXPECT_EQ(seen, (std::vector<Draw>{{ODA_FOCUS, ODS_FOCUS},
                                     {ODA_SELECT, ODS_SELECTED | ODS_FOCUS},
                                     {ODA_SELECT, ODS_FOCUS},
                                     {ODA_FOCUS, ODS_DISABLED},  // disabling took the focus away
                                     {ODA_DRAWENTIRE, ODS_DISABLED}}));
}

TEST_F(ControlTest, ControlsAskTheirParentForColoursByType) {
  struct Row {
    const char* cls;
    DWORD style;
    int type;
  };
  const Row rows[] = {{"BUTTON", BS_CHECKBOX, CTLCOLOR_BTN},
                      {"STATIC", SS_LEFT, CTLCOLOR_STATIC},
                      {"EDIT", 0, CTLCOLOR_EDIT},
                      {"LISTBOX", 0, CTLCOLOR_LISTBOX}};
  HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
  hostLog().colorAnswer = yellow;
  int id = 40;
  for (const Row& r : rows) {
    HWND c = make(r.cls, "x", r.style, id++, 60, 30);
    if (std::string(r.cls) == "LISTBOX") SendMessage(c, LB_ADDSTRING, 0, lparam_from("x"));
    hostLog().colorRequests.clear();
    InvalidateRect(c, nullptr, TRUE);
    UpdateWindow(c);
    ASSERT_FALSE(hostLog().colorRequests.empty()) << r.cls;
    EXPECT_EQ(hostLog().colorRequests[0], std::make_pair(c, r.type)) << r.cls;
    // The brush the parent answered fills the control (its bottom-right corner is background).
    gdi::Surface shot = h.capture(c, true);
    EXPECT_EQ(shot.at(shot.width - 2, shot.height - 2) & 0xFFFFFF, 0xFFFF00u) << r.cls;
    DestroyWindow(c);
  }
  hostLog().colorAnswer = HBRUSH();
  DeleteObject(yellow);
}

TEST_F(ControlTest, StaticsAreTransparentToTheMouseAndRepaintOnNewText) {
  HWND s = make("STATIC", "label", SS_LEFT, 50, 100, 20);
  EXPECT_EQ(SendMessage(s, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
  EXPECT_EQ(SendMessage(s, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
  UpdateWindow(s);
  SetWindowText(s, "other");
  RECT update;
  EXPECT_TRUE(GetUpdateRect(s, &update, FALSE));
  EXPECT_EQ(text(s), "other");
  EXPECT_EQ(w16x::MnemonicOf("&Name"), 'N');
  EXPECT_EQ(w16x::MnemonicOf("a&&b&c"), 'C');
  EXPECT_EQ(w16x::MnemonicOf("plain"), 0);
}

TEST_F(ControlTest, ScriptsCannotPassIntegersWhereControlsReadPointers) {
  HWND lb = make("LISTBOX", "", 0, 1);
  HWND e = make("EDIT", "hello", 0, 2);
  struct Row {
    HWND target;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    bool refused;
  };
  const Row rows[] = {
      {lb, LB_ADDSTRING, 0, 0x1234, true},        {lb, LB_GETTEXT, 0, 0x1234, true},
      {lb, LB_GETITEMRECT, 0, 0x1234, true},      {lb, LB_SETCURSEL, 0, 0, false},
      {e, EM_REPLACESEL, 0, 0x1234, true},        {e, EM_GETLINE, 0, 0x1234, true},
      {e, EM_SETSEL, 0, MAKELPARAM(1, 3), false},  // the same number as LB_ADDSTRING, but no pointer
      {e, WM_GETDLGCODE, 0, 0x1234, true},
  };
  for (const Row& r : rows) {
    UINT msg = r.msg;
    auto& spy = h.spy(r.target, [msg](UINT m) { return m == msg; });
    w16x::SendMessageFromScript(r.target, r.msg, r.wParam, r.lParam);
    EXPECT_EQ(spy.events().empty(), r.refused) << std::hex << r.msg;
  }
  EXPECT_EQ(SendMessage(e, EM_GETSEL, 0, 0), MAKELONG(1, 3));
  EXPECT_EQ(SendMessage(lb, LB_GETCOUNT, 0, 0), 0);
}

}  // namespace
}  // namespace ctltest
