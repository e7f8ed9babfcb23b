// Small services every shell window uses: the saved placement of tool windows, the
// window-type query of drag and drop, the idle helpers that keep script tasks running
// while the shell waits, and window, drawing and text utilities.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "shell/winstate_format.h"
#include "win16/controls.h"
#include "win16/user.h"

namespace shell {

// Fills the 22-byte placement head of a state block from the window: length 22, flags
// 1; minimised: show command 2 and the minimised position; maximised: 3 only; else 1 and
// the normal rectangle. 1.
int SaveWindowPlacement(w16::HWND window, std::span<uint8_t> block);
// The placement head of a state block (what SetWindowPlacement takes).
[[nodiscard]] w16::WINDOWPLACEMENT ReadWindowPlacement(std::span<const uint8_t> block);
// Moves the rectangle, size kept, so its top-left is the point, pulled back to end
// inside the screen.
void ClampRectToScreen(w16::POINT point, w16::RECT* rect);
// The WindowTypeCode of a window: its nonzero answer to the registered query, else what
// it left in windowTypeAnswer; 0 for a window that does not exist.
[[nodiscard]] uint32_t GetWindowType(w16::HWND window);

// One scheduler slice when more than 1 ms has passed and the queue is empty (never
// inside a sent message); every 10 ms a WM_COMMAND 0 posted to `window` (when not 0).
void IdleYield(w16::HWND window);
// Waits `milliseconds` with the hourglass, running slices; a key press or a right or
// middle button press ends it early (and is dispatched); other input is dropped.
void DelayUntilInput(int milliseconds);

// Utilities.
[[nodiscard]] void* AllocGlobalBuf(uint32_t bytes);  // zero-filled, locked; null when out of memory
void FreeGlobalBuf(void* pointer);
[[nodiscard]] char* DupString(const char* text);  // funcky::farAlloc copy; null for null
int SplitString(char* text, char separator);      // separators - 1; -1 for a null or empty text
[[nodiscard]] w16::HWND GetWindowOfInstance(w16::HINSTANCE instance);
[[nodiscard]] int LbItemFromPoint(w16::HWND listBox, w16::POINT point);
[[nodiscard]] w16::DWORD GetDlgItemCenter(w16::HWND dialog, int id);
void InvalidateDlgItemArea(w16::HWND window, int id, w16::BOOL erase);
void InvalidateBorder(w16::HWND window, int width);
void TrimSystemMenu(w16::HWND window);
[[nodiscard]] int GetAvgCharWidth(w16::HWND window, w16::HFONT font);
[[nodiscard]] w16::HFONT CreateFontOfHeight(int height);
void DrawSelectFrame(const w16::DRAWITEMSTRUCT* item, int inflate, w16::HBRUSH selected, w16::HBRUSH normal);
void DrawFocusFrame(const w16::DRAWITEMSTRUCT* item, int inflate, w16::HBRUSH focus, w16::HBRUSH normal);
void DrawBitmapResource(w16::HDC dc, const char* name, int x, int y);
char* SecondsToTimeStr(int32_t seconds, char* text);  // "hh:mm:ss" in 9 bytes
// Seconds since midnight (modulo one day) on a 12-hour clock, "h:mm am" in 9 bytes; a
// nonzero flag writes "AM" and "PM".
char* FormatClockTime(int32_t seconds, char* text, int flag);
// The bitmap resource tiled over the window's client area from its top left corner.
void TileBitmapResource(w16::HWND window, w16::HDC dc, const char* name);
[[nodiscard]] int HasBorderStyle(uint16_t style);

}  // namespace shell
