// The built-in control classes BUTTON, STATIC, EDIT, LISTBOX, COMBOBOX and SCROLLBAR: their
// messages, results and the owner-draw structures. Control messages are numbered from WM_USER per class, as
// the old platform did; they never cross a boundary except through the script gate. The
// clipboard the edits cut, copy and paste through is here too.
#pragma once

#include "win16/user.h"

namespace w16 {

// BUTTON
inline constexpr UINT BM_GETCHECK = WM_USER + 0;
inline constexpr UINT BM_SETCHECK = WM_USER + 1;
inline constexpr UINT BM_GETSTATE = WM_USER + 2;  // check state | 0x0004 pushed | 0x0008 focus
inline constexpr UINT BM_SETSTATE = WM_USER + 3;
inline constexpr UINT BM_SETSTYLE = WM_USER + 4;  // lParam TRUE redraws
inline constexpr DWORD BS_TYPEMASK = 0x0F;

// STATIC
inline constexpr UINT STM_SETICON = WM_USER + 0;
inline constexpr UINT STM_GETICON = WM_USER + 1;

// EDIT
inline constexpr UINT EM_GETSEL = WM_USER + 0;  // MAKELONG(start, end)
inline constexpr UINT EM_SETSEL = WM_USER + 1;  // lParam MAKELONG(start, end); end -1 = to the end
inline constexpr UINT EM_GETRECT = WM_USER + 2;
inline constexpr UINT EM_LINESCROLL = WM_USER + 6;  // lParam MAKELONG(lines, columns)
inline constexpr UINT EM_GETMODIFY = WM_USER + 8;
inline constexpr UINT EM_SETMODIFY = WM_USER + 9;
inline constexpr UINT EM_GETLINECOUNT = WM_USER + 10;
inline constexpr UINT EM_LINEINDEX = WM_USER + 11;   // wParam line (-1: the caret's)
inline constexpr UINT EM_LINELENGTH = WM_USER + 17;  // wParam a character index (-1: the caret's line)
inline constexpr UINT EM_REPLACESEL = WM_USER + 18;
inline constexpr UINT EM_GETLINE = WM_USER + 20;    // buffer's first WORD = its size
inline constexpr UINT EM_LIMITTEXT = WM_USER + 21;  // 0 = 65,535
inline constexpr UINT EM_CANUNDO = WM_USER + 22;
inline constexpr UINT EM_UNDO = WM_USER + 23;
inline constexpr UINT EM_LINEFROMCHAR = WM_USER + 25;  // wParam -1: the selection start's line
inline constexpr UINT EM_SETPASSWORDCHAR = WM_USER + 28;
inline constexpr UINT EM_EMPTYUNDOBUFFER = WM_USER + 29;
inline constexpr UINT EM_GETFIRSTVISIBLELINE = WM_USER + 30;
inline constexpr UINT EM_SETREADONLY = WM_USER + 31;
inline constexpr int kEditDefaultLimit = 30000;

// LISTBOX
inline constexpr UINT LB_ADDSTRING = WM_USER + 1;
inline constexpr UINT LB_INSERTSTRING = WM_USER + 2;  // wParam index (-1: the end); ignores LBS_SORT
inline constexpr UINT LB_DELETESTRING = WM_USER + 3;
inline constexpr UINT LB_RESETCONTENT = WM_USER + 5;
inline constexpr UINT LB_SETSEL = WM_USER + 6;  // multiple selection: wParam on, lParam index (-1: all)
inline constexpr UINT LB_SETCURSEL = WM_USER + 7;
inline constexpr UINT LB_GETSEL = WM_USER + 8;
inline constexpr UINT LB_GETCURSEL = WM_USER + 9;
inline constexpr UINT LB_GETTEXT = WM_USER + 10;
inline constexpr UINT LB_GETTEXTLEN = WM_USER + 11;
inline constexpr UINT LB_GETCOUNT = WM_USER + 12;
inline constexpr UINT LB_SELECTSTRING = WM_USER + 13;
inline constexpr UINT LB_GETTOPINDEX = WM_USER + 15;
inline constexpr UINT LB_FINDSTRING = WM_USER + 16;  // prefix, ignoring case, after wParam, wrapping
inline constexpr UINT LB_GETSELCOUNT = WM_USER + 17;
inline constexpr UINT LB_GETSELITEMS = WM_USER + 18;
inline constexpr UINT LB_SETTABSTOPS = WM_USER + 19;  // quarters of the horizontal dialog base unit
inline constexpr UINT LB_GETHORIZONTALEXTENT = WM_USER + 20;
inline constexpr UINT LB_SETHORIZONTALEXTENT = WM_USER + 21;
inline constexpr UINT LB_SETCOLUMNWIDTH = WM_USER + 22;
inline constexpr UINT LB_SETTOPINDEX = WM_USER + 24;
inline constexpr UINT LB_GETITEMRECT = WM_USER + 25;
inline constexpr UINT LB_GETITEMDATA = WM_USER + 26;
inline constexpr UINT LB_SETITEMDATA = WM_USER + 27;
inline constexpr UINT LB_SELITEMRANGE = WM_USER + 28;  // wParam on, lParam MAKELONG(first, last)
inline constexpr UINT LB_SETITEMHEIGHT = WM_USER + 33;
inline constexpr UINT LB_GETITEMHEIGHT = WM_USER + 34;
inline constexpr UINT LB_FINDSTRINGEXACT = WM_USER + 35;  // whole string, ignoring case
inline constexpr LRESULT LB_OKAY = 0;
inline constexpr LRESULT LB_ERR = -1;
inline constexpr LRESULT LB_ERRSPACE = -2;

// Dialogs (here because push buttons ask their dialog for its default button)
inline constexpr UINT DM_GETDEFID = WM_USER + 0;  // MAKELONG(id, DC_HASDEFID), or 0
inline constexpr UINT DM_SETDEFID = WM_USER + 1;
inline constexpr WORD DC_HASDEFID = 0x534B;

// COMBOBOX
inline constexpr UINT CB_GETEDITSEL = WM_USER + 0;  // MAKELONG(start, end) of the edit
inline constexpr UINT CB_LIMITTEXT = WM_USER + 1;
inline constexpr UINT CB_SETEDITSEL = WM_USER + 2;  // lParam MAKELONG(start, end)
inline constexpr UINT CB_ADDSTRING = WM_USER + 3;
inline constexpr UINT CB_DELETESTRING = WM_USER + 4;
inline constexpr UINT CB_GETCOUNT = WM_USER + 6;
inline constexpr UINT CB_GETCURSEL = WM_USER + 7;
inline constexpr UINT CB_GETLBTEXT = WM_USER + 8;
inline constexpr UINT CB_GETLBTEXTLEN = WM_USER + 9;
inline constexpr UINT CB_INSERTSTRING = WM_USER + 10;
inline constexpr UINT CB_RESETCONTENT = WM_USER + 11;
inline constexpr UINT CB_FINDSTRING = WM_USER + 12;
inline constexpr UINT CB_SELECTSTRING = WM_USER + 13;
inline constexpr UINT CB_SETCURSEL = WM_USER + 14;
inline constexpr UINT CB_SHOWDROPDOWN = WM_USER + 15;
inline constexpr UINT CB_GETITEMDATA = WM_USER + 16;
inline constexpr UINT CB_SETITEMDATA = WM_USER + 17;
inline constexpr UINT CB_GETDROPPEDSTATE = WM_USER + 23;
inline constexpr UINT CB_FINDSTRINGEXACT = WM_USER + 24;
inline constexpr LRESULT CB_OKAY = 0;
inline constexpr LRESULT CB_ERR = -1;
inline constexpr LRESULT CB_ERRSPACE = -2;
inline constexpr int kComboEditId = 1001;  // the edit of a simple or drop-down combo
inline constexpr int kComboListId = 1000;  // its list

// The clipboard. Blocks given to SetClipboardData belong to the clipboard from then on;
// GetClipboardData's block stays the clipboard's (copy it before CloseClipboard).
BOOL OpenClipboard(HWND hwnd);  // FALSE while it is open
BOOL CloseClipboard();
BOOL EmptyClipboard();  // frees what it held
HGLOBAL SetClipboardData(UINT format, HGLOBAL data);
HGLOBAL GetClipboardData(UINT format);  // CF_TEXT and CF_OEMTEXT are made from each other

struct DRAWITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemAction = 0;
  UINT itemState = 0;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  DWORD itemData = 0;
};

struct MEASUREITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemWidth = 0;
  UINT itemHeight = 0;
  DWORD itemData = 0;
};

}  // namespace w16

namespace w16x {
// Registers BUTTON, STATIC, EDIT and LISTBOX as global classes (idempotent).
void InstallControlClasses();
// Keyboard mnemonic of a control text: the character after a single '&', upper-cased, or 0.
char MnemonicOf(const char* text);
// Frees what the clipboard holds and closes it (tests, between runs).
void ResetClipboard();
}  // namespace w16x
