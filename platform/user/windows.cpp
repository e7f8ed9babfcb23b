// Window classes, the window tree and Z-order, creation and destruction, window data,
// properties and text. Creation and destruction send their messages in the order that
// window procedures rely on; destroyed handles go back to the shared handle space (and its quarantine).
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "base/handles.h"
#include "platform/host/host.h"
#include "platform/user/menu_hooks.h"
#include "platform/user/scrollbar.h"
#include "platform/user/wm.h"
#include "platform/user/wm_testing.h"

using namespace w16;

namespace user {
namespace {

bool sameName(const std::string& a, const char* b) {
  return b && strcasecmp(a.c_str(), b) == 0;
}

LRESULT desktopProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ERASEBKGND) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_BACKGROUND));
    FillRect(HDC(wParam), &rc, brush);
    DeleteObject(brush);
    paintWallpaper(HDC(wParam));
    return 1;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

uint16_t allocateWindowHandle(Window* w) {
  uint16_t v = base::handleAllocate(base::HandleKind::Window, w);
  if (v == 1) {  // 1 is HWND_BOTTOM in SetWindowPos: never a window
    v = base::handleAllocate(base::HandleKind::Window, w);
    base::handleFree(1);
  }
  return v;
}

std::vector<void (*)()>& classInstallers() {
  static std::vector<void (*)()> installers;
  return installers;
}

Window* makeDesktop(State& s) {
  static Class desktopClass;
  desktopClass = Class{};
  desktopClass.name = "#32769";
  desktopClass.wc.lpfnWndProc = desktopProc;
  desktopClass.wc.style = CS_GLOBALCLASS;
  desktopClass.global = true;
  auto* w = new Window;
  w->cls = &desktopClass;
  w->proc = desktopProc;
  w->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
  w->rect = w->client = gdi::Rect{0, 0, s.screen.width, s.screen.height};
  w->hwnd = HWND(allocateWindowHandle(w));
  w->update = gdi::Region(w->client);
  w->erasePending = true;
  noteArrival();  // its first paint
  return w;
}

void unlink(Window* w) {
  if (w->parent) {
    auto& c = w->parent->children;
    c.erase(std::remove(c.begin(), c.end(), w), c.end());
  }
}

// Owned top-level windows of w (direct), in Z-order.
std::vector<HWND> ownedBy(Window* w) {
  std::vector<HWND> out;
  for (Window* t : state().desktop->children)
    if (t->owner == w) out.push_back(t->hwnd);
  return out;
}

void collectPreorder(Window* w, std::vector<HWND>& out) {
  out.push_back(w->hwnd);
  for (Window* c : w->children) collectPreorder(c, out);
}

}  // namespace

State& state() {
  static State s;
  return s;
}

void ensureInit() {
  State& s = state();
  if (s.ready) return;
  s.ready = true;
  const host::HostConfig& host = host::activeConfig();
  int w = host.screenWidth, h = host.screenHeight;
  if (const auto* d = backend::current().display) {  // the program opened it at the host size
    w = d->width();
    h = d->height();
  }
  s.screen = gdi::Surface(w, h, 0);
  gdi::setScreenSurface(&s.screen, host.colors);
  s.desktop = makeDesktop(s);
  s.cursor = POINT{int16_t(w / 2), int16_t(h / 2)};
  registerIconTitleClass();
  for (auto install : classInstallers()) install();
}

Window* find(HWND h) {
  if (!h) return nullptr;
  return static_cast<Window*>(base::handleLookup(h.value, base::HandleKind::Window));
}

Window* findOrDesktop(HWND h) {
  ensureInit();
  return h ? find(h) : state().desktop;
}

bool isTopLevel(const Window* w) {
  return w && w->parent == state().desktop;
}

Window* topOf(Window* w) {
  while (w && w->parent && w->parent != state().desktop) w = w->parent;
  return w;
}

bool visibleChain(const Window* w) {
  for (; w; w = w->parent)
    if (!(w->style & WS_VISIBLE)) return false;
  return true;
}

