// Scroll-bar painting and tracking (see scrollbar.h).
#include "platform/user/scrollbar.h"

namespace user {

void scrollBarPaintWindowBar(w16::HWND, w16::HDC, int, const w16::RECT&) {}

void scrollBarTrackWindowBar(w16::HWND, int, w16::POINT) {}

}  // namespace user
