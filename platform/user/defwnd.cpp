// DefWindowProc with a plain frame and caption (the classic non-client look comes later),
// system metrics, system colours and dialog base units.
#include <algorithm>
#include <cstring>

#include "base/handles.h"
#include "platform/user/wm.h"

using namespace w16;

namespace user {
namespace {

// Classic grey scheme, by COLOR_* index.
constexpr COLORREF kSysColors[] = {
    0xC0C0C0,  // COLOR_SCROLLBAR
    0x808000,  // COLOR_BACKGROUND (teal)
    0x800000,  // COLOR_ACTIVECAPTION (navy)
    0xFFFFFF,  // COLOR_INACTIVECAPTION
    0xFFFFFF,  // COLOR_MENU
    0xFFFFFF,  // COLOR_WINDOW
    0x000000,  // COLOR_WINDOWFRAME
    0x000000,  // COLOR_MENUTEXT
    0x000000,  // COLOR_WINDOWTEXT
    0xFFFFFF,  // COLOR_CAPTIONTEXT
    0xC0C0C0,  // COLOR_ACTIVEBORDER
    0xC0C0C0,  // COLOR_INACTIVEBORDER
    0xFFFFFF,  // COLOR_APPWORKSPACE
    0x800000,  // COLOR_HIGHLIGHT
    0xFFFFFF,  // COLOR_HIGHLIGHTTEXT
    0xC0C0C0,  // COLOR_BTNFACE
    0x808080,  // COLOR_BTNSHADOW
    0x808080,  // COLOR_GRAYTEXT
    0x000000,  // COLOR_BTNTEXT
    0x000000,  // COLOR_INACTIVECAPTIONTEXT
    0xFFFFFF,  // COLOR_BTNHIGHLIGHT
};

int frameWidth(DWORD style) {
  if (style & WS_THICKFRAME) return GetSystemMetrics(SM_CXFRAME);
  if ((style & WS_DLGFRAME) && !(style & WS_BORDER)) return GetSystemMetrics(SM_CXDLGFRAME);
  if (style & (WS_BORDER | WS_DLGFRAME)) return GetSystemMetrics(SM_CXBORDER);
  return 0;
}

bool hasCaption(DWORD style) {
  return (style & WS_CAPTION) == WS_CAPTION;
}

LRESULT hitTest(Window* w, POINT pt) {
  if (!w->rect.contains(pt.x, pt.y)) return HTNOWHERE;
  if (w->client.contains(pt.x, pt.y)) return HTCLIENT;
  if (hasCaption(w->style) && pt.y < w->client.top && pt.y >= w->rect.top + frameWidth(w->style))
    return HTCAPTION;
  return HTBORDER;
}

HBRUSH backgroundBrush(Window* w, bool* owned) {
  HBRUSH b = w->cls->wc.hbrBackground;
  *owned = false;
  if (b && b.value <= COLOR_BTNHIGHLIGHT + 1) {  // COLOR_* + 1
    *owned = true;
    return CreateSolidBrush(GetSysColor(b.value - 1));
  }
  return b;
}

}  // namespace

void ncCalcSize(const Window* w, gdi::Rect& r) {
  int f = frameWidth(w->style);
  r.left += f;
  r.right -= f;
  r.bottom -= f;
  r.top += f;
  if (hasCaption(w->style)) r.top += GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER);
  r.right = std::max(r.left, r.right);
  r.bottom = std::max(r.top, r.bottom);
}

