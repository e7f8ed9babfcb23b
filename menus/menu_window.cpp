// The least menu window: its title on the entry's colours, its rectangle kept in the entry.
#include "menus/menu_window.h"

#include "funcky/text.h"
#include "shell/globals.h"
#include "shell/instance.h"
#include "win16/gdi.h"
#include "win16/user.h"

namespace corvane::menus {

using namespace w16;

namespace {

// The entry shown by `window` on the current desktop, or null.
shell::DesktopEntry* entryOf(HWND window) {
  shell::GlobalState& g = shell::globals();
  if (!g.currentDesktop) return nullptr;
  for (shell::DesktopEntry& entry : g.currentDesktop->entries)
    if (!entry.isFree() && entry.window == window) return &entry;
  return nullptr;
}

void paint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  const shell::GlobalState& g = shell::globals();
  if (const shell::DesktopEntry* entry = entryOf(window)) {
    const bool parentColours = entry->options & shell::desktop::kUseDesktopColours;
    const bool parentFont = entry->options & shell::desktop::kUseDesktopFont;
    HBRUSH brush = parentColours && g.currentDesktop ? g.currentDesktop->brushHandle : entry->brush;
    HBRUSH own = brush ? HBRUSH() : CreateSolidBrush(entry->background);
    FillRect(dc, &client, brush ? brush : own);
    if (own) DeleteObject(own);
    HFONT font = parentFont && g.currentDesktop ? g.currentDesktop->fontHandle : entry->font;
    HGDIOBJ old = font ? SelectObject(dc, font) : HGDIOBJ();
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, parentColours && g.currentDesktop ? g.currentDesktop->textColour : entry->textColour);
    DrawText(dc, entry->caption.c_str(), -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (font) SelectObject(dc, old);
  }
  EndPaint(window, &ps);
}

LRESULT menuWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      paint(window);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_MOVE:
    case WM_SIZE:
      if (shell::DesktopEntry* entry = entryOf(window)) GetWindowRect(window, &entry->rect);
      break;
    case WM_DESTROY:
      if (shell::DesktopEntry* entry = entryOf(window)) {
        GetWindowRect(window, &entry->rect);
        entry->window = HWND();
      }
      return 0;
    default:
      break;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

bool registerOnce() {
  WNDCLASS existing;
  const HINSTANCE instance = shell::globals().instance;
  if (GetClassInfo(instance, kMenuWindowClass, &existing)) return true;
  WNDCLASS wc;
  wc.style = 0x300B;
  wc.lpfnWndProc = menuWindowProc;
  wc.cbWndExtra = 4;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
  wc.lpszClassName = kMenuWindowClass;
  return RegisterClass(&wc) != 0;
}

}  // namespace

int CreateMenuWindow(std::string_view id, uint16_t entryIndex) {
  shell::GlobalState& g = shell::globals();
  if (id.empty() || id[0] != 'M' || !g.currentDesktop || entryIndex >= g.currentDesktop->entries.size())
    return 0;
  if (!registerOnce()) return 0;
  const RECT rect = g.currentDesktop->entries[entryIndex].rect;
  const std::string caption = g.currentDesktop->entries[entryIndex].caption;
  HWND window =
      CreateWindow(kMenuWindowClass, caption.c_str(), WS_POPUP | WS_BORDER, rect.left, rect.top,
                   rect.right - rect.left, rect.bottom - rect.top, HWND(), HMENU(), g.instance, nullptr);
  if (!window) return 0;
  // Creation may have grown or replaced nothing: the entry is found again by index.
  g.currentDesktop->entries[entryIndex].window = window;
  ShowWindow(window, g.currentDesktop->entries[entryIndex].showState == 2 ? SW_SHOWMINNOACTIVE : SW_SHOWNA);
  return 1;
}

}  // namespace corvane::menus
