// Menu tracking: TrackPopupMenu, menu-bar mode and the system menu share one tracker, a
// nested message loop (it dispatches every message but keys, which it reads itself) with
// the mouse captured by a hidden sink window of class "#32768". Popups are windows of that
// class too. WM_INITMENU starts a tracking, WM_INITMENUPOPUP precedes each popup,
// WM_MENUSELECT follows the selection, WM_MENUCHAR is asked about unknown mnemonics and
// WM_ENTERIDLE(MSGF_MENU) is sent when the queue is empty; the chosen command is posted
// after everything has closed. The window manager's menu hooks are installed here.
//
// Tracking life (one at a time, g_tracker): runTracking() captures the mouse and sends
// WM_INITMENU; its begin step opens the first popup or selects a bar item; Tracker::run()
// follows the input until `done`, set by choose() or by a cancel (Esc, a click outside, the
// loss of the capture or WM_CANCELMODE, WM_QUIT, the owner or a menu going away); then
// runTracking() closes the popups, releases the capture, sends WM_MENUSELECT's close and
// posts the chosen command.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "base/codepage.h"
#include "platform/backend/api/backend.h"
#include "platform/menus/menus_internal.h"
#include "platform/user/menu_hooks.h"
#include "platform/user/wm_testing.h"

using namespace w16;

namespace menus {
namespace {

constexpr char kPopupClass[] = "#32768";
constexpr uint32_t kDoubleClickMs = 500;

w16x::MenuStallHandler g_stallHandler = nullptr;

struct Level {
  HMENU menu;
  HWND window;
  int selected = -1;
};

class Tracker {
 public:
  HWND owner;
  HWND sink;
  bool barMode = false;
  HWND barWindow;
  HMENU bar;
  POINT barOrigin{};  // screen coordinates of the bar's top-left corner
  RECT barScreen{};
  int barSelected = -1;
  bool system = false;  // choices are posted as WM_SYSCOMMAND
  UINT flags = 0;
  bool haveExclude = false;
  RECT exclude{};
  std::vector<Level> levels;
  bool done = false;
  bool chosen = false;
  UINT command = 0;
  bool armed = false;  // a button-up chooses only after a move or a press during the tracking
  POINT startPoint{};
  // A system menu opened by a click on the caption's box: a second click there in the
  // double-click time closes the window, as a double click on the box does.
  bool closeOnSecondClick = false;
  POINT clickPoint{};
  uint32_t clickTime = 0;

  // The owner of the popup windows: the menu's owner, unless that is the desktop.
  HWND windowOwner() const { return owner == GetDesktopWindow() ? HWND() : owner; }

  // ---- levels ------------------------------------------------------------------
  Menu* menuAt(size_t level) { return level < levels.size() ? findMenu(levels[level].menu) : nullptr; }

  void notifySelect(Menu* menu, int index, bool mouse) {
    if (!menu || index < 0 || size_t(index) >= menu->items.size()) return;
    const Item& item = menu->items[size_t(index)];
    UINT f = UINT((item.flags & 0xFF) | MF_HILITE | (mouse ? MF_MOUSESELECT : 0) | (system ? MF_SYSMENU : 0));
    WPARAM w = item.isPopup() ? item.popup.value : item.id;
    SendMessage(owner, WM_MENUSELECT, w, MAKELPARAM(WORD(f), menu->handle.value));
  }

  void paintLevelItem(size_t level, int index, bool selected) {
    Menu* menu = menuAt(level);
    if (!menu || !IsWindow(levels[level].window) || index < 0) return;
    HDC dc = GetDC(levels[level].window);
    paintPopupItem(dc, *menu, index, selected);
    ReleaseDC(levels[level].window, dc);
  }

  void paintBarSelection(int index, bool selected) {
    Menu* menu = findMenu(bar);
    if (!menu || !IsWindow(barWindow) || index < 0) return;
    RECT window;
    GetWindowRect(barWindow, &window);
    HDC dc = GetWindowDC(barWindow);
    paintBarItem(dc, *menu, index, selected,
                 POINT{int16_t(barOrigin.x - window.left), int16_t(barOrigin.y - window.top)});
    ReleaseDC(barWindow, dc);
  }

