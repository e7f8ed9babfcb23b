// The keyboard interface of dialogs (IsDialogMessage): Tab and Shift+Tab among tab stops,
// arrows within a group (automatic radio buttons check), Enter to the default button, Esc
// to IDCANCEL and mnemonics; WM_GETDLGCODE tells which keys a control keeps for itself.
#include <vector>

#include "platform/dialogs/dialogs_internal.h"

using namespace w16;

namespace dlg {
namespace {

DWORD styleOf(HWND hwnd) {
  return DWORD(GetWindowLong(hwnd, GWL_STYLE));
}

std::vector<HWND> childrenOf(HWND dialog) {
  std::vector<HWND> out;
  for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) out.push_back(h);
  return out;
}

// Visible and enabled as a control of its dialog (the dialog itself may still be hidden).
bool usable(HWND hwnd) {
  DWORD style = styleOf(hwnd);
  return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// The direct child of the dialog that holds `hwnd` (a control may have children of its own).
HWND controlOf(HWND dialog, HWND hwnd) {
  while (hwnd && GetParent(hwnd) != dialog)
    hwnd = (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : HWND();
  return hwnd;
}

int indexOf(const std::vector<HWND>& all, HWND hwnd) {
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i] == hwnd) return int(i);
  return -1;
}

UINT dlgCode(HWND control, MSG* msg) {
  return control ? UINT(SendMessage(control, WM_GETDLGCODE, msg ? msg->wParam : 0, lparam_from(msg))) : 0;
}

int idOf(HWND hwnd) {
  return GetDlgCtrlID(hwnd);
}

void sendCommand(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  if (button && !IsWindowEnabled(button)) {
    MessageBeep(0);
    return;
  }
  SendMessage(dialog, WM_COMMAND, WPARAM(id), MAKELPARAM(button.value, BN_CLICKED));
}

// A mnemonic: the next control (after the focus, wrapping) whose text has it underlined.
bool mnemonic(HWND dialog, char ch) {
  char key = w16x::MnemonicOf((std::string("&") + ch).c_str());
  if (!key) return false;
  std::vector<HWND> all = childrenOf(dialog);
  int start = indexOf(all, controlOf(dialog, GetFocus()));
  for (size_t k = 1; k <= all.size(); ++k) {
    HWND h = all[(size_t(start + int(k)) + all.size()) % all.size()];
    if (!usable(h)) continue;
    char text[256];
    GetWindowText(h, text, sizeof text);
    if (w16x::MnemonicOf(text) != key) continue;
    UINT code = dlgCode(h, nullptr);
    if (code & DLGC_STATIC) {  // a label names the control after it
      HWND next = GetNextDlgTabItem(dialog, h, FALSE);
      if (next) focusControl(dialog, next);
      return true;
    }
    if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
      pressButton(h);
      return true;
    }
    focusControl(dialog, h);
    if (code & DLGC_BUTTON) pressButton(h);
    return true;
  }
  return false;
}

bool keyDown(HWND dialog, MSG* msg, HWND focus, UINT code) {
  if (code & DLGC_WANTALLKEYS) return false;
  bool shift = GetKeyState(VK_SHIFT) < 0;
  switch (msg->wParam) {
    case VK_TAB: {
      if (code & DLGC_WANTTAB) return false;
      HWND next = GetNextDlgTabItem(dialog, controlOf(dialog, focus), shift);
      if (next) focusControl(dialog, next);
      return true;
    }
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
      if (code & DLGC_WANTARROWS) return false;
      HWND control = controlOf(dialog, focus);
      HWND next = GetNextDlgGroupItem(dialog, control, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
      if (!next || next == control) return true;
      focusControl(dialog, next);
      if ((styleOf(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON && (dlgCode(next, nullptr) & DLGC_RADIOBUTTON))
        pressButton(next);
      return true;
    }
    case VK_RETURN: {
      HWND control = controlOf(dialog, focus);
      if (control && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))  // a focused push button wins
        sendCommand(dialog, idOf(control));
      else
        sendCommand(dialog, defaultButtonId(dialog) ? defaultButtonId(dialog) : IDOK);
      return true;
    }
    case VK_ESCAPE:
      sendCommand(dialog, IDCANCEL);
      return true;
    default:
      return false;
  }
}

}  // namespace

void focusControl(HWND dialog, HWND control) {
  (void)dialog;
  if (dlgCode(control, nullptr) & DLGC_HASSETSEL) SendMessage(control, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
  SetFocus(control);
}

HWND firstTabItem(HWND dialog) {
  for (HWND h : childrenOf(dialog))
    if (usable(h) && (styleOf(h) & WS_TABSTOP)) return h;
  return HWND();
}

int defaultButtonId(HWND dialog) {
  if (Dialog* d = dialogOf(dialog); d && d->defaultId) return d->defaultId;
  for (HWND h : childrenOf(dialog))
    if (dlgCode(h, nullptr) & DLGC_DEFPUSHBUTTON) return idOf(h);
  return 0;
}

void pressButton(HWND button) {
  SendMessage(button, WM_KEYDOWN, VK_SPACE, 0);
  if (IsWindow(button)) SendMessage(button, WM_KEYUP, VK_SPACE, LPARAM(0xC0000000u));
}

}  // namespace dlg

using namespace dlg;

namespace w16 {

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> all = childrenOf(dialog);
  if (all.empty()) return HWND();
  int n = int(all.size());
  int at = indexOf(all, control);
  if (at < 0) at = previous ? 0 : n - 1;  // no control: start from the first (or last)
  for (int k = 1; k <= n; ++k) {
    HWND h = all[size_t(((at + (previous ? -k : k)) % n + n) % n)];
    if (usable(h) && (styleOf(h) & WS_TABSTOP)) return h;
  }
  return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> all = childrenOf(dialog);
  int at = indexOf(all, control);
  if (at < 0) return HWND();
  // The group: from the WS_GROUP control at or before `control` up to the next WS_GROUP one.
  int first = at;
  while (first > 0 && !(styleOf(all[size_t(first)]) & WS_GROUP)) --first;
  int last = at;
  while (last + 1 < int(all.size()) && !(styleOf(all[size_t(last + 1)]) & WS_GROUP)) ++last;
  int size = last - first + 1;
  for (int k = 1; k < size; ++k) {
    int i = first + (((at - first) + (previous ? -k : k)) % size + size) % size;
    if (usable(all[size_t(i)])) return all[size_t(i)];
  }
  return control;
}

BOOL IsDialogMessage(HWND dialog, MSG* msg) {
  if (!msg || !IsWindow(dialog)) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  HWND focus = GetFocus();
  if (focus && focus != dialog && !IsChild(dialog, focus)) focus = HWND();
  switch (msg->message) {
    case WM_KEYDOWN:
      if (keyDown(dialog, msg, focus, dlgCode(focus, msg))) return TRUE;
      break;
    case WM_CHAR: {
      UINT code = dlgCode(focus, msg);
      if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) break;
      if (uint8_t(msg->wParam) > ' ' && mnemonic(dialog, char(msg->wParam))) return TRUE;
      break;
    }
    case WM_SYSCHAR:
      if (mnemonic(dialog, char(msg->wParam))) return TRUE;
      break;
    default:
      break;
  }
  TranslateMessage(msg);
  DispatchMessage(msg);
  return TRUE;
}

}  // namespace w16
