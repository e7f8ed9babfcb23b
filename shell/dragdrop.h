// Drag and drop between the shell's windows: the window types and accept masks, the
// program's drag record, the drag tracker every list window runs, and the messages the
// sources send to the targets when they deliver a drop.
//
// DragRecord, globals().dragRecord (95 bytes, little-endian):
//   0   u16  source window (set by the source before the drag)
//   2   u16  target window under the pointer at the drop
//   4   u32  target type (WindowTypeCode; set by the source from the tracker's result)
//   8   u32  drop point, screen, x in the low and y in the high word
//   12  u16  key state: wParam of the WM_LBUTTONUP that ended the drag (MK_ flags)
//   14  81   text of the target list's line under the drop point, NUL-terminated
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "win16/user.h"

namespace shell {

// WindowTypeCode bits, the answers to the WM_GETWINDOWTYPE query.
inline constexpr uint32_t kTypeObject = 0x00000001;
inline constexpr uint32_t kTypeMenuWindow = 0x00000002;
inline constexpr uint32_t kTypeWindowsDesktop = 0x00000004;
inline constexpr uint32_t kTypeDesktops = 0x00000008;
inline constexpr uint32_t kTypeMenus = 0x00000010;
inline constexpr uint32_t kTypeApplications = 0x00000020;
inline constexpr uint32_t kTypeObjects = 0x00000040;
inline constexpr uint32_t kTypeUsers = 0x00000100;
inline constexpr uint32_t kTypeGroups = 0x00000200;
inline constexpr uint32_t kTypeGroupMembers = 0x00000400;
inline constexpr uint32_t kTypeScriptEditor = 0x00000800;
inline constexpr uint32_t kTypeWorkstations = 0x00001000;
inline constexpr uint32_t kTypeDriveManager = 0x00008000;
inline constexpr uint32_t kTypeDirManager = 0x00010000;
inline constexpr uint32_t kTypeFileManager = 0x00020000;
inline constexpr uint32_t kTypeMonitor = 0x00040000;
inline constexpr uint32_t kTypeImageLibrary = 0x00080000;
inline constexpr uint32_t kTypeProgress = 0x00010800;

// The targets each source list accepts.
inline constexpr uint32_t kAcceptApplications = 0x00000F5F;
inline constexpr uint32_t kAcceptDesktops = 0x00001F57;
inline constexpr uint32_t kAcceptMenus = 0x00000F4F;
inline constexpr uint32_t kAcceptObjects = 0x00000F1F;
inline constexpr uint32_t kAcceptUsers = 0x0003867D;
inline constexpr uint32_t kAcceptGroups = 0x00000400;
inline constexpr uint32_t kAcceptGroupMembers = 0x00000005;
inline constexpr uint32_t kAcceptWorkstations = 0x00038805;
inline constexpr uint32_t kAcceptDriveManager = 0x00038807;
inline constexpr uint32_t kAcceptFileManagers = 0x000B8807;
inline constexpr uint32_t kAcceptColorLibrary = 0x00041F7F;

// What sources send to targets. 1133 is a window message (wParam the key state, lParam the
// script text); the others are WM_COMMAND ids with the text in lParam.
inline constexpr w16::UINT WM_DROPSCRIPT = w16::WM_USER + 109;
inline constexpr w16::WPARAM IDM_DROPCOLOR = 1331;
inline constexpr w16::WPARAM IDM_DROPIMAGE = 1335;
inline constexpr w16::WPARAM IDM_DROPTEXT = 2524;
inline constexpr w16::WPARAM IDM_ACCEPTSDROP = 1424;
// The list of the drive, directory and file managers whose line a drop picks.
inline constexpr int kManagerListId = 220;

namespace dragrec {
inline constexpr size_t kSize = 95;
inline constexpr size_t kSource = 0;
inline constexpr size_t kTarget = 2;
inline constexpr size_t kTargetType = 4;
inline constexpr size_t kDropPoint = 8;
inline constexpr size_t kKeyState = 12;
inline constexpr size_t kItemText = 14;
inline constexpr size_t kItemTextSize = 81;  // 80 characters and the NUL
static_assert(kItemText + kItemTextSize == kSize);
}  // namespace dragrec

struct DragRecord {
  w16::HWND source;
  w16::HWND target;
  uint32_t targetType = 0;
  uint32_t dropPoint = 0;
  uint16_t keyState = 0;
  std::string itemText;  // at most 80 characters
};

// The record in globals().dragRecord (an empty one when it is not allocated).
[[nodiscard]] DragRecord ReadDragRecord();
void WriteDragRecord(const DragRecord& record);
// What a source does before every drag: the whole record zero, then its own window.
void ClearDragRecord(w16::HWND source);

// Runs the drag loop for `window`, which holds the mouse capture, from the client point
// `start`. Shows `cursor` over windows whose type shares a bit with `mask` and "NoDropCsr"
// elsewhere. Returns the type of the window under the pointer at the release, 0 when the
// pointer never left the start box or when the drag was cancelled (the capture lost or a
// WM_QUIT). The record's target, drop point, key state and item text are filled only when
// that type is in the mask; globals().lastDropPoint is written at every release.
// Messages the loop does not use are dispatched, so other windows paint and timers fire.
uint32_t DragTrack(uint32_t mask, w16::HCURSOR cursor, w16::HWND window, w16::POINT start);

// Deliveries, each returning the target's answer.
w16::LRESULT SendDropScript(w16::HWND target, uint16_t keyState, const char* script);
w16::LRESULT SendDropColour(w16::HWND target, const char* colourText);
w16::LRESULT SendDropImage(w16::HWND target, const char* fileName);
w16::LRESULT SendDropText(w16::HWND target, const char* text);
// Whether an object window takes dropped items itself (its answer in windowTypeAnswer).
[[nodiscard]] bool TargetAcceptsDrops(w16::HWND target);

}  // namespace shell