  void select(size_t level, int index, bool mouse) {
    if (level >= levels.size() || levels[level].selected == index) return;
    paintLevelItem(level, levels[level].selected, false);
    levels[level].selected = index;
    paintLevelItem(level, index, true);
    notifySelect(menuAt(level), index, mouse);
  }

  void selectBar(int index, bool mouse) {
    if (barSelected == index) return;
    paintBarSelection(barSelected, false);
    barSelected = index;
    paintBarSelection(index, true);
    notifySelect(findMenu(bar), index, mouse);
  }

  void closeFrom(size_t level) {
    while (levels.size() > level) {
      HWND window = levels.back().window;
      levels.pop_back();
      if (IsWindow(window)) DestroyWindow(window);
    }
  }

  // Shows `menu` with its top-left corner at `at` (moved back onto the screen; a submenu that
  // does not fit on the right goes to the left of `flipX`).
  bool open(HMENU handle, POINT at, int position, int flipX) {
    SendMessage(owner, WM_INITMENUPOPUP, handle.value, MAKELPARAM(WORD(position), system ? 1 : 0));
    Menu* menu = findMenu(handle);
    if (!menu || !IsWindow(owner) || done || menu->items.empty()) return false;
    SIZE size = layoutPopup(*menu);
    int w = size.cx + 2, h = size.cy + 2;
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    int x = at.x, y = at.y;
    if (x + w > sw) x = flipX >= 0 ? flipX - w : sw - w;
    if (y + h > sh) y = sh - h;
    x = std::max(0, x);
    y = std::max(0, y);
    HWND window = CreateWindowEx(WS_EX_TOPMOST, kPopupClass, "", WS_POPUP, x, y, w, h, windowOwner(), HMENU(),
                                 HINSTANCE(), nullptr);
    if (!window) return false;
    SetWindowLongPtr(window, 0, intptr_t(handle.value));
    levels.push_back(Level{handle, window, -1});
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    return true;
  }

  // Opens the popup of the selected item of `level` (the bar when level is -1).
  bool openSelected(int level, bool selectFirst) {
    Menu* menu = level < 0 ? findMenu(bar) : menuAt(size_t(level));
    int index = level < 0 ? barSelected : levels[size_t(level)].selected;
    if (!menu || index < 0 || size_t(index) >= menu->items.size()) return false;
    const Item& item = menu->items[size_t(index)];
    if (!item.isPopup() || !item.selectable()) return false;
    HMENU popup = item.popup;
    RECT itemRect = item.rect;
    closeFrom(size_t(level + 1));
    POINT at;
    int flipX = -1;
    if (level < 0) {
      at = POINT{int16_t(barOrigin.x + itemRect.left), int16_t(barOrigin.y + itemRect.bottom + 1)};
    } else {
      RECT window;
      GetWindowRect(levels[size_t(level)].window, &window);
      at = POINT{int16_t(window.left + 1 + itemRect.right), int16_t(window.top + 1 + itemRect.top)};
      flipX = window.left + 1 + itemRect.left;
    }
    if (!open(popup, at, index, flipX)) return false;
    if (selectFirst) moveSelection(levels.size() - 1, +1, -1);
    return true;
  }

  // The next selectable-looking (non-separator) item after `from` in direction `step`.
  void moveSelection(size_t level, int step, int from) {
    Menu* menu = menuAt(level);
    if (!menu || menu->items.empty()) return;
    int n = int(menu->items.size());
    int i = from;
    for (int tries = 0; tries < n; ++tries) {
      i = (i + step + n) % n;
      if (!menu->items[size_t(i)].separator()) {
        select(level, i, false);
        return;
      }
    }
  }

  // By handle: a message sent on the way (WM_MENUSELECT, WM_INITMENUPOPUP) may have let the
  // owner change or destroy the menu.
  void choose(HMENU handle, int index) {
    Menu* menu = findMenu(handle);
    if (!menu || index < 0 || size_t(index) >= menu->items.size()) return;
    const Item& item = menu->items[size_t(index)];
    if (!item.selectable() || item.isPopup()) return;
    command = item.id;
    chosen = true;
    done = true;
  }

  // ---- mouse -------------------------------------------------------------------
  struct Hit {
    int level = -2;  // -1: the bar, -2: nowhere
    int index = -1;
  };

  static int itemAt(const Menu& menu, POINT p) {
    for (size_t i = 0; i < menu.items.size(); ++i)
      if (PtInRect(&menu.items[i].rect, p)) return int(i);
    return -1;
  }

