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
size_t globalMisuses();  // frees and locks of handles that are not live blocks
void resetForTests();
}  // namespace kernel
