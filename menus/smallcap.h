// Small-caption tool windows: a thin caption bar of adjustable thickness along the top edge
// (style bit 0x4000) or the left edge (0x8000), with a small system-menu box and minimise
// and maximise buttons as thick as the bar. A window procedure passes the messages it does
// not consume to SmallCaptionWndProc, which ends in DefWindowProc.
#pragma once

#include "win16/user.h"

namespace corvane::menus {

// Style bits of the low word that give a window a small caption.
constexpr w16::DWORD kSmallCaptionVertical = 0x8000;    // along the left edge
constexpr w16::DWORD kSmallCaptionHorizontal = 0x4000;  // along the top edge

// The window procedure tail of small-caption windows; answers as DefWindowProc for a
// window with neither caption bit.
w16::LRESULT SmallCaptionWndProc(w16::HWND hwnd, w16::UINT msg, w16::WPARAM wParam, w16::LPARAM lParam);

// The caption size that menus store: the bar's thickness + 1.
int GetSmallCaptionSize(w16::HWND hwnd);
// Sets the bar's thickness to n - 1 (n below 1 counts as 1) and has the frame recalculated
// without redrawing; nonzero when the size was stored.
w16::BOOL SetSmallCaptionSize(w16::HWND hwnd, int n);
// Enlarges a client rectangle to the window rectangle of a small-caption window; the bar's
// thickness, or 0 (rectangle unchanged) for a window without a small caption.
int AdjustSmallCaptionRect(w16::HWND hwnd, w16::RECT* rect);

// The parts of the caption in screen coordinates; each returns 0 and an empty rectangle when
// the part is absent (no small caption, no such style bit, a bar of thickness 0).
w16::BOOL GetSmallCaptionRect(w16::HWND hwnd, w16::RECT* rect);
w16::BOOL GetSmallSysMenuBoxRect(w16::HWND hwnd, w16::RECT* rect);
w16::BOOL GetMinimizeBoxRect(w16::HWND hwnd, w16::RECT* rect);
w16::BOOL GetMaximizeBoxRect(w16::HWND hwnd, w16::RECT* rect);

// Draws the whole caption (bar, title, box and buttons) on a window DC.
void DrawSmallCaption(w16::HWND hwnd, w16::HDC windowDC, bool active);
// Opens the small system menu below its box; 1 when it was shown, 0 without WS_SYSMENU.
int ShowSmallSysMenu(w16::HWND hwnd);
// Enables and grays the items of the system menu for the window's state.
void EnableSmallSysMenuItems(w16::HWND hwnd, w16::HMENU menu);

}  // namespace corvane::menus
