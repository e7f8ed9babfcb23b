// Painting bookkeeping: update regions, erase flags, BeginPaint/EndPaint, window DCs on
// the one screen surface clipped to each window's visible region, and presenting the
// areas drawn to the back end's display.
#include <algorithm>

#include "platform/user/wm.h"
#include "platform/user/wm_testing.h"

using namespace w16;

namespace user {
namespace {

size_t g_presents = 0;

HDC makeDC(Window* w, bool whole, const gdi::Region* limit, bool screenDC = false) {
  State& s = state();
  gdi::WindowDcSpec request;
  request.surface = &s.screen;
  request.owner = w->hwnd;
  const gdi::Rect& origin = whole ? w->rect : w->client;
  request.originX = origin.left;
  request.originY = origin.top;
  if (screenDC) {
    request.visible = gdi::Region(gdi::Rect{0, 0, s.screen.width, s.screen.height});
  } else if (redrawChain(w)) {
    request.visible = visibleRegion(w, !whole, true);
    if (limit) request.visible.intersect(*limit);
  }
  if ((w->cls->wc.style & CS_OWNDC) && !whole && !screenDC) {
    if (!w->ownDC) w->ownDC = gdi::createWindowDC(request);
    gdi::setWindowDcOrigin(w->ownDC, request.originX, request.originY);
    gdi::setWindowDcVisible(w->ownDC, request.visible);  // selected objects stay
    if (!request.visible.empty()) markDirty(request.visible.box());
    return w->ownDC;
  }
  HDC dc = gdi::createWindowDC(request);
  if (dc) {
    s.openDCs.push_back(dc);
    if (!request.visible.empty()) markDirty(request.visible.box());
  }
  return dc;
}

bool closeDC(HDC dc) {
  State& s = state();
  if (Window* w = find(gdi::dcOwner(dc)); w && w->ownDC == dc) return true;  // a kept DC stays
  auto it = std::find(s.openDCs.begin(), s.openDCs.end(), dc);
  if (it == s.openDCs.end()) return false;
  s.openDCs.erase(it);
  return gdi::destroyWindowDC(dc);
}

// Without WS_CLIPCHILDREN a window paints over its children, so they paint again after it.
void invalidateChildren(Window* w, const gdi::Rect& screenArea, bool erase) {
  if (w->style & WS_CLIPCHILDREN) return;
  for (Window* c : w->children) {
    if (!(c->style & WS_VISIBLE)) continue;
    gdi::Rect over = screenArea.intersect(c->rect);
    if (over.empty()) continue;
    if (!(over == over.intersect(c->client))) c->ncDirty = true;  // its frame is painted over too
    gdi::Rect part = over.intersect(c->client);
    if (part.empty()) continue;
    c->update.unite(part);
    if (erase) c->erasePending = true;
    invalidateChildren(c, part, erase);
  }
}

}  // namespace

void markDirty(const gdi::Rect& r) {
  if (!r.empty()) state().dirty.push_back(r);
}

void present() {
  State& s = state();
  if (s.dirty.empty()) return;
  if (auto* d = backend::current().display) {
    std::vector<backend::Rect> rects;
    rects.reserve(s.dirty.size());
    for (const gdi::Rect& r : s.dirty) rects.push_back(backend::Rect{r.left, r.top, r.right, r.bottom});
    d->present(s.screen.pixels.data(), rects);
    ++g_presents;
  }
  s.dirty.clear();
}

size_t presentCount() {
  return g_presents;
}
gdi::Surface& screen() {
  ensureInit();
  return state().screen;
}

}  // namespace user

using namespace user;

namespace w16 {

BOOL InvalidateRect(HWND hwnd, const RECT* rc, BOOL erase) {
  Window* w = hwnd ? find(hwnd) : state().desktop;
  if (!hwnd) {
    ensureInit();
    // The whole screen: every window repaints.
    invalidateScreen(gdi::Region(gdi::Rect{0, 0, state().screen.width, state().screen.height}), erase != 0);
    return TRUE;
  }
  if (!w) return FALSE;
  if (!visibleChain(w) || !redrawChain(w)) return TRUE;
  gdi::Rect area = rc ? gdi::Rect::from(*rc).offset(w->client.left, w->client.top) : w->client;
  area = area.intersect(w->client);
  if (area.empty()) return TRUE;
  w->update.unite(area);
  noteArrival();
  if (erase) w->erasePending = true;
  invalidateChildren(w, area, erase != 0);
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rc) {
  Window* w = find(hwnd);
  if (!w) return FALSE;
  if (!rc) {
    w->update = gdi::Region();
    w->erasePending = false;
  } else {
    w->update.subtract(gdi::Rect::from(*rc).offset(w->client.left, w->client.top));
  }
  return TRUE;
}

void UpdateWindow(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w || w->inPaint || !visibleChain(w) || !redrawChain(w)) return;
  if (!w->update.empty() || w->ncDirty) SendMessage(hwnd, WM_PAINT, 0, 0);
}

BOOL GetUpdateRect(HWND hwnd, RECT* rc, BOOL erase) {
  Window* w = find(hwnd);
  if (!w) return FALSE;
  gdi::Rect box = w->update.box();
  if (rc) *rc = box.empty() ? RECT{} : box.offset(-w->client.left, -w->client.top).toRECT();
  if (erase && w->erasePending && !box.empty()) {
    HDC dc = GetDC(hwnd);
    w->erasePending = SendMessage(hwnd, WM_ERASEBKGND, dc.value, 0) == 0;
    ReleaseDC(hwnd, dc);
  }
  return box.empty() ? FALSE : TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  Window* w = find(hwnd);
  if (!w || !ps) return HDC();
  *ps = PAINTSTRUCT{};
  if (w->ncDirty) {
    w->ncDirty = false;
    SendMessage(hwnd, WM_NCPAINT, 1, 0);
    if ((w = find(hwnd)) == nullptr) return HDC();
  }
  caretHideForPaint(hwnd);
  gdi::Region taken = std::move(w->update);
  w->update = gdi::Region();
  bool erase = w->erasePending;
  w->erasePending = false;
  w->inPaint = true;
  ++w->paints;
  HDC dc = makeDC(w, false, &taken);
  ps->hdc = dc;
  gdi::Rect box = taken.box();
  ps->rcPaint = box.empty() ? RECT{} : box.offset(-w->client.left, -w->client.top).toRECT();
  ps->fErase = FALSE;
  // An icon drawn from its class icon asks for what lies below it instead.
  UINT eraseMsg = ((w->style & WS_MINIMIZE) && w->cls->wc.hIcon) ? WM_ICONERASEBKGND : WM_ERASEBKGND;
  if (erase) ps->fErase = SendMessage(hwnd, eraseMsg, dc.value, 0) == 0 ? TRUE : FALSE;
  return dc;
}

void EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (ps) closeDC(ps->hdc);
  if (Window* w = find(hwnd)) w->inPaint = false;
  caretShowAfterPaint(hwnd);
}

HDC GetDC(HWND hwnd) {
  Window* w = findOrDesktop(hwnd);
  return w ? makeDC(w, false, nullptr, !hwnd) : HDC();  // GetDC(0): the whole screen
}

HDC GetWindowDC(HWND hwnd) {
  Window* w = findOrDesktop(hwnd);
  return w ? makeDC(w, true, nullptr) : HDC();
}

int ReleaseDC(HWND, HDC dc) {
  return closeDC(dc) ? 1 : 0;
}

}  // namespace w16
