// The non-client model of DefWindowProc: the frame, caption, menu bar and scroll bars of a
// window (WM_NCCALCSIZE, WM_NCHITTEST), the non-client mouse, WM_SYSCOMMAND with its
// move and size tracking, minimum and maximum sizes, and the keys that enter the menus.
// Painting is in nc_painter.cpp, iconic windows in iconic.cpp.
//
// Tracking (SC_MOVE, SC_SIZE) and the caption buttons run nested loops on GetMessage with the
// capture held: every message they do not take is dispatched; WM_QUIT is posted again and
// ends the loop, as does losing the capture.
#include <algorithm>

#include "platform/user/menu_hooks.h"
#include "platform/user/scrollbar.h"
#include "platform/user/wm.h"

using namespace w16;

namespace user {
namespace {

constexpr int kBarHorz = 0;  // SB_HORZ
constexpr int kBarVert = 1;  // SB_VERT
constexpr int kKeyStep = 8;  // pixels an arrow key moves or sizes by

bool hasCaption(DWORD style) {
  return (style & WS_CAPTION) == WS_CAPTION;
}

bool contains(const gdi::Rect& r, POINT p) {
  return !r.empty() && r.contains(p.x, p.y);
}

// The edges an SC_SIZE moves, from the low four bits (1 left, 2 right, 3 top, 4 top left,
// 5 top right, 6 bottom, 7 bottom left, 8 bottom right: the hit code less HTLEFT - 1).
struct Edges {
  bool left = false, right = false, top = false, bottom = false;
  bool any() const { return left || right || top || bottom; }
};

Edges edgesOf(int code) {
  Edges e;
  e.left = code == 1 || code == 4 || code == 7;
  e.right = code == 2 || code == 5 || code == 8;
  e.top = code == 3 || code == 4 || code == 5;
  e.bottom = code == 6 || code == 7 || code == 8;
  return e;
}

// XOR outline of the tracked rectangle on the screen: drawing it twice removes it.
void drawOutline(const gdi::Rect& r, int thickness) {
  HDC dc = GetDC(HWND());
  int w = r.right - r.left, h = r.bottom - r.top;
  int t = std::max(1, std::min({thickness, w / 2, h / 2}));
  if (w > 0 && h > 0) {
    PatBlt(dc, r.left, r.top, w, t, DSTINVERT);
    PatBlt(dc, r.left, r.bottom - t, w, t, DSTINVERT);
    if (h > 2 * t) {
      PatBlt(dc, r.left, r.top + t, t, h - 2 * t, DSTINVERT);
      PatBlt(dc, r.right - t, r.top + t, t, h - 2 * t, DSTINVERT);
    }
  }
  ReleaseDC(HWND(), dc);
}

// Next message for a tracking loop that holds the capture of `hwnd`; false when the loop
// must end without accepting (quit, a stall, the window gone or the capture taken away).
bool nextTrackingMessage(HWND hwnd, MSG* m) {
  if (!GetMessage(m, HWND(), 0, 0)) {
    if (m->message == WM_QUIT) PostQuitMessage(int(m->wParam));
    return false;
  }
  if (!IsWindow(hwnd)) return false;
  bool input = (m->message >= WM_MOUSEFIRST && m->message <= WM_MOUSELAST) ||
               (m->message >= WM_KEYFIRST && m->message <= WM_KEYLAST);
  if (!input) {
    DispatchMessage(m);
    if (!IsWindow(hwnd)) return false;
    m->message = 0;  // handled: the caller looks at input only
  }
  return GetCapture() == hwnd;
}

int clampLength(int length, int minimum, int maximum) {
  return std::clamp(length, minimum, std::max(minimum, maximum));
}

// SC_MOVE and SC_SIZE: an outline follows the mouse (or the arrow keys) until the button is
// released (or Enter); Esc cancels. One SetWindowPos applies the result, so a
// WM_WINDOWPOSCHANGING handler can still refuse the move or the size.
void trackMoveSize(HWND hwnd, bool sizing, WPARAM wParam, LPARAM lParam) {
  Window* w = find(hwnd);
  if (!w) return;
  int code = wParam & 0x0F;
  bool mouse = code != 0;
  Edges edges = sizing ? edgesOf(code) : Edges{};
  MINMAXINFO mm = minMaxInfo(w);
  if ((w = find(hwnd)) == nullptr) return;
  POINT origin = state().cursor;
  if (mouse && lParam) origin = MAKEPOINT(lParam);
  const gdi::Rect start = w->rect;
  gdi::Rect current = start;
  int thickness = (w->style & WS_MINIMIZE) ? 1 : std::max(1, frameWidth(w->style));
  int keyDx = 0, keyDy = 0;
  POINT pointer = origin;

  auto place = [&]() {
    int dx = pointer.x - origin.x + keyDx, dy = pointer.y - origin.y + keyDy;
    gdi::Rect r = start;
    if (!sizing) return r.offset(dx, dy);
    if (edges.left)
      r.left = r.right - clampLength(start.right - start.left - dx, mm.ptMinTrackSize.x, mm.ptMaxTrackSize.x);
    if (edges.right)
      r.right = r.left + clampLength(start.right - start.left + dx, mm.ptMinTrackSize.x, mm.ptMaxTrackSize.x);
    if (edges.top)
      r.top = r.bottom - clampLength(start.bottom - start.top - dy, mm.ptMinTrackSize.y, mm.ptMaxTrackSize.y);
    if (edges.bottom)
      r.bottom = r.top + clampLength(start.bottom - start.top + dy, mm.ptMinTrackSize.y, mm.ptMaxTrackSize.y);
    return r;
  };

  SetCapture(hwnd);
  drawOutline(current, thickness);
  bool accepted = false;
  MSG m;
  while (nextTrackingMessage(hwnd, &m)) {
    bool done = false;
    switch (m.message) {
      case WM_MOUSEMOVE:
        pointer = m.pt;
        break;
      case WM_LBUTTONUP:
        pointer = m.pt;
        accepted = done = mouse;
        break;
      case WM_LBUTTONDOWN:
        accepted = done = !mouse;
        break;
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN: {
        int vk = int(m.wParam);
        if (vk == VK_RETURN) accepted = done = true;
        if (vk == VK_ESCAPE) done = true;
        if (vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN) {
          if (sizing && !edges.any()) {  // from the keyboard the first arrow picks the edge
            edges.left = vk == VK_LEFT;
            edges.right = vk == VK_RIGHT;
            edges.top = vk == VK_UP;
            edges.bottom = vk == VK_DOWN;
            break;
          }
          keyDx += vk == VK_LEFT ? -kKeyStep : vk == VK_RIGHT ? kKeyStep : 0;
          keyDy += vk == VK_UP ? -kKeyStep : vk == VK_DOWN ? kKeyStep : 0;
        }
        break;
      }
      default:
        break;  // other keys and buttons are taken by the loop
    }
    gdi::Rect next = place();
    if (next.left != current.left || next.top != current.top || next.right != current.right ||
        next.bottom != current.bottom) {
      drawOutline(current, thickness);
      current = next;
      drawOutline(current, thickness);
    }
    if (done) break;
  }
  drawOutline(current, thickness);
  if (GetCapture() == hwnd) ReleaseCapture();
  if (!accepted || !(w = find(hwnd))) return;
  if (current.left == start.left && current.top == start.top && current.right == start.right &&
      current.bottom == start.bottom)
    return;
  gdi::Rect pc = parentClient(w);
  SetWindowPos(hwnd, HWND(), current.left - pc.left, current.top - pc.top, current.right - current.left,
               current.bottom - current.top, SWP_NOZORDER | SWP_NOACTIVATE | (sizing ? 0 : SWP_NOSIZE));
}

// A caption button held down: it shows pressed while the pointer is on it. True when the
// button was released on it.
bool trackCaptionButton(HWND hwnd, int hit) {
  auto boxOf = [&](Window* w) {
    NcLayout l = ncLayout(w, w->rect);
    return hit == HTREDUCE ? l.minBox : l.maxBox;
  };
  auto draw = [&](bool pressed) {
    Window* w = find(hwnd);
    if (!w) return;
    HDC dc = GetWindowDC(hwnd);
    ncPaintButton(dc, boxOf(w).offset(-w->rect.left, -w->rect.top), hit, pressed, IsZoomed(hwnd));
    ReleaseDC(hwnd, dc);
  };
  bool pressed = true;
  draw(true);
  SetCapture(hwnd);
  MSG m;
  bool released = false;
  while (nextTrackingMessage(hwnd, &m)) {
    if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
      bool on = contains(boxOf(find(hwnd)), m.pt);
      if (on != pressed) draw(pressed = on);
    }
    if (m.message == WM_LBUTTONUP) {
      released = true;
      break;
    }
  }
  if (GetCapture() == hwnd) ReleaseCapture();
  if (pressed) draw(false);
  return released && pressed;
}

void keyMenu(Window* w, unsigned key) {
  Window* top = topOf(w);
  if (!top) return;
  SendMessage(top->hwnd, WM_SYSCOMMAND, SC_KEYMENU, LPARAM(key));
}

void enterKeyMenu(HWND hwnd, unsigned key) {
  Window* w = find(hwnd);
  const MenuHooks& hooks = menuHooks();
  if (!w) return;
  if (key == ' ') {
    if ((w->style & WS_SYSMENU) && hooks.trackSystemMenu) hooks.trackSystemMenu(hwnd, POINT{-1, -1});
    return;
  }
  bool bar = !(w->style & WS_CHILD) && w->menu && hooks.trackBar && !(w->style & WS_MINIMIZE);
  if (bar) {
    hooks.trackBar(hwnd, POINT{-1, -1}, key);
  } else if (key == 0 && (w->style & WS_SYSMENU) && hooks.trackSystemMenu) {
    hooks.trackSystemMenu(hwnd, POINT{-1, -1});  // no bar: Alt alone opens the system menu
  } else if (key) {
    MessageBeep(0);
  }
}

void sysCommand(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  Window* w = find(hwnd);
  if (!w) return;
  switch (wParam & 0xFFF0) {
    case SC_SIZE:
      if ((w->style & WS_THICKFRAME) && !(w->style & (WS_MINIMIZE | WS_MAXIMIZE)))
        trackMoveSize(hwnd, true, wParam, lParam);
      break;
    case SC_MOVE:
      if (!(w->style & WS_MAXIMIZE)) trackMoveSize(hwnd, false, wParam, lParam);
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
    case SC_CLOSE:
      SendMessage(hwnd, WM_CLOSE, 0, 0);
      break;
    case SC_KEYMENU:
      enterKeyMenu(hwnd, unsigned(LOWORD(lParam)));
      break;
    default:  // SC_TASKLIST: there is no task list program
      break;
  }
}

ResName sizeCursor(int hit) {
  switch (hit) {
    case HTLEFT:
    case HTRIGHT:
      return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM:
      return IDC_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
      return IDC_SIZENWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
      return IDC_SIZENESW;
    default:
      return IDC_ARROW;
  }
}

}  // namespace

