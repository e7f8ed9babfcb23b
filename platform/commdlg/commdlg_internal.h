// What the common dialogs share: the instance their templates are bound to, the answerers
// that tests install, the extended error of the last call, and small text helpers.
#pragma once

#include <string>

#include "win16/commdlg.h"
#include "win16/dialogs.h"

namespace commdlg::internal {

w16::HINSTANCE instance();  // the common dialogs' own resource bundle
const Answerers& answerers();
void setError(w16::DWORD error);
// Runs a template of the bundle modally; the result of EndDialog, or -1 when it cannot be made.
int runDialog(const char* templateName, w16::HWND owner, w16::DLGPROC proc, void* state);
// The state pointer a dialog was started with (from WM_INITDIALOG's lParam, kept as a property).
template <class T>
T* stateOf(w16::HWND dialog) {
  return reinterpret_cast<T*>(w16::GetProp(dialog, "CommdlgState"));
}
void keepState(w16::HWND dialog, w16::LPARAM lParam);
std::string lower(std::string text);
std::string upper(std::string text);

}  // namespace commdlg::internal
