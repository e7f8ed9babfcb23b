// Input routing: back-end events become keyboard and mouse messages for the focus, the
// capture or the window under the pointer, with activation on click, double-click
// synthesis and merged mouse moves; focus, activation, capture, key state, hooks and the
// session end requested by the back end.
#include <algorithm>
#include <cstdlib>

#include "base/handles.h"
#include "platform/user/wm.h"
#include "platform/user/wm_testing.h"

using namespace w16;

namespace user {
namespace {

w16x::DropHandler dropHandler = nullptr;
w16x::KeyFilter keyFilter = nullptr;

constexpr uint32_t kDoubleClickMs = 500;
constexpr LRESULT MA_ACTIVATEANDEAT = 2;
constexpr LRESULT MA_NOACTIVATE = 3;
constexpr LRESULT MA_NOACTIVATEANDEAT = 4;

WPARAM mouseKeys() {
  State& s = state();
  WPARAM k = 0;
  if (s.asyncKeys[VK_LBUTTON] & 0x80) k |= MK_LBUTTON;
  if (s.asyncKeys[VK_RBUTTON] & 0x80) k |= MK_RBUTTON;
  if (s.asyncKeys[VK_MBUTTON] & 0x80) k |= MK_MBUTTON;
  if (s.asyncKeys[VK_SHIFT] & 0x80) k |= MK_SHIFT;
  if (s.asyncKeys[VK_CONTROL] & 0x80) k |= MK_CONTROL;
  return k;
}

void enqueue(const MSG& m) {
  State& s = state();
  noteArrival();
  if (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE) {
    if (!s.input.empty() && s.input.back().message == m.message && s.input.back().hwnd == m.hwnd) {
      s.input.back() = m;  // consecutive moves merge
      return;
    }
  }
  s.input.push_back(m);
}

// The top-level window under pt and the window that takes the mouse there.
Window* mouseTarget(POINT pt, Window** topOut) {
  State& s = state();
  *topOut = nullptr;
  std::vector<HWND> tops;
  for (Window* t : s.desktop->children) tops.push_back(t->hwnd);
  for (HWND th : tops) {
    Window* t = find(th);
    if (!t || !(t->style & WS_VISIBLE) || !t->rect.contains(pt.x, pt.y)) continue;
    LRESULT ht = SendMessage(th, WM_NCHITTEST, 0, MAKELPARAM(WORD(pt.x), WORD(pt.y)));
    if ((t = find(th)) == nullptr) return nullptr;
    if (int16_t(ht) == HTTRANSPARENT) continue;
    *topOut = t;
    if (t->style & WS_DISABLED) return nullptr;
    return find(WindowFromPoint(pt));
  }
  return s.desktop;
}

UINT buttonMessage(backend::MouseButton b, bool down) {
  switch (b) {
    case backend::MouseButton::Left:
      return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case backend::MouseButton::Right:
      return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    default:
      return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
  }
}

int buttonVk(backend::MouseButton b) {
  switch (b) {
    case backend::MouseButton::Left:
      return VK_LBUTTON;
    case backend::MouseButton::Right:
      return VK_RBUTTON;
    default:
      return VK_MBUTTON;
  }
}

// An enabled owned popup of w (the modal dialog a disabled owner waits for).
Window* enabledPopupOf(Window* w) {
  for (Window* t : state().desktop->children)
    if (t->owner == w && (t->style & WS_VISIBLE) && !(t->style & WS_DISABLED)) return t;
  return nullptr;
}

void routeMouse(const backend::InputEvent& ev) {
  State& s = state();
  POINT pt{int16_t(ev.x), int16_t(ev.y)};
  s.cursor = pt;
  bool isButton = ev.kind == backend::EventKind::MouseButton;
  if (isButton) {
    int vk = buttonVk(ev.button);
    s.asyncKeys[vk] = ev.down ? uint8_t(s.asyncKeys[vk] | 0x80) : uint8_t(s.asyncKeys[vk] & 0x7F);
  }
  UINT msg = isButton ? buttonMessage(ev.button, ev.down) : UINT(WM_MOUSEMOVE);
  MSG m;
  m.time = now();
  m.pt = pt;

  Window* target = s.capture;
  int ht = HTCLIENT;
  if (!target) {
    Window* top = nullptr;
    target = mouseTarget(pt, &top);
    if (!target) {
      if (top && isButton && ev.down) {  // a click on a disabled window: its modal popup takes over
        MessageBeep(0);
        if (Window* popup = enabledPopupOf(top)) activate(popup, WA_ACTIVE);
      }
      return;
    }
    ht = int16_t(SendMessage(target->hwnd, WM_NCHITTEST, 0, MAKELPARAM(WORD(pt.x), WORD(pt.y))));
    if ((target = find(target->hwnd)) == nullptr) return;
    SendMessage(target->hwnd, WM_SETCURSOR, target->hwnd.value, MAKELPARAM(WORD(ht), WORD(msg)));
    if ((target = find(target->hwnd)) == nullptr) return;
  }
  if (isButton && ev.down && !s.capture && target != s.desktop) {
    Window* top = topOf(target);
    if (top && top != s.active) {
      HWND th = target->hwnd, toph = top->hwnd;
      LRESULT ma = SendMessage(th, WM_MOUSEACTIVATE, toph.value, MAKELPARAM(WORD(ht), WORD(msg)));
      if (ma != MA_NOACTIVATE && ma != MA_NOACTIVATEANDEAT && (top = find(toph)) != nullptr)
        activate(top, WA_CLICKACTIVE);
      if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) return;
      if ((target = find(th)) == nullptr) return;
    }
  }
  bool client = s.capture || ht == HTCLIENT;
  if (client) {
    m.hwnd = target->hwnd;
    m.message = msg;
    m.wParam = mouseKeys();
    m.lParam = MAKELPARAM(WORD(pt.x - target->client.left), WORD(pt.y - target->client.top));
  } else {
    m.hwnd = target->hwnd;
    m.message = msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    m.wParam = WPARAM(ht);
    m.lParam = MAKELPARAM(WORD(pt.x), WORD(pt.y));
  }
  if (isButton && ev.down) {
    // Non-client double clicks are always reported, and so are those on an icon.
    bool dblStyle = !client || (target->cls->wc.style & CS_DBLCLKS) || (target->style & WS_MINIMIZE);
    int cx = GetSystemMetrics(SM_CXDOUBLECLK), cy = GetSystemMetrics(SM_CYDOUBLECLK);
    bool dbl = dblStyle && s.lastDownWnd == target->hwnd && s.lastDownMsg == m.message &&
               m.time - s.lastDownTime <= kDoubleClickMs && std::abs(pt.x - s.lastDownPt.x) <= cx / 2 &&
               std::abs(pt.y - s.lastDownPt.y) <= cy / 2;
    if (dbl) {
      s.lastDownWnd = HWND();
      s.lastDownMsg = 0;
      m.message += 2;  // xBUTTONDOWN -> xBUTTONDBLCLK
    } else {
      s.lastDownWnd = target->hwnd;
      s.lastDownMsg = m.message;
      s.lastDownTime = m.time;
      s.lastDownPt = pt;
    }
  }
  enqueue(m);
}

void routeKey(const backend::InputEvent& ev) {
  if (keyFilter && keyFilter(ev.vk, ev.scan, ev.extended, ev.down)) return;
  State& s = state();
  uint8_t vk = ev.vk;
  bool wasDown = (s.asyncKeys[vk] & 0x80) != 0;
  if (ev.down) {
    if (!wasDown) s.asyncKeys[vk] ^= 1;
    s.asyncKeys[vk] |= 0x80;
  } else {
    s.asyncKeys[vk] &= 0x7F;
  }
  bool alt = (s.asyncKeys[VK_MENU] & 0x80) || vk == VK_MENU;
  bool ctrl = (s.asyncKeys[VK_CONTROL] & 0x80) != 0;
  bool sys = (alt && !ctrl) || vk == VK_F10;
  Window* target = s.focus ? s.focus : s.active;
  if (!target) return;
  if (!s.focus) sys = true;  // no focus: the active window sees system keys
  MSG m;
  m.hwnd = target->hwnd;
  m.message = ev.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  m.wParam = vk;
  uint32_t l = 1u | (uint32_t(ev.scan) << 16);
  if (ev.extended) l |= 1u << 24;
  if (alt && sys) l |= 1u << 29;
  if (ev.down ? (wasDown || ev.repeat) : true) l |= 1u << 30;
  if (!ev.down) l |= 1u << 31;
  m.lParam = LPARAM(l);
  m.time = now();
  m.pt = s.cursor;
  s.input.push_back(m);
  noteArrival();
  if (ev.down && ev.ch) {
    s.lastKeyMsg = m;
    s.lastKeyChar = ev.ch;
    s.lastKeyHasChar = true;
  }
}

void sessionEnd() {
  if (w16x::RunSessionEnd()) PostQuitMessage(0);
}

// The character a key makes on the US layout (headless input without an attached one).
uint8_t usLayoutChar(uint8_t vk, bool shift, bool caps) {
  if (vk >= 'A' && vk <= 'Z') return uint8_t((shift != caps) ? vk : vk + 32);
  static const char digits[] = "0123456789", shifted[] = ")!@#$%^&*(";
  if (vk >= '0' && vk <= '9') return uint8_t(shift ? shifted[vk - '0'] : digits[vk - '0']);
  switch (vk) {
    case VK_SPACE:
      return ' ';
    case VK_RETURN:
      return '\r';
    case VK_BACK:
      return 8;
    case VK_TAB:
      return '\t';
    case VK_ESCAPE:
      return 27;
    case 0xBA:
      return shift ? ':' : ';';
    case 0xBB:
      return shift ? '+' : '=';
    case 0xBC:
      return shift ? '<' : ',';
    case 0xBD:
      return shift ? '_' : '-';
    case 0xBE:
      return shift ? '>' : '.';
    case 0xBF:
      return shift ? '?' : '/';
    case 0xC0:
      return shift ? '~' : '`';
    case 0xDB:
      return shift ? '{' : '[';
    case 0xDC:
      return shift ? '|' : '\\';
    case 0xDD:
      return shift ? '}' : ']';
    case 0xDE:
      return shift ? '"' : '\'';
    default:
      break;
  }
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return uint8_t('0' + vk - VK_NUMPAD0);
  return 0;
}

}  // namespace