  Hit hitTest(POINT pt) {
    for (size_t l = levels.size(); l-- > 0;) {
      RECT window;
      if (!IsWindow(levels[l].window)) continue;
      GetWindowRect(levels[l].window, &window);
      if (!PtInRect(&window, pt)) continue;
      Menu* menu = menuAt(l);
      POINT local{int16_t(pt.x - window.left - 1), int16_t(pt.y - window.top - 1)};
      return Hit{int(l), menu ? itemAt(*menu, local) : -1};
    }
    if (barMode && PtInRect(&barScreen, pt))
      if (Menu* menu = findMenu(bar))
        return Hit{-1, itemAt(*menu, POINT{int16_t(pt.x - barOrigin.x), int16_t(pt.y - barOrigin.y)})};
    return Hit{};
  }

  void mouse(UINT msg, POINT pt) {
    bool down =
        msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK;
    bool up = msg == WM_LBUTTONUP || msg == WM_RBUTTONUP;
    if (msg == WM_MBUTTONDOWN || msg == WM_MBUTTONUP || msg == WM_MBUTTONDBLCLK) return;
    if (down || (msg == WM_MOUSEMOVE && (pt.x != startPoint.x || pt.y != startPoint.y))) armed = true;
    Hit hit = hitTest(pt);
    if (hit.level == -2) {
      if (down && closeOnSecondClick && secondClickOnBox(pt)) return;
      if (down && !(haveExclude && PtInRect(&exclude, pt))) done = true;  // a click outside
      return;
    }
    if (hit.level == -1) {
      Menu* menu = findMenu(bar);
      if (!menu || hit.index < 0) return;
      if (up) {
        if (!menu->items[size_t(hit.index)].isPopup() && armed) choose(menu->handle, hit.index);
        return;
      }
      if (down && hit.index == barSelected && !levels.empty()) {  // a second click closes the bar
        done = true;
        return;
      }
      bool leftDown = (GetKeyState(VK_LBUTTON) & 0x8000) != 0;
      if (hit.index != barSelected && (down || !levels.empty() || leftDown)) {
        closeFrom(0);
        selectBar(hit.index, true);
        openSelected(-1, false);
      } else if (down && levels.empty()) {
        openSelected(-1, false);
      }
      return;
    }
    size_t level = size_t(hit.level);
    Menu* menu = menuAt(level);
    if (!menu) return;
    if (hit.index < 0) return;                                // the border
    bool isPopup = menu->items[size_t(hit.index)].isPopup();  // WM_MENUSELECT may change the menu
    if (up) {
      bool button = msg == WM_LBUTTONUP || (msg == WM_RBUTTONUP && (flags & TPM_RIGHTBUTTON) && !barMode);
      if (button && armed) choose(menu->handle, hit.index);
      return;
    }
    if (levels[level].selected != hit.index) {
      closeFrom(level + 1);
      select(level, hit.index, true);
      if (isPopup) openSelected(int(level), false);
    } else if (isPopup && levels.size() == level + 1) {
      openSelected(int(level), false);
    }
  }

  bool secondClickOnBox(POINT pt) {
    int cx = GetSystemMetrics(SM_CXDOUBLECLK), cy = GetSystemMetrics(SM_CYDOUBLECLK);
    if (std::abs(pt.x - clickPoint.x) > cx / 2 || std::abs(pt.y - clickPoint.y) > cy / 2) return false;
    if (uint32_t(GetMessageTime()) - clickTime > kDoubleClickMs) return false;
    Menu* menu = menuAt(0);
    Menu* owner = nullptr;
    int index = -1;
    if (!menu || !itemOf(menu, SC_CLOSE, MF_BYCOMMAND, &owner, &index) || owner != menu) return false;
    choose(menu->handle, index);
    return done;
  }

  // ---- keyboard ------------------------------------------------------------------
  // The menu the keyboard works on: the deepest popup, else the bar.
  bool onBar() const { return levels.empty(); }

  void escape() {
    if (levels.size() > (barMode ? 0u : 1u)) {
      closeFrom(levels.size() - 1);
      return;
    }
    done = true;
  }