bool enabledChain(const Window* w) {
  for (; w; w = w->parent)
    if (w->style & WS_DISABLED) return false;
  return true;
}

bool redrawChain(const Window* w) {
  for (; w; w = w->parent)
    if (!w->redraw) return false;
  return true;
}

Class* findClass(const char* name, HINSTANCE inst) {
  if (!name) return nullptr;
  State& s = state();
  Class* any = nullptr;
  for (Class* c : s.classes) {
    if (!sameName(c->name, name)) continue;
    if (c->wc.hInstance == inst) return c;
    if (c->global || !any) any = c;
  }
  if (!any && sameName("#32769", name)) return s.desktop->cls;
  return any;
}

gdi::Rect parentClient(const Window* w) {
  return w->parent ? w->parent->client : gdi::Rect{0, 0, state().screen.width, state().screen.height};
}

void computeClient(Window* w) {
  RECT rc = w->rect.offset(-parentClient(w).left, -parentClient(w).top).toRECT();
  send(w, WM_NCCALCSIZE, FALSE, lparam_from(&rc));
  if (!find(w->hwnd)) return;
  gdi::Rect pc = parentClient(w);
  // A frame wider than the window leaves an empty client area inside the window.
  gdi::Rect c = gdi::Rect::from(rc).offset(pc.left, pc.top);
  const gdi::Rect& r = w->rect;
  c.left = std::clamp(c.left, r.left, r.right);
  c.top = std::clamp(c.top, r.top, r.bottom);
  c.right = std::clamp(c.right, c.left, r.right);
  c.bottom = std::clamp(c.bottom, c.top, r.bottom);
  w->client = c;
}

void offsetTree(Window* w, int dx, int dy) {
  w->rect = w->rect.offset(dx, dy);
  w->client = w->client.offset(dx, dy);
  w->update.offset(dx, dy);
  for (Window* c : w->children) offsetTree(c, dx, dy);
}

void placeInZOrder(Window* w, HWND after) {
  Window* p = w->parent;
  if (!p) return;
  unlink(w);
  auto& c = p->children;
  bool top = isTopLevel(w);
  bool topmost = top && (w->exStyle & WS_EX_TOPMOST);
  auto firstNonTopmost = [&] {
    return std::find_if(c.begin(), c.end(), [](Window* x) { return !(x->exStyle & WS_EX_TOPMOST); });
  };
  auto lastTopmostEnd = firstNonTopmost;
  if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
    c.insert((top && !topmost) ? firstNonTopmost() : c.begin(), w);
  } else if (after == HWND_BOTTOM) {
    c.push_back(w);
  } else {
    Window* a = find(after);
    auto it = std::find(c.begin(), c.end(), a);
    if (it == c.end()) {
      c.insert((top && !topmost) ? firstNonTopmost() : c.begin(), w);
    } else {
      auto pos = it + 1;
      if (top && !topmost && pos < lastTopmostEnd()) pos = lastTopmostEnd();
      if (top && topmost && pos > lastTopmostEnd()) pos = lastTopmostEnd();
      c.insert(pos, w);
    }
  }
  // Owned windows stay above their owner.
  if (top) {
    for (HWND oh : ownedBy(w)) {
      Window* o = find(oh);
      auto oi = std::find(c.begin(), c.end(), o);
      auto wi = std::find(c.begin(), c.end(), w);
      if (oi > wi && !((o->exStyle & WS_EX_TOPMOST) && !topmost)) {
        c.erase(oi);
        c.insert(std::find(c.begin(), c.end(), w), o);
      }
    }
  }
}

LRESULT send(Window* w, UINT msg, WPARAM wParam, LPARAM lParam) {
  return w ? SendMessage(w->hwnd, msg, wParam, lParam) : 0;
}

}  // namespace user

using namespace user;

