// The event an object's script was started for: window, event code, paint DC and drop
// text. The object window sets the pending event before each run; starting the script's
// task captures a copy for that task, so GETOBJEVENT and GETDROPDATA answer each script
// with its own event even when many objects start scripts before any of them runs.
#pragma once

#include <cstdint>
#include <string>

#include "win16/types.h"

namespace corvane::menus {

struct ObjectEvent {
  w16::HWND window;
  uint16_t code = 0;  // the event bit, 0x0100 to 0x4000
  w16::HDC paintDC;   // the window's paint DC while the Display event starts
  std::string dropText;
};

// What the next run is started for (the drop text lives in globals().dropBuffer).
ObjectEvent& PendingObjectEvent();
// Sets the drop text of the next run: globals().dropBuffer, cut to its size.
void SetDropText(std::string_view text);
// Keeps a copy of the pending event, with the drop buffer's text, for the task `taskId`
// just started; copies kept for tasks that have ended are dropped.
void CaptureObjectEvent(uint32_t taskId);
// The running task's captured event, or the pending one (with the drop buffer's text)
// when the running task was not started for an object event.
[[nodiscard]] ObjectEvent CurrentObjectEvent();
// GETOBJEVENT's numbering: 0x0100 -> 1, 0x0200 -> 2, ... 0x4000 -> 7, anything else 0.
[[nodiscard]] int ObjectEventNumber(uint16_t code);
// Tests: no pending event and no captured copies.
void ResetObjectEvents();

}  // namespace corvane::menus
