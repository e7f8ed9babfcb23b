// COMBOBOX: simple (an edit over a list that is always shown), drop-down (an edit and a
// button that opens the list) and drop-down list (a selection field instead of the edit).
// The list is a LISTBOX of class "ComboLBox" that reports to the combo box; a drop-down
// list is a popup below the combo box that holds the capture while open, so a click outside
// closes it. Owner-drawn fixed combo boxes relay WM_MEASUREITEM / WM_DRAWITEM to their
// parent as ODT_COMBOBOX. The parent hears CBN_* notifications.
// Drop-down states: closed -> open (showDropDown: CBN_DROPDOWN, the list shown, capture)
// -> closed (closeDropDown: capture released, the list hidden, CBN_CLOSEUP).
#include <algorithm>
#include <string>

#include "platform/controls/controls_internal.h"
#include "platform/user/scrollbar.h"

using namespace w16;

namespace ctl {
namespace {

struct Combo {
  HWND edit;  // simple and drop-down
  HWND list;
  bool dropped = false;
  bool focus = false;
  bool buttonDown = false;   // the drop-down button is drawn pushed in
  bool settingEdit = false;  // the combo box sets the edit's text: no CBN_EDIT* for it
  int fieldHeight = 0;
  int droppedHeight = 0;     // the list's height when dropped
  int selectionBefore = -1;  // the selection when the list opened (Esc puts it back)
  HFONT font;
  WNDPROC editProc = nullptr;
  DWORD listBars = 0;  // WS_VSCROLL / WS_HSCROLL asked of the combo box: they are its list's
};

StateMap<Combo>& combos() {
  static StateMap<Combo> map;
  return map;
}

DWORD kindOf(HWND hwnd) {
  return styleOf(hwnd) & 0x3;
}
bool isSimple(HWND hwnd) {
  return kindOf(hwnd) == CBS_SIMPLE;
}
bool isDropList(HWND hwnd) {
  return kindOf(hwnd) == CBS_DROPDOWNLIST;
}
bool ownerDrawn(HWND hwnd) {
  return (styleOf(hwnd) & CBS_OWNERDRAWFIXED) != 0;
}
bool hasStrings(HWND hwnd) {
  return !ownerDrawn(hwnd) || (styleOf(hwnd) & CBS_HASSTRINGS);
}

LRESULT toList(const Combo& c, UINT msg, WPARAM wParam, LPARAM lParam) {
  return c.list ? SendMessage(c.list, msg, wParam, lParam) : CB_ERR;
}

std::string itemText(const Combo& c, int index) {
  LRESULT n = toList(c, LB_GETTEXTLEN, WPARAM(index), 0);
  if (n < 0) return "";
  std::string s(size_t(n) + 1, '\0');
  toList(c, LB_GETTEXT, WPARAM(index), lparam_from(s.data()));
  s.resize(size_t(n));
  return s;
}

int current(const Combo& c) {
  return int(toList(c, LB_GETCURSEL, 0, 0));
}

RECT buttonRect(HWND hwnd, const Combo& c) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  return RECT{int16_t(rc.right - GetSystemMetrics(SM_CXVSCROLL)), 0, rc.right, int16_t(c.fieldHeight)};
}

// The field: the whole width for a simple combo, up to the button for the others.
RECT fieldRect(HWND hwnd, const Combo& c) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  RECT field{0, 0, rc.right, int16_t(c.fieldHeight)};
  if (!isSimple(hwnd)) field.right = buttonRect(hwnd, c).left;
  return field;
}