namespace w16 {

ATOM RegisterClass(const WNDCLASS* wc) {
  ensureInit();
  if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc) return 0;
  if (wc->cbWndExtra < 0 || wc->cbClsExtra < 0) return 0;
  State& s = state();
  for (Class* c : s.classes)
    if (sameName(c->name, wc->lpszClassName) && (c->wc.hInstance == wc->hInstance || c->global)) return 0;
  auto* c = new Class;
  c->name = wc->lpszClassName;
  c->wc = *wc;
  c->wc.lpszClassName = nullptr;
  c->wc.lpszMenuName = nullptr;
  c->extra.assign(size_t(wc->cbClsExtra), 0);
  c->global = (wc->style & CS_GLOBALCLASS) != 0;
  c->atom = s.nextAtom++;
  s.classes.push_back(c);
  return c->atom;
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE inst) {
  State& s = state();
  for (auto it = s.classes.begin(); it != s.classes.end(); ++it) {
    Class* c = *it;
    if (!sameName(c->name, className) || !(c->wc.hInstance == inst || c->global)) continue;
    if (c->windows > 0) return FALSE;
    s.classes.erase(it);
    delete c;
    return TRUE;
  }
  return FALSE;
}

BOOL GetClassInfo(HINSTANCE inst, LPCSTR className, WNDCLASS* out) {
  ensureInit();
  Class* c = findClass(className, inst);
  if (!c || !out) return FALSE;
  *out = c->wc;
  out->lpszClassName = className;
  return TRUE;
}

int GetClassName(HWND hwnd, LPSTR buf, int size) {
  Window* w = findOrDesktop(hwnd);
  if (!w || !buf || size <= 0) return 0;
  size_t n = std::min(w->cls->name.size(), size_t(size - 1));
  std::memcpy(buf, w->cls->name.data(), n);
  buf[n] = 0;
  return int(n);
}

namespace {
// Class words at negative indices; extra class bytes at 0 and up.
bool classWordSlot(Class* c, int index, WORD** word, HBRUSH** brush, HCURSOR** cursor, HICON** icon) {
  *word = nullptr;
  *brush = nullptr;
  *cursor = nullptr;
  *icon = nullptr;
  if (index == GCW_HBRBACKGROUND)
    *brush = &c->wc.hbrBackground;
  else if (index == GCW_HCURSOR)
    *cursor = &c->wc.hCursor;
  else if (index == GCW_HICON)
    *icon = &c->wc.hIcon;
  else if (index == GCW_STYLE)
    *word = &c->wc.style;
  else
    return false;
  return true;
}
}  // namespace

WORD GetClassWord(HWND hwnd, int index) {
  Window* w = findOrDesktop(hwnd);
  if (!w) return 0;
  Class* c = w->cls;
  if (index >= 0) {
    if (size_t(index) + 2 > c->extra.size()) return 0;
    return WORD(c->extra[size_t(index)] | (c->extra[size_t(index) + 1] << 8));
  }
  if (index == GCW_CBWNDEXTRA) return WORD(c->wc.cbWndExtra);
  if (index == GCW_CBCLSEXTRA) return WORD(c->wc.cbClsExtra);
  WORD* word;
  HBRUSH* brush;
  HCURSOR* cursor;
  HICON* icon;
  if (!classWordSlot(c, index, &word, &brush, &cursor, &icon)) return 0;
  if (word) return *word;
  if (brush) return brush->value;
  if (cursor) return cursor->value;
  return icon->value;
}

WORD SetClassWord(HWND hwnd, int index, WORD value) {
  Window* w = findOrDesktop(hwnd);
  if (!w) return 0;
  Class* c = w->cls;
  WORD old = GetClassWord(hwnd, index);
  if (index >= 0) {
    if (size_t(index) + 2 > c->extra.size()) return 0;
    c->extra[size_t(index)] = uint8_t(value);
    c->extra[size_t(index) + 1] = uint8_t(value >> 8);
    return old;
  }
  WORD* word;
  HBRUSH* brush;
  HCURSOR* cursor;
  HICON* icon;
  if (!classWordSlot(c, index, &word, &brush, &cursor, &icon)) return 0;
  if (word) *word = value;
  if (brush) *brush = HBRUSH(value);
  if (cursor) *cursor = HCURSOR(value);
  if (icon) *icon = HICON(value);
  return old;
}

