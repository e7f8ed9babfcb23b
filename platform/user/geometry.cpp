// Window geometry: showing, moving, sizing and Z-order through SetWindowPos, visible
// regions, and hit testing. Every window draws onto one screen surface, so whatever a
// change uncovers is invalidated on the windows below (and the desktop).
#include <algorithm>

#include "platform/user/wm.h"

using namespace w16;

namespace user {
namespace {

gdi::Region wholeVisible(const Window* w) {
  return visibleRegion(w, false, false);
}

Window* hitChild(Window* p, POINT pt, bool skipDisabled) {
  std::vector<HWND> kids;
  for (Window* c : p->children) kids.push_back(c->hwnd);
  for (HWND ch : kids) {
    Window* c = find(ch);
    if (!c || !(c->style & WS_VISIBLE) || !c->rect.contains(pt.x, pt.y)) continue;
    if (skipDisabled && (c->style & WS_DISABLED)) return nullptr;  // the parent takes the point
    LRESULT ht = SendMessage(ch, WM_NCHITTEST, 0, MAKELPARAM(WORD(pt.x), WORD(pt.y)));
    if ((c = find(ch)) == nullptr) return nullptr;
    if (int16_t(ht) == HTTRANSPARENT) continue;
    return c;
  }
  return nullptr;
}

}  // namespace

gdi::Region visibleRegion(const Window* w, bool clientOnly, bool clipChildren) {
  State& s = state();
  if (!w || !visibleChain(w)) return {};
  gdi::Region r(clientOnly ? w->client : w->rect);
  r.intersect(gdi::Rect{0, 0, s.screen.width, s.screen.height});
  for (const Window* a = w; a->parent; a = a->parent) {
    if (a != w && (a->style & WS_MINIMIZE)) return {};  // an icon shows none of its children
    r.intersect(a->parent->client);
    // Top-level windows always clip each other; children only with WS_CLIPSIBLINGS.
    if (isTopLevel(a) || (a->style & WS_CLIPSIBLINGS)) {
      gdi::Rect box = r.box();
      for (const Window* sib : a->parent->children) {
        if (sib == a) break;
        if ((sib->style & WS_VISIBLE) && !sib->rect.intersect(box).empty()) r.subtract(sib->rect);
      }
    }
    if (r.empty()) return r;
  }
  if (clipChildren && (w->style & WS_CLIPCHILDREN) && !(w->style & WS_MINIMIZE))
    for (const Window* c : w->children)
      if (c->style & WS_VISIBLE) r.subtract(c->rect);
  return r;
}

void invalidateWindow(Window* w, const gdi::Region& screenArea, bool erase) {
  if (!w || !redrawChain(w)) return;
  gdi::Region part = screenArea;
  part.intersect(w->rect);
  if (part.empty()) return;
  gdi::Region inClient = part;
  inClient.intersect(w->client);
  noteArrival();
  if (!inClient.sameArea(part)) w->ncDirty = true;
  if (!inClient.empty()) {
    w->update.unite(inClient);
    if (erase) w->erasePending = true;
  }
}

void invalidateScreen(const gdi::Region& area, bool erase, const Window* except) {
  State& s = state();
  if (area.empty() || !s.desktop) return;
  std::vector<Window*> stack{s.desktop};
  while (!stack.empty()) {
    Window* w = stack.back();
    stack.pop_back();
    // Children lie inside their parent: a window outside the area takes its subtree along.
    if (!(w->style & WS_VISIBLE) || !area.intersects(w->rect)) continue;
    if (w != except) {
      gdi::Region own = visibleRegion(w, false, true);
      own.intersect(area);
      if (!own.empty()) invalidateWindow(w, own, erase);
    }
    stack.insert(stack.end(), w->children.begin(), w->children.end());
  }
}

void activateNext(Window* leaving) {
  State& s = state();
  Window* next = nullptr;
  if (leaving->owner && (leaving->owner->style & WS_VISIBLE) && !(leaving->owner->style & WS_DISABLED))
    next = leaving->owner;
  if (!next)
    for (Window* t : s.desktop->children)
      if (t != leaving && (t->style & WS_VISIBLE) && !(t->style & WS_DISABLED) && !t->destroying) {
        next = t;
        break;
      }
  activate(next, WA_ACTIVE);
}

}  // namespace user

