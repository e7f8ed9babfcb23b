// The shell's own dialogs: the message box MSGDLG (sized and coloured by a style word),
// the one-line prompt, the password box, the one-line modeless popup with the timed
// popup MSGDELAY, thin wrappers over the common dialogs, and the runner every modal
// dialog of the program goes through.
#pragma once

#include <cstdint>
#include <span>

#include "shell/password.h"
#include "win16/dialogs.h"
#include "win16/gdi.h"

namespace shell {

// Bits of the MSGDLG style word (a negative word is taken as 0).
inline constexpr int kBoxBlue = 0x0001;
inline constexpr int kBoxGreen = 0x0002;
inline constexpr int kBoxWarn = 0x0004;
inline constexpr int kBoxRed = 0x0008;
inline constexpr int kBoxSmall = 0x0010;
inline constexpr int kBoxWide = 0x0040;
inline constexpr int kBoxWideLowOk = 0x0080;
inline constexpr int kBoxNoCancel = 0x0100;
inline constexpr int kBoxCentred = 0x0200;

// DialogBoxParam on the program's template; -1 when it cannot be shown.
// WM_CTLCOLOR of the shell's light dialogs: none on a monochrome display, else white
// edits and lists and the light brush for the rest, transparent with black text.
w16::LRESULT ShellDialogColours(w16::WPARAM wParam, w16::LPARAM lParam);
int RunModalDialog(w16::HWND owner, const char* templateName, w16::DLGPROC procedure, w16::LPARAM parameter);

// 1 for OK, 0 for Cancel (or when the box cannot be shown).
int MSGDLG(w16::HWND owner, int style, const char* title, const char* text);
w16::BOOL MSGDLGPROC(w16::HWND dialog, w16::UINT message, w16::WPARAM wParam, w16::LPARAM lParam);

// A new funcky::farAlloc buffer of maxLength + 1 bytes with the text typed (the caller
// frees it), or null when cancelled or out of memory. The focus goes back where it was.
char* PromptDlg(w16::HWND owner, const char* title, const char* initialText, int maxLength);
w16::BOOL PROMPTDLGPROC(w16::HWND dialog, w16::UINT message, w16::WPARAM wParam, w16::LPARAM lParam);

// 1 when the typed text (at most 15 characters) is one of the two passwords or the
// SYSTEM super password, ignoring case; 1 at once in administrative mode. A wrong entry
// shows "Access Denied" and answers 0, as does Cancel.
int PasswordDlg(w16::HWND owner, const char* title, std::span<const uint8_t, kPasswordFieldSize> password1,
                std::span<const uint8_t, kPasswordFieldSize> password2, const char* helpTopic, int centre);
w16::BOOL CHECKPASSWORDDLGPROC(w16::HWND dialog, w16::UINT message, w16::WPARAM wParam, w16::LPARAM lParam);

// Flag nonzero: shows the popup with the text (or re-texts the one shown); 0 closes it.
// 1, or 0 when the popup cannot be made.
int MSGPOPUP(int flag, const char* text);
w16::BOOL POPUPDLGPROC(w16::HWND dialog, w16::UINT message, w16::WPARAM wParam, w16::LPARAM lParam);
// Shows the text in the popup (when not empty) for `milliseconds` (taken as signed 16
// bits) while script slices run, then closes it. 1.
int MSGDELAY(int milliseconds, const char* text);

// Common dialogs.
int ChooseFontDlg(w16::HWND owner, w16::LOGFONT* logFont, w16::COLORREF* colour);
int ChooseFontPlainDlg(w16::HWND owner, w16::LOGFONT* logFont, w16::COLORREF* colour);
w16::COLORREF SELECTCOLOR(w16::HWND owner, w16::COLORREF colour);
// The file buffer (kPathBufferSize bytes) is the initial and the chosen name; a
// cancelled dialog leaves it as it was. Returns the buffer.
char* GetFileNameDlg(w16::HWND owner, int save, const char* title, const char* filter,
                     const char* initialDirectory, char* fileBuffer);

}  // namespace shell