void routeEvent(const backend::InputEvent& ev) {
  ensureInit();
  switch (ev.kind) {
    case backend::EventKind::Key:
      routeKey(ev);
      break;
    case backend::EventKind::MouseMove:
    case backend::EventKind::MouseButton:
      routeMouse(ev);
      break;
    case backend::EventKind::FocusLost:
      std::fill(std::begin(state().asyncKeys), std::end(state().asyncKeys), 0);
      break;
    case backend::EventKind::Quit:
      sessionEnd();
      break;
    case backend::EventKind::DropFiles:  // dropped files are the shell module's (HDROP)
      if (dropHandler) dropHandler(ev.files, POINT{int16_t(ev.x), int16_t(ev.y)});
      break;
    case backend::EventKind::Idle:
      break;
  }
}

bool routeOne() {
  auto* in = backend::current().input;
  if (!in || !in->pending()) return false;
  backend::InputEvent ev = in->wait(now());
  // An event was taken even when it routes nothing: it may be the wake-up of a post made
  // after the caller looked at the posts, so the caller must look again before it waits.
  if (ev.kind == backend::EventKind::Idle) return true;
  routeEvent(ev);
  // Moves that follow each other merge into the last one (enqueue replaces the tail), so
  // a burst of moves is taken together; routing stops after the first event of another kind.
  while (ev.kind == backend::EventKind::MouseMove && in->pending()) {
    ev = in->wait(now());
    if (ev.kind == backend::EventKind::Idle) break;
    routeEvent(ev);
  }
  return true;
}

