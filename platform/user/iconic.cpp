// Iconic windows: where a minimised window's icon goes (its own minimised position, or the
// next free slot from the bottom left of its parent), ArrangeIconicWindows, and the icon
// title: a "#32772" window owned by the icon that shows the caption below it. The title
// lives while the window is minimised; it activates and restores the icon it belongs to.
#include <algorithm>

#include "platform/user/wm.h"

using namespace w16;

namespace user {
namespace {

constexpr const char* kIconTitleClass = "#32772";
constexpr int kTitleGap = 2;  // pixels between an icon and its title

int spacingX() {
  return GetSystemMetrics(SM_CXICONSPACING);
}
int spacingY() {
  return GetSystemMetrics(SM_CYICONSPACING);
}

// The icon's top-left in slot `n` (0 = bottom left, filling rows to the right, then upward).
POINT slotPosition(const gdi::Rect& parent, int n) {
  int perRow = std::max(1, (parent.right - parent.left) / spacingX());
  int column = n % perRow, row = n / perRow;
  int x = column * spacingX() + (spacingX() - GetSystemMetrics(SM_CXICON)) / 2;
  int y = (parent.bottom - parent.top) - (row + 1) * spacingY() + kTitleGap * 2;
  return POINT{int16_t(x), int16_t(y)};
}

Window* ownerIcon(HWND title) {
  HWND owner = GetWindow(title, GW_OWNER);
  return find(owner);
}

LRESULT iconTitleProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_MOUSEACTIVATE:
      return 3;  // MA_NOACTIVATE: the icon is activated instead
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      if (Window* icon = ownerIcon(hwnd)) SetActiveWindow(icon->hwnd);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (Window* icon = ownerIcon(hwnd)) SendMessage(icon->hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT fills the whole title
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      Window* icon = ownerIcon(hwnd);
      bool active = icon && state().active == icon;
      RECT rc;
      GetClientRect(hwnd, &rc);
      HBRUSH back = CreateSolidBrush(GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_BACKGROUND));
      FillRect(dc, &rc, back);
      DeleteObject(back);
      if (icon) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
        DrawText(dc, icon->text.c_str(), -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_NCDESTROY:
      for (Window* t : state().desktop->children)
        if (t->iconTitle == hwnd) t->iconTitle = HWND();
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// The title's rectangle in the icon's parent coordinates: centred below the icon, as wide
// as the caption (at most one slot).
RECT titleRect(Window* icon, HWND title) {
  HDC dc = GetDC(title);
  SIZE size{0, 0};
  if (!icon->text.empty()) GetTextExtentPoint(dc, icon->text.c_str(), int(icon->text.size()), &size);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  ReleaseDC(title, dc);
  int width = std::min<int>(size.cx + 4, spacingX() - 2);
  width = std::max(width, 4);
  gdi::Rect pc = parentClient(icon);
  int cx = (icon->rect.left + icon->rect.right) / 2 - pc.left;
  int top = icon->rect.bottom - pc.top + kTitleGap;
  return RECT{int16_t(cx - width / 2), int16_t(top), int16_t(cx - width / 2 + width),
              int16_t(top + tm.tmHeight + 2)};
}

}  // namespace

void registerIconTitleClass() {
  WNDCLASS wc;
  wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
  wc.lpfnWndProc = iconTitleProc;
  wc.lpszClassName = kIconTitleClass;
  RegisterClass(&wc);
}

POINT iconSlot(Window* w) {
  if (w->minPos.x != -1 || w->minPos.y != -1) return w->minPos;
  gdi::Rect pc = parentClient(w);
  int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
  for (int n = 0; n < 4096; ++n) {
    POINT p = slotPosition(pc, n);
    gdi::Rect slot = gdi::Rect{p.x, p.y, p.x + cx, p.y + cy}.offset(pc.left, pc.top);
    bool taken = false;
    for (Window* sib : w->parent->children)
      if (sib != w && (sib->style & WS_MINIMIZE) && (sib->style & WS_VISIBLE) &&
          !sib->rect.intersect(slot).empty())
        taken = true;
    if (!taken) return p;
  }
  return slotPosition(pc, 0);
}

void iconTitleFollow(Window* w) {
  if (!w->iconTitle || !IsWindow(w->iconTitle)) return;
  HWND title = w->iconTitle;
  RECT r = titleRect(w, title);
  SetWindowPos(title, HWND(), r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(title, nullptr, TRUE);
}

void iconTitleShow(Window* w, bool show) {
  if (!(w->style & WS_MINIMIZE) || !isTopLevel(w)) return;
  if (!w->iconTitle && show) {
    // Owned by the icon, so it goes with it and stays above it.
    HWND icon = w->hwnd;
    HWND title =
        CreateWindowEx(0, kIconTitleClass, "", WS_POPUP, 0, 0, 1, 1, icon, HMENU(), HINSTANCE(), nullptr);
    if (!(w = find(icon)) || !title) return;
    w->iconTitle = title;
    iconTitleFollow(w);
  }
  if (w->iconTitle) ShowWindow(w->iconTitle, show ? SW_SHOWNOACTIVATE : SW_HIDE);
}

void iconTitleDestroy(Window* w) {
  HWND title = w->iconTitle;
  w->iconTitle = HWND();
  if (title) DestroyWindow(title);
}

}  // namespace user

using namespace user;

namespace w16 {

UINT ArrangeIconicWindows(HWND parent) {
  Window* p = findOrDesktop(parent);
  if (!p) return 0;
  std::vector<HWND> icons;
  for (Window* c : p->children)
    if ((c->style & WS_MINIMIZE) && (c->style & WS_VISIBLE)) icons.push_back(c->hwnd);
  // Left to right, then bottom to top, in the order the icons stand now.
  std::stable_sort(icons.begin(), icons.end(), [](HWND a, HWND b) {
    Window *x = find(a), *y = find(b);
    if (x->rect.top / spacingY() != y->rect.top / spacingY()) return x->rect.top > y->rect.top;
    return x->rect.left < y->rect.left;
  });
  gdi::Rect pc = p->client;
  int n = 0;
  for (HWND h : icons) {
    POINT at = slotPosition(pc, n++);
    SetWindowPos(h, HWND(), at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return icons.empty() ? 0 : UINT(spacingY());
}

}  // namespace w16