LONG GetClassLong(HWND hwnd, int index) {
  Window* w = findOrDesktop(hwnd);
  if (!w || index < 0 || size_t(index) + 4 > w->cls->extra.size()) return 0;
  const uint8_t* p = w->cls->extra.data() + index;
  return LONG(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int w, int h, HWND parent,
                  HMENU menu, HINSTANCE inst, void* param) {
  return CreateWindowEx(0, className, title, style, x, y, w, h, parent, menu, inst, param);
}

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int cx, int cy,
                    HWND parentHandle, HMENU menu, HINSTANCE inst, void* param) {
  ensureInit();
  State& s = state();
  Class* cls = findClass(className, inst);
  if (!cls) return HWND();
  Window* parent = s.desktop;
  Window* owner = nullptr;
  if (style & WS_CHILD) {
    parent = find(parentHandle);
    if (!parent || parent->destroying) return HWND();  // a dying parent takes no new children
  } else if (parentHandle) {
    owner = topOf(find(parentHandle));
    if (!owner || owner->destroying) return HWND();
  }
  if (!(style & WS_CHILD)) {
    static int cascade = 0;
    if (x == CW_USEDEFAULT) {
      x = y = 24 * (cascade++ % 8);
    }
    if (cx == CW_USEDEFAULT) {
      cx = s.screen.width * 3 / 4;
      cy = s.screen.height * 3 / 4;
    }
  } else {
    if (x == CW_USEDEFAULT) x = y = 0;
    if (cx == CW_USEDEFAULT) cx = cy = 0;
  }

  auto* w = new Window;
  uint16_t value = allocateWindowHandle(w);
  if (!value) {
    delete w;
    return HWND();
  }
  w->hwnd = HWND(value);
  w->cls = cls;
  w->proc = cls->wc.lpfnWndProc;
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  w->inst = inst;
  w->parent = parent;
  w->owner = owner;
  w->id = (style & WS_CHILD) ? WORD(menu.value) : 0;
  w->menu = (style & WS_CHILD) ? HMENU() : menu;
  w->text = title ? title : "";
  w->extra.assign(size_t(cls->wc.cbWndExtra), 0);
  gdi::Rect pc = parentClient(w);
  w->rect = gdi::Rect{x, y, x + cx, y + cy}.offset(pc.left, pc.top);
  w->client = w->rect;
  w->normal = gdi::Rect{x, y, x + cx, y + cy};
  cls->windows++;
  placeInZOrder(w, HWND_TOP);
  HWND hwnd = w->hwnd;

  CREATESTRUCT cs;
  cs.lpCreateParams = param;
  cs.hInstance = inst;
  cs.hMenu = menu;
  cs.hwndParent = parentHandle;
  cs.x = int16_t(x);
  cs.y = int16_t(y);
  cs.cx = int16_t(cx);
  cs.cy = int16_t(cy);
  cs.style = LONG(style);
  cs.lpszName = title;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;

  if (isTopLevel(w) && (style & WS_THICKFRAME)) minMaxInfo(w);
  if (!find(hwnd) || !SendMessage(hwnd, WM_NCCREATE, 0, lparam_from(&cs))) {
    DestroyWindow(hwnd);
    return HWND();
  }
  if (Window* alive = find(hwnd)) computeClient(alive);
  if (!find(hwnd) || SendMessage(hwnd, WM_CREATE, 0, lparam_from(&cs)) == -1) {
    DestroyWindow(hwnd);
    return HWND();
  }
  w = find(hwnd);
  if (!w) return HWND();
  SendMessage(hwnd, WM_SIZE, 0,
              MAKELPARAM(WORD(w->client.right - w->client.left), WORD(w->client.bottom - w->client.top)));
  if ((w = find(hwnd)) == nullptr) return HWND();
  gdi::Rect pcl = parentClient(w);
  SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(WORD(w->client.left - pcl.left), WORD(w->client.top - pcl.top)));
  if (!find(hwnd)) return HWND();
  if (style & WS_VISIBLE) {
    ShowWindow(hwnd, (style & WS_MAXIMIZE)   ? SW_SHOWMAXIMIZED
                     : (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
                                             : SW_SHOW);
  } else if (style & (WS_MAXIMIZE | WS_MINIMIZE)) {
    // Hidden but in that state: the rectangle changes, nothing is shown or activated.
    gdi::Rect pc2 = parentClient(w);
    int cw = pc2.right - pc2.left, ch = pc2.bottom - pc2.top;
    POINT icon = iconSlot(w);
    w->style |= style & (WS_MAXIMIZE | WS_MINIMIZE);
    if (style & WS_MAXIMIZE)
      SetWindowPos(hwnd, HWND(), 0, 0, cw, ch, SWP_NOZORDER | SWP_NOACTIVATE);
    else
      SetWindowPos(hwnd, HWND(), icon.x, icon.y, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if ((w = find(hwnd)) == nullptr) return HWND();
  if (isTopLevel(w) && !w->owner) callShellHooks(HSHELL_WINDOWCREATED, hwnd);
  return find(hwnd) ? hwnd : HWND();
}

BOOL DestroyWindow(HWND hwnd) {
  Window* w = find(hwnd);
  State& s = state();
  if (!w || w == s.desktop) return FALSE;
  if (w->destroying) return TRUE;
  w->destroying = true;

  for (HWND o : ownedBy(w)) DestroyWindow(o);
  if ((w = find(hwnd)) == nullptr) return TRUE;

  if (w->style & WS_VISIBLE)
    SetWindowPos(hwnd, HWND(), 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if ((w = find(hwnd)) == nullptr) return TRUE;
  if (s.active == w) activateNext(w);
  if ((w = find(hwnd)) == nullptr) return TRUE;
  if (isTopLevel(w) && !w->owner) callShellHooks(HSHELL_WINDOWDESTROYED, hwnd);

  std::vector<HWND> tree;
  if ((w = find(hwnd)) == nullptr) return TRUE;
  collectPreorder(w, tree);
  for (HWND h : tree) {
    Window* x = find(h);
    if (!x) continue;
    x->destroying = true;
    if (s.focus == x) s.focus = nullptr;
    if (s.capture == x) s.capture = nullptr;
    SendMessage(h, WM_DESTROY, 0, 0);
  }
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    if (find(*it)) SendMessage(*it, WM_NCDESTROY, 0, 0);
    // The menu module frees the window's menus whatever its procedure did with WM_NCDESTROY.
    if (auto menusGone = menuHooks().windowDestroyed) menusGone(*it);
  }
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    Window* x = find(*it);
    if (!x) continue;
    windowGone(x);
    if (x->ownDC) gdi::destroyWindowDC(x->ownDC);
    for (Window* c : x->children) c->parent = nullptr;  // already freed in post-order
    unlink(x);
    x->cls->windows--;
    base::handleFree(x->hwnd.value);
    delete x;
  }
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  return find(hwnd) != nullptr || (hwnd && state().desktop && hwnd == state().desktop->hwnd);
}

BOOL IsWindowVisible(HWND hwnd) {
  Window* w = find(hwnd);
  return w && visibleChain(w);
}

BOOL IsWindowEnabled(HWND hwnd) {
  Window* w = find(hwnd);
  return w && !(w->style & WS_DISABLED);
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = find(hwnd);
  if (!w) return FALSE;
  BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  if (enable && wasDisabled) {
    w->style &= ~WS_DISABLED;
    SendMessage(hwnd, WM_ENABLE, TRUE, 0);
  } else if (!enable && !wasDisabled) {
    w->style |= WS_DISABLED;
    State& s = state();
    if (s.capture == w) ReleaseCapture();
    if (s.focus && (s.focus == w || IsChild(hwnd, s.focus->hwnd))) SetFocus(HWND());
    if (find(hwnd)) SendMessage(hwnd, WM_ENABLE, FALSE, 0);
  }
  return wasDisabled;
}

BOOL IsIconic(HWND hwnd) {
  Window* w = find(hwnd);
  return w && (w->style & WS_MINIMIZE);
}

BOOL IsZoomed(HWND hwnd) {
  Window* w = find(hwnd);
  return w && (w->style & WS_MAXIMIZE);
}

BOOL IsChild(HWND parent, HWND hwnd) {
  Window* p = find(parent);
  Window* w = find(hwnd);
  if (!p || !w) return FALSE;
  for (Window* a = w; a && (a->style & WS_CHILD); a = a->parent)
    if (a->parent == p) return TRUE;
  return FALSE;
}

HWND GetParent(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) return HWND();
  if (w->style & WS_CHILD) return w->parent ? w->parent->hwnd : HWND();
  return w->owner ? w->owner->hwnd : HWND();
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  Window* w = findOrDesktop(hwnd);
  if (!w) return HWND();
  if (cmd == GW_CHILD) return w->children.empty() ? HWND() : w->children.front()->hwnd;
  if (cmd == GW_OWNER) return w->owner ? w->owner->hwnd : HWND();
  if (!w->parent) return HWND();
  auto& c = w->parent->children;
  auto it = std::find(c.begin(), c.end(), w);
  switch (cmd) {
    case GW_HWNDFIRST:
      return c.front()->hwnd;
    case GW_HWNDLAST:
      return c.back()->hwnd;
    case GW_HWNDNEXT:
      return (it + 1 != c.end()) ? (*(it + 1))->hwnd : HWND();
    case GW_HWNDPREV:
      return (it != c.begin()) ? (*(it - 1))->hwnd : HWND();
    default:
      return HWND();
  }
}

