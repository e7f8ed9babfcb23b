// The window manager's surface: classes, windows, the message queue, timers, hooks,
// input, painting, metrics and colours, with the old platform's names and meanings.
// One OS thread; PostMessage is the only call that is safe from another thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win16/constants.h"
#include "win16/gdi.h"
#include "win16/res.h"
#include "win16/types.h"

namespace w16 {

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT, DWORD);
using HOOKPROC = LRESULT (*)(int code, WPARAM, LPARAM);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
using FARPROC = void (*)();

inline constexpr HWND HWND_TOP = HWND();
inline constexpr HWND HWND_BOTTOM = HWND(1);
inline constexpr HWND HWND_TOPMOST = HWND(0xFFFF);
inline constexpr HWND HWND_NOTOPMOST = HWND(0xFFFE);
inline constexpr HWND HWND_BROADCAST = HWND(0xFFFF);

struct MSG {
  HWND hwnd;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  POINT pt;
};

struct WNDCLASS {
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  int16_t cbClsExtra = 0;
  int16_t cbWndExtra = 0;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;  // a brush, or COLOR_* + 1
  LPCSTR lpszMenuName = nullptr;
  LPCSTR lpszClassName = nullptr;
};

struct CREATESTRUCT {
  void* lpCreateParams = nullptr;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int16_t cy = 0, cx = 0, y = 0, x = 0;
  LONG style = 0;
  LPCSTR lpszName = nullptr;
  LPCSTR lpszClass = nullptr;
  DWORD dwExStyle = 0;
};

struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  UINT flags = 0;
};

struct MINMAXINFO {
  POINT ptReserved, ptMaxSize, ptMaxPosition, ptMinTrackSize, ptMaxTrackSize;
};

struct NCCALCSIZE_PARAMS {
  RECT rgrc[3];
  WINDOWPOS* lppos = nullptr;
};

struct WINDOWPLACEMENT {
  UINT length = sizeof(WINDOWPLACEMENT);
  UINT flags = 0;
  UINT showCmd = 0;
  POINT ptMinPosition, ptMaxPosition;
  RECT rcNormalPosition;
};

struct EVENTMSG {
  UINT message = 0;
  UINT paramL = 0;
  UINT paramH = 0;
  DWORD time = 0;
};

inline constexpr int16_t CW_USEDEFAULT = static_cast<int16_t>(0x8000);

// Classes (names compare ignoring case; the built-in control and system classes are global).
ATOM RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(LPCSTR className, HINSTANCE inst);  // fails while windows of it exist
BOOL GetClassInfo(HINSTANCE inst, LPCSTR className, WNDCLASS* out);
int GetClassName(HWND hwnd, LPSTR buf, int size);
WORD GetClassWord(HWND hwnd, int index);
WORD SetClassWord(HWND hwnd, int index, WORD value);
LONG GetClassLong(HWND hwnd, int index);

// Windows.
HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int w, int h, HWND parent,
                  HMENU menu, HINSTANCE inst, void* param);
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int w, int h,
                    HWND parent, HMENU menu, HINSTANCE inst, void* param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);  // returns TRUE when it was disabled
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
HWND GetParent(HWND hwnd);  // parent of a child, owner of an owned popup
HWND GetWindow(HWND hwnd, UINT cmd);
HWND GetDesktopWindow();
HWND GetDlgItem(HWND dlg, int id);
int GetDlgCtrlID(HWND hwnd);
HTASK GetWindowTask(HWND hwnd);
HWND FindWindow(LPCSTR className, LPCSTR title);
BOOL EnumWindows(WNDENUMPROC fn, LPARAM lParam);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC fn, LPARAM lParam);
BOOL EnumTaskWindows(HTASK task, WNDENUMPROC fn, LPARAM lParam);
HWND WindowFromPoint(POINT pt);
HWND ChildWindowFromPoint(HWND parent, POINT pt);  // client coordinates of parent

