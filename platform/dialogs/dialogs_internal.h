// The dialog manager's state of each dialog window and what its files share: creation
// from a decoded template, the modal loop and keyboard navigation.
#pragma once

#include <string>

#include "platform/res/format/format.h"
#include "win16/dialogs.h"

namespace dlg {

struct Dialog {
  w16::DLGPROC proc = nullptr;
  std::string templateName;
  w16::HFONT font;            // made from the template's FONT statement; deleted with the dialog
  int baseX = 8, baseY = 16;  // dialog base units
  int result = 0;
  bool ended = false;
  bool modal = false;
  int defaultId = 0;                       // DM_SETDEFID; 0 = the BS_DEFPUSHBUTTON of the template, else IDOK
  w16::HWND savedFocus;                    // restored when the dialog is activated again
  int backgroundType = w16::CTLCOLOR_DLG;  // what WM_ERASEBKGND asks for (message boxes: CTLCOLOR_MSGBOX)
};

Dialog* dialogOf(w16::HWND hwnd);

// Makes the dialog window and its controls from a template (hidden), then sends
// WM_INITDIALOG; 0 when a window cannot be made.
w16::HWND createFromTemplate(const res::DialogTemplate& tpl, const std::string& name, w16::HINSTANCE instance,
                             w16::HWND owner, w16::DLGPROC proc, w16::LPARAM param, bool modal);
// Runs a modal dialog to its end and destroys it; returns the EndDialog result. The focus
// goes back to `focusBefore` (taken before the dialog was made) when it still exists.
int runModal(w16::HWND dialog, w16::HWND owner, int kind, w16::HWND focusBefore);

// Keyboard focus inside a dialog: an edit control gets its whole text selected.
void focusControl(w16::HWND dialog, w16::HWND control);
w16::HWND firstTabItem(w16::HWND dialog);
// The default push button's id (DM_GETDEFID, else IDOK).
int defaultButtonId(w16::HWND dialog);
// Presses a button as the space bar would (press and release: BN_CLICKED, auto styles act).
void pressButton(w16::HWND button);

}  // namespace dlg

// Bundle bytes of the layer's own dialogs (generated from msgbox.rc).
base::ConstBytes platDlgBundle();
