// Shared UI helpers: tool-window placement, window types, idle helpers and utilities.
#include "shell/uihelpers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/bytes.h"
#include "funcky/funcky.h"
#include "shell/display.h"
#include "shell/globals.h"
#include "shell/services.h"
#include "win16/dialogs.h"
#include "win16/kernel.h"
#include "win16/menus.h"

namespace shell {

using namespace w16;

namespace {

// The two program-wide times of IdleYield.
struct IdleTimes {
  DWORD lastSlice = 0;
  DWORD lastPost = 0;
};
IdleTimes& idleTimes() {
  static IdleTimes times;
  return times;
}

HCURSOR showHourglass() {
  return SetCursor(LoadCursor(HINSTANCE(), IDC_WAIT));
}

}  // namespace

int SaveWindowPlacement(HWND window, std::span<uint8_t> block) {
  using namespace winstate;
  if (block.size() < kPlacementSize) return 0;
  auto bytes = base::asBytes(block.data(), block.size());
  RECT rect;
  GetWindowRect(window, &rect);
  base::putU16(bytes, kLength, kPlacementSize);
  base::putU16(bytes, kFlags, 1);  // WPF_SETMINPOSITION
  if (IsIconic(window)) {
    base::putU16(bytes, kShowCommand, SW_SHOWMINIMIZED);
    base::putI16(bytes, kMinPosition, rect.left);
    base::putI16(bytes, kMinPosition + 2, rect.top);
  } else if (IsZoomed(window)) {
    base::putU16(bytes, kShowCommand, SW_SHOWMAXIMIZED);
  } else {
    base::putU16(bytes, kShowCommand, SW_SHOWNORMAL);
    base::putI16(bytes, kNormalRect, rect.left);
    base::putI16(bytes, kNormalRect + 2, rect.top);
    base::putI16(bytes, kNormalRect + 4, rect.right);
    base::putI16(bytes, kNormalRect + 6, rect.bottom);
  }
  return 1;
}

WINDOWPLACEMENT ReadWindowPlacement(std::span<const uint8_t> block) {
  using namespace winstate;
  WINDOWPLACEMENT placement;
  if (block.size() < kPlacementSize) return placement;
  auto bytes = base::asBytes(block.data(), block.size());
  placement.length = base::getU16(bytes, kLength);
  placement.flags = base::getU16(bytes, kFlags);
  placement.showCmd = base::getU16(bytes, kShowCommand);
  placement.ptMinPosition = {base::getI16(bytes, kMinPosition), base::getI16(bytes, kMinPosition + 2)};
  placement.ptMaxPosition = {base::getI16(bytes, kMaxPosition), base::getI16(bytes, kMaxPosition + 2)};
  placement.rcNormalPosition = {base::getI16(bytes, kNormalRect), base::getI16(bytes, kNormalRect + 2),
                                base::getI16(bytes, kNormalRect + 4), base::getI16(bytes, kNormalRect + 6)};
  return placement;
}

void ClampRectToScreen(POINT point, RECT* rect) {
  const int width = rect->right - rect->left, height = rect->bottom - rect->top;
  int left = point.x, top = point.y;
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  if (left + width > screenWidth) left = screenWidth - width;
  if (top + height > screenHeight) top = screenHeight - height;
  SetRect(rect, left, top, left + width, top + height);
}

uint32_t GetWindowType(HWND window) {
  GlobalState& g = globals();
  g.windowTypeAnswer = 0;
  if (!window || !IsWindow(window)) return 0;
  const LRESULT reply = SendMessage(window, WM_COMMAND, g.windowTypeMessage, 0);
  return reply ? static_cast<uint32_t>(reply) : g.windowTypeAnswer;
}

void IdleYield(HWND window) {
  IdleTimes& times = idleTimes();
  const DWORD now = GetCurrentTime();
  MSG msg;
  if (!InSendMessage() && now - times.lastSlice > 1 && !PeekMessage(&msg, HWND(), 0, 0, PM_NOREMOVE)) {
    RunSchedulerSlice();
    times.lastSlice = GetCurrentTime();
  }
  if (now - times.lastPost > 10) {
    times.lastPost = now;
    if (window) PostMessage(window, WM_COMMAND, 0, 0);
  }
}

// Waits on the message queue with a timer at the end, so the wait sleeps (and a virtual
// clock moves on to the deadline) instead of spinning; script slices run at every wake.
void DelayUntilInput(int milliseconds) {
  HCURSOR previous = showHourglass();
  const DWORD end = GetCurrentTime() + static_cast<DWORD>(milliseconds);
  const UINT timer = milliseconds > 0 ? SetTimer(HWND(), 0, static_cast<UINT>(milliseconds), nullptr) : 0;
  while (static_cast<int32_t>(GetCurrentTime() - end) < 0) {
    RunSchedulerSlice();
    MSG msg;
    if (PeekMessage(&msg, HWND(), WM_KEYFIRST, WM_KEYLAST, PM_REMOVE) ||
        PeekMessage(&msg, HWND(), WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
      if (msg.message == WM_KEYDOWN || msg.message == WM_RBUTTONDOWN || msg.message == WM_MBUTTONDOWN) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        break;
      }
      continue;
    }
    if (static_cast<int32_t>(GetCurrentTime() - end) < 0) WaitMessage();
  }
  if (timer) KillTimer(HWND(), timer);
  SetCursor(previous);
}

// The block's handle is kept in front of the bytes handed out (the platform has no
// handle-from-pointer lookup); 16 bytes keep the caller's bytes aligned.
constexpr size_t kGlobalHead = 16;

void* AllocGlobalBuf(uint32_t bytes) {
  if (bytes > UINT32_MAX - kGlobalHead) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes + kGlobalHead);
  if (!block) return nullptr;
  auto* base = static_cast<uint8_t*>(GlobalLock(block));
  if (!base) {
    GlobalFree(block);
    return nullptr;
  }
  std::memcpy(base, &block.value, sizeof block.value);
  return base + kGlobalHead;
}