using namespace user;

namespace w16 {

BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  Window* w = find(hwnd);
  if (!w) return FALSE;
  State& s = state();
  WINDOWPOS wp;
  wp.hwnd = hwnd;
  wp.hwndInsertAfter = after;
  wp.x = int16_t(x);
  wp.y = int16_t(y);
  wp.cx = int16_t(cx);
  wp.cy = int16_t(cy);
  wp.flags = flags;
  if (!(w->style & WS_VISIBLE) && (flags & SWP_HIDEWINDOW)) wp.flags &= ~SWP_HIDEWINDOW;
  if ((w->style & WS_VISIBLE) && (flags & SWP_SHOWWINDOW)) wp.flags &= ~SWP_SHOWWINDOW;
  SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, lparam_from(&wp));
  if ((w = find(hwnd)) == nullptr) return FALSE;
  flags = wp.flags;

  gdi::Region before = wholeVisible(w);
  gdi::Rect pc = parentClient(w);
  gdi::Rect oldRect = w->rect;
  gdi::Rect newRect = oldRect;
  if (!(flags & SWP_NOMOVE))
    newRect = newRect.offset(pc.left + wp.x - oldRect.left, pc.top + wp.y - oldRect.top);
  if (!(flags & SWP_NOSIZE)) {
    newRect.right = newRect.left + std::max<int>(0, wp.cx);
    newRect.bottom = newRect.top + std::max<int>(0, wp.cy);
  }
  bool moved = newRect.left != oldRect.left || newRect.top != oldRect.top;
  bool sized = (newRect.right - newRect.left) != (oldRect.right - oldRect.left) ||
               (newRect.bottom - newRect.top) != (oldRect.bottom - oldRect.top);
  // SWP_DRAWFRAME: the frame changed (a style, a caption size): WM_NCCALCSIZE again.
  bool frameChanged = (flags & SWP_DRAWFRAME) != 0;
  if (moved || sized || frameChanged) {
    gdi::Rect oldClient = w->client;
    w->rect = newRect;
    computeClient(w);
    if ((w = find(hwnd)) == nullptr) return FALSE;
    int dx = w->client.left - oldClient.left, dy = w->client.top - oldClient.top;
    w->update.offset(dx, dy);
    for (Window* c : w->children) offsetTree(c, dx, dy);
    if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->normal = newRect.offset(-pc.left, -pc.top);
    if (w->style & WS_MINIMIZE)
      w->minPos = POINT{int16_t(newRect.left - pc.left), int16_t(newRect.top - pc.top)};
  }
  bool zChanged = false;
  if (!(flags & SWP_NOZORDER) && w->parent) {  // the desktop has no Z-order
    if (after == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
    if (after == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
    auto& c = w->parent->children;
    auto pos = std::find(c.begin(), c.end(), w) - c.begin();
    placeInZOrder(w, after);
    zChanged = (std::find(c.begin(), c.end(), w) - c.begin()) != pos;
  }
  bool shown = false, hidden = false;
  if ((flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE)) {
    w->style |= WS_VISIBLE;
    shown = true;
  }
  if ((flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE)) {
    w->style &= ~WS_VISIBLE;
    hidden = true;
  }
  if (moved || sized || zChanged || shown || hidden) {
    gdi::Region afterVis = wholeVisible(w);
    gdi::Region uncovered = before;
    uncovered.subtract(afterVis);
    invalidateScreen(uncovered, true, w);
    if (!(flags & SWP_NOREDRAW) && !afterVis.empty()) {
      // The window and its children draw themselves again where they now show.
      std::vector<Window*> stack{w};
      while (!stack.empty()) {
        Window* x = stack.back();
        stack.pop_back();
        if (!(x->style & WS_VISIBLE)) continue;
        gdi::Region own = visibleRegion(x, false, true);
        if (!shown && !moved && !sized) own.subtract(before);
        invalidateWindow(x, own, true);
        stack.insert(stack.end(), x->children.begin(), x->children.end());
      }
    }
    if (hidden && s.capture && (s.capture == w || IsChild(hwnd, s.capture->hwnd))) ReleaseCapture();
  }
  if (frameChanged && !(flags & SWP_NOREDRAW)) invalidateWindow(w, wholeVisible(w), true);
  if (moved && w->iconTitle) {
    iconTitleFollow(w);
    if ((w = find(hwnd)) == nullptr) return FALSE;
  }
  wp.x = int16_t(w->rect.left - pc.left);
  wp.y = int16_t(w->rect.top - pc.top);
  wp.cx = int16_t(w->rect.right - w->rect.left);
  wp.cy = int16_t(w->rect.bottom - w->rect.top);
  wp.flags = flags | (moved ? 0 : SWP_NOMOVE) | (sized ? 0 : SWP_NOSIZE);
  SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, lparam_from(&wp));
  if ((w = find(hwnd)) != nullptr && isTopLevel(w) && !(flags & SWP_NOACTIVATE) && (w->style & WS_VISIBLE) &&
      !(w->style & WS_DISABLED))
    activate(w, WA_ACTIVE);
  return TRUE;
}