// Window data (offsets are the old platform's; pointer slots start at the same offsets).
// GWL_WNDPROC goes through the Ptr forms: a procedure does not fit 32 bits here.
LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);
WORD GetWindowWord(HWND hwnd, int index);
WORD SetWindowWord(HWND hwnd, int index, WORD value);
intptr_t GetWindowLongPtr(HWND hwnd, int index);
intptr_t SetWindowLongPtr(HWND hwnd, int index, intptr_t value);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL SetProp(HWND hwnd, LPCSTR name, uintptr_t value);
uintptr_t GetProp(HWND hwnd, LPCSTR name);
uintptr_t RemoveProp(HWND hwnd, LPCSTR name);

// Geometry.
BOOL ShowWindow(HWND hwnd, int cmd);  // returns the previous visibility
BOOL MoveWindow(HWND hwnd, int x, int y, int w, int h, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags);
BOOL BringWindowToTop(HWND hwnd);
void GetWindowRect(HWND hwnd, RECT* rc);  // screen coordinates
void GetClientRect(HWND hwnd, RECT* rc);  // (0, 0, width, height)
void ClientToScreen(HWND hwnd, POINT* pt);
void ScreenToClient(HWND hwnd, POINT* pt);
void AdjustWindowRect(RECT* rc, DWORD style, BOOL menu);
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp);
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* wp);
UINT ArrangeIconicWindows(HWND parent);
void SetWindowText(HWND hwnd, LPCSTR text);
int GetWindowText(HWND hwnd, LPSTR buf, int size);
int GetWindowTextLength(HWND hwnd);

// Messages.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Any thread (HWND_BROADCAST only on the window thread): appends to the queue and wakes it.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last);  // 0 on WM_QUIT
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT flags);
void WaitMessage();
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
DWORD GetQueueStatus(UINT flags);  // HIWORD what is queued, LOWORD what is new since last call
BOOL InSendMessage();
UINT RegisterWindowMessage(LPCSTR name);
DWORD GetMessagePos();
LONG GetMessageTime();
BOOL SetMessageQueue(int size);
DWORD GetTickCount();
DWORD GetCurrentTime();

// Input.
HWND SetCapture(HWND hwnd);
void ReleaseCapture();
HWND GetCapture();
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
int16_t GetKeyState(int vk);
int16_t GetAsyncKeyState(int vk);
void GetKeyboardState(BYTE* state256);
void GetCursorPos(POINT* pt);
void SetCursorPos(int x, int y);
HCURSOR SetCursor(HCURSOR cursor);
int ShowCursor(BOOL show);
void MessageBeep(UINT type);  // rings the back end's bell (recorded by the headless one)

// Timers.
UINT SetTimer(HWND hwnd, UINT id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT id);

// Hooks (chains are last-installed-first).
HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE inst, HTASK task);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

// Painting.
BOOL InvalidateRect(HWND hwnd, const RECT* rc, BOOL erase);  // null rc = whole client area
BOOL ValidateRect(HWND hwnd, const RECT* rc);
void UpdateWindow(HWND hwnd);
BOOL GetUpdateRect(HWND hwnd, RECT* rc, BOOL erase);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
void EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);

// Metrics and colours.
int GetSystemMetrics(int index);
COLORREF GetSysColor(int index);
LONG GetDialogBaseUnits();
BOOL SystemParametersInfo(UINT action, UINT uParam, void* pv, UINT winIni);
UINT GetFreeSystemResources(UINT kind);

// Scroll bars: a window's own bars (SB_HORZ, SB_VERT, SB_BOTH) or a SCROLLBAR control (SB_CTL).
// Positions are clamped to the range; a window bar whose range is empty (min == max) is hidden.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);  // the previous position, 0 on failure
int GetScrollPos(HWND hwnd, int bar);
void SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
void GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos);
void ShowScrollBar(HWND hwnd, int bar, BOOL show);
BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows);  // ESB_*; TRUE when it changed

