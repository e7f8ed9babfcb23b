// Registration of the control classes and the helpers they share: notifications, colour
// requests, fonts, the list collation and the bevel painter.
#include <algorithm>
#include <cstring>
#include <map>

#include "base/codepage.h"
#include "platform/controls/controls_internal.h"

using namespace w16;

namespace ctl {

namespace {

std::map<uint16_t, HWND>& owners() {
  static std::map<uint16_t, HWND> map;
  return map;
}

}  // namespace

HWND controlOwner(HWND control) {
  auto it = owners().find(control.value);
  return it != owners().end() ? it->second : GetParent(control);
}

void setControlOwner(HWND control, HWND owner) {
  if (owner)
    owners()[control.value] = owner;
  else
    owners().erase(control.value);
}

void notifyParent(HWND control, int code) {
  HWND parent = controlOwner(control);
  if (!parent) return;
  SendMessage(parent, WM_COMMAND, WPARAM(GetDlgCtrlID(control)), MAKELPARAM(control.value, WORD(code)));
}

HBRUSH requestColors(HWND control, HDC dc, int type) {
  SetTextColor(dc, GetSysColor(type == CTLCOLOR_BTN ? COLOR_BTNTEXT : COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(type == CTLCOLOR_BTN ? COLOR_BTNFACE : COLOR_WINDOW));
  HWND parent = controlOwner(control);
  LRESULT brush =
      parent ? SendMessage(parent, WM_CTLCOLOR, dc.value, MAKELPARAM(control.value, WORD(type))) : 0;
  if (brush) return HBRUSH(uint16_t(brush));
  return GetStockObject(type == CTLCOLOR_BTN ? LTGRAY_BRUSH : WHITE_BRUSH).as<HBRUSH>();
}

HFONT controlFont(HFONT chosen) {
  return chosen ? chosen : GetStockObject(SYSTEM_FONT).as<HFONT>();
}

int fontHeight(HWND hwnd, HFONT chosen) {
  HDC dc = GetDC(hwnd);
  HFONT old = SelectObject(dc, controlFont(chosen));
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return std::max<int>(1, tm.tmHeight);
}

int collate(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int x = base::cp1252Upper(uint8_t(a[i])), y = base::cp1252Upper(uint8_t(b[i]));
    if (x != y) return x - y;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool equalIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && collate(a, b) == 0;
}

bool startsWithIgnoringCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && collate(text.substr(0, prefix.size()), prefix) == 0;
}

void fillRole(HDC dc, const RECT& rc, int colorIndex) {
  HBRUSH b = CreateSolidBrush(GetSysColor(colorIndex));
  FillRect(dc, &rc, b);
  DeleteObject(b);
}

void frameRole(HDC dc, const RECT& rc, int colorIndex) {
  HBRUSH b = CreateSolidBrush(GetSysColor(colorIndex));
  FrameRect(dc, &rc, b);
  DeleteObject(b);
}

namespace {

void edgeLines(HDC dc, const RECT& rc, int topLeft, int bottomRight) {
  RECT top{rc.left, rc.top, int16_t(rc.right - 1), int16_t(rc.top + 1)};
  RECT left{rc.left, rc.top, int16_t(rc.left + 1), int16_t(rc.bottom - 1)};
  RECT bottom{rc.left, int16_t(rc.bottom - 1), rc.right, rc.bottom};
  RECT right{int16_t(rc.right - 1), rc.top, rc.right, rc.bottom};
  fillRole(dc, top, topLeft);
  fillRole(dc, left, topLeft);
  fillRole(dc, bottom, bottomRight);
  fillRole(dc, right, bottomRight);
}

}  // namespace

void paintEdge(HDC dc, const RECT& rc, Edge edge) {
  if (rc.right - rc.left < 2 || rc.bottom - rc.top < 2) return;
  switch (edge) {
    case Edge::Raised:
      edgeLines(dc, rc, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
      break;
    case Edge::Sunken:
      edgeLines(dc, rc, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
      break;
    case Edge::Pressed:
      edgeLines(dc, rc, COLOR_BTNSHADOW, COLOR_BTNFACE);
      break;
    case Edge::Button: {  // raised, with a second line of shadow inside the first
      edgeLines(dc, rc, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
      RECT inner{int16_t(rc.left + 1), int16_t(rc.top + 1), int16_t(rc.right - 1), int16_t(rc.bottom - 1)};
      if (inner.right - inner.left >= 2 && inner.bottom - inner.top >= 2) {
        fillRole(dc, RECT{inner.left, int16_t(inner.bottom - 1), inner.right, inner.bottom}, COLOR_BTNSHADOW);
        fillRole(dc, RECT{int16_t(inner.right - 1), inner.top, inner.right, inner.bottom}, COLOR_BTNSHADOW);
      }
      break;
    }
  }
}

namespace {

void registerOne(const char* name, WNDPROC proc, UINT style, HCURSOR cursor) {
  WNDCLASS wc;
  wc.style = style | CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  wc.hCursor = cursor;
  wc.lpszClassName = name;
  RegisterClass(&wc);  // already registered in this start: fine
}

void installClasses() {
  registerOne("BUTTON", buttonProc, CS_DBLCLKS, HCURSOR());
  registerOne("STATIC", staticProc, 0, HCURSOR());
  registerOne("EDIT", editProc, CS_DBLCLKS, LoadCursor(HINSTANCE(), IDC_IBEAM));
  registerOne("LISTBOX", listBoxProc, CS_DBLCLKS, HCURSOR());
  registerOne("SCROLLBAR", scrollBarProc, CS_DBLCLKS, HCURSOR());
  registerOne("COMBOBOX", comboBoxProc, CS_DBLCLKS, HCURSOR());
  registerOne("ComboLBox", comboListProc, CS_DBLCLKS, HCURSOR());
}

}  // namespace

}  // namespace ctl

namespace w16x {

void InstallControlClasses() {
  static const bool declared = [] {
    // The control messages whose lParam the control reads or writes as a pointer: scripts
    // (MSGWINSEND, MSGWINPOST) may not pass an integer there.
    for (UINT msg : {EM_GETRECT, EM_REPLACESEL, EM_GETLINE})
      DeclareClassPointerMessage("EDIT", msg, false, true);
    for (UINT msg : {LB_ADDSTRING, LB_INSERTSTRING, LB_GETTEXT, LB_SELECTSTRING, LB_FINDSTRING,
                     LB_FINDSTRINGEXACT, LB_GETSELITEMS, LB_SETTABSTOPS, LB_GETITEMRECT})
      DeclareClassPointerMessage("LISTBOX", msg, false, true);
    for (UINT msg :
         {CB_ADDSTRING, CB_INSERTSTRING, CB_GETLBTEXT, CB_FINDSTRING, CB_FINDSTRINGEXACT, CB_SELECTSTRING})
      DeclareClassPointerMessage("COMBOBOX", msg, false, true);
    DeclarePointerMessage(WM_GETDLGCODE, false, true);  // lParam: the MSG being asked about
    return true;
  }();
  (void)declared;
  AddClassInstaller(ctl::installClasses);
}

char MnemonicOf(const char* text) {
  if (!text) return 0;
  for (const char* p = text; *p; ++p) {
    if (*p != '&') continue;
    if (p[1] == '&') {
      ++p;
      continue;
    }
    return p[1] ? char(base::cp1252Upper(uint8_t(p[1]))) : 0;
  }
  return 0;
}

}  // namespace w16x