FrameKind frameKind(DWORD style) {
  if (style & WS_THICKFRAME) return FrameKind::Thick;
  if ((style & WS_DLGFRAME) && !(style & WS_BORDER)) return FrameKind::Dialog;
  if (style & (WS_BORDER | WS_DLGFRAME)) return FrameKind::Border;
  return FrameKind::None;
}

int frameWidth(DWORD style) {
  switch (frameKind(style)) {
    case FrameKind::Thick:
      return GetSystemMetrics(SM_CXFRAME);
    case FrameKind::Dialog:
      return GetSystemMetrics(SM_CXDLGFRAME);
    case FrameKind::Border:
      return GetSystemMetrics(SM_CXBORDER);
    case FrameKind::None:
      return 0;
  }
  return 0;
}

NcLayout ncLayout(const Window* w, const gdi::Rect& rect) {
  NcLayout l;
  l.client = rect;
  if (w->style & WS_MINIMIZE) return l;  // an icon is all client
  int f = frameWidth(w->style);
  l.frame = f;
  gdi::Rect inner{rect.left + f, rect.top + f, rect.right - f, rect.bottom - f};
  if (hasCaption(w->style)) {
    // The caption's last row is the line above the client area (it shares the border).
    int height = GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER);
    int box = GetSystemMetrics(SM_CXSIZE), boxHeight = height - 1;
    l.caption = gdi::Rect{inner.left, inner.top, inner.right, inner.top + height};
    inner.top = l.caption.bottom;
    const gdi::Rect& c = l.caption;
    if (w->style & WS_SYSMENU) l.sysBox = gdi::Rect{c.left, c.top, c.left + box, c.top + boxHeight};
    int far = c.right;
    if (w->style & WS_MAXIMIZEBOX) {
      l.maxBox = gdi::Rect{far - box, c.top, far, c.top + boxHeight};
      far = l.maxBox.left - 1;
    }
    if (w->style & WS_MINIMIZEBOX) l.minBox = gdi::Rect{far - box, c.top, far, c.top + boxHeight};
  }
  const MenuHooks& hooks = menuHooks();
  if (!(w->style & WS_CHILD) && w->menu && hooks.barHeight) {
    int bar = hooks.barHeight(w->menu, std::max(0, inner.right - inner.left));
    if (bar > 0) {
      l.menuBar = gdi::Rect{inner.left, inner.top, inner.right, inner.top + bar};
      inner.top = l.menuBar.bottom;
    }
  }
  if (w->style & WS_VSCROLL) inner.right -= GetSystemMetrics(SM_CXVSCROLL);
  if (w->style & WS_HSCROLL) inner.bottom -= GetSystemMetrics(SM_CYHSCROLL);
  inner.right = std::max(inner.left, inner.right);
  inner.bottom = std::max(inner.top, inner.bottom);
  l.client = inner;
  // The bars go beside the client area the window really has; for the window's own rectangle
  // that is w->client (a procedure may have taken more of the frame).
  bool current = rect.left == w->rect.left && rect.top == w->rect.top && rect.right == w->rect.right &&
                 rect.bottom == w->rect.bottom;
  gdi::Rect c = current ? w->client : inner;
  int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
  if (w->style & WS_VSCROLL)
    l.vScroll = gdi::Rect{c.right, c.top, std::min(c.right + cx, rect.right - f), c.bottom};
  if (w->style & WS_HSCROLL)
    l.hScroll = gdi::Rect{c.left, c.bottom, c.right, std::min(c.bottom + cy, rect.bottom - f)};
  if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL))
    l.sizeCorner = gdi::Rect{l.vScroll.left, l.hScroll.top, l.vScroll.right, l.hScroll.bottom};
  return l;
}

