// SCROLLBAR: the control form of a scroll bar (SBS_HORZ, SBS_VERT). Its state, painter and
// tracker are the window manager's (user/scrollbar), shared with window bars; the control
// adds the keyboard (arrows, Page Up/Down, Home, End) and tells its parent through
// WM_HSCROLL / WM_VSCROLL with itself in the high word of lParam.
#include "platform/user/scrollbar.h"

#include "platform/controls/controls_internal.h"

using namespace w16;

namespace ctl {
namespace {

void notifyScroll(HWND hwnd, int code) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  bool vertical = (GetWindowLong(hwnd, GWL_STYLE) & SBS_VERT) != 0;
  SendMessage(parent, vertical ? WM_VSCROLL : WM_HSCROLL, WPARAM(code), MAKELPARAM(0, hwnd.value));
}

int codeForKey(HWND hwnd, WPARAM vk) {
  bool vertical = (GetWindowLong(hwnd, GWL_STYLE) & SBS_VERT) != 0;
  switch (vk) {
    case VK_UP:
      return vertical ? SB_LINEUP : -1;
    case VK_DOWN:
      return vertical ? SB_LINEDOWN : -1;
    case VK_LEFT:
      return vertical ? -1 : SB_LINEUP;
    case VK_RIGHT:
      return vertical ? -1 : SB_LINEDOWN;
    case VK_PRIOR:
      return SB_PAGEUP;
    case VK_NEXT:
      return SB_PAGEDOWN;
    case VK_HOME:
      return SB_TOP;
    case VK_END:
      return SB_BOTTOM;
    default:
      return -1;
  }
}

}  // namespace

LRESULT scrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if ((GetWindowLong(hwnd, GWL_STYLE) & WS_TABSTOP) && GetFocus() != hwnd) SetFocus(hwnd);
      POINT pt = MAKEPOINT(lParam);
      ClientToScreen(hwnd, &pt);
      user::scrollBarTrackControl(hwnd, pt);
      return 0;
    }
    case WM_KEYDOWN: {
      int code = codeForKey(hwnd, wParam);
      if (code < 0 || !IsWindowEnabled(hwnd)) return 0;
      notifyScroll(hwnd, code);
      if (IsWindow(hwnd)) notifyScroll(hwnd, SB_ENDSCROLL);
      return 0;
    }
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      return paintClient(hwnd, [&](HDC dc) { user::scrollBarPaintControl(hwnd, dc); });
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace ctl