void applyKeyState(const MSG& m) {
  State& s = state();
  UINT k = m.message;
  if (k == WM_KEYDOWN || k == WM_SYSKEYDOWN) {
    uint8_t vk = uint8_t(m.wParam);
    // Alt pressed and released alone enters the menu bar (DefWindowProc's WM_SYSKEYUP).
    if (vk == VK_MENU) {
      if (!(s.keys[vk] & 0x80)) s.altTap = true;
    } else {
      s.altTap = false;
    }
    if (!(s.keys[vk] & 0x80)) s.keys[vk] ^= 1;
    s.keys[vk] |= 0x80;
  } else if (k == WM_KEYUP || k == WM_SYSKEYUP) {
    s.keys[uint8_t(m.wParam)] &= 0x7F;
  } else if (k >= WM_LBUTTONDOWN && k <= WM_MBUTTONDBLCLK) {
    s.altTap = false;
    int rel = k - WM_LBUTTONDOWN;
    int vk = rel < 3 ? VK_LBUTTON : rel < 6 ? VK_RBUTTON : VK_MBUTTON;
    if (rel % 3 == 1)
      s.keys[vk] &= 0x7F;
    else
      s.keys[vk] |= 0x80;
  }
}

void activate(Window* w, WPARAM how) {
  State& s = state();
  Window* old = s.active;
  if (old == w) return;
  HWND oldH = old ? old->hwnd : HWND();
  HWND newH = w ? w->hwnd : HWND();
  s.active = w;
  if (old && find(oldH)) {
    SendMessage(oldH, WM_NCACTIVATE, FALSE, 0);
    if (find(oldH))
      SendMessage(oldH, WM_ACTIVATE, WA_INACTIVE, MAKELPARAM(newH.value, IsIconic(oldH) ? 1 : 0));
  }
  if (!w || !find(newH) || s.active != w) return;
  if (w->parent && !w->parent->children.empty() && w->parent->children.front() != w) {
    // Coming to the top uncovers parts of it: SetWindowPos repaints them.
    SetWindowPos(newH, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (!find(newH) || s.active != w) return;
  }
  SendMessage(newH, WM_NCACTIVATE, TRUE, 0);
  if (find(newH) && s.active == w)
    SendMessage(newH, WM_ACTIVATE, how, MAKELPARAM(oldH.value, IsIconic(newH) ? 1 : 0));
}

void callShellHooks(int code, HWND hwnd) {
  for (const Hook& h : state().hooks)
    if (h.type == WH_SHELL) {
      h.proc(code, hwnd.value, 0);
      return;  // the chain continues through CallNextHookEx
    }
}

void callJournalHooks(const MSG& msg) {
  EVENTMSG ev;
  ev.message = msg.message;
  ev.time = msg.time;
  if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
    ev.paramL = UINT(msg.wParam | ((HIWORD(msg.lParam) & 0xFF) << 8));
    ev.paramH = UINT(LOWORD(msg.lParam));
  } else {
    ev.paramL = UINT(msg.pt.x);
    ev.paramH = UINT(msg.pt.y);
  }
  for (const Hook& h : state().hooks)
    if (h.type == WH_JOURNALRECORD) {
      h.proc(HC_ACTION, 0, lparam_from(&ev));
      return;
    }
}

