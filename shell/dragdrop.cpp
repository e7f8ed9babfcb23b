#include "shell/dragdrop.h"

#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "shell/globals.h"
#include "shell/uihelpers.h"
#include "win16/controls.h"

using namespace w16;

namespace shell {
namespace {

base::Bytes recordBytes() {
  uint8_t* record = globals().dragRecord;
  return record ? base::asBytes(record, dragrec::kSize) : base::Bytes{};
}

constexpr uint32_t kManagerTypes = kTypeDriveManager | kTypeDirManager | kTypeFileManager;

POINT screenPoint(const MSG& msg) {
  POINT p = MAKEPOINT(msg.lParam);
  ClientToScreen(msg.hwnd, &p);
  return p;
}

// The list of a manager window (the target itself or its parent holds it).
HWND managerList(HWND target) {
  if (HWND list = GetDlgItem(target, kManagerListId)) return list;
  HWND parent = GetParent(target);
  return parent ? GetDlgItem(parent, kManagerListId) : HWND();
}

// Selects the manager list's line under the screen point, tells the list's parent and
// returns the line's text cut to 80 characters ("" when there is no list or no line).
std::string pickManagerLine(HWND target, POINT screen) {
  HWND list = managerList(target);
  if (!list) return {};
  POINT client = screen;
  ScreenToClient(list, &client);
  const int line = LbItemFromPoint(list, client);
  if (line < 0) return {};
  SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(line), 0);
  const LRESULT length = SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(line), 0);
  std::string text(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
  if (length > 0) SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(line), lparam_from(text.data()));
  text.resize(std::strlen(text.c_str()));
  if (HWND parent = GetParent(list))
    SendMessage(parent, WM_COMMAND, kManagerListId, MAKELPARAM(list.value, LBN_SELCHANGE));
  if (text.size() > dragrec::kItemTextSize - 1) text.resize(dragrec::kItemTextSize - 1);
  return text;
}

}  // namespace

DragRecord ReadDragRecord() {
  DragRecord r;
  base::Bytes b = recordBytes();
  if (b.empty()) return r;
  r.source = HWND(base::getU16(b, dragrec::kSource));
  r.target = HWND(base::getU16(b, dragrec::kTarget));
  r.targetType = base::getU32(b, dragrec::kTargetType);
  r.dropPoint = base::getU32(b, dragrec::kDropPoint);
  r.keyState = base::getU16(b, dragrec::kKeyState);
  const char* text = reinterpret_cast<const char*>(b.data() + dragrec::kItemText);
  r.itemText.assign(text, strnlen(text, dragrec::kItemTextSize - 1));
  return r;
}

void WriteDragRecord(const DragRecord& record) {
  base::Bytes b = recordBytes();
  if (b.empty()) return;
  base::putU16(b, dragrec::kSource, record.source.value);
  base::putU16(b, dragrec::kTarget, record.target.value);
  base::putU32(b, dragrec::kTargetType, record.targetType);
  base::putU32(b, dragrec::kDropPoint, record.dropPoint);
  base::putU16(b, dragrec::kKeyState, record.keyState);
  const size_t n = std::min(record.itemText.size(), dragrec::kItemTextSize - 1);
  std::fill(b.begin() + dragrec::kItemText, b.end(), std::byte{0});
  std::memcpy(b.data() + dragrec::kItemText, record.itemText.data(), n);
}

void ClearDragRecord(HWND source) {
  base::Bytes b = recordBytes();
  if (b.empty()) return;
  std::fill(b.begin(), b.end(), std::byte{0});
  base::putU16(b, dragrec::kSource, source.value);
}

uint32_t DragTrack(uint32_t mask, HCURSOR cursor, HWND window, POINT start) {
  GlobalState& g = globals();
  const int dx = 2 * GetSystemMetrics(SM_CXFRAME), dy = 2 * GetSystemMetrics(SM_CYFRAME);
  const RECT box{static_cast<int16_t>(start.x - dx), static_cast<int16_t>(start.y - dy),
                 static_cast<int16_t>(start.x + dx), static_cast<int16_t>(start.y + dy)};
  bool moved = false;
  uint32_t result = 0;
  SetCapture(window);
  for (;;) {
    // Another window took the capture, or WM_CANCELMODE released it: a cancelled drag.
    if (GetCapture() != window) return 0;
    MSG msg;
    if (!PeekMessage(&msg, HWND(), 0, 0, PM_REMOVE)) {
      WaitMessage();
      continue;
    }
    if (msg.message == WM_QUIT) {  // left for the main loop
      PostQuitMessage(static_cast<int>(msg.wParam));
      ReleaseCapture();
      return 0;
    }
    if (msg.message == WM_MOUSEMOVE) {
      const POINT screen = screenPoint(msg);
      POINT client = screen;
      ScreenToClient(window, &client);
      if (!moved && !PtInRect(&box, client)) moved = true;
      if (moved) {
        result = GetWindowType(WindowFromPoint(screen));
        SetCursor((result & mask) ? cursor : g.noDropCursor);
      }
      continue;
    }
    if (msg.message == WM_LBUTTONUP) {
      const POINT screen = screenPoint(msg);
      g.lastDropPoint =
          static_cast<uint32_t>(MAKELONG(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
      HWND under = WindowFromPoint(screen);
      if (moved) {
        result = GetWindowType(under);
        if (result & mask) {
          DragRecord record = ReadDragRecord();
          record.dropPoint = g.lastDropPoint;
          record.target = under;
          record.keyState = static_cast<uint16_t>(msg.wParam);
          if (result & kManagerTypes) record.itemText = pickManagerLine(under, screen);
          WriteDragRecord(record);
        }
      }
      break;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  ReleaseCapture();
  return result;
}

LRESULT SendDropScript(HWND target, uint16_t keyState, const char* script) {
  return SendMessage(target, WM_DROPSCRIPT, keyState, lparam_from(script));
}

LRESULT SendDropColour(HWND target, const char* colourText) {
  return SendMessage(target, WM_COMMAND, IDM_DROPCOLOR, lparam_from(colourText));
}

LRESULT SendDropImage(HWND target, const char* fileName) {
  return SendMessage(target, WM_COMMAND, IDM_DROPIMAGE, lparam_from(fileName));
}

LRESULT SendDropText(HWND target, const char* text) {
  return SendMessage(target, WM_COMMAND, IDM_DROPTEXT, lparam_from(text));
}

bool TargetAcceptsDrops(HWND target) {
  GlobalState& g = globals();
  g.windowTypeAnswer = 0;
  if (!target || !IsWindow(target)) return false;
  SendMessage(target, WM_COMMAND, IDM_ACCEPTSDROP, 0);
  return (g.windowTypeAnswer & 0x4000) != 0;
}

}  // namespace shell