void ncCalcSize(const Window* w, gdi::Rect& r) {
  r = ncLayout(w, r).client;
}

LRESULT ncHitTest(Window* w, POINT p) {
  const gdi::Rect& r = w->rect;
  if (!r.contains(p.x, p.y)) return HTNOWHERE;
  if (w->style & WS_MINIMIZE) return HTCLIENT;  // the icon is the client area
  if (w->client.contains(p.x, p.y)) return HTCLIENT;
  NcLayout l = ncLayout(w, r);
  int f = l.frame;
  bool inFrame = p.x < r.left + f || p.x >= r.right - f || p.y < r.top + f || p.y >= r.bottom - f;
  if (inFrame) {
    if (frameKind(w->style) != FrameKind::Thick || (w->style & WS_MAXIMIZE)) return HTBORDER;
    // Corners take the frame as far as a caption button's width from them.
    int corner = GetSystemMetrics(SM_CXSIZE) + f;
    bool nearLeft = p.x < r.left + corner, nearRight = p.x >= r.right - corner;
    bool nearTop = p.y < r.top + corner, nearBottom = p.y >= r.bottom - corner;
    if (p.y < r.top + f) return nearLeft ? HTTOPLEFT : nearRight ? HTTOPRIGHT : HTTOP;
    if (p.y >= r.bottom - f) return nearLeft ? HTBOTTOMLEFT : nearRight ? HTBOTTOMRIGHT : HTBOTTOM;
    if (p.x < r.left + f) return nearTop ? HTTOPLEFT : nearBottom ? HTBOTTOMLEFT : HTLEFT;
    return nearTop ? HTTOPRIGHT : nearBottom ? HTBOTTOMRIGHT : HTRIGHT;
  }
  if (contains(l.caption, p)) {
    if (contains(l.sysBox, p)) return HTSYSMENU;
    if (contains(l.minBox, p)) return HTREDUCE;
    if (contains(l.maxBox, p)) return HTZOOM;
    return HTCAPTION;
  }
  if (contains(l.menuBar, p)) return HTMENU;
  if (contains(l.vScroll, p)) return HTVSCROLL;
  if (contains(l.hScroll, p)) return HTHSCROLL;
  return HTNOWHERE;
}