HWND GetDesktopWindow() {
  ensureInit();
  return state().desktop->hwnd;
}

HWND GetDlgItem(HWND dlg, int id) {
  Window* w = find(dlg);
  if (!w) return HWND();
  for (Window* c : w->children)
    if (c->id == WORD(id)) return c->hwnd;
  return HWND();
}

int GetDlgCtrlID(HWND hwnd) {
  Window* w = find(hwnd);
  return w ? int16_t(w->id) : 0;
}

namespace {
Window* topLevelOf(Window* w) {
  while (w && w->parent && w->parent != state().desktop) w = w->parent;
  return w;
}
}  // namespace

HTASK GetWindowTask(HWND hwnd) {
  Window* top = topLevelOf(find(hwnd));
  return top ? top->task : HTASK();
}

HWND FindWindow(LPCSTR className, LPCSTR title) {
  ensureInit();
  for (Window* w : state().desktop->children) {
    if (className && !sameName(w->cls->name, className)) continue;
    if (title && w->text != title) continue;
    return w->hwnd;
  }
  return HWND();
}

BOOL EnumWindows(WNDENUMPROC fn, LPARAM lParam) {
  ensureInit();
  std::vector<HWND> list;
  for (Window* w : state().desktop->children) list.push_back(w->hwnd);
  for (HWND h : list)
    if (find(h) && !fn(h, lParam)) return FALSE;
  return TRUE;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC fn, LPARAM lParam) {
  Window* p = find(parent);
  if (!p) return FALSE;
  std::vector<HWND> list;
  for (Window* c : p->children) collectPreorder(c, list);
  for (HWND h : list)
    if (find(h) && !fn(h, lParam)) return FALSE;
  return TRUE;
}

