// The SHELL surface: files dropped on windows (WM_DROPFILES with an HDROP) and icons read
// out of programs and libraries.
#pragma once

#include <string>
#include <vector>

#include "win16/res.h"
#include "win16/types.h"

namespace w16 {

// Sets or clears WS_EX_ACCEPTFILES: drops reach the nearest window under the pointer that
// accepts them, as WM_DROPFILES(hdrop, 0) posted to it.
void DragAcceptFiles(HWND hwnd, BOOL accept);
// index 0xFFFF: the number of files. A null buffer: the length of file `index` (without
// the NUL). Otherwise copies at most size - 1 characters and returns the length copied.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size);
// The drop point in the client coordinates of the target; TRUE when it lies in the client area.
BOOL DragQueryPoint(HDROP drop, POINT* point);
void DragFinish(HDROP drop);

// The icon at `index` of a program or library (a new-format executable with icon
// resources): HICON(1) when the file is not such a program, null when it has no icon at that
// index. With index -1 (0xFFFF) the result's value is the number of icons.
HICON ExtractIcon(HINSTANCE instance, LPCSTR file, UINT index);

}  // namespace w16

namespace shell {
// Installs the drop handler into the window manager (once; the harness and the program call it).
void installDropHandling();
// The files of a drop as DOS paths: DOS paths pass as given (upper-cased); host paths (they
// start with '/') become the DOS path of the drive that holds them, and a host path outside
// every drive is left out.
std::vector<std::string> dosPathsOfDrop(const std::vector<std::string>& files);
size_t liveDrops();  // HDROPs not yet finished
}  // namespace shell
