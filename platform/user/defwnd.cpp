// DefWindowProc (its non-client and system-command share is in nonclient.cpp), system
// metrics, system colours and dialog base units.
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

bool hasCaption(DWORD style) {
  return (style & WS_CAPTION) == WS_CAPTION;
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

}  // namespace user

using namespace user;

namespace w16 {

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = findOrDesktop(hwnd);
  if (!w) return 0;
  if (LRESULT r; ncDefault(w, msg, wParam, lParam, &r)) return r;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = lparam_as<CREATESTRUCT*>(lParam);
      if (cs && cs->lpszName) w->text = cs->lpszName;
      return TRUE;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if ((w = find(hwnd)) != nullptr && (w->style & WS_MINIMIZE) && w->cls->wc.hIcon)
        DrawIcon(dc, 0, 0, w->cls->wc.hIcon);  // an icon without a painter of its own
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
    case WM_ICONERASEBKGND: {  // what lies below an icon: the desktop
      RECT rc;
      GetClientRect(hwnd, &rc);
      HBRUSH b = CreateSolidBrush(GetSysColor(COLOR_BACKGROUND));
      FillRect(HDC(wParam), &rc, b);
      DeleteObject(b);
      return 1;
    }
    case WM_SETTEXT: {
      const char* t = lparam_as<const char*>(lParam);
      w->text = t ? t : "";
      if (isTopLevel(w) && hasCaption(w->style)) w->ncDirty = true, noteArrival();
      if (w->iconTitle) iconTitleFollow(w);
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
    case WM_CTLCOLOR: {
      SetBkColor(HDC(wParam), GetSysColor(COLOR_WINDOW));
      SetTextColor(HDC(wParam), GetSysColor(COLOR_WINDOWTEXT));
      // A scroll bar's shaft is COLOR_SCROLLBAR, the light grey of the stock brush.
      if (HIWORD(lParam) == CTLCOLOR_SCROLLBAR) return LRESULT(GetStockObject(LTGRAY_BRUSH).value);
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