BOOL EnumTaskWindows(HTASK task, WNDENUMPROC fn, LPARAM lParam) {
  ensureInit();
  std::vector<HWND> list;
  for (Window* w : state().desktop->children)
    if (w->task == task) list.push_back(w->hwnd);
  for (HWND h : list)
    if (find(h) && !fn(h, lParam)) return FALSE;
  return TRUE;
}

// ---- window data ------------------------------------------------------------------

namespace {
bool extraRange(Window* w, int index, int bytes) {
  return index >= 0 && size_t(index) + size_t(bytes) <= w->extra.size();
}
uint32_t readExtra(Window* w, int index, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint32_t(w->extra[size_t(index + i)]) << (8 * i);
  return v;
}
void writeExtra(Window* w, int index, int bytes, uint32_t v) {
  for (int i = 0; i < bytes; ++i) w->extra[size_t(index + i)] = uint8_t(v >> (8 * i));
}
}  // namespace

LONG GetWindowLong(HWND hwnd, int index) {
  Window* w = findOrDesktop(hwnd);
  if (!w) return 0;
  if (index == GWL_STYLE) return LONG(w->style);
  if (index == GWL_EXSTYLE) return LONG(w->exStyle);
  if (!extraRange(w, index, 4)) return 0;
  return LONG(readExtra(w, index, 4));
}