void layout(HWND hwnd, Combo& c) {
  RECT field = fieldRect(hwnd, c);
  if (c.edit) MoveWindow(c.edit, field.left + 1, 1, field.right - field.left - 2, c.fieldHeight - 2, TRUE);
  if (isSimple(hwnd) && c.list) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    MoveWindow(c.list, 0, c.fieldHeight, rc.right, std::max(0, rc.bottom - c.fieldHeight), TRUE);
  }
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Shows the chosen item in the field: the edit's text (all of it selected), or a repaint.
void showSelection(HWND hwnd, Combo& c) {
  int sel = current(c);
  if (c.edit) {
    c.settingEdit = true;
    if (hasStrings(hwnd)) SetWindowText(c.edit, sel >= 0 ? itemText(c, sel).c_str() : "");
    c.settingEdit = false;
    SendMessage(c.edit, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
  }
  InvalidateRect(hwnd, nullptr, FALSE);
}

// A user's choice of item `index`: the field follows and the parent hears CBN_SELCHANGE.
void choose(HWND hwnd, Combo& c, int index) {
  int count = int(toList(c, LB_GETCOUNT, 0, 0));
  if (count <= 0) return;
  index = std::clamp(index, 0, count - 1);
  bool changed = index != current(c);
  toList(c, LB_SETCURSEL, WPARAM(index), 0);
  showSelection(hwnd, c);
  if (changed) notifyParent(hwnd, CBN_SELCHANGE);
}

void closeDropDown(HWND hwnd, Combo& c) {
  if (!c.dropped) return;
  c.dropped = false;
  c.buttonDown = false;
  if (GetCapture() == c.list) ReleaseCapture();
  ShowWindow(c.list, SW_HIDE);
  InvalidateRect(hwnd, nullptr, FALSE);
  notifyParent(hwnd, CBN_CLOSEUP);
}

void showDropDown(HWND hwnd, Combo& c) {
  if (c.dropped || isSimple(hwnd) || !c.list) return;
  notifyParent(hwnd, CBN_DROPDOWN);
  Combo* alive = combos().get(hwnd);
  if (!alive || !IsWindowVisible(hwnd)) return;
  RECT rc;
  GetWindowRect(hwnd, &rc);
  int itemHeight = std::max(1, int(toList(c, LB_GETITEMHEIGHT, 0, 0)));
  int height = std::max(c.droppedHeight, itemHeight + 2);
  if (!(styleOf(hwnd) & CBS_NOINTEGRALHEIGHT))
    height = std::max(1, (height - 2) / itemHeight) * itemHeight + 2;
  int y = rc.bottom;
  if (y + height > GetSystemMetrics(SM_CYSCREEN) && rc.top - height >= 0)
    y = rc.top - height;  // no room below
  c.dropped = true;
  c.selectionBefore = current(c);
  SetWindowPos(c.list, HWND_TOP, rc.left, y, rc.right - rc.left, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  if (c.selectionBefore >= 0) toList(c, LB_SETCURSEL, WPARAM(c.selectionBefore), 0);
  SetCapture(c.list);
  InvalidateRect(hwnd, nullptr, FALSE);
}

void toggleDropDown(HWND hwnd, Combo& c) {
  if (c.dropped)
    closeDropDown(hwnd, c);
  else
    showDropDown(hwnd, c);
}

// Keys the combo box acts on (from itself or its edit); true when it took the key.
bool comboKey(HWND hwnd, Combo& c, UINT msg, WPARAM vk) {
  bool alt = msg == WM_SYSKEYDOWN;
  if ((vk == VK_F4 && !alt) || (alt && (vk == VK_DOWN || vk == VK_UP))) {
    if (!isSimple(hwnd)) toggleDropDown(hwnd, c);
    return true;
  }
  if (alt) return false;
  int sel = current(c);
  int count = int(toList(c, LB_GETCOUNT, 0, 0));
  int page = std::max(1, int(c.droppedHeight / std::max<LRESULT>(1, toList(c, LB_GETITEMHEIGHT, 0, 0))) - 1);
  switch (vk) {
    case VK_UP:
      choose(hwnd, c, sel < 0 ? 0 : sel - 1);
      return true;
    case VK_DOWN:
      choose(hwnd, c, sel + 1);
      return true;
    case VK_PRIOR:
      choose(hwnd, c, sel - page);
      return true;
    case VK_NEXT:
      choose(hwnd, c, sel + page);
      return true;
    case VK_HOME:
      if (c.edit) return false;  // the edit's own Home and End
      choose(hwnd, c, 0);
      return true;
    case VK_END:
      if (c.edit) return false;
      choose(hwnd, c, count - 1);
      return true;
    case VK_RETURN:
      if (!c.dropped) return false;
      closeDropDown(hwnd, c);
      return true;
    case VK_ESCAPE:
      if (!c.dropped) return false;
      if (c.selectionBefore >= 0) {
        choose(hwnd, c, c.selectionBefore);
      } else {
        toList(c, LB_SETCURSEL, WPARAM(-1), 0);
        showSelection(hwnd, c);
      }
      closeDropDown(hwnd, c);
      return true;
    default:
      return false;
  }
}

// Focus inside the combo box (on it or its edit) is one focus for the parent.
void focusIn(HWND hwnd, Combo& c) {
  if (c.focus) return;
  c.focus = true;
  InvalidateRect(hwnd, nullptr, FALSE);
  notifyParent(hwnd, CBN_SETFOCUS);
}

void focusOut(HWND hwnd, Combo& c, HWND gaining) {
  if (!c.focus || (gaining && (gaining == hwnd || gaining == c.edit || gaining == c.list))) return;
  closeDropDown(hwnd, c);
  c.focus = false;
  InvalidateRect(hwnd, nullptr, FALSE);
  notifyParent(hwnd, CBN_KILLFOCUS);
}

LRESULT comboEditProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND hwnd = GetParent(edit);
  Combo* c = combos().get(hwnd);
  WNDPROC next = c && c->editProc ? c->editProc : editProc;
  if (c) {
    switch (msg) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        if (comboKey(hwnd, *c, msg, wParam)) return 0;
        break;
      case WM_CHAR:  // Enter and Esc that closed the list type nothing
        if ((wParam == '\r' || wParam == 0x1B) && !c->dropped && !(styleOf(edit) & ES_MULTILINE)) return 0;
        break;
      case WM_GETDLGCODE: {
        LRESULT code = CallWindowProc(next, edit, msg, wParam, lParam);
        return c->dropped ? code | DLGC_WANTALLKEYS : code;
      }
      default:
        break;
    }
  }
  return CallWindowProc(next, edit, msg, wParam, lParam);
}

