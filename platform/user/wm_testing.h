// What the headless test facade needs of the window manager beyond the surface: message
// observation for spies, the stall handler, a full reset between tests, and counters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/gdi/surface.h"
#include "win16/user.h"

namespace user {

struct MessageEvent {
  w16::HWND hwnd;
  w16::UINT message = 0;
  w16::WPARAM wParam = 0;
  w16::LPARAM lParam = 0;
  bool posted = false;  // dispatched from the queue (else sent)
  int depth = 0;        // nesting of sends at the time of the call
};

// Called before every window-procedure call made by SendMessage or DispatchMessage.
void setMessageObserver(std::function<void(const MessageEvent&)> observer);
// Called when GetMessage or WaitMessage would wait with nothing that could ever arrive;
// GetMessage then returns FALSE so the loop ends.
void setStallHandler(std::function<void()> handler);

// Destroys every window, application class, timer and hook, empties the queue and
// forgets input state; the desktop is made again on next use with the back end's size.
void resetForTests();

std::optional<uint32_t> nextTimerDue();  // tick of the earliest timer, if any
gdi::Surface& screen();
size_t liveWindowCount();  // the desktop excluded
size_t liveTimerCount();
size_t liveHookCount();
size_t presentCount();
bool checkInvariants();

}  // namespace user
