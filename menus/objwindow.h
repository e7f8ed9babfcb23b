// The object window: class "ObjWindow" with OBJECTCLASSPROC, one top-level window per
// object on the current desktop. It paints the object from its desktop entry, moves when
// dragged, takes dropped files, items, colours, images and script lines, offers the
// object's popup, and turns mouse and window events into runs of the object's script:
// the first run after a source change compiles the source and stores the token, later
// runs start the stored token as a script task named by the object's caption.
#pragma once

#include <cstdint>
#include <string_view>

#include "menus/objwindow_record.h"
#include "win16/user.h"

namespace corvane::menus {

inline constexpr const char* kObjectWindowClass = "ObjWindow";
inline constexpr w16::UINT kObjectClassStyle = 0x300B;
inline constexpr w16::WPARAM IDM_SHOWMINIMIZED = 1025;  // lParam: 1 minimised, 0 normal
inline constexpr w16::WPARAM IDM_CLEARLOOK = 1026;
inline constexpr w16::WPARAM IDM_LOOKFIRST = 1101;  // 1101..1106: Text .. Graphics
inline constexpr w16::WPARAM IDM_LOOKLAST = 1106;

// Creates the window of entry `entryIndex` of the current desktop: WS_POPUP, a sizing
// frame for Sizeable objects, minimised for the Windows Icon look, at the entry's
// rectangle. 0 for an ID that does not begin with 'O', a missing entry, or a window that
// could not be made.
int CreateObjectWindow(std::string_view id, uint16_t entryIndex);
w16::LRESULT OBJECTCLASSPROC(w16::HWND window, w16::UINT message, w16::WPARAM wParam, w16::LPARAM lParam);

// Sets the event window and code, then RunObjectAction with the entry's style, pressed.
int FireObjectEvent(w16::HWND window, const ObjectWindowRecord& record, uint16_t eventCode);
// Draws `window` pressed (when `pressed`), runs RunObjectScript(id), restores the look.
int RunObjectAction(w16::HWND window, std::string_view id, uint16_t style, int pressed);
// Compiles when the object has no token (storing the token), then starts the script as a
// task named by the caption. Nonzero when a task was started or the script ran.
int RunObjectScript(std::string_view id);
// Moves the window with the mouse until the left button goes up; 1 when it moved.
int DragMoveWindow(w16::HWND window, w16::POINT clientPoint);

// Hide or show the icon titles ("#32772" windows owned by `window`) of a minimised window.
void HIDEICONTITLE(w16::HWND window);
void SHOWICONTITLE(w16::HWND window);

// The window's record (null when it has none).
[[nodiscard]] const ObjectWindowRecord* ObjectWindowRecordOf(w16::HWND window);

}  // namespace corvane::menus
