// Scroll bars shared by the window manager and the SCROLLBAR control. A window with
// WS_HSCROLL or WS_VSCROLL has its bars in the non-client area: the non-client code reserves
// SM_CYHSCROLL / SM_CXVSCROLL for each, paints it here and starts tracking here on a click
// (HTHSCROLL, HTVSCROLL). The SCROLLBAR control (SB_CTL) uses the same painter and tracker.
#pragma once

#include "win16/user.h"

namespace user {

// Paints bar `bar` (SB_HORZ or SB_VERT) of `hwnd` into `windowDc`; `rect` is in window coordinates.
void scrollBarPaintWindowBar(w16::HWND hwnd, w16::HDC windowDc, int bar, const w16::RECT& rect);

// Tracks a click on bar `bar` of `hwnd` at `screen` until the button is released, sending
// WM_HSCROLL / WM_VSCROLL with the SB_ codes (arrows and the page areas repeat on a timer).
void scrollBarTrackWindowBar(w16::HWND hwnd, int bar, w16::POINT screen);

}  // namespace user