MINMAXINFO minMaxInfo(Window* w) {
  State& s = state();
  gdi::Rect pc = parentClient(w);
  MINMAXINFO mm;
  mm.ptMaxSize = POINT{int16_t(pc.right - pc.left), int16_t(pc.bottom - pc.top)};
  mm.ptMaxPosition = POINT{0, 0};
  mm.ptMinTrackSize =
      POINT{int16_t(GetSystemMetrics(SM_CXMINTRACK)), int16_t(GetSystemMetrics(SM_CYMINTRACK))};
  mm.ptMaxTrackSize = POINT{int16_t(s.screen.width), int16_t(s.screen.height)};
  SendMessage(w->hwnd, WM_GETMINMAXINFO, 0, lparam_from(&mm));
  return mm;
}

bool ncDefault(Window* w, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  HWND hwnd = w->hwnd;
  const MenuHooks& hooks = menuHooks();
  *result = 0;
  switch (msg) {
    case WM_NCCALCSIZE: {
      if (auto* rc = lparam_as<RECT*>(lParam)) {
        gdi::Rect r = gdi::Rect::from(*rc);
        ncCalcSize(w, r);
        *rc = r.toRECT();
      }
      return true;
    }
    case WM_NCHITTEST:
      *result = ncHitTest(w, MAKEPOINT(lParam));
      return true;
    case WM_NCPAINT:
      ncPaint(w, w->ncActive);
      return true;
    case WM_NCACTIVATE:
      w->ncActive = wParam != 0;
      ncPaint(w, w->ncActive);
      if (w->iconTitle) InvalidateRect(w->iconTitle, nullptr, TRUE);
      *result = TRUE;
      return true;
    case WM_NCLBUTTONDOWN: {
      POINT p = MAKEPOINT(lParam);
      int hit = int16_t(wParam);
      switch (hit) {
        case HTCAPTION:
          SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, lParam);
          break;
        case HTLEFT:
        case HTRIGHT:
        case HTTOP:
        case HTTOPLEFT:
        case HTTOPRIGHT:
        case HTBOTTOM:
        case HTBOTTOMLEFT:
        case HTBOTTOMRIGHT:
          SendMessage(hwnd, WM_SYSCOMMAND, WPARAM(SC_SIZE + (hit - HTLEFT + 1)), lParam);
          break;
        case HTSYSMENU:
          if ((w->style & WS_SYSMENU) && hooks.trackSystemMenu) hooks.trackSystemMenu(hwnd, p);
          break;
        case HTMENU:
          if (hooks.trackBar) hooks.trackBar(hwnd, p, 0);
          break;
        case HTREDUCE:
          if (trackCaptionButton(hwnd, hit)) SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lParam);
          break;
        case HTZOOM:
          if (trackCaptionButton(hwnd, hit))
            SendMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
          break;
        case HTVSCROLL:
          scrollBarTrackWindowBar(hwnd, kBarVert, p);
          break;
        case HTHSCROLL:
          scrollBarTrackWindowBar(hwnd, kBarHorz, p);
          break;
        default:
          break;
      }
      return true;
    }
    case WM_NCLBUTTONDBLCLK:
      if (wParam == HTCAPTION && (w->style & WS_MAXIMIZEBOX))
        SendMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
      else if (wParam == HTSYSMENU && (w->style & WS_SYSMENU))
        SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
      return true;
    case WM_LBUTTONDOWN:  // an icon is dragged by its client area
      if (!(w->style & WS_MINIMIZE)) return false;
      {
        POINT p = MAKEPOINT(lParam);
        ClientToScreen(hwnd, &p);
        SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, MAKELPARAM(WORD(p.x), WORD(p.y)));
      }
      return true;
    case WM_LBUTTONDBLCLK:  // and restored by a double click on it
      if (!(w->style & WS_MINIMIZE)) return false;
      SendMessage(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
      return true;
    case WM_SYSCOMMAND:
      sysCommand(hwnd, wParam, lParam);
      return true;
    case WM_SYSKEYDOWN:
      if (wParam == VK_F4 && (HIWORD(lParam) & 0x2000)) SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      if (wParam == VK_F10) keyMenu(w, 0);
      return true;
    case WM_SYSKEYUP:
      if (wParam == VK_MENU && state().altTap) {
        state().altTap = false;
        keyMenu(w, 0);
      }
      return true;
    case WM_SYSCHAR:  // Alt+letter and Alt+Space (the keys of an icon without Alt do nothing)
      if (!(HIWORD(lParam) & 0x2000) || wParam == VK_ESCAPE) return true;
      if (wParam == VK_SPACE && !(w->style & WS_SYSMENU)) return true;  // no system menu to open
      keyMenu(w, unsigned(wParam));
      return true;
    case WM_SETCURSOR: {
      int hit = int16_t(LOWORD(lParam));
      if (hit < HTLEFT || hit > HTBOTTOMRIGHT) return false;
      SetCursor(LoadCursor(HINSTANCE(), sizeCursor(hit)));
      *result = TRUE;
      return true;
    }
    case WM_QUERYDRAGICON:
      *result = LRESULT(w->cls->wc.hIcon.value);
      return true;
    default:
      return false;
  }
}

}  // namespace user