void paintField(HWND hwnd, HDC dc, Combo& c) {
  RECT client;
  GetClientRect(hwnd, &client);
  HBRUSH back = requestColors(hwnd, dc, CTLCOLOR_EDIT);
  RECT field = fieldRect(hwnd, c);
  frameRole(dc, field, COLOR_WINDOWFRAME);
  if (!isSimple(hwnd)) {  // the drop-down button: a raised box with a down arrow
    RECT button = buttonRect(hwnd, c);
    fillRole(dc, button, COLOR_BTNFACE);
    frameRole(dc, button, COLOR_WINDOWFRAME);
    RECT inner = button;
    InflateRect(&inner, -1, -1);
    paintEdge(dc, inner, c.buttonDown ? Edge::Pressed : Edge::Raised);
    int cx = (button.left + button.right) / 2 + (c.buttonDown ? 1 : 0);
    int cy = (button.top + button.bottom) / 2 - 2 + (c.buttonDown ? 1 : 0);
    for (int row = 0; row < 4; ++row)
      fillRole(dc,
               RECT{int16_t(cx - 4 + row), int16_t(cy + row), int16_t(cx + 3 - row), int16_t(cy + row + 1)},
               IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  }
  if (!isDropList(hwnd)) return;
  RECT inside = field;
  InflateRect(&inside, -1, -1);
  FillRect(dc, &inside, back);
  int sel = current(c);
  RECT item = inside;
  InflateRect(&item, -1, -1);
  if (ownerDrawn(hwnd)) {
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_COMBOBOX;
    dis.CtlID = UINT(GetDlgCtrlID(hwnd));
    dis.itemID = UINT(sel);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = (c.focus ? ODS_SELECTED | ODS_FOCUS : 0) | (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
    dis.hwndItem = hwnd;
    dis.hDC = dc;
    dis.rcItem = item;
    dis.itemData = sel >= 0 ? DWORD(toList(c, LB_GETITEMDATA, WPARAM(sel), 0)) : 0;
    if (HWND parent = GetParent(hwnd)) SendMessage(parent, WM_DRAWITEM, WPARAM(dis.CtlID), lparam_from(&dis));
    return;
  }
  HFONT old = SelectObject(dc, controlFont(c.font));
  SetBkMode(dc, TRANSPARENT);
  if (c.focus && !c.dropped) {
    fillRole(dc, item, COLOR_HIGHLIGHT);
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  }
  if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  if (sel >= 0) {
    std::string text = itemText(c, sel);
    RECT label = item;
    label.left = int16_t(label.left + 2);
    DrawText(dc, text.c_str(), -1, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  if (c.focus && !c.dropped) DrawFocusRect(dc, &item);
  SelectObject(dc, old);
}

void create(HWND hwnd, Combo& c, const CREATESTRUCT* cs) {
  DWORD style = styleOf(hwnd);
  int textHeight = fontHeight(hwnd, c.font);
  if (ownerDrawn(hwnd)) {  // the selection field's height, then the items' (the list asks)
    MEASUREITEMSTRUCT mis;
    mis.CtlType = ODT_COMBOBOX;
    mis.CtlID = UINT(GetDlgCtrlID(hwnd));
    mis.itemID = UINT(-1);
    mis.itemHeight = UINT(textHeight);
    if (HWND parent = GetParent(hwnd))
      SendMessage(parent, WM_MEASUREITEM, WPARAM(mis.CtlID), lparam_from(&mis));
    if (mis.itemHeight > 0) textHeight = int(mis.itemHeight);
  }
  c.fieldHeight = textHeight + 6;
  int full = cs ? cs->cy : c.fieldHeight;
  c.droppedHeight = std::max(0, full - c.fieldHeight);
  HINSTANCE inst(uint16_t(GetWindowWord(hwnd, GWW_HINSTANCE)));
  if (!isDropList(hwnd)) {
    DWORD editStyle = WS_CHILD | WS_VISIBLE | ((style & CBS_AUTOHSCROLL) ? ES_AUTOHSCROLL : 0);
    c.edit = CreateWindow("EDIT", "", editStyle, 0, 0, 10, 10, hwnd, HMENU(kComboEditId), inst, nullptr);
    if (c.edit) {
      if (c.font) SendMessage(c.edit, WM_SETFONT, c.font.value, FALSE);
      c.editProc = WNDPROC(SetWindowLongPtr(c.edit, GWL_WNDPROC, intptr_t(comboEditProc)));
    }
  }
  DWORD listStyle = WS_BORDER | c.listBars | LBS_NOINTEGRALHEIGHT;
  if (style & CBS_SORT) listStyle |= LBS_SORT;
  if (ownerDrawn(hwnd)) listStyle |= LBS_OWNERDRAWFIXED | ((style & CBS_HASSTRINGS) ? LBS_HASSTRINGS : 0);
  HWND owner = hwnd;
  if (isSimple(hwnd)) {
    listStyle |= WS_CHILD | WS_VISIBLE | LBS_NOTIFY;
  } else {
    listStyle |= WS_POPUP;
    owner = GetParent(hwnd);
    while (owner && (GetWindowLong(owner, GWL_STYLE) & WS_CHILD)) owner = GetParent(owner);
  }
  HWND self = hwnd;
  c.list = CreateWindow("ComboLBox", "", listStyle, 0, 0, 10, 10, isSimple(hwnd) ? hwnd : owner,
                        HMENU(isSimple(hwnd) ? kComboListId : 0), inst, &self);
  if (c.list && c.font) SendMessage(c.list, WM_SETFONT, c.font.value, FALSE);
  if (!isSimple(hwnd))
    SetWindowPos(hwnd, HWND(), 0, 0, cs ? cs->cx : 0, c.fieldHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  layout(hwnd, c);
}

}  // namespace

// The list of a combo box: a LISTBOX that reports to its combo box and, dropped, holds the
// capture: the pointer over it moves the selection, a release on it chooses, and a click
// anywhere else closes it.
LRESULT comboListProc(HWND list, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* cs = lparam_as<CREATESTRUCT*>(lParam);
    if (cs && cs->lpCreateParams) setControlOwner(list, *static_cast<HWND*>(cs->lpCreateParams));
    return listBoxProc(list, msg, wParam, lParam);
  }
  if (msg == WM_NCDESTROY) {
    setControlOwner(list, HWND());
    return listBoxProc(list, msg, wParam, lParam);
  }
  HWND hwnd = controlOwner(list);
  Combo* c = combos().get(hwnd);
  if (!c || !c->dropped || c->list != list) {
    if (c && msg == WM_MOUSEACTIVATE) return 3;  // MA_NOACTIVATE: the combo keeps the focus
    return listBoxProc(list, msg, wParam, lParam);
  }
  switch (msg) {
    case WM_MOUSEACTIVATE:
      return 3;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP: {
      POINT pt = MAKEPOINT(lParam);
      RECT rc;
      GetClientRect(list, &rc);
      bool inside = PtInRect(&rc, pt) != FALSE;
      POINT screen = pt;
      ClientToScreen(list, &screen);
      if (inside) {
        // The item under the pointer, through the list's own hit test.
        int top = int(SendMessage(list, LB_GETTOPINDEX, 0, 0));
        int height = std::max(1, int(SendMessage(list, LB_GETITEMHEIGHT, 0, 0)));
        int index = top + pt.y / height;
        if (index < int(SendMessage(list, LB_GETCOUNT, 0, 0)) && index != current(*c))
          SendMessage(list, LB_SETCURSEL, WPARAM(index), 0);
        if (msg == WM_LBUTTONUP) {
          int chosen = current(*c);
          toList(*c, LB_SETCURSEL, WPARAM(c->selectionBefore), 0);
          closeDropDown(hwnd, *c);
          if (chosen >= 0) choose(hwnd, *c, chosen);
        }
        return 0;
      }
      RECT bar;
      if ((msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) &&
          user::scrollBarScreenRect(list, SB_VERT, &bar) &&
          PtInRect(&bar, screen)) {  // the list's own bar scrolls it; the list stays open
        user::scrollBarTrackWindowBar(list, SB_VERT, screen);
        if ((c = combos().get(hwnd)) != nullptr && c->dropped && IsWindow(list)) SetCapture(list);
        return 0;
      }
      if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) {  // a click outside closes the list
        toList(*c, LB_SETCURSEL, WPARAM(c->selectionBefore), 0);
        closeDropDown(hwnd, *c);
      } else if (msg == WM_LBUTTONUP && c->buttonDown) {
        c->buttonDown = false;  // released on the button that opened it: the list stays open
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    }
    case WM_CANCELMODE:
      closeDropDown(hwnd, *c);
      return 0;
    default:
      return listBoxProc(list, msg, wParam, lParam);
  }
}

LRESULT comboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Combo* cp = combos().track(hwnd, msg);
  if (cp && msg == WM_NCCREATE) {  // scroll-bar styles belong to the list, not to the field
    DWORD style = styleOf(hwnd);
    cp->listBars = style & (WS_VSCROLL | WS_HSCROLL);
    if (cp->listBars) SetWindowLong(hwnd, GWL_STYLE, LONG(style & ~(WS_VSCROLL | WS_HSCROLL)));
  }
  if (!cp || msg == WM_NCCREATE) return DefWindowProc(hwnd, msg, wParam, lParam);
  Combo& c = *cp;
  int index = int16_t(wParam);
  switch (msg) {
    case WM_CREATE:
      create(hwnd, c, lparam_as<CREATESTRUCT*>(lParam));
      return 0;
    case WM_DESTROY:
      // A popup list is no child of ours: it goes with us (a simple combo's list goes as a child).
      if (c.list && IsWindow(c.list) && !isSimple(hwnd)) DestroyWindow(c.list);
      c.list = HWND();
      return 0;
    case WM_WINDOWPOSCHANGING: {
      // A drop-down combo box is as high as its field; the height asked for is the open list's.
      auto* wp = lparam_as<WINDOWPOS*>(lParam);
      if (wp && !(wp->flags & SWP_NOSIZE) && !isSimple(hwnd) && c.fieldHeight && wp->cy != c.fieldHeight) {
        c.droppedHeight = std::max(0, wp->cy - c.fieldHeight);
        wp->cy = int16_t(c.fieldHeight);
      }
      return 0;
    }
    case WM_SIZE:
      if (c.fieldHeight) layout(hwnd, c);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS | (c.dropped ? DLGC_WANTALLKEYS : 0);
    case WM_SETFONT:
      c.font = HFONT(wParam);
      if (c.edit) SendMessage(c.edit, WM_SETFONT, wParam, FALSE);
      if (c.list) SendMessage(c.list, WM_SETFONT, wParam, FALSE);
      if (!ownerDrawn(hwnd)) {
        int full = c.fieldHeight + c.droppedHeight;
        c.fieldHeight = fontHeight(hwnd, c.font) + 6;
        if (isSimple(hwnd)) {
          layout(hwnd, c);
        } else {
          RECT rc;
          GetClientRect(hwnd, &rc);
          SetWindowPos(hwnd, HWND(), 0, 0, rc.right, full, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
      }
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return c.font.value;
    case WM_SETFOCUS:
      if (c.edit) {
        SetFocus(c.edit);
        SendMessage(c.edit, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
        return 0;
      }
      focusIn(hwnd, c);
      return 0;
    case WM_KILLFOCUS:
      focusOut(hwnd, c, HWND(wParam));
      return 0;
    case WM_ENABLE:
      if (c.edit) EnableWindow(c.edit, wParam != 0);
      if (c.list) EnableWindow(c.list, wParam != 0);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      POINT pt = MAKEPOINT(lParam);
      RECT button = buttonRect(hwnd, c);
      bool onButton = !isSimple(hwnd) && (isDropList(hwnd) || PtInRect(&button, pt));
      if (!onButton) return 0;
      if (GetFocus() != hwnd && GetFocus() != c.edit) SetFocus(hwnd);
      if (!c.dropped) {
        c.buttonDown = !isDropList(hwnd);
        showDropDown(hwnd, c);
      } else {
        closeDropDown(hwnd, c);
      }
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (comboKey(hwnd, c, msg, wParam)) return 0;
      return msg == WM_SYSKEYDOWN ? DefWindowProc(hwnd, msg, wParam, lParam) : 0;
    case WM_CHAR: {  // a drop-down list: the next item starting with the character
      if (!isDropList(hwnd) || uint8_t(wParam) < 0x20 || !hasStrings(hwnd)) return 0;
      char key[2] = {char(wParam), 0};
      LRESULT found = toList(c, LB_FINDSTRING, WPARAM(current(c)), lparam_from(key));
      if (found >= 0) choose(hwnd, c, int(found));
      return 0;
    }
    case WM_COMMAND: {  // from the edit and a simple combo's list
      int code = HIWORD(lParam);
      if (HWND(LOWORD(lParam)) == c.edit && c.edit && !c.settingEdit) {
        switch (code) {
          case EN_SETFOCUS:
            focusIn(hwnd, c);
            break;
          case EN_KILLFOCUS:
            focusOut(hwnd, c, GetFocus());
            break;
          case EN_CHANGE:
            if (c.dropped || isSimple(hwnd)) {  // the list follows what is typed
              char text[256];
              GetWindowText(c.edit, text, sizeof text);
              LRESULT found = text[0] ? toList(c, LB_FINDSTRING, WPARAM(-1), lparam_from(text)) : CB_ERR;
              toList(c, LB_SETCURSEL, WPARAM(found), 0);
            }
            notifyParent(hwnd, CBN_EDITCHANGE);
            break;
          case EN_UPDATE:
            notifyParent(hwnd, CBN_EDITUPDATE);
            break;
          case EN_MAXTEXT:
            break;
          default:
            break;
        }
      } else if (HWND(LOWORD(lParam)) == c.list && c.list) {
        if (code == LBN_SELCHANGE) {
          showSelection(hwnd, c);
          notifyParent(hwnd, CBN_SELCHANGE);
        } else if (code == LBN_DBLCLK) {
          notifyParent(hwnd, CBN_DBLCLK);
        }
      }
      return 0;
    }
    case WM_MEASUREITEM:
    case WM_DRAWITEM: {  // from the list: told to the parent as the combo box's own
      HWND parent = GetParent(hwnd);
      if (!parent) return FALSE;
      if (msg == WM_MEASUREITEM) {
        auto* mis = lparam_as<MEASUREITEMSTRUCT*>(lParam);
        mis->CtlType = ODT_COMBOBOX;
        mis->CtlID = UINT(GetDlgCtrlID(hwnd));
        return SendMessage(parent, msg, WPARAM(mis->CtlID), lParam);
      }
      auto* dis = lparam_as<DRAWITEMSTRUCT*>(lParam);
      dis->CtlType = ODT_COMBOBOX;
      dis->CtlID = UINT(GetDlgCtrlID(hwnd));
      dis->hwndItem = hwnd;
      return SendMessage(parent, msg, WPARAM(dis->CtlID), lParam);
    }
    case WM_CTLCOLOR: {  // the edit's and the list's colours are the parent's to give
      HWND parent = GetParent(hwnd);
      return parent ? SendMessage(parent, msg, wParam, lParam) : 0;
    }
    case WM_SETTEXT: {
      const char* text = lparam_as<const char*>(lParam);
      if (c.edit) {
        SetWindowText(c.edit, text ? text : "");
        return TRUE;
      }
      LRESULT found = toList(c, LB_FINDSTRING, WPARAM(-1), lparam_from(text ? text : ""));
      if (found < 0) return CB_ERR;
      toList(c, LB_SETCURSEL, WPARAM(found), 0);
      showSelection(hwnd, c);
      return TRUE;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      if (c.edit) return SendMessage(c.edit, msg, wParam, lParam);
      int sel = current(c);
      std::string text = sel >= 0 && hasStrings(hwnd) ? itemText(c, sel) : "";
      if (msg == WM_GETTEXTLENGTH) return LRESULT(text.size());
      char* buf = lparam_as<char*>(lParam);
      if (!buf || wParam == 0) return 0;
      size_t n = std::min(text.size(), size_t(wParam) - 1);
      std::copy_n(text.data(), n, buf);
      buf[n] = 0;
      return LRESULT(n);
    }
    case CB_ADDSTRING:
      return toList(c, LB_ADDSTRING, 0, lParam);
    case CB_INSERTSTRING:
      return toList(c, LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING: {
      bool wasChosen = index == current(c);
      LRESULT left = toList(c, LB_DELETESTRING, wParam, 0);
      if (wasChosen && left >= 0) InvalidateRect(hwnd, nullptr, FALSE);
      return left;
    }
    case CB_RESETCONTENT:
      toList(c, LB_RESETCONTENT, 0, 0);
      if (c.edit) {
        c.settingEdit = true;
        SetWindowText(c.edit, "");
        c.settingEdit = false;
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      return CB_OKAY;
    case CB_GETCOUNT:
      return toList(c, LB_GETCOUNT, 0, 0);
    case CB_GETCURSEL:
      return toList(c, LB_GETCURSEL, 0, 0);
    case CB_SETCURSEL: {
      LRESULT r = toList(c, LB_SETCURSEL, wParam, 0);
      showSelection(hwnd, c);
      return r;
    }
    case CB_GETLBTEXT:
      return toList(c, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN:
      return toList(c, LB_GETTEXTLEN, wParam, 0);
    case CB_FINDSTRING:
      return toList(c, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT:
      return toList(c, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_SELECTSTRING: {
      LRESULT found = toList(c, LB_SELECTSTRING, wParam, lParam);
      if (found >= 0) showSelection(hwnd, c);
      return found;
    }
    case CB_GETITEMDATA:
      return toList(c, LB_GETITEMDATA, wParam, 0);
    case CB_SETITEMDATA:
      return toList(c, LB_SETITEMDATA, wParam, lParam);
    case CB_GETEDITSEL:
      return c.edit ? SendMessage(c.edit, EM_GETSEL, 0, 0) : CB_ERR;
    case CB_SETEDITSEL:
      if (!c.edit) return CB_ERR;
      SendMessage(c.edit, EM_SETSEL, 0, lParam);
      return TRUE;
    case CB_LIMITTEXT:
      if (!c.edit) return CB_ERR;
      SendMessage(c.edit, EM_LIMITTEXT, wParam, 0);
      return TRUE;
    case CB_SHOWDROPDOWN:
      if (wParam)
        showDropDown(hwnd, c);
      else
        closeDropDown(hwnd, c);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return c.dropped ? TRUE : FALSE;
    case WM_ERASEBKGND: {
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(HDC(wParam), &rc, requestColors(hwnd, HDC(wParam), CTLCOLOR_EDIT));
      return 1;
    }
    case WM_PAINT:
      return paintClient(hwnd, [&](HDC dc) { paintField(hwnd, dc, c); });
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace ctl