BOOL ShowWindow(HWND hwnd, int cmd) {
  Window* w = find(hwnd);
  if (!w) return FALSE;
  State& s = state();
  BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  bool top = isTopLevel(w);
  UINT noAct = SWP_NOACTIVATE;
  switch (cmd) {
    case SW_HIDE:
      if (!wasVisible) return FALSE;
      SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
      if (!find(hwnd)) return TRUE;
      SetWindowPos(hwnd, HWND(), 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | noAct);
      if ((w = find(hwnd)) && s.active == w) activateNext(w);
      if ((w = find(hwnd)) && s.focus && (s.focus == w || IsChild(hwnd, s.focus->hwnd))) s.focus = nullptr;
      if ((w = find(hwnd)) != nullptr) iconTitleShow(w, false);
      return wasVisible;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE: {
      bool already = (w->style & WS_MINIMIZE) != 0;
      if (!already) w->restoreMaximized = (w->style & WS_MAXIMIZE) != 0;
      POINT at = already ? POINT{int16_t(w->rect.left - parentClient(w).left),
                                 int16_t(w->rect.top - parentClient(w).top)}
                         : iconSlot(w);
      w->style = (w->style & ~WS_MAXIMIZE) | WS_MINIMIZE;
      if (!wasVisible) SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
      if (!find(hwnd)) return wasVisible;
      bool act = cmd == SW_SHOWMINIMIZED;
      SetWindowPos(hwnd, HWND(), at.x, at.y, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                   SWP_SHOWWINDOW | SWP_NOZORDER | (act ? 0 : noAct));
      if ((w = find(hwnd)) == nullptr) return wasVisible;
      if (!already || !wasVisible) iconTitleShow(w, true);
      if ((w = find(hwnd)) != nullptr && cmd == SW_MINIMIZE && s.active == w) activateNext(w);
      return wasVisible;
    }
    case SW_SHOWMAXIMIZED: {
      MINMAXINFO mm = minMaxInfo(w);
      if ((w = find(hwnd)) == nullptr) return wasVisible;
      iconTitleDestroy(w);
      if ((w = find(hwnd)) == nullptr) return wasVisible;
      w->style = (w->style & ~WS_MINIMIZE) | WS_MAXIMIZE;
      w->restoreMaximized = false;
      if (!wasVisible) SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
      if (!find(hwnd)) return wasVisible;
      SetWindowPos(hwnd, HWND_TOP, mm.ptMaxPosition.x, mm.ptMaxPosition.y, mm.ptMaxSize.x, mm.ptMaxSize.y,
                   SWP_SHOWWINDOW);
      return wasVisible;
    }
    case SW_RESTORE:
    case SW_SHOWNORMAL: {
      if (cmd == SW_RESTORE && (w->style & WS_MINIMIZE) && w->restoreMaximized)
        return ShowWindow(hwnd, SW_SHOWMAXIMIZED);
      bool restore = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) != 0;
      iconTitleDestroy(w);
      if ((w = find(hwnd)) == nullptr) return wasVisible;
      w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
      w->restoreMaximized = false;
      if (!wasVisible) SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
      if ((w = find(hwnd)) == nullptr) return wasVisible;
      gdi::Rect n = w->normal;
      UINT f = SWP_SHOWWINDOW | (top ? 0 : noAct) | (restore ? 0 : SWP_NOMOVE | SWP_NOSIZE);
      SetWindowPos(hwnd, HWND_TOP, n.left, n.top, n.right - n.left, n.bottom - n.top,
                   f | (top ? 0 : SWP_NOZORDER));
      return wasVisible;
    }
    case SW_SHOW:
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
    default: {
      if (!wasVisible) SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
      if (!find(hwnd)) return wasVisible;
      bool act = top && cmd == SW_SHOW;
      UINT f = SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | (act ? 0 : noAct | SWP_NOZORDER);
      SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, f);
      if (!wasVisible && (w = find(hwnd)) != nullptr) iconTitleShow(w, true);
      return wasVisible;
    }
  }
}