void ncPaint(Window* w) {
  int f = frameWidth(w->style);
  if (!f && !hasCaption(w->style)) return;
  HDC dc = GetWindowDC(w->hwnd);
  int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
  RECT all{0, 0, int16_t(width), int16_t(height)};
  bool active = state().active == w;
  HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
  if (f > 1) {
    HBRUSH border = CreateSolidBrush(GetSysColor(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER));
    FillRect(dc, &all, border);
    DeleteObject(border);
  }
  FrameRect(dc, &all, frame);
  if (hasCaption(w->style)) {
    RECT cap{int16_t(f), int16_t(f), int16_t(width - f), int16_t(w->client.top - w->rect.top)};
    HBRUSH fill = CreateSolidBrush(GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    FillRect(dc, &cap, fill);
    DeleteObject(fill);
    RECT line{cap.left, int16_t(cap.bottom - 1), cap.right, cap.bottom};
    FillRect(dc, &line, frame);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    RECT text = cap;
    text.bottom = int16_t(text.bottom - 1);
    DrawText(dc, w->text.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  DeleteObject(frame);
  ReleaseDC(w->hwnd, dc);
}

}  // namespace user

using namespace user;

namespace w16 {

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = findOrDesktop(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = lparam_as<CREATESTRUCT*>(lParam);
      if (cs && cs->lpszName) w->text = cs->lpszName;
      return TRUE;
    }
    case WM_NCCALCSIZE: {
      auto* rc = lparam_as<RECT*>(lParam);
      if (rc) {
        gdi::Rect r = gdi::Rect::from(*rc);
        ncCalcSize(w, r);
        *rc = r.toRECT();
      }
      return 0;
    }
    case WM_NCHITTEST:
      return hitTest(w, MAKEPOINT(lParam));
    case WM_NCPAINT:
      ncPaint(w);
      return 0;
    case WM_NCACTIVATE:
      w->ncDirty = true;
      noteArrival();
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      bool owned;
      HBRUSH b = backgroundBrush(w, &owned);
      if (!b) return 0;
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(HDC(wParam), &rc, b);
      if (owned) DeleteObject(b);
      return 1;
    }
    case WM_ICONERASEBKGND:
      return 0;
    case WM_SETTEXT: {
      const char* t = lparam_as<const char*>(lParam);
      w->text = t ? t : "";
      if (isTopLevel(w) && hasCaption(w->style)) w->ncDirty = true, noteArrival();
      return TRUE;
    }
    case WM_GETTEXT: {
      char* buf = lparam_as<char*>(lParam);
      if (!buf || wParam == 0) return 0;
      size_t n = std::min(w->text.size(), size_t(wParam) - 1);
      std::memcpy(buf, w->text.data(), n);
      buf[n] = 0;
      return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
      return LRESULT(w->text.size());
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_SETREDRAW:
      w->redraw = wParam != 0;
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(hwnd)) SetFocus(hwnd);
      return 0;
    case WM_MOUSEACTIVATE:
      if ((w->style & WS_CHILD) && w->parent) {
        LRESULT r = SendMessage(w->parent->hwnd, WM_MOUSEACTIVATE, wParam, lParam);
        if (r) return r;
      }
      return 1;  // MA_ACTIVATE
    case WM_SETCURSOR:
      if ((w->style & WS_CHILD) && w->parent && SendMessage(w->parent->hwnd, WM_SETCURSOR, wParam, lParam))
        return TRUE;
      if (LOWORD(lParam) == HTCLIENT && w->cls->wc.hCursor) {
        SetCursor(w->cls->wc.hCursor);
        return TRUE;
      }
      if (LOWORD(lParam) != HTCLIENT || w == state().desktop) SetCursor(LoadCursor(HINSTANCE(), IDC_ARROW));
      return FALSE;
    case WM_CANCELMODE:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_WINDOWPOSCHANGED: {
      auto* wp = lparam_as<WINDOWPOS*>(lParam);
      if (!wp) return 0;
      if (!(wp->flags & SWP_NOSIZE)) {
        WPARAM kind = (w->style & WS_MINIMIZE) ? 1 : (w->style & WS_MAXIMIZE) ? 2 : 0;
        SendMessage(
            hwnd, WM_SIZE, kind,
            MAKELPARAM(WORD(w->client.right - w->client.left), WORD(w->client.bottom - w->client.top)));
      }
      if ((w = find(hwnd)) != nullptr && !(wp->flags & SWP_NOMOVE)) {
        gdi::Rect pc = parentClient(w);
        SendMessage(hwnd, WM_MOVE, 0,
                    MAKELPARAM(WORD(w->client.left - pc.left), WORD(w->client.top - pc.top)));
      }
      return 0;
    }
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          SendMessage(hwnd, WM_CLOSE, 0, 0);
          break;
        case SC_MINIMIZE:
          ShowWindow(hwnd, SW_MINIMIZE);
          break;
        case SC_MAXIMIZE:
          ShowWindow(hwnd, SW_SHOWMAXIMIZED);
          break;
        case SC_RESTORE:
          ShowWindow(hwnd, SW_RESTORE);
          break;
        default:
          break;
      }
      return 0;
    case WM_NCLBUTTONDBLCLK:
      if (wParam == HTCAPTION && (w->style & WS_MAXIMIZEBOX) && (w->style & WS_THICKFRAME))
        ShowWindow(hwnd, IsZoomed(hwnd) ? SW_RESTORE : SW_SHOWMAXIMIZED);
      return 0;
    case WM_SYSKEYDOWN:
      if (wParam == VK_F4 && (HIWORD(lParam) & 0x2000)) SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_CTLCOLOR: {
      SetBkColor(HDC(wParam), GetSysColor(COLOR_WINDOW));
      SetTextColor(HDC(wParam), GetSysColor(COLOR_WINDOWTEXT));
      return LRESULT(GetStockObject(WHITE_BRUSH).value);
    }
    case WM_GETFONT:
      return 0;
    default:
      return 0;
  }
}

int GetSystemMetrics(int index) {
  ensureInit();
  State& s = state();
  switch (index) {
    case SM_CXSCREEN:
      return s.screen.width;
    case SM_CYSCREEN:
      return s.screen.height;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
      return 17;
    case SM_CYCAPTION:
      return 20;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
    case SM_CXFRAME:
    case SM_CYFRAME:
      return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return 32;
    case SM_CYMENU:
      return 18;
    case SM_CXFULLSCREEN:
      return s.screen.width;
    case SM_CYFULLSCREEN:
      return s.screen.height - 20;
    case SM_CXSIZE:
    case SM_CYSIZE:
      return 18;
    case SM_CXMINTRACK:
      return 100;
    case SM_CYMINTRACK:
      return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
      return 4;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING:
      return 75;
    default:
      return 0;
  }
}

COLORREF GetSysColor(int index) {
  if (index < 0 || index >= int(std::size(kSysColors))) return 0;
  return kSysColors[index];
}

LONG GetDialogBaseUnits() {
  return MAKELONG(8, 16);
}

UINT GetFreeSystemResources(UINT) {
  return UINT(base::handleFreeCount() * 100 / base::kHandleMax);
}

}  // namespace w16

namespace w16x {

const char* MessageName(w16::UINT msg) {
  switch (msg) {
#define W16_CONST(type, name, value)
#define W16_MSG(name, value) \
  case value:                \
    return #name;
#include "win16/constants.def"
#undef W16_MSG
#undef W16_CONST
    default:
      return nullptr;
  }
}

}  // namespace w16x
