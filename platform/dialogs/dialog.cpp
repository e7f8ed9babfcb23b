// Dialog windows: creation from templates in dialog units, the modal loop (owner disabled,
// answerable by the test back end, ended by EndDialog from anywhere), modeless dialogs and
// DefDlgProc (WM_CLOSE to IDCANCEL, the default button, focus kept across activation).
#include <cstdlib>
#include <map>
#include <memory>

#include "platform/backend/api/backend.h"
#include "platform/dialogs/dialogs_internal.h"
#include "platform/res/res.h"
#include "platform/user/wm_testing.h"
#include "win16/menus.h"

using namespace w16;

namespace dlg {
namespace {

std::map<uint16_t, std::unique_ptr<Dialog>>& dialogs() {
  static std::map<uint16_t, std::unique_ptr<Dialog>> map;
  return map;
}

// The state of a dialog being created, adopted by its window at WM_NCCREATE.
std::unique_ptr<Dialog> g_pending;
w16x::ModalStallHandler g_stallHandler = nullptr;

Dialog* adoptPending(HWND hwnd) {
  if (!g_pending) return nullptr;
  auto& slot = dialogs()[hwnd.value];
  slot = std::move(g_pending);
  return slot.get();
}

int mulDiv(int value, int numerator, int denominator) {
  long long product = (long long)value * numerator;
  long long half = denominator / 2;
  return int(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

bool isBuiltinClass(HWND hwnd) {
  char name[16];
  GetClassName(hwnd, name, sizeof name);
  return std::string(name) == "#32770";
}

// The base units of a template font: its average character width and its height.
void baseUnitsOf(HFONT font, int* x, int* y) {
  HDC dc = GetDC(HWND());
  HFONT old = SelectObject(dc, font);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(HWND(), dc);
  *x = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 1;
  *y = tm.tmHeight > 0 ? tm.tmHeight : 1;
}

RECT toPixels(const Dialog& d, int x, int y, int cx, int cy) {
  return RECT{int16_t(mulDiv(x, d.baseX, 4)), int16_t(mulDiv(y, d.baseY, 8)),
              int16_t(mulDiv(x + cx, d.baseX, 4)), int16_t(mulDiv(y + cy, d.baseY, 8))};
}

void restoreFocus(HWND hwnd, Dialog& d) {
  HWND target = d.savedFocus;
  if (!target || !IsWindow(target) || !IsChild(hwnd, target)) target = firstTabItem(hwnd);
  if (target) focusControl(hwnd, target);
}

void setDefaultId(HWND hwnd, Dialog& d, int id) {
  int old = defaultButtonId(hwnd);
  d.defaultId = id;
  HWND oldButton = old ? GetDlgItem(hwnd, old) : HWND();
  if (oldButton && (SendMessage(oldButton, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
    SendMessage(oldButton, BM_SETSTYLE, WPARAM(BS_PUSHBUTTON), TRUE);
  HWND button = GetDlgItem(hwnd, id);
  if (button && (SendMessage(button, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON))
    SendMessage(button, BM_SETSTYLE, WPARAM(BS_DEFPUSHBUTTON), TRUE);
}

bool modalStalled() {
  auto* in = backend::current().input;
  return in && !in->canBlock() && !in->pending() && !user::nextTimerDue();
}

LRESULT dialogClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefDlgProc(hwnd, msg, wParam, lParam);
}

void installClasses() {
  WNDCLASS wc;
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
  wc.lpfnWndProc = dialogClassProc;
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.lpszClassName = "#32770";
  RegisterClass(&wc);
}

}  // namespace

Dialog* dialogOf(HWND hwnd) {
  auto it = dialogs().find(hwnd.value);
  return it == dialogs().end() ? nullptr : it->second.get();
}

HWND createFromTemplate(const res::DialogTemplate& tpl, const std::string& name, HINSTANCE instance,
                        HWND owner, DLGPROC proc, LPARAM param, bool modal) {
  auto d = std::make_unique<Dialog>();
  d->proc = proc;
  d->templateName = name;
  d->modal = modal;
  if (tpl.fontSize) {
    d->font = CreateFont(-mulDiv(tpl.fontSize, 96, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0,
                         tpl.fontFace.c_str());
    baseUnitsOf(d->font, &d->baseX, &d->baseY);
  } else {
    LONG units = GetDialogBaseUnits();
    d->baseX = LOWORD(units);
    d->baseY = HIWORD(units);
  }
  DWORD style = tpl.style & ~WS_VISIBLE;
  DWORD exStyle = tpl.exStyle | ((tpl.style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0);
  RECT rc = toPixels(*d, tpl.x, tpl.y, tpl.cx, tpl.cy);
  POINT origin{0, 0};
  if (owner && !(style & WS_CHILD)) ClientToScreen(owner, &origin);
  // A template's MENU gives the dialog a menu bar; a missing menu is reported and left out.
  HMENU menu;
  if (!tpl.menu.empty() && !(style & WS_CHILD))
    menu =
        tpl.menu[0] == '#'
            ? LoadMenu(instance, MAKEINTRESOURCE(uint16_t(std::strtoul(tpl.menu.c_str() + 1, nullptr, 10))))
            : LoadMenu(instance, tpl.menu.c_str());
  RECT frame{0, 0, int16_t(rc.right - rc.left), int16_t(rc.bottom - rc.top)};
  AdjustWindowRect(&frame, style, menu ? TRUE : FALSE);
  HFONT font = d->font;
  Dialog* raw = d.get();
  g_pending = std::move(d);
  const char* cls = tpl.className.empty() ? "#32770" : tpl.className.c_str();
  HWND hwnd = CreateWindowEx(exStyle, cls, tpl.caption.c_str(), style, origin.x + rc.left + frame.left,
                             origin.y + rc.top + frame.top, frame.right - frame.left,
                             frame.bottom - frame.top, owner, menu, instance, nullptr);
  if (g_pending) {  // a class of the template's own that never reached DefDlgProc
    if (hwnd) adoptPending(hwnd);
    g_pending.reset();
  }
  if (!hwnd) {
    if (font) DeleteObject(font);
    if (menu) DestroyMenu(menu);
    return HWND();
  }
  if (menu) SetMenu(hwnd, menu);  // the window owns it from now on
  if (!dialogOf(hwnd)) return HWND();
  for (const res::DialogControl& c : tpl.controls) {
    RECT cr = toPixels(*raw, c.x, c.y, c.cx, c.cy);
    HWND child =
        CreateWindowEx(c.exStyle, c.className.c_str(), c.text.c_str(), c.style | WS_CHILD, cr.left, cr.top,
                       cr.right - cr.left, cr.bottom - cr.top, hwnd, HMENU(c.id), instance, nullptr);
    if (!child) {
      DestroyWindow(hwnd);
      return HWND();
    }
    // Template order is Z-order (and Tab order): each control goes below the ones before it.
    SetWindowPos(child, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (font) SendMessage(child, WM_SETFONT, font.value, FALSE);
  }
  HWND first = firstTabItem(hwnd);
  LRESULT focusFirst = SendMessage(hwnd, WM_INITDIALOG, first.value, param);
  if (!IsWindow(hwnd)) return HWND();
  Dialog* live = dialogOf(hwnd);
  if (!live) return HWND();
  HWND focus = GetFocus();
  if (focusFirst && first) {
    live->savedFocus = first;
    focusControl(hwnd, first);
  } else if (focus && IsChild(hwnd, focus)) {
    live->savedFocus = focus;
  }
  return hwnd;
}

int runModal(HWND hwnd, HWND owner, int kind, HWND focusBefore) {
  Dialog* d = dialogOf(hwnd);
  if (!d) return -1;
  bool disabledOwner = owner && IsWindowEnabled(owner);
  if (disabledOwner) EnableWindow(owner, FALSE);
  w16x::CancelModeForModal();
  if (!d->ended) ShowWindow(hwnd, SW_SHOWNORMAL);  // ended in WM_INITDIALOG: never shown
  bool idled = false;
  std::string name = d->templateName;
  while ((d = dialogOf(hwnd)) != nullptr && !d->ended) {
    MSG m;
    if (PeekMessage(&m, HWND(), 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {  // ends this loop; the outer loop sees it again
        PostQuitMessage(int16_t(m.wParam));
        d->result = IDCANCEL;
        break;
      }
      if (!IsDialogMessage(hwnd, &m)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
      continue;
    }
    if (!idled) {
      idled = true;
      if (auto* answerer = backend::current().modalIdle)
        if (answerer->idle(hwnd.value, name, backend::ModalKind(kind))) continue;
    }
    if (owner && IsWindow(owner)) SendMessage(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, hwnd.value);
    if ((d = dialogOf(hwnd)) == nullptr || d->ended) break;
    if (PeekMessage(&m, HWND(), 0, 0, PM_NOREMOVE)) continue;
    if (modalStalled()) {
      char caption[256];
      GetWindowText(hwnd, caption, sizeof caption);
      if (g_stallHandler) g_stallHandler(name, caption);
      EndDialog(hwnd, IDCANCEL);
      break;
    }
    WaitMessage();
  }
  d = dialogOf(hwnd);
  int result = d ? d->result : IDCANCEL;
  // The owner is enabled before the dialog goes, so activation returns to it.
  if (disabledOwner && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
  if (owner && IsWindow(owner) && GetActiveWindow() != owner && IsWindowVisible(owner))
    SetActiveWindow(owner);
  if (focusBefore && IsWindow(focusBefore)) SetFocus(focusBefore);
  return result;
}

}  // namespace dlg

using namespace dlg;

namespace w16 {

namespace {

HWND createNamed(HINSTANCE instance, ResName name, HWND owner, DLGPROC proc, LPARAM param, bool modal) {
  std::optional<res::DialogTemplate> tpl = res::loadDialogTemplate(instance, name);
  if (!tpl) return HWND();
  std::string text = name.isId() ? "#" + std::to_string(name.id) : res::upperName(name.text);
  return createFromTemplate(*tpl, text, instance, owner, proc, param, modal);
}

HWND topOwner(HWND owner) {
  while (owner && (GetWindowLong(owner, GWL_STYLE) & WS_CHILD)) owner = GetParent(owner);
  return owner;
}

}  // namespace

int DialogBox(HINSTANCE instance, ResName name, HWND owner, DLGPROC proc) {
  return DialogBoxParam(instance, name, owner, proc, 0);
}

int DialogBoxParam(HINSTANCE instance, ResName name, HWND owner, DLGPROC proc, LPARAM param) {
  w16x::InstallDialogClasses();
  owner = topOwner(owner);
  HWND focusBefore = GetFocus();
  HWND hwnd = createNamed(instance, name, owner, proc, param, true);
  if (!hwnd) return -1;
  return runModal(hwnd, owner, int(backend::ModalKind::Dialog), focusBefore);
}

HWND CreateDialog(HINSTANCE instance, ResName name, HWND owner, DLGPROC proc) {
  return CreateDialogParam(instance, name, owner, proc, 0);
}

HWND CreateDialogParam(HINSTANCE instance, ResName name, HWND owner, DLGPROC proc, LPARAM param) {
  w16x::InstallDialogClasses();
  std::optional<res::DialogTemplate> tpl = res::loadDialogTemplate(instance, name);
  if (!tpl) return HWND();
  std::string text = name.isId() ? "#" + std::to_string(name.id) : res::upperName(name.text);
  HWND hwnd = createFromTemplate(*tpl, text, instance, owner, proc, param, false);
  if (hwnd && (tpl->style & WS_VISIBLE)) ShowWindow(hwnd, SW_SHOWNORMAL);
  return hwnd;
}

BOOL EndDialog(HWND hwnd, int result) {
  Dialog* d = dialogOf(hwnd);
  if (!d) return FALSE;
  d->result = result;
  d->ended = true;
  if (!d->modal) ShowWindow(hwnd, SW_HIDE);
  PostMessage(HWND(), WM_NULL, 0, 0);  // wakes a loop that waits for input
  return TRUE;
}

LRESULT DefDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Dialog* d = dialogOf(hwnd);
  if (!d && msg == WM_NCCREATE) d = adoptPending(hwnd);
  if (!d) return DefWindowProc(hwnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    if (d->font) DeleteObject(d->font);
    dialogs().erase(hwnd.value);
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  if (d->proc && msg != WM_NCCREATE && msg != WM_CREATE && msg != WM_NCCALCSIZE) {
    BOOL handled = d->proc(hwnd, msg, wParam, lParam);
    switch (msg) {
      case WM_CTLCOLOR:  // the procedure answers with the brush itself
        if (handled) return LRESULT(uint16_t(handled));
        break;
      case WM_INITDIALOG:
        return handled;
      default:
        if (handled) return isBuiltinClass(hwnd) ? GetWindowLong(hwnd, DWL_MSGRESULT) : handled;
        break;
    }
    if (!(d = dialogOf(hwnd))) return 0;  // destroyed by its procedure
  }
  switch (msg) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(hwnd, IDCANCEL);
      if (cancel && !IsWindowEnabled(cancel)) {
        MessageBeep(0);
        return 0;
      }
      SendMessage(hwnd, WM_COMMAND, WPARAM(IDCANCEL), MAKELPARAM(cancel.value, BN_CLICKED));
      return 0;
    }
    case DM_GETDEFID: {
      int id = defaultButtonId(hwnd);
      return id ? MAKELONG(WORD(id), DC_HASDEFID) : 0;
    }
    case DM_SETDEFID:
      setDefaultId(hwnd, *d, wParam);
      return TRUE;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(hwnd, focus)) d->savedFocus = focus;
      } else {
        restoreFocus(hwnd, *d);
      }
      return 0;
    case WM_SETFOCUS:
      restoreFocus(hwnd, *d);
      return 0;
    case WM_NEXTDLGCTL: {
      HWND target;
      if (LOWORD(lParam))
        target = HWND(wParam);
      else
        target = GetNextDlgTabItem(hwnd, GetFocus(), wParam != 0);
      if (target) focusControl(hwnd, target);
      return 0;
    }
    case WM_GETFONT:
      return d->font.value;
    case WM_ERASEBKGND: {
      HDC dc(wParam);
      LRESULT brush =
          SendMessage(hwnd, WM_CTLCOLOR, dc.value, MAKELPARAM(hwnd.value, WORD(d->backgroundType)));
      if (!brush) return DefWindowProc(hwnd, msg, wParam, lParam);
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(dc, &rc, HBRUSH(uint16_t(brush)));
      return 1;
    }
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

void MapDialogRect(HWND hwnd, RECT* rect) {
  if (!rect) return;
  Dialog fallback;
  LONG units = GetDialogBaseUnits();
  fallback.baseX = LOWORD(units);
  fallback.baseY = HIWORD(units);
  const Dialog* d = dialogOf(hwnd);
  if (!d) d = &fallback;
  rect->left = int16_t(mulDiv(rect->left, d->baseX, 4));
  rect->right = int16_t(mulDiv(rect->right, d->baseX, 4));
  rect->top = int16_t(mulDiv(rect->top, d->baseY, 8));
  rect->bottom = int16_t(mulDiv(rect->bottom, d->baseY, 8));
}

}  // namespace w16

namespace w16x {

void InstallDialogClasses() {
  InstallControlClasses();
  InstallMenus();
  AddClassInstaller(installClasses);
}

void SetModalStallHandler(ModalStallHandler handler) {
  g_stallHandler = handler;
}

std::string DialogTemplateName(w16::HWND hwnd) {
  const Dialog* d = dialogOf(hwnd);
  return d ? d->templateName : std::string();
}

}  // namespace w16x