BOOL MoveWindow(HWND hwnd, int x, int y, int w, int h, BOOL repaint) {
  return SetWindowPos(hwnd, HWND(), x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) {
  return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void GetWindowRect(HWND hwnd, RECT* rc) {
  Window* w = findOrDesktop(hwnd);
  if (rc) *rc = w ? w->rect.toRECT() : RECT{};
}

void GetClientRect(HWND hwnd, RECT* rc) {
  Window* w = findOrDesktop(hwnd);
  if (!rc) return;
  *rc = RECT{};
  if (w) {
    rc->right = int16_t(w->client.right - w->client.left);
    rc->bottom = int16_t(w->client.bottom - w->client.top);
  }
}

void ClientToScreen(HWND hwnd, POINT* pt) {
  Window* w = findOrDesktop(hwnd);
  if (!w || !pt) return;
  pt->x = int16_t(pt->x + w->client.left);
  pt->y = int16_t(pt->y + w->client.top);
}

void ScreenToClient(HWND hwnd, POINT* pt) {
  Window* w = findOrDesktop(hwnd);
  if (!w || !pt) return;
  pt->x = int16_t(pt->x - w->client.left);
  pt->y = int16_t(pt->y - w->client.top);
}

void AdjustWindowRect(RECT* rc, DWORD style, BOOL menu) {
  if (!rc) return;
  Window probe;
  probe.style = style & ~(WS_VSCROLL | WS_HSCROLL);  // the bars are not part of the frame here
  gdi::Rect r{0, 0, 100, 100};
  ncCalcSize(&probe, r);
  rc->left = int16_t(rc->left - r.left);
  rc->top = int16_t(rc->top - r.top - (menu ? GetSystemMetrics(SM_CYMENU) : 0));
  rc->right = int16_t(rc->right + (100 - r.right));
  rc->bottom = int16_t(rc->bottom + (100 - r.bottom));
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp) {
  Window* w = find(hwnd);
  if (!w || !wp) return FALSE;
  wp->length = sizeof(WINDOWPLACEMENT);
  wp->showCmd = UINT(!(w->style & WS_VISIBLE)   ? SW_HIDE
                     : (w->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
                     : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                                : SW_SHOWNORMAL);
  wp->flags = (w->minPos.x != -1 || w->minPos.y != -1) ? WPF_SETMINPOSITION : 0;
  wp->ptMinPosition = w->minPos;
  wp->ptMaxPosition = POINT{-1, -1};
  wp->rcNormalPosition = w->normal.toRECT();
  return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* wp) {
  Window* w = find(hwnd);
  if (!w || !wp) return FALSE;
  if (wp->flags & WPF_SETMINPOSITION) w->minPos = wp->ptMinPosition;
  w->normal = gdi::Rect::from(wp->rcNormalPosition);
  if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
    gdi::Rect n = w->normal;
    SetWindowPos(hwnd, HWND(), n.left, n.top, n.right - n.left, n.bottom - n.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  } else if ((w->style & WS_MINIMIZE) && (wp->flags & WPF_SETMINPOSITION)) {
    // An icon already standing moves to its new place.
    SetWindowPos(hwnd, HWND(), wp->ptMinPosition.x, wp->ptMinPosition.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (!find(hwnd)) return FALSE;
  ShowWindow(hwnd, int(wp->showCmd));
  return TRUE;
}

HWND WindowFromPoint(POINT pt) {
  ensureInit();
  State& s = state();
  std::vector<HWND> tops;  // hit-test answers may change the Z-order
  for (Window* t : s.desktop->children) tops.push_back(t->hwnd);
  for (HWND th : tops) {
    Window* t = find(th);
    if (!t || !(t->style & WS_VISIBLE) || (t->style & WS_DISABLED) || !t->rect.contains(pt.x, pt.y)) continue;
    LRESULT ht = SendMessage(th, WM_NCHITTEST, 0, MAKELPARAM(WORD(pt.x), WORD(pt.y)));
    if ((t = find(th)) == nullptr || int16_t(ht) == HTTRANSPARENT) continue;
    Window* w = t;
    while (!(w->style & WS_MINIMIZE) && w->client.contains(pt.x, pt.y)) {
      Window* c = hitChild(w, pt, true);
      if (!c) break;
      w = c;
    }
    return w->hwnd;
  }
  return s.desktop->hwnd;
}

HWND ChildWindowFromPoint(HWND parent, POINT pt) {
  Window* p = findOrDesktop(parent);
  if (!p) return HWND();
  POINT screen{int16_t(pt.x + p->client.left), int16_t(pt.y + p->client.top)};
  if (!p->rect.contains(screen.x, screen.y)) return HWND();
  for (Window* c : p->children)
    if (c->rect.contains(screen.x, screen.y)) return c->hwnd;
  return p->hwnd;
}

// ---- rectangle helpers ------------------------------------------------------------

BOOL SetRect(RECT* rc, int l, int t, int r, int b) {
  if (!rc) return FALSE;
  *rc = RECT{int16_t(l), int16_t(t), int16_t(r), int16_t(b)};
  return TRUE;
}
BOOL SetRectEmpty(RECT* rc) {
  return SetRect(rc, 0, 0, 0, 0);
}
BOOL CopyRect(RECT* dst, const RECT* src) {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}
BOOL IsRectEmpty(const RECT* rc) {
  return !rc || rc->right <= rc->left || rc->bottom <= rc->top;
}
BOOL PtInRect(const RECT* rc, POINT pt) {
  return rc && pt.x >= rc->left && pt.x < rc->right && pt.y >= rc->top && pt.y < rc->bottom;
}
BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    *dst = RECT{};
    return FALSE;
  }
  *dst = r;
  return TRUE;
}
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  if (IsRectEmpty(a))
    *dst = *b;
  else if (IsRectEmpty(b))
    *dst = *a;
  else
    *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
  return !IsRectEmpty(dst);
}
BOOL OffsetRect(RECT* rc, int dx, int dy) {
  if (!rc) return FALSE;
  *rc =
      RECT{int16_t(rc->left + dx), int16_t(rc->top + dy), int16_t(rc->right + dx), int16_t(rc->bottom + dy)};
  return TRUE;
}
BOOL InflateRect(RECT* rc, int dx, int dy) {
  if (!rc) return FALSE;
  *rc =
      RECT{int16_t(rc->left - dx), int16_t(rc->top - dy), int16_t(rc->right + dx), int16_t(rc->bottom + dy)};
  return TRUE;
}
BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

}  // namespace w16