LONG SetWindowLong(HWND hwnd, int index, LONG value) {
  Window* w = findOrDesktop(hwnd);
  if (!w) return 0;
  LONG old = GetWindowLong(hwnd, index);
  if (index == GWL_STYLE) {
    w->style = DWORD(value);
  } else if (index == GWL_EXSTYLE) {
    w->exStyle = DWORD(value);
  } else if (extraRange(w, index, 4)) {
    writeExtra(w, index, 4, uint32_t(value));
  } else {
    return 0;
  }
  return old;
}

WORD GetWindowWord(HWND hwnd, int index) {
  Window* w = findOrDesktop(hwnd);
  if (!w) return 0;
  if (index == GWW_ID) return w->id;
  if (index == GWW_HINSTANCE) return w->inst.value;
  if (index == GWW_HWNDPARENT) return GetParent(hwnd).value;
  if (!extraRange(w, index, 2)) return 0;
  return WORD(readExtra(w, index, 2));
}

WORD SetWindowWord(HWND hwnd, int index, WORD value) {
  Window* w = findOrDesktop(hwnd);
  if (!w) return 0;
  WORD old = GetWindowWord(hwnd, index);
  if (index == GWW_ID)
    w->id = value;
  else if (index == GWW_HINSTANCE)
    w->inst = HINSTANCE(value);
  else if (extraRange(w, index, 2))
    writeExtra(w, index, 2, value);
  else
    return 0;
  return old;
}

intptr_t GetWindowLongPtr(HWND hwnd, int index) {
  Window* w = findOrDesktop(hwnd);
  if (!w) return 0;
  if (index == GWL_WNDPROC) return reinterpret_cast<intptr_t>(w->proc);
  if (!extraRange(w, index, 4)) return 0;
  auto it = w->ptrSlots.find(index);
  uint32_t low = readExtra(w, index, 4);
  // The full value is kept beside the bytes; a later 16/32-bit write to the slot wins.
  if (it != w->ptrSlots.end() && uint32_t(it->second) == low) return it->second;
  return intptr_t(int32_t(low));
}