void FreeGlobalBuf(void* pointer) {
  if (!pointer) return;
  HGLOBAL block;
  std::memcpy(&block.value, static_cast<uint8_t*>(pointer) - kGlobalHead, sizeof block.value);
  GlobalUnlock(block);
  GlobalFree(block);
}

char* DupString(const char* text) {
  if (!text) return nullptr;
  const size_t size = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(funcky::farAlloc(static_cast<uint32_t>(size)));
  if (copy) std::memcpy(copy, text, size);
  return copy;
}

int SplitString(char* text, char separator) {
  if (!text || !*text) return -1;
  int count = 0;
  for (char* p = text; *p; ++p)
    if (*p == separator) {
      *p = '\0';
      ++count;
    }
  return count - 1;
}

namespace {

struct InstanceSearch {
  HINSTANCE instance;
  HWND found;
};

BOOL GETWINFROMINSTCB(HWND hwnd, LPARAM lParam) {
  auto* search = reinterpret_cast<InstanceSearch*>(lParam);
  if (GetWindowWord(hwnd, GWW_HINSTANCE) == search->instance.value) {
    search->found = hwnd;
    return 0;
  }
  return 1;
}

}  // namespace

HWND GetWindowOfInstance(HINSTANCE instance) {
  InstanceSearch search{instance, HWND()};
  EnumWindows(GETWINFROMINSTCB, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

int LbItemFromPoint(HWND listBox, POINT point) {
  const int count = static_cast<int>(SendMessage(listBox, LB_GETCOUNT, 0, 0));
  for (int i = static_cast<int>(SendMessage(listBox, LB_GETTOPINDEX, 0, 0)); i >= 0 && i < count; ++i) {
    RECT rect;
    if (SendMessage(listBox, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&rect)) < 0)
      break;
    if (PtInRect(&rect, point)) return i;
  }
  return -1;
}

DWORD GetDlgItemCenter(HWND dialog, int id) {
  RECT rect;
  GetWindowRect(GetDlgItem(dialog, id), &rect);
  return MAKELONG((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

void InvalidateDlgItemArea(HWND window, int id, BOOL erase) {
  if (!GetDlgItem(window, id)) return;
  RECT area = DlgItemClientRect(window, id);
  area.bottom = static_cast<int16_t>(area.bottom + HIWORD(GetDialogBaseUnits()) * 3 / 8);
  InvalidateRect(window, &area, erase);
}

void InvalidateBorder(HWND window, int width) {
  RECT client;
  GetClientRect(window, &client);
  RECT bands[4];
  SetRect(&bands[0], client.left, client.top, client.right, client.top + width);
  SetRect(&bands[1], client.right - width, client.top, client.right, client.bottom);
  SetRect(&bands[2], client.left, client.bottom - width, client.right, client.bottom);
  SetRect(&bands[3], client.left, client.top, client.left + width, client.bottom);
  for (const RECT& band : bands) InvalidateRect(window, &band, TRUE);
}

void TrimSystemMenu(HWND window) {
  HMENU menu = GetSystemMenu(window, FALSE);
  if (!menu) return;
  RemoveMenu(menu, 8, MF_BYPOSITION);
  RemoveMenu(menu, 7, MF_BYPOSITION);
}

int GetAvgCharWidth(HWND window, HFONT font) {
  if (!font) return 3;
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  HDC dc = GetDC(window);
  HFONT previous = SelectObject(dc, font);
  const int width = LOWORD(GetTextExtent(dc, kLetters, 52)) / 52;
  SelectObject(dc, previous);
  ReleaseDC(window, dc);
  return width;
}

HFONT CreateFontOfHeight(int height) {
  LOGFONT font{};
  font.lfHeight = static_cast<int16_t>(-height);
  font.lfPitchAndFamily = 0x11;
  return CreateFontIndirect(&font);
}

void DrawSelectFrame(const DRAWITEMSTRUCT* item, int inflate, HBRUSH selected, HBRUSH normal) {
  RECT rect = item->rcItem;
  if (inflate) InflateRect(&rect, inflate, inflate);
  FrameRect(item->hDC, &rect, (item->itemState & ODS_SELECTED) ? selected : normal);
}

void DrawFocusFrame(const DRAWITEMSTRUCT* item, int inflate, HBRUSH focus, HBRUSH normal) {
  RECT rect = item->rcItem;
  InflateRect(&rect, inflate, inflate);
  FrameRect(item->hDC, &rect, (item->itemState & ODS_FOCUS) ? focus : normal);
}

void DrawBitmapResource(HDC dc, const char* name, int x, int y) {
  HBITMAP bitmap = LoadBitmap(globals().instance, name);
  if (!bitmap) return;
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP previous = SelectObject(memory, bitmap);
  BITMAP info;
  GetObject(bitmap, sizeof info, &info);
  POINT size{info.bmWidth, info.bmHeight};
  DPtoLP(dc, &size, 1);
  BitBlt(dc, x, y, size.x, size.y, memory, 0, 0, SRCCOPY);
  SelectObject(memory, previous);
  DeleteDC(memory);
  DeleteObject(bitmap);
}

char* SecondsToTimeStr(int32_t seconds, char* text) {
  const int32_t inDay = ((seconds % 86400) + 86400) % 86400;
  std::snprintf(text, 9, "%02d:%02d:%02d", static_cast<int>(inDay / 3600), static_cast<int>(inDay / 60 % 60),
                static_cast<int>(inDay % 60));
  return text;
}

char* FormatClockTime(int32_t seconds, char* text, int flag) {
  const int32_t inDay = ((seconds % 86400) + 86400) % 86400;
  const int hour = static_cast<int>(inDay / 3600);
  const int shown = hour % 12 == 0 ? 12 : hour % 12;
  const char* half = hour < 12 ? (flag ? "AM" : "am") : (flag ? "PM" : "pm");
  std::snprintf(text, 9, "%d:%02d %s", shown, static_cast<int>(inDay / 60 % 60), half);
  return text;
}

void TileBitmapResource(HWND window, HDC dc, const char* name) {
  HBITMAP bitmap = LoadBitmap(globals().instance, name);
  if (!bitmap) return;
  BITMAP info;
  GetObject(bitmap, sizeof info, &info);
  RECT client;
  GetClientRect(window, &client);
  if (info.bmWidth > 0 && info.bmHeight > 0) {
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP previous = SelectObject(memory, bitmap);
    for (int y = 0; y < client.bottom; y += info.bmHeight)
      for (int x = 0; x < client.right; x += info.bmWidth)
        BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
    SelectObject(memory, previous);
    DeleteDC(memory);
  }
  DeleteObject(bitmap);
}

int HasBorderStyle(uint16_t style) {
  return (style & (0x80 | 0x100 | 0x200 | 0x400)) != 0;
}

}  // namespace shell
