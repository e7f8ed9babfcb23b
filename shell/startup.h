// The spine of the shell program: the entry point, the program body with its message
// loop (run as script task 0 "(SYSTEM)"), both start-up phases, the primary window with
// every command it answers, the logon chain, logoff, exit and shut-down.
//
// The session (the function that makes each transition):
//   starting    -> phase 2     RunShell posts 0x408 once InitShellPhase1 succeeded
//   phase 2     -> attaching   MAINWNDPROC 0x408 (InitShellPhase2 succeeded) posts 0x409
//   attaching   -> logging on  MAINWNDPROC 0x409 posts 0x470
//   logging on  -> running     MAINWNDPROC 0x470 (LogonToSystem answered 1)
//   running     -> logging off command 1900 (exit) posts 1025
//   logging off -> logging on  command 1025 with ReturnToLogon set posts 0x470
//   logging off -> ending      command 1025 posts 199, which destroys the window
//   any failure -> ending      the window is destroyed; WM_DESTROY posts WM_QUIT
//   ending                     the loop ends, ShutdownShell releases everything once
#pragma once

#include <cstdint>
#include <string>

#include "script/engine.h"
#include "win16/user.h"

namespace shell {

// Private messages of the primary window.
inline constexpr w16::UINT WM_STARTPHASE2 = 0x408;
inline constexpr w16::UINT WM_ATTACHDESKTOP = 0x409;
inline constexpr w16::UINT WM_LOGON = 0x470;
inline constexpr w16::UINT WM_FILEACCESS = 0x667;
// Commands of the primary window.
inline constexpr w16::WPARAM IDM_QUIT = 199;
inline constexpr w16::WPARAM IDM_ENDSESSION = 1025;
inline constexpr w16::WPARAM IDM_LOGOFF = 1900;
inline constexpr w16::WPARAM IDM_ENDADMINMODE = 1940;
inline constexpr int kExitCode = 18;

// The engine the shell's scripts run in (task 0 runs the program body).
script::Engine& ShellEngine();

// The entry point: message queue and handle count, then the program body as task 0, then
// the engine is freed. Returns 18.
int WinMain(w16::HINSTANCE instance, w16::HINSTANCE previous, const char* commandLine, int show);
void RunShell();
int InitShellPhase1(w16::HINSTANCE instance, w16::HINSTANCE previous);
int InitShellPhase2();
void ShutdownShell();
void FreeShellBuffers();
w16::LRESULT MAINWNDPROC(w16::HWND hwnd, w16::UINT message, w16::WPARAM wParam, w16::LPARAM lParam);
// The shared function keys (F1, F2, F5, F7, F9, F10): 1 when the key was one of them.
int HandleFunctionKey(int virtualKey, w16::WORD keyDataHigh, w16::WORD keyDataLow);
void IconizeAll();
// Asks every top-level window but the primary window and the administration bar whether the
// session may end (WM_QUERYENDSESSION, both parameters 0); nothing in the shell calls it.
w16::BOOL CLOSEALLWINDOWSCALLBACK(w16::HWND hwnd, w16::LPARAM lParam);
void CloseAllWindows();
// Starts a script task whose source and name are copies of the text.
void RunScriptText(const char* text);
void SetWindowTracking(int flag);
[[nodiscard]] int GetPopupSelection();
int SetPopupSelection(int selection);

// The script line of an administrative command 1920-1938 or 1941 ("" for others).
[[nodiscard]] std::string AdminCommandLine(int command);

}  // namespace shell