  void barStep(int step) {
    Menu* menu = findMenu(bar);
    if (!menu || menu->items.empty()) return;
    int n = int(menu->items.size());
    bool wasOpen = !levels.empty();
    closeFrom(0);
    selectBar((std::max(barSelected, 0) + step + n) % n, false);
    if (wasOpen) openSelected(-1, true);
  }

  void key(int vk) {
    switch (vk) {
      case VK_ESCAPE:
        escape();
        return;
      case VK_MENU:
      case VK_F10:
        done = true;
        return;
      case VK_UP:
      case VK_DOWN:
        if (onBar()) {
          openSelected(-1, true);
        } else {
          size_t l = levels.size() - 1;
          moveSelection(l, vk == VK_DOWN ? 1 : -1,
                        levels[l].selected < 0 && vk == VK_UP ? 0 : levels[l].selected);
        }
        return;
      case VK_HOME:
      case VK_END:
        if (!onBar()) {
          size_t l = levels.size() - 1;
          Menu* menu = menuAt(l);
          if (menu) moveSelection(l, vk == VK_HOME ? 1 : -1, vk == VK_HOME ? -1 : int(menu->items.size()));
        }
        return;
      case VK_RIGHT:
        if (onBar()) {
          barStep(1);
        } else if (!openSelected(int(levels.size() - 1), true) && barMode) {
          barStep(1);
        }
        return;
      case VK_LEFT:
        if (levels.size() > 1) {
          closeFrom(levels.size() - 1);
        } else if (barMode) {
          barStep(-1);
        }
        return;
      case VK_RETURN:
        if (onBar()) {
          Menu* menu = findMenu(bar);
          if (menu && barSelected >= 0 && !openSelected(-1, true)) choose(bar, barSelected);
        } else {
          size_t l = levels.size() - 1;
          HMENU handle = levels[l].menu;
          int index = levels[l].selected;
          if (index >= 0 && !openSelected(int(l), true)) choose(handle, index);
        }
        return;
      default:
        return;
    }
  }

  void actOn(HMENU menu, int index, bool isBar) {
    if (isBar) {
      closeFrom(0);
      selectBar(index, false);
      if (!openSelected(-1, true)) choose(menu, index);
      return;
    }
    size_t l = levels.size() - 1;
    select(l, index, false);
    if (!openSelected(int(l), true)) choose(menu, index);
  }

  void mnemonic(uint8_t ch) {
    bool isBar = onBar();
    Menu* menu = isBar ? findMenu(bar) : menuAt(levels.size() - 1);
    if (!menu) return;
    char want = char(base::cp1252Upper(ch));
    std::vector<int> matches;
    for (size_t i = 0; i < menu->items.size(); ++i)
      if (!menu->items[i].separator() && mnemonicOf(menu->items[i].text) == want) matches.push_back(int(i));
    int current = isBar ? barSelected : levels.back().selected;
    if (matches.size() == 1) {
      actOn(menu->handle, matches[0], isBar);
    } else if (matches.size() > 1) {  // several: the next one is selected, none is chosen
      auto next = std::upper_bound(matches.begin(), matches.end(), current);
      int index = next == matches.end() ? matches.front() : *next;
      if (isBar)
        selectBar(index, false);
      else
        select(levels.size() - 1, index, false);
    } else {
      UINT f = UINT((isBar ? 0 : MF_POPUP) | (system ? MF_SYSMENU : 0));
      HMENU handle = menu->handle;
      LRESULT answer = SendMessage(owner, WM_MENUCHAR, ch, MAKELPARAM(WORD(f), handle.value));
      menu = findMenu(handle);
      if (!menu) return;
      if (HIWORD(answer) == 2 && LOWORD(answer) < menu->items.size())
        actOn(handle, LOWORD(answer), isBar);
      else if (HIWORD(answer) == 1)
        done = true;
      else
        MessageBeep(0);
    }
  }

  void keyMessage(MSG& m) {
    if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
      int vk = m.wParam;
      bool handled = vk == VK_ESCAPE || vk == VK_MENU || vk == VK_F10 || vk == VK_UP || vk == VK_DOWN ||
                     vk == VK_LEFT || vk == VK_RIGHT || vk == VK_RETURN || vk == VK_HOME || vk == VK_END;
      if (handled)
        key(vk);
      else
        TranslateMessage(&m);  // the character comes back as WM_CHAR or WM_SYSCHAR
    } else if (m.message == WM_CHAR || m.message == WM_SYSCHAR) {
      if (m.wParam > ' ') mnemonic(uint8_t(m.wParam));
    }
  }