void resetHooks() {
  State& s = state();
  for (const Hook& h : s.hooks) base::handleFree(h.handle.value);
  s.hooks.clear();
}

size_t liveHookCount() {
  return state().hooks.size();
}

}  // namespace user

using namespace user;

namespace w16 {

HWND SetCapture(HWND hwnd) {
  State& s = state();
  HWND old = s.capture ? s.capture->hwnd : HWND();
  Window* w = find(hwnd);
  if (w) s.capture = w;
  return old;
}

void ReleaseCapture() {
  state().capture = nullptr;
}

HWND GetCapture() {
  Window* c = state().capture;
  return c ? c->hwnd : HWND();
}

HWND SetFocus(HWND hwnd) {
  State& s = state();
  Window* old = s.focus;
  HWND oldH = old ? old->hwnd : HWND();
  Window* w = hwnd ? find(hwnd) : nullptr;
  if (hwnd && (!w || (w->style & WS_DISABLED))) return HWND();
  if (w == old) return oldH;
  if (w) {
    Window* top = topOf(w);
    if (top != s.active) {
      activate(top, WA_ACTIVE);
      if (!find(hwnd)) return HWND();
      if (s.focus == w) return oldH;
      old = s.focus;
      oldH = old ? old->hwnd : HWND();
    }
  }
  s.focus = w;
  if (old && find(oldH)) SendMessage(oldH, WM_KILLFOCUS, hwnd.value, 0);
  if (w && find(hwnd) && s.focus == w) SendMessage(hwnd, WM_SETFOCUS, oldH.value, 0);
  return oldH;
}

HWND GetFocus() {
  Window* f = state().focus;
  return f ? f->hwnd : HWND();
}

HWND SetActiveWindow(HWND hwnd) {
  State& s = state();
  HWND old = s.active ? s.active->hwnd : HWND();
  Window* w = find(hwnd);
  if (!w) return HWND();
  activate(topOf(w), WA_ACTIVE);
  return old;
}

HWND GetActiveWindow() {
  Window* a = state().active;
  return a ? a->hwnd : HWND();
}

int16_t GetKeyState(int vk) {
  uint8_t k = state().keys[uint8_t(vk)];
  return int16_t(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

int16_t GetAsyncKeyState(int vk) {
  return int16_t((state().asyncKeys[uint8_t(vk)] & 0x80) ? 0x8000 : 0);
}

void GetKeyboardState(BYTE* state256) {
  if (state256) std::copy(std::begin(state().keys), std::end(state().keys), state256);
}

void GetCursorPos(POINT* pt) {
  if (pt) *pt = state().cursor;
}

void SetCursorPos(int x, int y) {
  ensureInit();
  State& s = state();
  s.cursor =
      POINT{int16_t(std::clamp(x, 0, s.screen.width - 1)), int16_t(std::clamp(y, 0, s.screen.height - 1))};
  if (auto* d = backend::current().display) d->warpPointer(s.cursor.x, s.cursor.y);
}

HCURSOR SetCursor(HCURSOR cursor) {
  State& s = state();
  HCURSOR old = s.cursorShape;
  if (cursor == old) return old;
  s.cursorShape = cursor;
  if (auto* d = backend::current().display) {
    if (const gdi::IconImage* img = cursor ? gdi::cursorImage(cursor) : nullptr) {
      std::vector<uint32_t> argb(size_t(img->width) * size_t(img->height));
      for (int y = 0; y < img->height; ++y)
        for (int x = 0; x < img->width; ++x) {
          size_t i = size_t(y) * size_t(img->width) + size_t(x);
          bool keep = img->andMask[i] != 0;
          uint32_t px = img->image.at(x, y);
          argb[i] = keep ? (px ? 0xFF000000u | (~px & 0xFFFFFF) : 0) : (0xFF000000u | px);
        }
      d->setCursor(img->width, img->height, argb, img->hotX, img->hotY);
    } else {
      d->setCursor(0, 0, {}, 0, 0);
    }
  }
  return old;
}

int ShowCursor(BOOL show) {
  State& s = state();
  s.cursorShow += show ? 1 : -1;
  if (auto* d = backend::current().display) d->showCursor(s.cursorShow >= 0);
  return s.cursorShow;
}

// The back end's bell; without one (or without a back end) nothing sounds.
void MessageBeep(UINT type) {
  if (backend::Bell* bell = backend::current().bell) bell->ring(type);
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  State& s = state();
  uint8_t ch = 0;
  const MSG& k = s.lastKeyMsg;
  if (s.lastKeyHasChar && k.hwnd == msg->hwnd && k.wParam == msg->wParam && k.lParam == msg->lParam &&
      k.time == msg->time) {
    ch = s.lastKeyChar;
  } else {
    bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
    ch = usLayoutChar(uint8_t(msg->wParam), shift, caps);
    if (ch && (GetKeyState(VK_CONTROL) & 0x8000) && msg->wParam >= 'A' && msg->wParam <= 'Z')
      ch = uint8_t(msg->wParam - 'A' + 1);
  }
  if (!ch) return FALSE;
  PostMessage(msg->hwnd, msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, ch, msg->lParam);
  return TRUE;
}

// ---- hooks ------------------------------------------------------------------------

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE, HTASK) {
  if (!proc || (idHook != WH_JOURNALRECORD && idHook != WH_SHELL)) return HHOOK();
  State& s = state();
  uint16_t v = base::handleAllocate(base::HandleKind::Hook, nullptr);
  if (!v) return HHOOK();
  s.hooks.insert(s.hooks.begin(), Hook{HHOOK(v), idHook, proc});
  return HHOOK(v);
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  State& s = state();
  auto it = std::find_if(s.hooks.begin(), s.hooks.end(), [&](const Hook& h) { return h.handle == hook; });
  if (it == s.hooks.end()) return FALSE;
  s.hooks.erase(it);
  base::handleFree(hook.value);
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  State& s = state();
  auto it = std::find_if(s.hooks.begin(), s.hooks.end(), [&](const Hook& h) { return h.handle == hook; });
  if (it == s.hooks.end()) return 0;
  int type = it->type;
  for (++it; it != s.hooks.end(); ++it)
    if (it->type == type) return it->proc(code, wParam, lParam);
  return 0;
}

}  // namespace w16

namespace w16x {

void CancelModeForModal() {
  w16::HWND c = w16::GetCapture();
  if (c) w16::SendMessage(c, w16::WM_CANCELMODE, 0, 0);
  w16::ReleaseCapture();
}

void JournalSystemModal(bool on) {
  for (const user::Hook& h : user::state().hooks)
    if (h.type == w16::WH_JOURNALRECORD) {
      h.proc(on ? w16::HC_SYSMODALON : w16::HC_SYSMODALOFF, 0, 0);
      return;
    }
}

}  // namespace w16x

namespace w16x {

BOOL RunSessionEnd() {
  user::ensureInit();
  std::vector<HWND> tops;
  for (Window* t : user::state().desktop->children) tops.push_back(t->hwnd);
  for (size_t i = 0; i < tops.size(); ++i) {
    if (!IsWindow(tops[i]) || SendMessage(tops[i], WM_QUERYENDSESSION, 0, 0) != 0) continue;
    for (size_t j = 0; j < i; ++j)
      if (IsWindow(tops[j])) SendMessage(tops[j], WM_ENDSESSION, FALSE, 0);
    return FALSE;
  }
  for (HWND h : tops)
    if (IsWindow(h)) SendMessage(h, WM_ENDSESSION, TRUE, 0);
  return TRUE;
}

void SetDropHandler(DropHandler handler) {
  user::dropHandler = handler;
}

void SetKeyFilter(KeyFilter filter) {
  user::keyFilter = filter;
}

}  // namespace w16x
