// Small-caption tool windows: geometry, hit codes, painting and the small system menu of
// the thin caption bar that replaces the standard caption. The module keeps two window
// properties per window ("ibSize", the bar's thickness; "ibFlag", set while a click on the
// box has just opened the menu) and one flag for the windowing version; everything else is
// derived from the style and the properties on each message.
#include "menus/smallcap.h"

#include <algorithm>
#include <string>

#include "win16/gdi.h"
#include "win16/kernel.h"
#include "win16/menus.h"

using namespace w16;

namespace corvane::menus {
namespace {

constexpr const char* kSizeProp = "ibSize";
constexpr const char* kFlagProp = "ibFlag";
constexpr DWORD kModalFrame = 0x80;  // DS_MODALFRAME in the low word

constexpr COLORREF kLightGrey = RGB(192, 192, 192);
constexpr COLORREF kDarkGrey = RGB(128, 128, 128);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// Set at each window creation: whether the windowing version is 3.1 or later, which draws
// the title and gives an inactive title its own colour.
bool g_titleVersion = false;

enum class Orientation { None, Vertical, Horizontal };
enum class Button { Minimize, Maximize };

Orientation orientationOf(DWORD style) {
  if (style & kSmallCaptionVertical) return Orientation::Vertical;
  if (style & kSmallCaptionHorizontal) return Orientation::Horizontal;
  return Orientation::None;
}

DWORD styleOf(HWND hwnd) {
  return DWORD(GetWindowLong(hwnd, GWL_STYLE));
}

Orientation orientationOf(HWND hwnd) {
  return orientationOf(styleOf(hwnd));
}

bool hasSmallCaption(HWND hwnd) {
  return orientationOf(hwnd) != Orientation::None;
}

int captionThickness(HWND hwnd) {
  return int(int16_t(GetProp(hwnd, kSizeProp)));
}

// The frame inside which the caption lies, per side.
SIZE frameOf(DWORD style) {
  if (style & WS_THICKFRAME)
    return SIZE{int16_t(GetSystemMetrics(SM_CXFRAME)), int16_t(GetSystemMetrics(SM_CYFRAME))};
  if (style & kModalFrame)
    return SIZE{int16_t(GetSystemMetrics(SM_CXBORDER) + GetSystemMetrics(SM_CXDLGFRAME)),
                int16_t(GetSystemMetrics(SM_CYBORDER) + GetSystemMetrics(SM_CYDLGFRAME))};
  if (style & WS_BORDER)
    return SIZE{int16_t(GetSystemMetrics(SM_CXBORDER)), int16_t(GetSystemMetrics(SM_CYBORDER))};
  return SIZE{0, 0};
}

BOOL result(RECT* out, RECT r) {
  if (r.right <= r.left || r.bottom <= r.top) {
    SetRectEmpty(out);
    return FALSE;
  }
  *out = r;
  return TRUE;
}

RECT windowToLocal(HWND hwnd, RECT r) {
  RECT window;
  GetWindowRect(hwnd, &window);
  OffsetRect(&r, -window.left, -window.top);
  return r;
}

// Button n from the far end of the caption (1 or 2).
BOOL buttonRect(HWND hwnd, int n, RECT* out) {
  RECT caption;
  if (!GetSmallCaptionRect(hwnd, &caption)) return result(out, RECT{});
  int s = captionThickness(hwnd);
  RECT r = caption;
  if (orientationOf(hwnd) == Orientation::Vertical) {
    r.bottom = int16_t(caption.bottom - s * (n - 1));
    r.top = int16_t(r.bottom - s + 1);
  } else {
    r.right = int16_t(caption.right - s * (n - 1));
    r.left = int16_t(r.right - s + 1);
  }
  return result(out, r);
}

int floorDiv(int a, int b) {
  int q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// ---- drawing primitives ------------------------------------------------------------------

class WindowDC {
 public:
  explicit WindowDC(HWND hwnd) : hwnd_(hwnd), dc_(GetWindowDC(hwnd)) {}
  ~WindowDC() {
    if (dc_) ReleaseDC(hwnd_, dc_);
  }
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND hwnd_;
  HDC dc_;
};

void fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  if (right <= left || bottom <= top) return;
  RECT r{int16_t(left), int16_t(top), int16_t(right), int16_t(bottom)};
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void fill(HDC dc, const RECT& r, COLORREF colour) {
  fill(dc, r.left, r.top, r.right, r.bottom, colour);
}

// The glyph of a caption button: triangles of 1-pixel rows, row k being 2k - 1 pixels wide.
void DrawCaptionArrow(HDC dc, const RECT& area, Button button, bool zoomed) {
  int h = area.bottom - area.top;
  int half = floorDiv(h, 2);
  int cx = area.left + floorDiv(area.right - area.left + 1, 2);
  int d4 = floorDiv(h - 1, 4), d8 = floorDiv(h - 1, 8);
  auto row = [&](int k, int y) { fill(dc, cx - k, y, cx + k - 1, y + 1, kBlack); };
  for (int k = 1; k <= half; ++k) {
    if (button == Button::Minimize) {
      row(k, area.bottom - d4 - k);
    } else if (!zoomed) {
      row(k, area.top + d4 + k);
    } else {
      int y0 = area.top + d8 - 2;
      row(k, y0 + k);
      row(k, y0 + 2 * half + 2 - k);
    }
  }
}

void DrawSmallSysMenuBox(HWND hwnd, HDC dc, bool inverted) {
  RECT screen;
  if (!GetSmallSysMenuBoxRect(hwnd, &screen)) return;
  RECT box = windowToLocal(hwnd, screen);
  int s = captionThickness(hwnd);
  HBRUSH face = CreateSolidBrush(GetNearestColor(dc, kLightGrey));
  FillRect(dc, &box, face);
  DeleteObject(face);
  COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
  if (orientationOf(hwnd) == Orientation::Vertical)
    fill(dc, box.left, box.bottom, box.right, box.bottom + 1, frame);
  else
    fill(dc, box.right, box.top, box.right + 1, box.bottom, frame);
  if (s > 4) {
    RECT bar{int16_t(box.left + 3), int16_t(box.top + (s - 1) / 2), int16_t(box.right - 1), 0};
    bar.bottom = int16_t(bar.top + 3);
    fill(dc, bar, kDarkGrey);
    OffsetRect(&bar, -1, -1);
    fill(dc, bar, kBlack);
    InflateRect(&bar, -1, -1);
    fill(dc, bar, kWhite);
  }
  if (inverted) InvertRect(dc, &box);
}

void DrawCaptionButton(HWND hwnd, HDC dc, Button button, bool pressed) {
  RECT screen;
  BOOL present =
      button == Button::Minimize ? GetMinimizeBoxRect(hwnd, &screen) : GetMaximizeBoxRect(hwnd, &screen);
  if (!present) return;
  RECT r = windowToLocal(hwnd, screen);
  int s = captionThickness(hwnd);
  int b = s >= 20 ? 2 : 1;
  COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
  if (orientationOf(hwnd) == Orientation::Vertical) {
    fill(dc, r.left, r.top - 1, r.right, r.top, frame);
    r.right = int16_t(r.right - 1);
  } else {
    fill(dc, r.left - 1, r.top, r.left, r.bottom, frame);
    r.bottom = int16_t(r.bottom - 1);
  }
  fill(dc, r, kLightGrey);
  RECT glyph = r;
  if (pressed) {
    fill(dc, r.left, r.top, r.left + b, r.bottom, kDarkGrey);
    fill(dc, r.left, r.top, r.right, r.top + b, kDarkGrey);
    glyph.left = int16_t(glyph.left + 2 * b);
    glyph.top = int16_t(glyph.top + 2 * b);
  } else {
    fill(dc, r.left, r.top, r.left + 1, r.bottom, kWhite);
    fill(dc, r.left, r.top, r.right, r.top + 1, kWhite);
    fill(dc, r.right - 1, r.top, r.right, r.bottom, kDarkGrey);
    fill(dc, r.left, r.bottom - 1, r.right, r.bottom, kDarkGrey);
    if (s > 20) {
      fill(dc, r.right - 2, r.top + 1, r.right - 1, r.bottom - 1, kDarkGrey);
      fill(dc, r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1, kDarkGrey);
    }
    glyph.left = int16_t(glyph.left + 1);
    glyph.top = int16_t(glyph.top + 1);
    glyph.right = int16_t(glyph.right - b);
    glyph.bottom = int16_t(glyph.bottom - b);
  }
  int half = GetSystemMetrics(SM_CYCAPTION) / 2;
  int width = glyph.right - glyph.left;
  if (width >= half) {
    int shrink = 1 + (width - half) / 2;
    InflateRect(&glyph, -shrink, -shrink);
  }
  DrawCaptionArrow(dc, glyph, button, IsZoomed(hwnd) != 0);
}

void drawTitle(HWND hwnd, HDC dc, const RECT& r, bool active) {
  int s = captionThickness(hwnd);
  // A character needs at least a pixel: a height of 0 would ask for the default font.
  if (s <= 3) return;
  int length = GetWindowTextLength(hwnd);
  if (length <= 0) return;
  std::string text(size_t(length) + 1, '\0');
  length = GetWindowText(hwnd, text.data(), length + 1);
  text.resize(size_t(std::max(length, 0)));
  bool vertical = orientationOf(hwnd) == Orientation::Vertical;
  LOGFONT lf;
  lf.lfHeight = int16_t(3 - s);
  lf.lfClipPrecision = 18;
  lf.lfWeight = int16_t(s >= 20 ? 700 : 0);
  if (vertical) {
    std::copy_n("Arial", 6, lf.lfFaceName);
    lf.lfPitchAndFamily = 0x24;
    lf.lfEscapement = lf.lfOrientation = 900;
  } else {
    lf.lfPitchAndFamily = 0x20;
  }
  HFONT font = CreateFontIndirect(&lf);
  if (!font) return;
  HFONT old = SelectObject(dc, font);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  SIZE extent{};
  GetTextExtentPoint(dc, text.data(), int(text.size()), &extent);
  int colour = active ? COLOR_CAPTIONTEXT : (g_titleVersion ? COLOR_INACTIVECAPTIONTEXT : COLOR_CAPTIONTEXT);
  SetTextColor(dc, GetSysColor(colour));
  int oldMode = SetBkMode(dc, TRANSPARENT);
  int width = r.right - r.left, height = r.bottom - r.top;
  if (vertical) {
    // Only an outline font turns by 90 degrees.
    if (tm.tmPitchAndFamily & (TMPF_VECTOR | TMPF_TRUETYPE)) {
      int x = r.left - 1 + (width - extent.cy) / 2;
      int y = std::min(r.bottom - (height - extent.cx) / 2, int(r.bottom));
      ExtTextOut(dc, x, y, ETO_CLIPPED, &r, text.data(), UINT(text.size()), nullptr);
    }
  } else {
    int x = std::max(r.left + (width - extent.cx) / 2, int(r.left));
    int y = r.top + (height - extent.cy) / 2;
    ExtTextOut(dc, x, y, ETO_CLIPPED, &r, text.data(), UINT(text.size()), nullptr);
  }
  SetBkMode(dc, oldMode);
  SelectObject(dc, old);
  DeleteObject(font);
}

// A caption button held down: drawn pressed while the pointer is on it, until the button
// is released. Other messages keep being dispatched (painting and timers go on) and the
// loop ends, as released outside, when the capture is taken away or the window goes.
bool TrackCaptionButton(HWND hwnd, Button button) {
  auto rectNow = [&](RECT* r) {
    return button == Button::Minimize ? GetMinimizeBoxRect(hwnd, r) : GetMaximizeBoxRect(hwnd, r);
  };
  auto draw = [&](bool pressed) {
    WindowDC dc(hwnd);
    DrawCaptionButton(hwnd, dc.get(), button, pressed);
  };
  bool pressed = true;
  draw(true);
  SetCapture(hwnd);
  bool released = false;
  while (!released && IsWindow(hwnd) && GetCapture() == hwnd) {
    MSG m;
    if (PeekMessage(&m, HWND(), WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
      if (m.message != WM_MOUSEMOVE && m.message != WM_LBUTTONUP) continue;
      RECT r;
      bool on = rectNow(&r) && PtInRect(&r, m.pt);
      if (on != pressed) draw(pressed = on);
      released = m.message == WM_LBUTTONUP;
      continue;
    }
    // Anything but keyboard and mouse input: the keys stay queued for after the tracking.
    if (PeekMessage(&m, HWND(), 0, WM_KEYFIRST - 1, PM_REMOVE) ||
        PeekMessage(&m, HWND(), WM_KEYLAST + 1, WM_MOUSEFIRST - 1, PM_REMOVE) ||
        PeekMessage(&m, HWND(), WM_MOUSELAST + 1, 0xFFFF, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        PostQuitMessage(int(m.wParam));
        break;
      }
      DispatchMessage(&m);
      continue;
    }
    WaitMessage();
  }
  if (!IsWindow(hwnd)) return false;
  if (GetCapture() == hwnd) ReleaseCapture();
  if (pressed) draw(false);
  return released && pressed;
}

LRESULT withoutSysMenu(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DWORD style = styleOf(hwnd);
  SetWindowLong(hwnd, GWL_STYLE, LONG(style & ~WS_SYSMENU));
  LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
  if (IsWindow(hwnd)) SetWindowLong(hwnd, GWL_STYLE, LONG(styleOf(hwnd) | (style & WS_SYSMENU)));
  return r;
}

void paintCaption(HWND hwnd, bool active) {
  WindowDC dc(hwnd);
  if (dc.get()) DrawSmallCaption(hwnd, dc.get(), active);
}

}  // namespace

// ---- geometry ------------------------------------------------------------------------------

BOOL GetSmallCaptionRect(HWND hwnd, RECT* rect) {
  DWORD style = styleOf(hwnd);
  Orientation o = orientationOf(style);
  if (o == Orientation::None) return result(rect, RECT{});
  RECT r;
  GetWindowRect(hwnd, &r);
  SIZE frame = frameOf(style);
  InflateRect(&r, -frame.cx, -frame.cy);
  int s = captionThickness(hwnd);
  if (o == Orientation::Vertical)
    r.right = int16_t(r.left + s);
  else
    r.bottom = int16_t(r.top + s);
  return result(rect, r);
}

BOOL GetSmallSysMenuBoxRect(HWND hwnd, RECT* rect) {
  RECT r;
  if (!(styleOf(hwnd) & WS_SYSMENU) || !GetSmallCaptionRect(hwnd, &r)) return result(rect, RECT{});
  int s = captionThickness(hwnd);
  if (orientationOf(hwnd) == Orientation::Vertical)
    r.bottom = int16_t(r.top + s);
  else
    r.right = int16_t(r.left + s);
  r.right = int16_t(r.right - 1);
  r.bottom = int16_t(r.bottom - 1);
  return result(rect, r);
}

BOOL GetMaximizeBoxRect(HWND hwnd, RECT* rect) {
  if (!(styleOf(hwnd) & WS_MAXIMIZEBOX)) return result(rect, RECT{});
  return buttonRect(hwnd, 1, rect);
}

BOOL GetMinimizeBoxRect(HWND hwnd, RECT* rect) {
  DWORD style = styleOf(hwnd);
  if (!(style & WS_MINIMIZEBOX)) return result(rect, RECT{});
  return buttonRect(hwnd, (style & WS_MAXIMIZEBOX) ? 2 : 1, rect);
}

int GetSmallCaptionSize(HWND hwnd) {
  return captionThickness(hwnd) + 1;
}

BOOL SetSmallCaptionSize(HWND hwnd, int n) {
  BOOL stored = SetProp(hwnd, kSizeProp, uintptr_t(uint16_t(std::max(n, 1) - 1)));
  SetWindowPos(hwnd, HWND(), 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_DRAWFRAME);
  return stored;
}

int AdjustSmallCaptionRect(HWND hwnd, RECT* rect) {
  DWORD style = styleOf(hwnd);
  Orientation o = orientationOf(style);
  if (o == Orientation::None) return 0;
  SIZE frame = frameOf(style);
  InflateRect(rect, frame.cx, frame.cy);
  int s = captionThickness(hwnd);
  if (o == Orientation::Vertical)
    rect->left = int16_t(rect->left - s);
  else
    rect->top = int16_t(rect->top - s);
  return s;
}

// ---- drawing -------------------------------------------------------------------------------

void DrawSmallCaption(HWND hwnd, HDC dc, bool active) {
  RECT screen;
  if (!GetSmallCaptionRect(hwnd, &screen)) return;
  RECT caption = windowToLocal(hwnd, screen);
  DWORD style = styleOf(hwnd);
  bool vertical = orientationOf(style) == Orientation::Vertical;
  int s = captionThickness(hwnd);
  int nearCut = (style & WS_SYSMENU) ? s : 0;
  int farCut = ((style & WS_MAXIMIZEBOX) ? s : 0) + ((style & WS_MINIMIZEBOX) ? s : 0);
  RECT r = caption;
  if (vertical) {
    r.top = int16_t(r.top + nearCut);
    r.bottom = int16_t(r.bottom - farCut);
    fill(dc, caption.right - 1, caption.top, caption.right, caption.bottom, GetSysColor(COLOR_WINDOWFRAME));
  } else {
    r.left = int16_t(r.left + nearCut);
    r.right = int16_t(r.right - farCut);
    fill(dc, caption.left, caption.bottom - 1, caption.right, caption.bottom, GetSysColor(COLOR_WINDOWFRAME));
  }
  if (r.right > r.left && r.bottom > r.top) {
    // The fill stops short of the separator on the inner side (our Rectangle with the null
    // pen fills the whole rectangle it is given).
    HBRUSH brush = CreateSolidBrush(GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    HBRUSH oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, r.left, r.top, vertical ? r.right - 1 : r.right, vertical ? r.bottom : r.bottom - 1);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
    if (g_titleVersion) drawTitle(hwnd, dc, r, active);
  }
  DrawSmallSysMenuBox(hwnd, dc, false);
  DrawCaptionButton(hwnd, dc, Button::Minimize, false);
  DrawCaptionButton(hwnd, dc, Button::Maximize, false);
}

// ---- the small system menu -----------------------------------------------------------------

void EnableSmallSysMenuItems(HWND hwnd, HMENU menu) {
  DWORD style = styleOf(hwnd);
  bool minimised = IsIconic(hwnd), maximised = IsZoomed(hwnd);
  auto set = [&](UINT id, bool on) {
    EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
  };
  set(SC_MOVE, !maximised && !minimised && (style & (WS_BORDER | WS_DLGFRAME)));
  set(SC_SIZE, (style & WS_THICKFRAME) && !minimised && !maximised);
  set(SC_MINIMIZE, style & WS_MINIMIZEBOX);
  set(SC_MAXIMIZE, (style & WS_MAXIMIZEBOX) || minimised);
  set(SC_RESTORE, maximised);
}

int ShowSmallSysMenu(HWND hwnd) {
  if (!(styleOf(hwnd) & WS_SYSMENU)) return 0;
  {
    WindowDC dc(hwnd);
    DrawSmallSysMenuBox(hwnd, dc.get(), true);
  }
  HMENU menu = GetSystemMenu(hwnd, FALSE);
  if (menu) {
    EnableSmallSysMenuItems(hwnd, menu);
    POINT at = orientationOf(hwnd) == Orientation::Vertical ? POINT{-1, 0} : POINT{0, -1};
    ClientToScreen(hwnd, &at);
    // A click on the box itself leaves the menu open.
    RECT box;
    GetSmallSysMenuBoxRect(hwnd, &box);
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_LEFTBUTTON, at.x, at.y, 0, hwnd, &box);
  }
  if (IsWindow(hwnd)) {
    WindowDC dc(hwnd);
    DrawSmallSysMenuBox(hwnd, dc.get(), false);
  }
  return 1;
}

// ---- the window procedure ------------------------------------------------------------------

LRESULT SmallCaptionWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE: {
      SetProp(hwnd, kSizeProp, uintptr_t(GetSystemMetrics(SM_CYCAPTION) / 2 + 1));
      SetProp(hwnd, kFlagProp, 0);
      // The version word has the major version in its low byte.
      WORD version = LOWORD(GetVersion());
      g_titleVersion = ((version & 0xFF) << 8 | version >> 8) >= 0x030A;
      DWORD style = styleOf(hwnd);
      if (orientationOf(style) != Orientation::None && (style & WS_DLGFRAME))
        SetWindowLong(hwnd, GWL_STYLE, LONG(style & ~WS_DLGFRAME));
      return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    case WM_NCDESTROY:
      RemoveProp(hwnd, kSizeProp);
      RemoveProp(hwnd, kFlagProp);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    default:
      break;
  }
  if (!hasSmallCaption(hwnd)) {
    LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
    if (msg == WM_NCHITTEST && int16_t(r) != HTSYSMENU) SetProp(hwnd, kFlagProp, 0);
    return r;
  }
  bool iconic = IsIconic(hwnd);
  switch (msg) {
    case WM_NCCALCSIZE: {
      LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
      if (!iconic) {
        RECT* client = lparam_as<RECT*>(lParam);
        int s = captionThickness(hwnd);
        if (orientationOf(hwnd) == Orientation::Vertical)
          client->left = int16_t(client->left + s);
        else
          client->top = int16_t(client->top + s);
      }
      return r;
    }
    case WM_NCHITTEST: {
      LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
      if (!iconic && int16_t(r) == HTNOWHERE) {
        POINT p = MAKEPOINT(lParam);
        RECT part;
        if (GetSmallCaptionRect(hwnd, &part) && PtInRect(&part, p)) {
          r = HTCAPTION;
          if (GetSmallSysMenuBoxRect(hwnd, &part) && PtInRect(&part, p))
            r = HTSYSMENU;
          else if (GetMinimizeBoxRect(hwnd, &part) && PtInRect(&part, p))
            r = HTREDUCE;
          else if (GetMaximizeBoxRect(hwnd, &part) && PtInRect(&part, p))
            r = HTZOOM;
        }
      }
      if (int16_t(r) != HTSYSMENU) SetProp(hwnd, kFlagProp, 0);
      return r;
    }
    case WM_NCPAINT:
    case WM_NCACTIVATE: {
      LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
      if (!iconic && IsWindow(hwnd))
        paintCaption(hwnd, msg == WM_NCPAINT ? GetActiveWindow() == hwnd : wParam != 0);
      return r;
    }
    case WM_NCLBUTTONDOWN:
      if (iconic) break;
      switch (int16_t(wParam)) {
        case HTSYSMENU: {
          bool opened = GetProp(hwnd, kFlagProp) == 0 && ShowSmallSysMenu(hwnd);
          if (IsWindow(hwnd)) SetProp(hwnd, kFlagProp, opened ? 1 : 0);
          return 0;
        }
        case HTREDUCE:
          if (TrackCaptionButton(hwnd, Button::Minimize))
            SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lParam);
          return 0;
        case HTZOOM:
          if (TrackCaptionButton(hwnd, Button::Maximize))
            SendMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
          return 0;
        default:
          break;
      }
      break;
    case WM_NCLBUTTONDBLCLK:
      if (!iconic && int16_t(wParam) == HTSYSMENU) {
        SendMessage(hwnd, WM_CLOSE, 0, 0);
        return 0;
      }
      break;
    case WM_SYSCHAR:
      if (wParam == VK_SPACE) {
        ShowSmallSysMenu(hwnd);
        return 0;
      }
      return withoutSysMenu(hwnd, msg, wParam, lParam);
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      return withoutSysMenu(hwnd, msg, wParam, lParam);
    case WM_SETTEXT: {
      // The default redraws only a standard caption: the title of ours is drawn here.
      LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
      if (!iconic && IsWindowVisible(hwnd)) paintCaption(hwnd, GetActiveWindow() == hwnd);
      return r;
    }
    case WM_COMMAND:
      if (wParam > 0xEFFF) PostMessage(hwnd, WM_SYSCOMMAND, wParam, lParam);
      break;
    case WM_GETMINMAXINFO:
      if (styleOf(hwnd) & WS_THICKFRAME) {
        auto* info = lparam_as<MINMAXINFO*>(lParam);
        int s = captionThickness(hwnd);
        RECT box, minimize;
        GetSmallSysMenuBoxRect(hwnd, &box);
        GetMinimizeBoxRect(hwnd, &minimize);
        int length = (box.right - box.left) + 2 * (minimize.right - minimize.left);
        if (orientationOf(hwnd) == Orientation::Vertical)
          info->ptMinTrackSize =
              POINT{int16_t(2 * GetSystemMetrics(SM_CXFRAME) + s - 1), int16_t(2 * s + length)};
        else
          info->ptMinTrackSize =
              POINT{int16_t(2 * s + length), int16_t(2 * GetSystemMetrics(SM_CYFRAME) + s - 1)};
      }
      break;
    default:
      break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace corvane::menus
