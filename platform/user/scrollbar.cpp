// Scroll bars (see scrollbar.h): the scroll state of window bars and SCROLLBAR controls, the
// classic painter (two square arrow boxes, a shaft in COLOR_SCROLLBAR, a square thumb) and
// the tracker, a nested loop with the capture that sends the SB_ codes, repeats arrows and
// page clicks on a timer and follows a dragged thumb with SB_THUMBTRACK.
// Invariant: min <= pos <= max for every bar (SetScrollRange and SetScrollPos clamp).
#include "platform/user/scrollbar.h"

#include <strings.h>

#include <algorithm>
#include <map>
#include <vector>

#include "platform/user/wm.h"

using namespace w16;

namespace user {
namespace {

enum class Part { None, LineUp, PageUp, Thumb, PageDown, LineDown };

struct Bar {
  int min = 0, max = 0, pos = 0;
  UINT disabled = ESB_ENABLE_BOTH;  // ESB_DISABLE_* arrows
  bool tracking = false;            // a thumb drag: drawn at trackPos
  int trackPos = 0;
  Part pressed = Part::None;  // drawn pushed in
};

struct Bars {
  Bar horz, vert, ctl;
};

std::map<uint16_t, Bars>& allBars() {
  static std::map<uint16_t, Bars> map;
  return map;
}

constexpr UINT kRepeatTimer = 0xFE01;  // the tracker's timer on the tracking window
constexpr UINT kFirstRepeatMs = 400, kRepeatMs = 50;

DWORD styleOf(HWND hwnd) {
  return DWORD(GetWindowLong(hwnd, GWL_STYLE));
}

bool isControl(HWND hwnd) {
  char name[16];
  GetClassName(hwnd, name, sizeof name);
  return strcasecmp(name, "SCROLLBAR") == 0;
}

// The bar's state; window bars start with the range 0-100, controls with 0-0.
Bar* barOf(HWND hwnd, int bar) {
  if (!IsWindow(hwnd)) return nullptr;
  auto [it, fresh] = allBars().try_emplace(hwnd.value);
  if (fresh) it->second.horz.max = it->second.vert.max = 100;
  switch (bar) {
    case SB_HORZ:
      return &it->second.horz;
    case SB_VERT:
      return &it->second.vert;
    case SB_CTL:
      return isControl(hwnd) ? &it->second.ctl : nullptr;
    default:
      return nullptr;
  }
}

bool vertical(HWND hwnd, int bar) {
  return bar == SB_VERT || (bar == SB_CTL && (styleOf(hwnd) & SBS_VERT));
}

// ---- geometry -----------------------------------------------------------------------

struct Layout {
  RECT rect;
  bool vertical = false;
  int length = 0;  // along the bar
  int arrow = 0;   // each arrow box, along the bar
  int thumb = 0;   // thumb size, 0 = none
  int thumbAt = 0;
};

Layout layoutOf(const RECT& rc, bool vert, const Bar& b, bool enabled) {
  Layout l;
  l.rect = rc;
  l.vertical = vert;
  int width = rc.right - rc.left, height = rc.bottom - rc.top;
  l.length = vert ? height : width;
  int thick = vert ? width : height;
  l.arrow = std::min(thick, l.length / 2);
  int shaft = l.length - 2 * l.arrow;
  bool thumbShown = enabled && b.max > b.min && b.disabled != ESB_DISABLE_BOTH && shaft >= l.arrow;
  if (!thumbShown) return l;
  l.thumb = l.arrow;
  int pos = b.tracking ? b.trackPos : b.pos;
  int room = shaft - l.thumb;
  l.thumbAt = l.arrow + int(int64_t(room) * (pos - b.min) / (b.max - b.min));
  return l;
}

// The rectangle of a span [from, to) along the bar.
RECT span(const Layout& l, int from, int to) {
  RECT r = l.rect;
  if (l.vertical) {
    r.top = int16_t(l.rect.top + from);
    r.bottom = int16_t(l.rect.top + to);
  } else {
    r.left = int16_t(l.rect.left + from);
    r.right = int16_t(l.rect.left + to);
  }
  return r;
}

RECT partRect(const Layout& l, Part part) {
  int shaftEnd = l.length - l.arrow;
  int thumbStart = l.thumb ? l.thumbAt : l.arrow, thumbEnd = l.thumb ? l.thumbAt + l.thumb : l.arrow;
  switch (part) {
    case Part::LineUp:
      return span(l, 0, l.arrow);
    case Part::PageUp:
      return span(l, l.arrow, thumbStart);
    case Part::Thumb:
      return span(l, thumbStart, thumbEnd);
    case Part::PageDown:
      return span(l, thumbEnd, shaftEnd);
    case Part::LineDown:
      return span(l, shaftEnd, l.length);
    case Part::None:
      break;
  }
  return RECT{};
}

Part partAt(const Layout& l, POINT pt) {
  if (!PtInRect(&l.rect, pt)) return Part::None;
  for (Part p : {Part::LineUp, Part::LineDown, Part::Thumb, Part::PageUp, Part::PageDown}) {
    RECT r = partRect(l, p);
    if (PtInRect(&r, pt)) return p;
  }
  return Part::None;
}

// ---- painting -----------------------------------------------------------------------

void fill(HDC dc, const RECT& rc, int colorIndex) {
  HBRUSH b = CreateSolidBrush(GetSysColor(colorIndex));
  FillRect(dc, &rc, b);
  DeleteObject(b);
}

// A box of the bar (an arrow or the thumb): framed, button face, raised or pushed in.
void paintBox(HDC dc, RECT rc, bool pushed) {
  HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
  FrameRect(dc, &rc, frame);
  DeleteObject(frame);
  InflateRect(&rc, -1, -1);
  fill(dc, rc, COLOR_BTNFACE);
  if (rc.right - rc.left < 2 || rc.bottom - rc.top < 2) return;
  int light = pushed ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT;
  fill(dc, RECT{rc.left, rc.top, int16_t(rc.right - 1), int16_t(rc.top + 1)}, light);
  fill(dc, RECT{rc.left, rc.top, int16_t(rc.left + 1), int16_t(rc.bottom - 1)}, light);
  if (pushed) return;
  // Two pixels of shadow on the bottom and right edges.
  for (int k = 1; k <= 2; ++k) {
    fill(dc, RECT{rc.left, int16_t(rc.bottom - k), rc.right, int16_t(rc.bottom - k + 1)}, COLOR_BTNSHADOW);
    fill(dc, RECT{int16_t(rc.right - k), rc.top, int16_t(rc.right - k + 1), rc.bottom}, COLOR_BTNSHADOW);
    rc.left = int16_t(rc.left + 1);
    rc.top = int16_t(rc.top + 1);
  }
}

// A solid triangle pointing away from the bar's middle, centred in an arrow box.
void paintArrowGlyph(HDC dc, const RECT& box, bool vert, bool towardsStart, bool pushed, bool grey) {
  int size = std::max(2, (std::min(box.right - box.left, box.bottom - box.top) - 4) / 4);
  int cx = (box.left + box.right) / 2 - 1 + (pushed ? 1 : 0);
  int cy = (box.top + box.bottom) / 2 - 1 + (pushed ? 1 : 0);
  int color = grey ? COLOR_BTNSHADOW : COLOR_BTNTEXT;
  for (int row = 0; row < size; ++row) {
    int half = row;  // rows of 1, 3, 5, ... pixels from the point outwards
    int along = towardsStart ? row - size / 2 : size / 2 - row;
    RECT r =
        vert ? RECT{int16_t(cx - half), int16_t(cy + along), int16_t(cx + half + 1), int16_t(cy + along + 1)}
             : RECT{int16_t(cx + along), int16_t(cy - half), int16_t(cx + along + 1), int16_t(cy + half + 1)};
    fill(dc, r, color);
  }
}

void paintBar(HDC dc, const Layout& l, const Bar& b, bool enabled, HBRUSH shaft) {
  RECT all = l.rect;
  if (all.right <= all.left || all.bottom <= all.top) return;
  for (Part page : {Part::PageUp, Part::PageDown}) {
    RECT r = partRect(l, page);
    if (IsRectEmpty(&r)) continue;
    FillRect(dc, &r, shaft);
    if (b.pressed == page) InvertRect(dc, &r);
  }
  HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
  FrameRect(dc, &all, frame);
  DeleteObject(frame);
  bool off = !enabled || b.disabled == ESB_DISABLE_BOTH;
  RECT up = partRect(l, Part::LineUp), down = partRect(l, Part::LineDown);
  paintBox(dc, up, b.pressed == Part::LineUp);
  paintArrowGlyph(dc, up, l.vertical, true, b.pressed == Part::LineUp,
                  off || (b.disabled & ESB_DISABLE_LTUP));
  paintBox(dc, down, b.pressed == Part::LineDown);
  paintArrowGlyph(dc, down, l.vertical, false, b.pressed == Part::LineDown,
                  off || (b.disabled & ESB_DISABLE_RTDN));
  if (l.thumb) paintBox(dc, partRect(l, Part::Thumb), false);
}

bool barEnabled(HWND hwnd, int bar) {
  return bar != SB_CTL || IsWindowEnabled(hwnd);
}

// The brush of a control's shaft: the parent's answer to CTLCOLOR_SCROLLBAR, else the role colour.
HBRUSH shaftBrush(HWND hwnd, int bar, HDC dc, bool* owned) {
  *owned = false;
  if (bar == SB_CTL) {
    HWND parent = GetParent(hwnd);
    LRESULT b =
        parent ? SendMessage(parent, WM_CTLCOLOR, dc.value, MAKELPARAM(hwnd.value, CTLCOLOR_SCROLLBAR)) : 0;
    if (b) return HBRUSH(uint16_t(b));
  }
  *owned = true;
  return CreateSolidBrush(GetSysColor(COLOR_SCROLLBAR));
}

void paintInto(HWND hwnd, HDC dc, int bar, const RECT& rc) {
  Bar* b = barOf(hwnd, bar);
  if (!b) return;
  bool owned;
  HBRUSH shaft = shaftBrush(hwnd, bar, dc, &owned);
  bool enabled = barEnabled(hwnd, bar);
  paintBar(dc, layoutOf(rc, vertical(hwnd, bar), *b, enabled), *b, enabled, shaft);
  if (owned) DeleteObject(shaft);
}

bool windowBarShown(HWND hwnd, int bar) {
  return (styleOf(hwnd) & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0;
}

// Repaints a bar now (window bars straight into the window DC, where the frame painter put them).
void repaint(HWND hwnd, int bar) {
  if (!IsWindowVisible(hwnd)) return;
  if (bar == SB_CTL) {
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
    return;
  }
  RECT screen;
  if (!scrollBarScreenRect(hwnd, bar, &screen)) return;
  RECT window;
  GetWindowRect(hwnd, &window);
  OffsetRect(&screen, -window.left, -window.top);
  HDC dc = GetWindowDC(hwnd);
  paintInto(hwnd, dc, bar, screen);
  ReleaseDC(hwnd, dc);
}

// ---- tracking -----------------------------------------------------------------------

void notify(HWND hwnd, int bar, int code, int pos) {
  bool vert = vertical(hwnd, bar);
  HWND target = bar == SB_CTL ? GetParent(hwnd) : hwnd;
  if (!target) return;
  SendMessage(target, vert ? WM_VSCROLL : WM_HSCROLL, WPARAM(code),
              MAKELPARAM(WORD(pos), bar == SB_CTL ? hwnd.value : 0));
}

int codeOf(Part part) {
  switch (part) {
    case Part::LineUp:
      return SB_LINEUP;
    case Part::LineDown:
      return SB_LINEDOWN;
    case Part::PageUp:
      return SB_PAGEUP;
    case Part::PageDown:
      return SB_PAGEDOWN;
    case Part::Thumb:
    case Part::None:
      break;
  }
  return -1;
}

bool partDisabled(const Bar& b, Part part) {
  if (b.disabled == ESB_DISABLE_BOTH) return true;
  if (part == Part::LineUp) return (b.disabled & ESB_DISABLE_LTUP) != 0;
  if (part == Part::LineDown) return (b.disabled & ESB_DISABLE_RTDN) != 0;
  return false;
}

Layout currentLayout(HWND hwnd, int bar, const Bar& b) {
  RECT rc{};
  scrollBarScreenRect(hwnd, bar, &rc);
  return layoutOf(rc, vertical(hwnd, bar), b, barEnabled(hwnd, bar));
}

// The position a thumb whose leading edge is at `at` (along the bar) stands for.
int positionAt(const Layout& l, const Bar& b, int at) {
  int room = l.length - 2 * l.arrow - l.thumb;
  if (room <= 0) return b.pos;
  int offset = std::clamp(at - l.arrow, 0, room);
  return b.min + int((int64_t(offset) * (b.max - b.min) + room / 2) / room);
}

bool buttonStillDown() {
  return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
}

void track(HWND hwnd, int bar, POINT screen) {
  Bar* b = barOf(hwnd, bar);
  if (!b || !barEnabled(hwnd, bar)) return;
  Layout l = currentLayout(hwnd, bar, *b);
  Part part = partAt(l, screen);
  if (part == Part::None || partDisabled(*b, part)) return;
  auto along = [&](POINT p) { return l.vertical ? p.y - l.rect.top : p.x - l.rect.left; };
  int grab = along(screen) - l.thumbAt;  // where the thumb was taken, from its leading edge
  SetCapture(hwnd);
  b->pressed = part == Part::Thumb ? Part::None : part;
  if (part == Part::Thumb) {
    b->tracking = true;
    b->trackPos = b->pos;
  } else {
    repaint(hwnd, bar);
    notify(hwnd, bar, codeOf(part), 0);
    SetTimer(hwnd, kRepeatTimer, kFirstRepeatMs, nullptr);
  }
  POINT last = screen;
  int repeats = 0;
  for (;;) {
    if (!IsWindow(hwnd) || GetCapture() != hwnd || !(b = barOf(hwnd, bar))) break;
    MSG m;
    if (!PeekMessage(&m, HWND(), 0, 0, PM_REMOVE)) {
      // Nothing queued and the button is up: the release went elsewhere (or never comes).
      if (!buttonStillDown()) break;
      WaitMessage();
      continue;
    }
    if (m.message == WM_QUIT) {
      PostQuitMessage(int16_t(m.wParam));
      break;
    }
    if (m.message == WM_TIMER && m.hwnd == hwnd && m.wParam == kRepeatTimer) {
      SetTimer(hwnd, kRepeatTimer, kRepeatMs, nullptr);
      l = currentLayout(hwnd, bar, *b);
      // A page click repeats until the thumb reaches the pointer.
      if (part != Part::Thumb && partAt(l, last) == part) notify(hwnd, bar, codeOf(part), 0);
      if (++repeats > 100000) break;  // a button never released in a run without input
      continue;
    }
    if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST && m.hwnd == hwnd) {
      POINT pt = MAKEPOINT(m.lParam);
      ClientToScreen(hwnd, &pt);
      last = pt;
      l = currentLayout(hwnd, bar, *b);
      if (part == Part::Thumb) {
        int pos = positionAt(l, *b, along(pt) - grab);
        if (pos != b->trackPos) {
          b->trackPos = pos;
          repaint(hwnd, bar);
          notify(hwnd, bar, SB_THUMBTRACK, pos);
        }
      } else {
        Part shown = partAt(l, pt) == part ? part : Part::None;
        if (shown != b->pressed) {
          b->pressed = shown;
          repaint(hwnd, bar);
        }
      }
      if (m.message == WM_LBUTTONUP) break;
      continue;
    }
    if ((m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) ||
        (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST))
      continue;  // other input waits for the end of the drag: it is dropped
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  if (IsWindow(hwnd)) {
    KillTimer(hwnd, kRepeatTimer);
    if (GetCapture() == hwnd) ReleaseCapture();
  }
  if (!(b = barOf(hwnd, bar))) return;
  bool wasThumb = b->tracking;
  int finalPos = b->trackPos;
  b->tracking = false;
  b->pressed = Part::None;
  if (wasThumb) notify(hwnd, bar, SB_THUMBPOSITION, finalPos);
  if (IsWindow(hwnd)) notify(hwnd, bar, SB_ENDSCROLL, 0);
  if (IsWindow(hwnd)) repaint(hwnd, bar);
}

}  // namespace

void scrollBarPaintWindowBar(HWND hwnd, HDC windowDc, int bar, const RECT& rect) {
  if (bar != SB_HORZ && bar != SB_VERT) return;
  paintInto(hwnd, windowDc, bar, rect);
}

void scrollBarTrackWindowBar(HWND hwnd, int bar, POINT screen) {
  if (bar != SB_HORZ && bar != SB_VERT) return;
  track(hwnd, bar, screen);
}

void scrollBarPaintControl(HWND control, HDC dc) {
  RECT rc;
  GetClientRect(control, &rc);
  paintInto(control, dc, SB_CTL, rc);
}

void scrollBarTrackControl(HWND control, POINT screen) {
  track(control, SB_CTL, screen);
}

bool scrollBarScreenRect(HWND hwnd, int bar, RECT* rect) {
  if (!IsWindow(hwnd) || !rect) return false;
  RECT client;
  GetClientRect(hwnd, &client);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  OffsetRect(&client, origin.x, origin.y);
  switch (bar) {
    case SB_CTL:
      if (!barOf(hwnd, SB_CTL)) return false;
      *rect = client;
      return true;
    case SB_VERT:
      if (!windowBarShown(hwnd, bar)) return false;
      *rect = RECT{client.right, client.top, int16_t(client.right + GetSystemMetrics(SM_CXVSCROLL)),
                   client.bottom};
      return true;
    case SB_HORZ:
      if (!windowBarShown(hwnd, bar)) return false;
      *rect = RECT{client.left, client.bottom, client.right,
                   int16_t(client.bottom + GetSystemMetrics(SM_CYHSCROLL))};
      return true;
    default:
      return false;
  }
}

bool scrollBarThumbRect(HWND hwnd, int bar, RECT* screenRect, std::optional<int> position) {
  Bar* b = barOf(hwnd, bar);
  if (!b || !screenRect) return false;
  Bar shown = *b;
  if (position) {
    shown.tracking = true;
    shown.trackPos = std::clamp(*position, b->min, b->max);
  }
  Layout l = currentLayout(hwnd, bar, shown);
  if (!l.thumb) return false;
  *screenRect = partRect(l, Part::Thumb);
  return true;
}

void scrollBarWindowGone(HWND hwnd) {
  allBars().erase(hwnd.value);
}

void scrollBarReset() {
  allBars().clear();
}

}  // namespace user

using namespace user;

namespace w16 {

namespace {

// The window bars a SB_ code names: SB_BOTH is both.
std::vector<int> windowBarsOf(int bar) {
  if (bar == SB_BOTH) return {SB_HORZ, SB_VERT};
  if (bar == SB_HORZ || bar == SB_VERT) return {bar};
  return {};
}

// Shows or hides window bars: the style bits change and the client rectangle is computed again.
void setWindowBarsShown(HWND hwnd, int bar, bool show) {
  Window* w = find(hwnd);
  if (!w) return;
  DWORD bits = 0;
  for (int one : windowBarsOf(bar)) bits |= one == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
  DWORD style = show ? (w->style | bits) : (w->style & ~bits);
  if (style == w->style) return;
  w->style = style;
  gdi::Rect before = w->client;
  computeClient(w);
  if ((w = find(hwnd)) == nullptr) return;
  w->ncDirty = true;
  noteArrival();
  if (before.right - before.left != w->client.right - w->client.left ||
      before.bottom - before.top != w->client.bottom - w->client.top) {
    InvalidateRect(hwnd, nullptr, TRUE);
    SendMessage(hwnd, WM_SIZE, 0,
                MAKELPARAM(WORD(w->client.right - w->client.left), WORD(w->client.bottom - w->client.top)));
  }
}

}  // namespace

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  Bar* b = barOf(hwnd, bar);
  if (!b) return 0;
  int old = b->pos;
  b->pos = std::clamp(pos, b->min, b->max);
  if (redraw && b->pos != old) repaint(hwnd, bar);
  return old;
}

int GetScrollPos(HWND hwnd, int bar) {
  Bar* b = barOf(hwnd, bar);
  return b ? b->pos : 0;
}

void SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
  Bar* b = barOf(hwnd, bar);
  if (!b || maxPos < minPos) return;
  b->min = minPos;
  b->max = maxPos;
  b->pos = std::clamp(b->pos, minPos, maxPos);
  if (bar != SB_CTL) {
    setWindowBarsShown(hwnd, bar, minPos != maxPos);
    if (!(b = barOf(hwnd, bar))) return;
  }
  if (redraw) repaint(hwnd, bar);
}

void GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
  Bar* b = barOf(hwnd, bar);
  if (minPos) *minPos = b ? b->min : 0;
  if (maxPos) *maxPos = b ? b->max : 0;
}

void ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  if (bar == SB_CTL) {
    if (barOf(hwnd, SB_CTL)) ShowWindow(hwnd, show ? SW_SHOWNA : SW_HIDE);
    return;
  }
  setWindowBarsShown(hwnd, bar, show != FALSE);
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
  std::vector<int> bars = bar == SB_CTL ? std::vector<int>{SB_CTL} : windowBarsOf(int(bar));
  BOOL changed = FALSE;
  for (int one : bars) {
    Bar* b = barOf(hwnd, one);
    if (!b || b->disabled == (arrows & ESB_DISABLE_BOTH)) continue;
    b->disabled = arrows & ESB_DISABLE_BOTH;
    changed = TRUE;
    repaint(hwnd, one);
  }
  return changed;
}

}  // namespace w16
