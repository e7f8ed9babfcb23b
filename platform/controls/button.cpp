// BUTTON: push, default push, check boxes, radio buttons (plain and automatic), group
// boxes and owner-drawn buttons. A click is a press and a release inside the button (mouse
// with capture, or the space bar); the parent hears BN_CLICKED.
#include <string>

#include "platform/controls/controls_internal.h"

using namespace w16;

namespace ctl {
namespace {

constexpr UINT kStatePushed = 0x0004, kStateFocus = 0x0008;

struct Button {
  UINT check = 0;  // 0, 1, 2 (indeterminate)
  bool pushed = false;
  bool focus = false;
  bool tracking = false;
  HFONT font;
};

StateMap<Button>& buttons() {
  static StateMap<Button> map;
  return map;
}

DWORD kindOf(HWND hwnd) {
  return DWORD(GetWindowLong(hwnd, GWL_STYLE)) & BS_TYPEMASK;
}

bool isCheckKind(DWORD kind) {
  return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX;
}
bool isRadioKind(DWORD kind) {
  return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}

void ownerDraw(HWND hwnd, HDC dc, const Button& b, UINT action) {
  DRAWITEMSTRUCT dis;
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = UINT(GetDlgCtrlID(hwnd));
  dis.itemAction = action;
  dis.itemState =
      (b.pushed ? ODS_SELECTED : 0) | (b.focus ? ODS_FOCUS : 0) | (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
  dis.hwndItem = hwnd;
  dis.hDC = dc;
  GetClientRect(hwnd, &dis.rcItem);
  HWND parent = GetParent(hwnd);
  if (parent) SendMessage(parent, WM_DRAWITEM, WPARAM(dis.CtlID), lparam_from(&dis));
}

bool isPushKind(DWORD kind) {
  return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON;
}

void lookAsDefault(HWND button, bool on) {
  DWORD kind = kindOf(button);
  if (!isPushKind(kind) || (kind == BS_DEFPUSHBUTTON) == on) return;
  SendMessage(button, BM_SETSTYLE, WPARAM(on ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), TRUE);
}

// The dialog's default button id (DM_GETDEFID), or -1 when the parent is no dialog of the
// dialog class (other windows may use WM_USER for messages of their own).
int dialogDefault(HWND parent) {
  char name[16] = {};
  if (parent) GetClassName(parent, name, sizeof name);
  if (std::string(name) != "#32770") return -1;
  LRESULT def = SendMessage(parent, DM_GETDEFID, 0, 0);
  return HIWORD(def) == DC_HASDEFID ? int(LOWORD(def)) : -1;
}

// A push button with the focus wears the default button's thick border: the dialog's default
// id is pinned first (DM_SETDEFID), so DM_GETDEFID keeps naming the real default meanwhile.
void takeDefaultLook(HWND hwnd) {
  HWND parent = GetParent(hwnd);
  int defId = dialogDefault(parent);
  if (defId < 0) return;
  if (defId) SendMessage(parent, DM_SETDEFID, WPARAM(defId), 0);
  for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    if (h != hwnd) lookAsDefault(h, false);
  lookAsDefault(hwnd, true);
}

// Focus leaving the push buttons gives the border back to the DM_GETDEFID button.
void giveDefaultLookBack(HWND hwnd, HWND gaining) {
  HWND parent = GetParent(hwnd);
  if (gaining && GetParent(gaining) == parent && isPushKind(kindOf(gaining))) {
    char name[16];
    GetClassName(gaining, name, sizeof name);
    if (std::string(name) == "BUTTON") return;  // it takes the border itself
  }
  int defId = dialogDefault(parent);
  if (defId < 0) return;
  HWND def = defId ? GetDlgItem(parent, defId) : HWND();
  if (hwnd != def) lookAsDefault(hwnd, false);
  if (def) lookAsDefault(def, true);
}

// Redraws after a state change; owner-drawn buttons hear what changed.
void refresh(HWND hwnd, UINT ownerAction) {
  Button* b = buttons().get(hwnd);
  if (!b) return;
  if (kindOf(hwnd) == BS_OWNERDRAW) {
    if (!IsWindowVisible(hwnd)) return;
    HDC dc = GetDC(hwnd);
    ownerDraw(hwnd, dc, *b, ownerAction);
    ReleaseDC(hwnd, dc);
    return;
  }
  InvalidateRect(hwnd, nullptr, TRUE);
}

void drawLabel(HDC dc, HWND hwnd, RECT rc, UINT format) {
  char text[256];
  GetWindowText(hwnd, text, sizeof text);
  SetBkMode(dc, TRANSPARENT);
  if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  DrawText(dc, text, -1, &rc, format);
}

void paintButton(HWND hwnd, HDC dc, const Button& b) {
  DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
  DWORD kind = style & BS_TYPEMASK;
  RECT rc;
  GetClientRect(hwnd, &rc);
  if (kind == BS_OWNERDRAW) {
    ownerDraw(hwnd, dc, b, ODA_DRAWENTIRE);
    return;
  }
  HBRUSH back = requestColors(hwnd, dc, CTLCOLOR_BTN);
  HFONT oldFont = SelectObject(dc, controlFont(b.font));
  if (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON) {
    // The classic push button: a frame with its corner pixels left out (rounded), a second
    // frame line for the default button, and a raised face with a 2-pixel shadow.
    FillRect(dc, &rc, back);
    RECT inner = rc;
    InflateRect(&inner, -1, -1);
    fillRole(dc, inner, COLOR_BTNFACE);
    fillRole(dc, RECT{int16_t(rc.left + 1), rc.top, int16_t(rc.right - 1), int16_t(rc.top + 1)},
             COLOR_WINDOWFRAME);
    fillRole(dc, RECT{int16_t(rc.left + 1), int16_t(rc.bottom - 1), int16_t(rc.right - 1), rc.bottom},
             COLOR_WINDOWFRAME);
    fillRole(dc, RECT{rc.left, int16_t(rc.top + 1), int16_t(rc.left + 1), int16_t(rc.bottom - 1)},
             COLOR_WINDOWFRAME);
    fillRole(dc, RECT{int16_t(rc.right - 1), int16_t(rc.top + 1), rc.right, int16_t(rc.bottom - 1)},
             COLOR_WINDOWFRAME);
    if (kind == BS_DEFPUSHBUTTON) {
      frameRole(dc, inner, COLOR_WINDOWFRAME);
      InflateRect(&inner, -1, -1);
    }
    paintEdge(dc, inner, b.pushed ? Edge::Pressed : Edge::Button);
    RECT label = inner;
    if (b.pushed) OffsetRect(&label, 1, 1);
    drawLabel(dc, hwnd, label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (b.focus) {
      InflateRect(&inner, -3, -3);
      DrawFocusRect(dc, &inner);
    }
  } else if (kind == BS_GROUPBOX) {
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    RECT frame = rc;
    frame.top = int16_t(frame.top + tm.tmHeight / 2);
    frameRole(dc, frame, COLOR_WINDOWFRAME);
    char text[256];
    int n = GetWindowText(hwnd, text, sizeof text);
    if (n > 0) {
      SIZE size;
      GetTextExtentPoint(dc, text, n, &size);
      RECT label{int16_t(rc.left + 8), rc.top, int16_t(rc.left + 12 + size.cx),
                 int16_t(rc.top + tm.tmHeight)};
      FillRect(dc, &label, back);
      label.left = int16_t(label.left + 2);
      drawLabel(dc, hwnd, label, DT_LEFT | DT_SINGLELINE);
    }
  } else {  // check boxes and radio buttons
    FillRect(dc, &rc, back);
    int box = 12;
    int top = rc.top + (rc.bottom - rc.top - box) / 2;
    bool leftText = (style & BS_LEFTTEXT) != 0;
    int boxLeft = leftText ? rc.right - box : rc.left;
    RECT mark{int16_t(boxLeft), int16_t(top), int16_t(boxLeft + box), int16_t(top + box)};
    if (isRadioKind(kind)) {
      HBRUSH white = GetStockObject(WHITE_BRUSH).as<HBRUSH>();
      HBRUSH oldBrush = SelectObject(dc, white);
      Ellipse(dc, mark.left, mark.top, mark.right, mark.bottom);
      if (b.check) {
        SelectObject(dc, GetStockObject(BLACK_BRUSH).as<HBRUSH>());
        Ellipse(dc, mark.left + 3, mark.top + 3, mark.right - 3, mark.bottom - 3);
      }
      SelectObject(dc, oldBrush);
    } else {
      fillRole(dc, mark, b.pushed ? COLOR_BTNFACE : COLOR_WINDOW);
      frameRole(dc, mark, COLOR_WINDOWFRAME);
      if (b.check) {
        MoveTo(dc, mark.left + 2, mark.top + 2);
        LineTo(dc, mark.right - 2, mark.bottom - 2);
        MoveTo(dc, mark.right - 3, mark.top + 2);
        LineTo(dc, mark.left + 1, mark.bottom - 2);
      }
    }
    RECT label = rc;
    if (leftText)
      label.right = int16_t(boxLeft - 4);
    else
      label.left = int16_t(boxLeft + box + 4);
    drawLabel(dc, hwnd, label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (b.focus) DrawFocusRect(dc, &label);
  }
  SelectObject(dc, oldFont);
}

// The siblings of a radio button's group: from the WS_GROUP control at or before it up
// to the next WS_GROUP control.
void uncheckGroupPeers(HWND hwnd) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  HWND first = hwnd;
  while (!(GetWindowLong(first, GWL_STYLE) & WS_GROUP)) {
    HWND prev = GetWindow(first, GW_HWNDPREV);
    if (!prev) break;
    first = prev;
  }
  for (HWND h = first; h; h = GetWindow(h, GW_HWNDNEXT)) {
    if (h != first && (GetWindowLong(h, GWL_STYLE) & WS_GROUP)) break;
    if (h != hwnd && kindOf(h) == BS_AUTORADIOBUTTON) SendMessage(h, BM_SETCHECK, 0, 0);
  }
}

void clicked(HWND hwnd) {
  Button* b = buttons().get(hwnd);
  if (!b) return;
  DWORD kind = kindOf(hwnd);
  if (kind == BS_AUTOCHECKBOX) SendMessage(hwnd, BM_SETCHECK, b->check ? 0 : 1, 0);
  if (kind == BS_AUTORADIOBUTTON) {
    SendMessage(hwnd, BM_SETCHECK, 1, 0);
    uncheckGroupPeers(hwnd);
  }
  notifyParent(hwnd, BN_CLICKED);
}

void setPushed(HWND hwnd, Button* b, bool pushed) {
  if (b->pushed == pushed) return;
  b->pushed = pushed;
  refresh(hwnd, ODA_SELECT);
}

}  // namespace

LRESULT buttonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Button* b = buttons().track(hwnd, msg);
  if (!b || msg == WM_NCCREATE) return DefWindowProc(hwnd, msg, wParam, lParam);
  DWORD kind = kindOf(hwnd);
  switch (msg) {
    case WM_GETDLGCODE:
      if (kind == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (kind == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (isRadioKind(kind)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (kind == BS_GROUPBOX) return DLGC_STATIC;
      return DLGC_BUTTON;
    case BM_GETCHECK:
      return (isCheckKind(kind) || isRadioKind(kind)) ? b->check : 0;
    case BM_SETCHECK:
      if (!isCheckKind(kind) && !isRadioKind(kind)) return 0;
      if (b->check != (wParam > 2 ? 1 : wParam)) {
        b->check = wParam > 2 ? 1 : wParam;
        refresh(hwnd, ODA_DRAWENTIRE);
      }
      return 0;
    case BM_GETSTATE:
      return b->check | (b->pushed ? kStatePushed : 0) | (b->focus ? kStateFocus : 0);
    case BM_SETSTATE:
      setPushed(hwnd, b, wParam != 0);
      return 0;
    case BM_SETSTYLE: {
      DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
      SetWindowLong(hwnd, GWL_STYLE, LONG((style & ~BS_TYPEMASK) | (wParam & BS_TYPEMASK)));
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_SETFONT:
      b->font = HFONT(wParam);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return b->font.value;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETFOCUS:
      b->focus = true;
      if (isPushKind(kind)) takeDefaultLook(hwnd);
      refresh(hwnd, ODA_FOCUS);
      return 0;
    case WM_KILLFOCUS:
      b->focus = false;
      if (b->pushed && !b->tracking) setPushed(hwnd, b, false);
      if (isPushKind(kind)) giveDefaultLookBack(hwnd, HWND(wParam));
      refresh(hwnd, ODA_FOCUS);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (isRadioKind(kind) || kind == BS_OWNERDRAW) {
        notifyParent(hwnd, BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      if (kind == BS_GROUPBOX) return 0;
      SetCapture(hwnd);
      b->tracking = true;
      if (GetFocus() != hwnd) SetFocus(hwnd);
      setPushed(hwnd, b, true);
      return 0;
    case WM_MOUSEMOVE:
      if (b->tracking) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        setPushed(hwnd, b, PtInRect(&rc, MAKEPOINT(lParam)));
      }
      return 0;
    case WM_LBUTTONUP: {
      if (!b->tracking) return 0;
      b->tracking = false;
      bool inside = b->pushed;
      setPushed(hwnd, b, false);
      ReleaseCapture();
      if (inside) clicked(hwnd);
      return 0;
    }
    case WM_CANCELMODE:
      if (b->tracking) {
        b->tracking = false;
        setPushed(hwnd, b, false);
        ReleaseCapture();
      }
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && kind != BS_GROUPBOX) setPushed(hwnd, b, true);
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && b->pushed && !b->tracking) {
        setPushed(hwnd, b, false);
        clicked(hwnd);
      }
      return 0;
    case WM_NCHITTEST:
      if (kind == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      return paintClient(hwnd, [&](HDC dc) { paintButton(hwnd, dc, *b); });
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace ctl