  // ---- the loop --------------------------------------------------------------------
  bool stillValid() {
    if (!IsWindow(owner) || GetCapture() != sink) return false;
    if (barMode && !findMenu(bar)) return false;
    for (const Level& l : levels)
      if (!findMenu(l.menu) || !IsWindow(l.window)) return false;
    return barMode || !levels.empty();
  }

  HWND idleWindow() const { return levels.empty() ? sink : levels.back().window; }

  static bool stalled() {
    auto* in = backend::current().input;
    return in && !in->canBlock() && !in->pending() && !user::nextTimerDue();
  }

  void run() {
    bool idled = false;
    while (!done) {
      if (!stillValid()) break;
      MSG m;
      if (PeekMessage(&m, HWND(), 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {  // ends this loop; the outer loop sees it again
          PostQuitMessage(int16_t(m.wParam));
          break;
        }
        if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST)
          keyMessage(m);
        else
          DispatchMessage(&m);  // mouse messages reach the sink, which passes them here
        continue;
      }
      if (!idled) {
        idled = true;
        if (auto* answerer = backend::current().modalIdle)
          if (answerer->idle(idleWindow().value, std::string(), backend::ModalKind::PopupMenu)) continue;
      }
      if (done || !stillValid()) break;
      SendMessage(owner, WM_ENTERIDLE, MSGF_MENU, idleWindow().value);
      if (done || PeekMessage(&m, HWND(), 0, 0, PM_NOREMOVE)) continue;
      if (stalled()) {
        if (g_stallHandler)
          g_stallHandler(owner, levels.empty() ? bar : levels.back().menu);
        else
          WaitMessage();  // reports the stall to whoever listens for it
        break;
      }
      WaitMessage();
    }
  }
};

Tracker* g_tracker = nullptr;

LRESULT popupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCALCSIZE: {
      auto* rc = lparam_as<RECT*>(lParam);
      if (rc) InflateRect(rc, -1, -1);
      return 0;
    }
    case WM_NCPAINT: {
      HDC dc = GetWindowDC(hwnd);
      RECT rc;
      GetWindowRect(hwnd, &rc);
      OffsetRect(&rc, -rc.left, -rc.top);
      HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
      FrameRect(dc, &rc, frame);
      DeleteObject(frame);
      ReleaseDC(hwnd, dc);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      HMENU handle(uint16_t(GetWindowLongPtr(hwnd, 0)));
      if (Menu* menu = findMenu(handle)) {
        int selected = -1;
        if (g_tracker)
          for (const Level& l : g_tracker->levels)
            if (l.window == hwnd) selected = l.selected;
        paintPopup(dc, *menu, selected);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_CANCELMODE:
      if (g_tracker) g_tracker->done = true;
      return 0;
    case WM_MOUSEACTIVATE:
      return 3;  // MA_NOACTIVATE
    default:
      if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST && g_tracker && hwnd == g_tracker->sink) {
        POINT p = MAKEPOINT(lParam);  // the sink's client origin is the screen's
        g_tracker->mouse(msg, p);
        return 0;
      }
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

void installClass() {
  WNDCLASS wc;
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
  wc.lpfnWndProc = popupProc;
  wc.cbWndExtra = 4;
  wc.lpszClassName = kPopupClass;
  RegisterClass(&wc);
}

// Runs a tracking set up in `t` (bar or first popup already chosen by `begin`), then posts
// the command. False when it could not start.
bool runTracking(Tracker& t, HMENU initMenu, const std::function<bool(Tracker&)>& begin) {
  if (g_tracker || !IsWindow(t.owner)) return false;
  w16x::InstallMenus();
  w16x::CancelModeForModal();
  t.sink = CreateWindowEx(0, kPopupClass, "", WS_POPUP, 0, 0, 0, 0, t.windowOwner(), HMENU(), HINSTANCE(),
                          nullptr);
  if (!t.sink) return false;
  GetCursorPos(&t.startPoint);
  g_tracker = &t;
  SetCapture(t.sink);
  SendMessage(t.owner, WM_INITMENU, initMenu.value, 0);
  bool started = !t.done && IsWindow(t.owner) && begin(t);
  if (started) t.run();
  t.closeFrom(0);
  if (t.barMode) t.paintBarSelection(t.barSelected, false);
  if (GetCapture() == t.sink) ReleaseCapture();
  if (IsWindow(t.sink)) DestroyWindow(t.sink);
  g_tracker = nullptr;
  if (IsWindow(t.owner)) {
    SendMessage(t.owner, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
    if (started && t.chosen && IsWindow(t.owner))
      PostMessage(t.owner, t.system ? WM_SYSCOMMAND : WM_COMMAND, t.command, 0);
  }
  return started;
}

// ---- the hooks ---------------------------------------------------------------------------

int hookBarHeight(HMENU handle, int width) {
  Menu* menu = findMenu(handle);
  return menu ? layoutBar(*menu, width) : 0;
}

void hookPaintBar(HWND hwnd, HDC dc, const RECT& bar) {
  Menu* menu = findMenu(GetMenu(hwnd));
  if (!menu) return;
  rememberBarRect(hwnd, bar);
  layoutBar(*menu, bar.right - bar.left);
  int selected =
      g_tracker && g_tracker->barMode && g_tracker->barWindow == hwnd ? g_tracker->barSelected : -1;
  paintBar(dc, *menu, bar, selected);
}

}  // namespace

void enableSystemMenuItems(HWND hwnd, HMENU menu) {
  DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
  bool minimised = IsIconic(hwnd), maximised = IsZoomed(hwnd);
  auto set = [&](UINT id, bool on) {
    EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
  };
  set(SC_RESTORE, minimised || maximised);
  set(SC_MOVE, !maximised);
  set(SC_SIZE, (style & WS_THICKFRAME) && !minimised && !maximised);
  set(SC_MINIMIZE, (style & WS_MINIMIZEBOX) && !minimised);
  set(SC_MAXIMIZE, (style & WS_MAXIMIZEBOX) && !maximised);
}

void trackSystemMenu(HWND hwnd, POINT screen) {
  if (!IsWindow(hwnd) || !(GetWindowLong(hwnd, GWL_STYLE) & WS_SYSMENU)) return;
  HMENU menu = GetSystemMenu(hwnd, FALSE);
  if (!menu) return;
  enableSystemMenuItems(hwnd, menu);
  // Below the caption's box, whether it was clicked or Alt+Space pressed: at the client
  // area's left edge, above the menu bar.
  POINT at{0, 0};
  ClientToScreen(hwnd, &at);
  if (Menu* bar = findMenu(GetMenu(hwnd)); bar && !IsIconic(hwnd)) {
    RECT window, rect = barRectOf(hwnd, bar);
    GetWindowRect(hwnd, &window);
    at.y = int16_t(window.top + rect.top);
  }
  Tracker t;
  t.owner = hwnd;
  t.system = true;
  if (screen.x != -1 || screen.y != -1) {
    t.closeOnSecondClick = true;
    t.clickPoint = screen;
    t.clickTime = uint32_t(GetMessageTime());
  }
  runTracking(t, menu, [&](Tracker& tr) { return tr.open(menu, at, 0, -1); });
}

void trackBar(HWND hwnd, POINT screen, unsigned key) {
  if (!IsWindow(hwnd)) return;
  HMENU handle = GetMenu(hwnd);
  Menu* menu = findMenu(handle);
  if (key == ' ' || !menu || menu->items.empty()) {
    if (key == ' ' || key == 0) trackSystemMenu(hwnd, POINT{-1, -1});
    return;
  }
  RECT bar = barRectOf(hwnd, menu);
  RECT window;
  GetWindowRect(hwnd, &window);
  Tracker t;
  t.owner = hwnd;
  t.barMode = true;
  t.barWindow = hwnd;
  t.bar = handle;
  t.barOrigin = POINT{int16_t(window.left + bar.left), int16_t(window.top + bar.top)};
  t.barScreen = bar;
  OffsetRect(&t.barScreen, window.left, window.top);
  bool mouse = !(screen.x == -1 && screen.y == -1);
  runTracking(t, handle, [&](Tracker& tr) {
    Menu* m = findMenu(tr.bar);
    if (!m) return false;
    if (mouse) {
      tr.armed = true;
      Tracker::Hit hit = tr.hitTest(screen);
      if (hit.level != -1 || hit.index < 0) return false;
      tr.selectBar(hit.index, true);
      tr.openSelected(-1, false);
      return true;
    }
    if (key == 0) {
      tr.selectBar(0, false);
      return true;
    }
    tr.mnemonic(uint8_t(key));  // an unknown letter beeps and leaves menu mode
    if (tr.done) return tr.chosen;
    return tr.barSelected >= 0 || !tr.levels.empty();
  });
}

}  // namespace menus

using namespace menus;

namespace w16 {

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT* rect) {
  Menu* m = findMenu(menu);
  if (!m || !IsWindow(owner) || m->items.empty()) return FALSE;
  Tracker t;
  t.owner = owner;
  t.flags = flags;
  if (rect) {
    t.haveExclude = true;
    t.exclude = *rect;
  }
  return runTracking(
             t, menu,
             [&](Tracker& tr) {
               Menu* shown = findMenu(menu);
               if (!shown) return false;
               SIZE size = layoutPopup(*shown);
               int w = size.cx + 2;
               int left = (flags & TPM_RIGHTALIGN) ? x - w : (flags & TPM_CENTERALIGN) ? x - w / 2 : x;
               return tr.open(menu, POINT{int16_t(left), int16_t(y)}, 0, -1);
             })
             ? TRUE
             : FALSE;
}

}  // namespace w16

