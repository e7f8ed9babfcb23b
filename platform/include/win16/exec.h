// Starting programs: WinExec over Linux processes. The program is found through the drive
// map, its kind decided by its first bytes (native, Windows, DOS, batch, PIF), native
// programs run with an argument vector (never through a shell), the others through the
// runners of the host file. Each child has a pseudo task and a pseudo top-level window
// that live as long as it does.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "win16/types.h"

namespace w16 {
// Returns the instance of the started program (32 or more) or an error below 32: 2 the
// program was not found, 3 its directory was not found, 5 it may not be run, 8 no memory
// for its task, 11 not a program this machine can run (no runner for its kind).
UINT WinExec(const char* commandLine, UINT cmdShow);
}  // namespace w16

namespace exec {

enum class ProgramKind : uint8_t { Native, Windows, Dos, Batch, Pif, Prompt, NotProgram };
const char* programKindName(ProgramKind kind);

// Decides a file's kind from its first bytes (at least 64 when the file has them), its
// size, its execute bit and its DOS name (for .COM, .BAT and .PIF).
ProgramKind sniffProgram(std::span<const uint8_t> head, uint64_t fileSize, bool executable,
                         std::string_view dosName);

// A program information file: the basic section the old editor wrote (0x171 bytes).
constexpr size_t kPifMinSize = 0x171;
struct PifInfo {
  std::string title;       // blanks at the end removed
  std::string program;     // DOS path or name
  std::string parameters;  // may be empty
  std::string directory;   // start directory, may be empty
  bool closeOnExit = true;
};
// Reads a PIF; a short file, a missing program name or text fields without their ends are
// refused with a message.
base::ErrorOr<PifInfo> readPif(std::span<const uint8_t> bytes);
// The basic section of a PIF with those fields (each cut to its field's size).
std::vector<uint8_t> writePif(const PifInfo& info);

// What one WinExec did, for the test facade's recorder and for traces.
struct LaunchRecord {
  std::string commandLine;
  ProgramKind kind = ProgramKind::NotProgram;
  std::string program;            // DOS path of the program (or PIF) found
  std::vector<std::string> argv;  // what the child was given (runner or terminal first)
  std::string workingDirectory;   // host directory the child started in
  std::string title;              // title of its pseudo window
  bool closeOnExit = true;
  w16::UINT result = 0;  // WinExec's answer
  w16::HTASK task;       // its pseudo task (null when nothing started)
  w16::HWND window;      // its pseudo window
};
using LaunchObserver = std::function<void(const LaunchRecord&)>;
void setLaunchObserver(LaunchObserver observer);  // null: none

// With fake children on (tests of the system's own components), WinExec finds and sorts the
// program as always but starts no process: the pseudo task and window live until
// endChild. Real children are then still reaped.
void setFakeChildren(bool fake);
// Ends a child as if it had exited with `exitCode` (a real child is sent SIGKILL first).
void endChild(w16::HTASK task, int exitCode);

// Where enforcement hooks in: with a guard installed, children are started by fork and the
// guard runs in the child just before execve (only async-signal-safe calls; it installs the
// seccomp filter). A nonzero answer stops the child with exit code 126 before it runs.
using ChildGuard = int (*)(void* context);
void setChildGuard(ChildGuard guard, void* context);

// Reaps children that have exited: destroys their pseudo windows (HSHELL_WINDOWDESTROYED),
// ends their pseudo tasks (NFY_EXITTASK with the exit code) and reports their machines as
// ended. The watcher posts to a child's pseudo window when it exits, so the message loop
// calls this; it is safe to call at any time on the program's thread.
void pollChildren();
size_t runningChildren();

// The stand-ins for the programs the default menus and scripts name ("NOTEPAD.EXE",
// "CALC.EXE", ...; small "#!" scripts that open the host's editor, calculator or a notice)
// and "DOSPRMPT.PIF", written into the Windows directory where missing. Returns the number
// written; false in *ok (with *why) when the directory cannot be written.
int installStubPrograms(bool* ok, std::string* why);
std::vector<std::string> stubProgramNames();

void resetForTests();  // kills and reaps every child, clears observer, fake mode and guard

}  // namespace exec
