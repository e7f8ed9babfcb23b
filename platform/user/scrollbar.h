// Scroll bars shared by the window manager and the SCROLLBAR control. A window with
// WS_HSCROLL or WS_VSCROLL has its bars in the non-client area: the non-client code reserves
// SM_CYHSCROLL / SM_CXVSCROLL for each, paints it here and starts tracking here on a click
// (HTHSCROLL, HTVSCROLL). The SCROLLBAR control (SB_CTL) uses the same painter and tracker.
#pragma once

#include <optional>

#include "win16/user.h"

namespace user {

// Paints bar `bar` (SB_HORZ or SB_VERT) of `hwnd` into `windowDc`; `rect` is in window coordinates.
void scrollBarPaintWindowBar(w16::HWND hwnd, w16::HDC windowDc, int bar, const w16::RECT& rect);

// Tracks a click on bar `bar` of `hwnd` at `screen` until the button is released, sending
// WM_HSCROLL / WM_VSCROLL with the SB_ codes (arrows and the page areas repeat on a timer).
void scrollBarTrackWindowBar(w16::HWND hwnd, int bar, w16::POINT screen);

// The SCROLLBAR control: its bar fills its client area (SBS_VERT or SBS_HORZ); it paints into
// `dc`, a client DC, and tracks a click at `screen`, notifying its parent.
void scrollBarPaintControl(w16::HWND control, w16::HDC dc);
void scrollBarTrackControl(w16::HWND control, w16::POINT screen);

// Where bar `bar` (SB_HORZ, SB_VERT, SB_CTL) of `hwnd` lies on the screen, and its thumb
// there (at its position, or where it would stand for `position`); false when it has none
// (hidden, or no room for a thumb). Window bars lie just outside the client rectangle, where
// WM_NCCALCSIZE reserved them.
bool scrollBarScreenRect(w16::HWND hwnd, int bar, w16::RECT* rect);
bool scrollBarThumbRect(w16::HWND hwnd, int bar, w16::RECT* screenRect,
                        std::optional<int> position = std::nullopt);

// Forgets the scroll state of a window that is going away.
void scrollBarWindowGone(w16::HWND hwnd);
void scrollBarReset();

}  // namespace user