namespace w16x {

void InstallMenus() {
  // The class installer outlives a reset of the window manager (it runs again at each start);
  // the hooks are installed again when something replaced them.
  static bool classAdded = false;
  if (!classAdded) {
    classAdded = true;
    AddClassInstaller(installClass);
  }
  if (user::menuHooks().trackBar == trackBar) return;
  user::MenuHooks hooks;
  hooks.barHeight = hookBarHeight;
  hooks.paintBar = hookPaintBar;
  hooks.trackBar = trackBar;
  hooks.trackSystemMenu = trackSystemMenu;
  hooks.windowDestroyed = windowDestroyed;
  user::setMenuHooks(hooks);
}

void SetMenuStallHandler(MenuStallHandler handler) {
  g_stallHandler = handler;
}

w16::BOOL GetTrackedItemRect(w16::HMENU menu, int position, w16::RECT* screen) {
  if (!g_tracker || !screen || position < 0) return FALSE;
  Menu* m = findMenu(menu);
  if (!m || size_t(position) >= m->items.size()) return FALSE;
  for (const Level& l : g_tracker->levels)
    if (l.menu == menu && IsWindow(l.window)) {
      RECT window;
      GetWindowRect(l.window, &window);
      *screen = m->items[size_t(position)].rect;
      OffsetRect(screen, window.left + 1, window.top + 1);
      return TRUE;
    }
  if (g_tracker->barMode && g_tracker->bar == menu) {
    *screen = m->items[size_t(position)].rect;
    OffsetRect(screen, g_tracker->barOrigin.x, g_tracker->barOrigin.y);
    return TRUE;
  }
  return FALSE;
}

w16::HMENU MenuOfPopupWindow(w16::HWND popup) {
  if (!g_tracker) return w16::HMENU();
  for (const Level& l : g_tracker->levels)
    if (l.window == popup) return l.menu;
  if (popup == g_tracker->sink) return g_tracker->barMode ? g_tracker->bar : w16::HMENU();
  return w16::HMENU();
}

int MenuEscapesToClose() {
  if (!g_tracker || g_tracker->done) return 0;
  return int(g_tracker->levels.size()) + (g_tracker->barMode ? 1 : 0);
}

w16::BOOL GetMenuBarRect(w16::HWND hwnd, w16::RECT* bar) {
  Menu* menu = findMenu(GetMenu(hwnd));
  if (!menu || !bar) return FALSE;
  *bar = barRectOf(hwnd, menu);
  return TRUE;
}

w16::BOOL GetMenuBarItemRect(w16::HWND hwnd, int position, w16::RECT* screen) {
  Menu* menu = findMenu(GetMenu(hwnd));
  if (!menu || !screen || position < 0 || size_t(position) >= menu->items.size()) return FALSE;
  RECT bar = barRectOf(hwnd, menu), window;
  GetWindowRect(hwnd, &window);
  *screen = menu->items[size_t(position)].rect;
  OffsetRect(screen, window.left + bar.left, window.top + bar.top);
  return TRUE;
}

}  // namespace w16x
