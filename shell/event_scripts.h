// Event scripts: the user event object "_USER_EVENT" run at first logon, logon and logoff,
// the default user script it is made with, the current user event code that scripts read
// through GETEVENT, and where the event objects' source files ("defuser.qsc",
// "fmsource.qsc") may come from. The object records themselves belong to the menus and
// objects layer and are reached through services().objects.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "script/registry.h"

namespace shell {

inline constexpr const char* kUserEventObject = "_USER_EVENT";
inline constexpr const char* kUserEventText = "User Event Script";
inline constexpr const char* kDefUserScriptFile = "defuser.qsc";
inline constexpr const char* kWsEventObject = "_WS_EVENT";
inline constexpr const char* kWsEventText = "Workstation Event Script";
inline constexpr const char* kWsEventScript = "//Workstation event script\r\n\r\ni = GetEvent()";

// UserEventCode values.
enum UserEvent : int8_t {
  kUserEventError = 0,
  kUserEventFirstLogon = 1,
  kUserEventLogon = 2,
  kUserEventLogoff = 3,
};

// The twelve lines of the default user event script, each ended by CR LF.
[[nodiscard]] std::string DefaultUserScript();

// GETEVENT: the current UserEventCode (0 before any event).
[[nodiscard]] int GETEVENT();
// Sets the code and runs "_USER_EVENT" with no window. 1.
int RunUserEvent(int code);
// Gives the 254-byte object header `header` (the user's default object header) the ID
// "_USER_EVENT" and the text "User Event Script" and stores it with the script of
// "defuser.qsc" from the data directory, or the default script when there is none (or it
// is too long for an object record, which is reported). 1 when stored.
int MakeUserEventObject(uint8_t* header);

// The workstation event object "_WS_EVENT" a workstation's first start makes: text
// "Workstation Event Script", category and access level 1, style 0x402, options 0x100D,
// background 0x00808080, QSC, and a script that asks for the event code. 1 when stored.
int MakeWsEventObject();

// The full path of an event object's source file, looked for only where the system keeps
// scripts: the script directory, then the data directory (never a user's private
// directory, the current directory or the PATH, which would let any user replace a script
// that runs for everyone). 1 found, 0 not; `fullPath` (kPathBufferSize bytes) gets the
// path or "".
int FindEventSourceFile(const char* name, char* fullPath);

// GETEVENT, registered from this table.
[[nodiscard]] std::span<const script::BuiltinRow> EventBuiltinTable();
int RegisterEventBuiltins(script::Engine& engine);

}  // namespace shell