// The caret: one per program, owned by the window that created it. It blinks on a timer of
// its owner's (none while hidden); painting a window hides it for the time of the paint.
BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height);  // 0 width/height: a border's
BOOL DestroyCaret();
void SetCaretPos(int x, int y);  // client coordinates of the owner
void GetCaretPos(POINT* pt);
void ShowCaret(HWND hwnd);  // each ShowCaret undoes one HideCaret; 0 = the owner
void HideCaret(HWND hwnd);
void SetCaretBlinkTime(UINT ms);

// Rectangle helpers.
BOOL SetRect(RECT* rc, int l, int t, int r, int b);
BOOL SetRectEmpty(RECT* rc);
BOOL CopyRect(RECT* dst, const RECT* src);
BOOL IsRectEmpty(const RECT* rc);
BOOL PtInRect(const RECT* rc, POINT pt);
BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b);
BOOL OffsetRect(RECT* rc, int dx, int dy);
BOOL InflateRect(RECT* rc, int dx, int dy);
BOOL EqualRect(const RECT* a, const RECT* b);

}  // namespace w16

// Layer extensions that no old-platform routine covers.
namespace w16x {
const char* MessageName(w16::UINT msg);  // "WM_PAINT", or null for unknown numbers
// Messages whose wParam or lParam the receiver reads as a pointer (WM_COMMAND: by id).
bool IsPointerMessage(w16::UINT msg, w16::WPARAM wParam);
void DeclarePointerMessage(w16::UINT msg, bool wParamPointer, bool lParamPointer);  // any thread
// The same for a message of one window class (by name, ignoring case): control messages
// share numbers across classes, so LB_ADDSTRING's pointer is refused only for list boxes.
void DeclareClassPointerMessage(const char* className, w16::UINT msg, bool wParamPointer, bool lParamPointer);
// The script built-ins' forms: a pointer message with a non-zero pointer argument is
// refused (result 0), so a script integer never becomes a pointer.
w16::LRESULT SendMessageFromScript(w16::HWND hwnd, w16::UINT msg, w16::WPARAM wParam, w16::LPARAM lParam);
w16::BOOL PostMessageFromScript(w16::HWND hwnd, w16::UINT msg, w16::WPARAM wParam, w16::LPARAM lParam);
// For modal loops (dialogs, message boxes, menus): the capture window gets WM_CANCELMODE
// and loses the capture; journal hooks hear HC_SYSMODALON/OFF around system-modal boxes.
void CancelModeForModal();
void JournalSystemModal(bool on);
// Modules above the window manager (controls, dialogs) register their global classes
// through an installer: it runs now when the manager is up, and again at every start.
void AddClassInstaller(void (*install)());
// The task a top-level window belongs to (its children report the same): the shell's own
// task, w16x::kShellTask, unless the task list gave it to a pseudo task of a started program.
constexpr w16::HTASK kShellTask{1};
void SetWindowTask(w16::HWND hwnd, w16::HTASK task);
// The session-end sequence: WM_QUERYENDSESSION to every top-level window in Z-order; when
// one answers 0, the windows already asked get WM_ENDSESSION(FALSE) and the result is FALSE;
// otherwise every window gets WM_ENDSESSION(TRUE) and the result is TRUE.
w16::BOOL RunSessionEnd();
// Modules above the window manager see input before it is routed: the drop handler takes
// every file drop (the shell module turns it into WM_DROPFILES), and the key filter may
// swallow a key before hooks and queue see it (the driver host's hot keys).
using DropHandler = void (*)(const std::vector<std::string>& files, w16::POINT screen);
void SetDropHandler(DropHandler handler);
using KeyFilter = bool (*)(uint8_t vk, uint8_t scan, bool extended, bool down);  // true: swallowed
void SetKeyFilter(KeyFilter filter);
}  // namespace w16x
