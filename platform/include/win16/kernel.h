// The kernel odds of the 16-bit surface: global memory over the shared handle space,
// procedure instances, system facts, the Windows directories and the DOS environment.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "win16/constants.h"
#include "win16/types.h"

namespace w16 {

using LPCSTR = const char*;
using LPSTR = char*;

// Global memory: handles over malloc; zero-filled with GMEM_ZEROINIT; a lock gives a stable
// pointer. GlobalFree returns 0 on success and the handle when it is not a live block.
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
void* GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);  // TRUE while still locked
HGLOBAL GlobalFree(HGLOBAL mem);
HGLOBAL GlobalReAlloc(HGLOBAL mem, DWORD bytes, UINT flags);  // a locked block moves only with GMEM_MOVEABLE
DWORD GlobalSize(HGLOBAL mem);                                // 0 for a bad handle
UINT GlobalPageLock(HGLOBAL mem);
UINT GlobalPageUnlock(HGLOBAL mem);
DWORD GlobalCompact(DWORD minFree);
UINT LocalCompact(UINT minFree);
DWORD GetFreeSpace(UINT flags);

// Procedure instances are the functions themselves.
template <class F>
F MakeProcInstance(F fn, HINSTANCE) {
  return fn;
}
template <class F>
void FreeProcInstance(F) {}

DWORD GetVersion();   // LOWORD 0x0A03 (Windows 3.10, major in the low byte), HIWORD the host's DOS version
                      // (0x0616 = 6.22)
DWORD GetWinFlags();  // WF_PMODE | WF_CPU486 | WF_ENHANCED | WF_80x87 by default
int SetHandleCount(int count);  // min(count, 255)
// Copy the directory (DOS path, upper case) and return its length; when the buffer is too
// small nothing is copied and the size needed (with the NUL) is returned.
UINT GetWindowsDirectory(LPSTR buffer, UINT size);
UINT GetSystemDirectory(LPSTR buffer, UINT size);
// The DOS environment block: NAME=value strings, each NUL-terminated, and one more NUL.
LPCSTR GetDOSEnvironment();

// ---- Modules: a registry of in-process libraries (kernel::registerModule) ----------------
// Names match ignoring case, with or without a directory and the extension. Unknown names
// load as error 2 (file not found); handles of loaded modules are 32 or more.
using FARPROC = void (*)();
HINSTANCE LoadLibrary(LPCSTR name);
void FreeLibrary(HINSTANCE module);
// By name (ignoring case), or by ordinal when the "name" is a number below 0x10000 cast to
// a pointer (MAKEINTRESOURCE style); null when the module has no such export.
FARPROC GetProcAddress(HINSTANCE module, LPCSTR nameOrOrdinal);
HMODULE GetModuleHandle(LPCSTR name);  // null unless loaded
// The module's DOS file name (null module: the program's own); returns the length copied,
// 0 for an unknown module. A long name is cut to size - 1 characters.
int GetModuleFileName(HINSTANCE module, LPSTR buffer, int size);

// ---- Temporary files ---------------------------------------------------------------------
constexpr BYTE TF_FORCEDRIVE = 0x80;
// "~PPPUUUU.TMP" in the TEMP directory (or the root of `drive` with TF_FORCEDRIVE): with
// unique 0 a number from the clock is used and the file is created (the next free number
// when the name exists); returns the number used, 0 when no file could be made. The buffer
// holds at least 144 characters, as the old call required.
UINT GetTempFileName(BYTE drive, LPCSTR prefix, UINT unique, LPSTR tempFileName);
BYTE GetTempDrive(BYTE drive);  // the drive letter of the TEMP directory

// ---- Tasks (TOOLHELP): the shell is one task; started programs are pseudo tasks ----------
struct TASKENTRY {
  DWORD dwSize = 0;
  HTASK hTask;
  HTASK hTaskParent;
  HINSTANCE hInst;
  HMODULE hModule;
  WORD wSS = 0, wSP = 0, wStackTop = 0, wStackMinimum = 0, wStackBottom = 0;
  WORD wcEvents = 0;
  HGLOBAL hQueue;
  char szModule[10] = {};  // module name, NUL-terminated (9 characters at most)
  WORD wPSPOffset = 0;
  HTASK hNext;
};
HTASK GetCurrentTask();
BOOL IsTask(HTASK task);
BOOL TaskFirst(TASKENTRY* entry);  // dwSize must be set
BOOL TaskNext(TASKENTRY* entry);
// Start and exit notices (NFY_STARTTASK with the task's instance, NFY_EXITTASK with its exit
// code in the low byte), delivered on the program's thread from the message loop.
using LPFNNOTIFYCALLBACK = BOOL (*)(WORD id, DWORD data);
constexpr WORD NF_NORMAL = 0;
BOOL NotifyRegister(HTASK task, LPFNNOTIFYCALLBACK callback, WORD flags);
BOOL NotifyUnRegister(HTASK task);

// ---- Help and the session ----------------------------------------------------------------
// Shows the topic in the help viewer (a window of its own over a text help file) and records
// the call; FALSE when the file cannot be read. HELP_QUIT closes the viewer.
BOOL WinHelp(HWND owner, LPCSTR helpFile, UINT command, uintptr_t data);  // keys pass as pointers
// Runs the session-end sequence; when every window agrees, asks the back end to end (or with
// EW_RESTARTWINDOWS restart) the session and returns TRUE; FALSE when a window refused.
BOOL ExitWindows(DWORD returnCode, UINT reserved);

}  // namespace w16

namespace w16x {
const char* DosGetEnv(const char* name);  // a variable of the DOS environment, or null
}

namespace kernel {
// The host facts behind the calls above; tests and the host configuration set them.
void setWindowsDirectory(const std::string& dosPath);
void setSystemDirectory(const std::string& dosPath);
void setDosEnvironment(const std::vector<std::pair<std::string, std::string>>& vars);
void setWinFlags(w16::DWORD flags);
size_t liveGlobalBlocks();

// Modules: exports by name and ordinal. A module registers once; its handle lives until
// unregistered, and LoadLibrary/FreeLibrary count its users. "KERNEL" (ISWINOLDAPTASK) and
// "USER" (SWITCHTOTHISWINDOW) are always there.
struct ModuleExport {
  std::string name;  // upper case by convention; looked up ignoring case
  w16::WORD ordinal = 0;
  w16::FARPROC function = nullptr;
};
bool registerModule(const std::string& name, const std::string& dosFileName,
                    std::vector<ModuleExport> exports);
void unregisterModule(const std::string& name);
void setProgramFileName(const std::string& dosPath);  // GetModuleFileName(null)

// Pseudo tasks of started programs (and of the test facade's foreign programs). Creating one
// notifies NFY_STARTTASK; ending one notifies NFY_EXITTASK and frees its handle.
struct PseudoTask {
  std::string module;  // the program's name without directory and extension
  bool dosProgram = false;
};
w16::HTASK createPseudoTask(const PseudoTask& task);
void endPseudoTask(w16::HTASK task, int exitCode);
bool isDosTask(w16::HTASK task);  // ISWINOLDAPTASK

// Help requests as recorded (file, command, data or key), newest last.
struct HelpRequest {
  std::string file;
  w16::UINT command = 0;
  std::string key;  // HELP_KEY / HELP_PARTIALKEY
  w16::DWORD data = 0;
};
const std::vector<HelpRequest>& helpRequests();
w16::HWND helpViewer();  // the open viewer window, or null
size_t globalMisuses();  // frees and locks of handles that are not live blocks
void resetForTests();
}  // namespace kernel
