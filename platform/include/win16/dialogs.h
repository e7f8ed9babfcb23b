// The dialog manager: dialogs from templates (modal and modeless), dialog units, the
// keyboard interface of IsDialogMessage, DefDlgProc, the dialog-item helpers and the
// layer's own MessageBox. Modal runs are nested message loops inside the caller's call.
#pragma once

#include <string>

#include "win16/controls.h"
#include "win16/res.h"
#include "win16/user.h"

namespace w16 {

using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);

inline constexpr int DLGWINDOWEXTRA = 30;
inline constexpr int DWL_MSGRESULT = 0;
inline constexpr int DWL_USER = 8;

// Modal runs: the result given to EndDialog, or -1 when the template is missing or the
// dialog cannot be made.
int DialogBox(HINSTANCE instance, ResName name, HWND owner, DLGPROC proc);
int DialogBoxParam(HINSTANCE instance, ResName name, HWND owner, DLGPROC proc, LPARAM param);
// Modeless dialogs: the window (shown when the template has WS_VISIBLE), or 0.
HWND CreateDialog(HINSTANCE instance, ResName name, HWND owner, DLGPROC proc);
HWND CreateDialogParam(HINSTANCE instance, ResName name, HWND owner, DLGPROC proc, LPARAM param);
// Marks a modal dialog's result; its loop ends after the message in progress. A modeless
// dialog is hidden (its owner destroys it).
BOOL EndDialog(HWND dialog, int result);
LRESULT DefDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// Keyboard navigation for any window with children; TRUE when it consumed the message.
BOOL IsDialogMessage(HWND dialog, MSG* msg);
// Dialog units to pixels with the dialog's base units (its template font, else the system's).
void MapDialogRect(HWND dialog, RECT* rect);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size);
void SetDlgItemText(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
void SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
void CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
void CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);

// The layer's own message box: the chosen button's IDxxx, or 0 when it cannot be shown.
// A null caption reads "Error".
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT flags);

}  // namespace w16

namespace w16x {
// Registers the dialog class "#32770" and the control classes (idempotent).
void InstallDialogClasses();
// Tests: called when a modal loop would wait with nothing that could ever arrive (no
// input, no timer); the loop then ends the dialog with IDCANCEL.
using ModalStallHandler = void (*)(const std::string& templateName, const std::string& caption);
void SetModalStallHandler(ModalStallHandler handler);
// What a message box shows: false when `box` is not one.
bool MessageBoxInfo(w16::HWND box, std::string* text, std::string* caption, w16::UINT* flags);
// The template name a dialog was made from ("#12" for numbered ones; "" for none).
std::string DialogTemplateName(w16::HWND dialog);
}  // namespace w16x