intptr_t SetWindowLongPtr(HWND hwnd, int index, intptr_t value) {
  Window* w = findOrDesktop(hwnd);
  if (!w) return 0;
  intptr_t old = GetWindowLongPtr(hwnd, index);
  if (index == GWL_WNDPROC) {
    if (!value) return 0;
    w->proc = reinterpret_cast<WNDPROC>(value);
    return old;
  }
  if (!extraRange(w, index, 4)) return 0;
  writeExtra(w, index, 4, uint32_t(value));
  w->ptrSlots[index] = value;
  return old;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

BOOL SetProp(HWND hwnd, LPCSTR name, uintptr_t value) {
  Window* w = findOrDesktop(hwnd);
  if (!w || !name) return FALSE;
  for (auto& p : w->props)
    if (sameName(p.first, name)) {
      p.second = value;
      return TRUE;
    }
  w->props.emplace_back(name, value);
  return TRUE;
}

uintptr_t GetProp(HWND hwnd, LPCSTR name) {
  Window* w = findOrDesktop(hwnd);
  if (!w || !name) return 0;
  for (auto& p : w->props)
    if (sameName(p.first, name)) return p.second;
  return 0;
}

uintptr_t RemoveProp(HWND hwnd, LPCSTR name) {
  Window* w = findOrDesktop(hwnd);
  if (!w || !name) return 0;
  for (auto it = w->props.begin(); it != w->props.end(); ++it)
    if (sameName(it->first, name)) {
      uintptr_t v = it->second;
      w->props.erase(it);
      return v;
    }
  return 0;
}

void SetWindowText(HWND hwnd, LPCSTR text) {
  SendMessage(hwnd, WM_SETTEXT, 0, lparam_from(text ? text : ""));
}

int GetWindowText(HWND hwnd, LPSTR buf, int size) {
  if (!buf || size <= 0) return 0;
  buf[0] = 0;
  return int(SendMessage(hwnd, WM_GETTEXT, WPARAM(size), lparam_from(buf)));
}

int GetWindowTextLength(HWND hwnd) {
  return int(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

}  // namespace w16

namespace user {

size_t liveWindowCount() {
  size_t n = 0;
  std::vector<Window*> stack;
  if (state().desktop) stack = state().desktop->children;
  while (!stack.empty()) {
    Window* w = stack.back();
    stack.pop_back();
    ++n;
    stack.insert(stack.end(), w->children.begin(), w->children.end());
  }
  return n;
}

bool checkInvariants() {
  State& s = state();
  if (!s.desktop) return true;
  std::vector<Window*> stack{s.desktop};
  while (!stack.empty()) {
    Window* w = stack.back();
    stack.pop_back();
    for (Window* c : w->children) {
      if (c->parent != w || std::count(w->children.begin(), w->children.end(), c) != 1) return false;  // W1
      if (c->owner && !isTopLevel(c->owner)) return false;                                             // W3
      const gdi::Rect& r = c->rect;
      const gdi::Rect& k = c->client;
      if (k.left < r.left || k.top < r.top || k.right > r.right || k.bottom > r.bottom) return false;  // W5
      stack.push_back(c);
    }
  }
  for (Window* w : {s.active, s.focus, s.capture})  // W4
    if (w && find(w->hwnd) != w) return false;
  if (s.active && !isTopLevel(s.active)) return false;
  bool seenNormal = false;  // W2
  for (Window* t : s.desktop->children) {
    if (!(t->exStyle & WS_EX_TOPMOST))
      seenNormal = true;
    else if (seenNormal)
      return false;
  }
  return true;
}

void resetForTests() {
  State& s = state();
  if (!s.ready) return;
  std::vector<HWND> tops;
  for (Window* w : s.desktop->children) tops.push_back(w->hwnd);
  for (HWND h : tops) DestroyWindow(h);
  for (Class* c : s.classes) delete c;
  s.classes.clear();
  resetQueue();
  resetHooks();
  scrollBarReset();
  caretReset();
  Window* d = s.desktop;
  base::handleFree(d->hwnd.value);
  delete d;
  s.desktop = nullptr;
  s.active = s.focus = s.capture = nullptr;
  std::memset(s.keys, 0, sizeof s.keys);
  std::memset(s.asyncKeys, 0, sizeof s.asyncKeys);
  s.lastDownWnd = HWND();
  s.lastDownMsg = 0;
  s.altTap = false;
  s.dirty.clear();
  s.registeredMessages.clear();
  s.wallpaper.reset();
  s.nextTimerId = 1;
  s.cursorShow = 0;
  s.cursorShape = HCURSOR();
  gdi::setScreenSurface(nullptr, 16);
  s.ready = false;
}

}  // namespace user

namespace w16x {

void AddClassInstaller(void (*install)()) {
  auto& all = user::classInstallers();
  for (auto known : all)
    if (known == install) return;
  all.push_back(install);
  if (user::state().ready) install();
}

}  // namespace w16x

namespace w16x {

void SetWindowTask(HWND hwnd, HTASK task) {
  if (Window* top = w16::topLevelOf(user::find(hwnd))) top->task = task;
}

}  // namespace w16x
