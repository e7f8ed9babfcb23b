// The shell's run-time state: one GlobalState, zero at load and alive until the program
// ends, holding the working copy of the SYSTEM block, the open files, the window handles
// of the primary and tool windows, the shared drawing objects and the text buffers.
// Beside it stand the program-wide flags.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "shell/desktop_format.h"
#include "shell/display.h"
#include "shell/password.h"
#include "shell/sysblock_format.h"
#include "storage/store.h"
#include "win16/types.h"

namespace storage {
struct WorkArea;
}

namespace shell {

// The SYSTEM block kept as its stored bytes, so the reserved words and anything this
// version does not read go back to the file unchanged; fields are read through the
// accessors (offsets in sysblock_format.h).
struct SystemParams {
  std::array<uint8_t, sysblock::kSystemSize> bytes{};

  [[nodiscard]] uint16_t word(size_t at) const;
  void setWord(size_t at, uint16_t value);
  [[nodiscard]] uint32_t colour(size_t at) const;
  [[nodiscard]] std::string text(size_t at, size_t size) const;
  void setText(size_t at, size_t size, std::string_view value);
  [[nodiscard]] std::span<const uint8_t, kPasswordFieldSize> password(size_t at) const {
    return std::span<const uint8_t, kPasswordFieldSize>(bytes.data() + at, kPasswordFieldSize);
  }
  [[nodiscard]] std::span<uint8_t, kPasswordFieldSize> password(size_t at) {
    return std::span<uint8_t, kPasswordFieldSize>(bytes.data() + at, kPasswordFieldSize);
  }

  [[nodiscard]] uint16_t returnToLogon() const { return word(sysblock::kReturnToLogon); }
  [[nodiscard]] uint16_t singleUserMode() const { return word(sysblock::kSingleUserMode); }
  [[nodiscard]] uint16_t trackingOn() const { return word(sysblock::kTrackingOn); }
  [[nodiscard]] int16_t dropBufferSize() const {
    return static_cast<int16_t>(word(sysblock::kDropBufferSize));
  }
};

// The part of the logged-on user's record the shell reads (the user records belong to
// the administration services).
struct ShellUser {
  std::string userId;
  std::string name;
  std::string privateDir;
  std::string curWs;
  std::string curDesktop;
  std::string accessLevels;  // ACCESSLVL: character i is the user's level for category i
  uint16_t type = 0;
  uint16_t logon = 0;
  uint16_t access = 0;
  uint16_t startWins = 0;
  uint16_t autoLogoff = 0;
};

struct GlobalState {
  SystemParams system;
  w16::HCURSOR noDropCursor;
  w16::HINSTANCE instance;
  w16::HWND activeDialog;
  w16::HWND mainWindow;
  w16::HWND logonWindow;
  uint16_t adminMode = 0;
  // Tool windows (0 when closed), in the order the logoff closes them.
  w16::HWND desktopsWindow, adminBarWindow, objectsWindow, taskManagerWindow, appsWindow, imageLibWindow,
      colorLibWindow, menusWindow, usersWindow, groupsWindow, groupMembersWindow, wsWindow, monitorWindow;
  w16::HBRUSH darkBrush, lightBrush;
  w16::HFONT largeFont, mediumFont, smallFont;
  w16::HPEN shadowPen, highlightPen;
  w16::HCURSOR fingerCursor, dragCursor;
  w16::HICON moveIcon;
  char idText[16] = {};
  // Three 300-byte work buffers and the three 258-byte buffers LoadStr fills in turn;
  // null before start-up and after shut-down.
  std::array<char*, 3> workText{};
  std::array<char*, 3> stringBuffers{};
  unsigned nextStringBuffer = 0;
  uint32_t windowTypeAnswer = 0;
  uint32_t userAddress = 0;
  uint32_t wsAddress = 0;
  char wsId[16] = {};
  char baseDir[65] = {};
  storage::ResourceStore* systemFile = nullptr;
  storage::ResourceStore* userFile = nullptr;
  storage::WorkArea* resourceTable = nullptr;  // resource.db with resource.dx, while open
  char resourceKey[17] = {};                   // the key ResourceKeyFunc built last
  uint16_t securityOn = 0;
  w16::HWND rightsList;
  ShellUser user;
  DisplayInfo display;
  uint8_t* dragRecord = nullptr;          // 95 bytes (layout in dragdrop.h)
  uint32_t lastDropPoint = 0;             // screen point of the last drag release, x low
  uint8_t* distributionBuffer = nullptr;  // 107 bytes
  uint8_t* dropBuffer = nullptr;          // DropBufferSize + 1 bytes of global memory
  uint8_t* setupData = nullptr;           // SETUPDATA, from start-up until the first logon
  char currentObjectId[16] = {};
  char currentMenuId[16] = {};
  // The current desktop's whole record (header and entries); none before the first
  // logon and after a logoff.
  std::optional<DesktopRecord> currentDesktop;
  w16::HWND popupWindow;  // the one-line popup of MSGPOPUP
  std::string popupText;  // its text, at most 127 characters
  uint16_t windowTypeMessage = 0;
  uint16_t scriptErrorCode = 0;
  uint16_t scriptErrorLine = 0;
};

// Program-wide flags (zero at load).
struct ShellFlags {
  uint16_t firstRun = 0;
  uint16_t debugOn = 0;
  uint16_t trackWindows = 0;
  uint16_t popupSelection = 0;
  uint16_t creatingMainWindow = 0;
  // UserEventCode: the event the user event script runs for (0 error, 1 first logon, 2
  // logon, 3 logoff), kept until the next RunUserEvent.
  int8_t userEventCode = 0;
};

GlobalState& globals();
ShellFlags& flags();
// Tests: every field back to its load-time zero (buffers are not freed: call
// FreeShellBuffers first).
void resetGlobals();

}  // namespace shell
