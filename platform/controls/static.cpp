// STATIC: text (left, centred, right, without wrapping, simple), icons, and black, grey or
// white rectangles and frames. Statics are transparent to the mouse and never take focus.
#include "platform/controls/controls_internal.h"

using namespace w16;

namespace ctl {
namespace {

constexpr DWORD kTypeMask = 0x0F;

struct Static {
  HFONT font;
  HICON icon;
};

StateMap<Static>& statics() {
  static StateMap<Static> map;
  return map;
}

int roleOfShape(DWORD kind) {
  switch (kind) {
    case SS_BLACKRECT:
    case SS_BLACKFRAME:
      return COLOR_WINDOWFRAME;
    case SS_GRAYRECT:
    case SS_GRAYFRAME:
      return COLOR_BTNSHADOW;
    default:
      return COLOR_WINDOW;  // the white ones
  }
}

void paintStatic(HWND hwnd, HDC dc, const Static& st) {
  DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
  DWORD kind = style & kTypeMask;
  RECT rc;
  GetClientRect(hwnd, &rc);
  switch (kind) {
    case SS_BLACKRECT:
    case SS_GRAYRECT:
    case SS_WHITERECT:
      fillRole(dc, rc, roleOfShape(kind));
      return;
    case SS_BLACKFRAME:
    case SS_GRAYFRAME:
    case SS_WHITEFRAME:
      frameRole(dc, rc, roleOfShape(kind));
      return;
    case SS_ICON: {
      HBRUSH back = requestColors(hwnd, dc, CTLCOLOR_STATIC);
      FillRect(dc, &rc, back);
      if (st.icon) DrawIcon(dc, 0, 0, st.icon);
      return;
    }
    default:
      break;
  }
  HBRUSH back = requestColors(hwnd, dc, CTLCOLOR_STATIC);
  if (kind != SS_SIMPLE) FillRect(dc, &rc, back);
  HFONT old = SelectObject(dc, controlFont(st.font));
  UINT format = DT_EXPANDTABS;
  switch (kind) {
    case SS_CENTER:
      format |= DT_CENTER | DT_WORDBREAK;
      break;
    case SS_RIGHT:
      format |= DT_RIGHT | DT_WORDBREAK;
      break;
    case SS_LEFTNOWORDWRAP:
    case SS_SIMPLE:
      format |= DT_LEFT | DT_SINGLELINE;
      break;
    default:
      format |= DT_LEFT | DT_WORDBREAK;
      break;
  }
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  SetBkMode(dc, TRANSPARENT);
  char text[1024];
  GetWindowText(hwnd, text, sizeof text);
  DrawText(dc, text, -1, &rc, format);
  SelectObject(dc, old);
}

void loadIcon(HWND hwnd, Static* st, const char* name) {
  if (!name || !*name) return;
  HINSTANCE inst(GetWindowWord(hwnd, GWW_HINSTANCE));
  st->icon = LoadIcon(inst, ResName(name));
  if (st->icon)
    SetWindowPos(hwnd, HWND(), 0, 0, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

LRESULT staticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Static* st = statics().track(hwnd, msg);  // icons from LoadIcon are shared: never destroyed here
  if (!st || msg == WM_NCCREATE) return DefWindowProc(hwnd, msg, wParam, lParam);
  bool isIcon = (DWORD(GetWindowLong(hwnd, GWL_STYLE)) & kTypeMask) == SS_ICON;
  switch (msg) {
    case WM_CREATE:
      if (isIcon) loadIcon(hwnd, st, lparam_as<CREATESTRUCT*>(lParam)->lpszName);
      return 0;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
      if (isIcon) loadIcon(hwnd, st, lparam_as<const char*>(lParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case STM_SETICON: {
      HICON old = st->icon;
      st->icon = HICON(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old.value;
    }
    case STM_GETICON:
      return st->icon.value;
    case WM_SETFONT:
      st->font = HFONT(wParam);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return st->font.value;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      return paintClient(hwnd, [&](HDC dc) { paintStatic(hwnd, dc, *st); });
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace ctl
