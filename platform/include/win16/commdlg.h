// The common dialogs: open and save a file, choose a font, choose a colour, and the print
// dialog (without a printer DC until printing exists). Each is the layer's own dialog run
// modally; tests may answer them at the API level instead (commdlg::setAnswerers).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "win16/gdi.h"
#include "win16/res.h"
#include "win16/types.h"

namespace w16 {

struct OPENFILENAME {
  DWORD lStructSize = sizeof(OPENFILENAME);
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCSTR lpstrFilter = nullptr;  // "Text (*.TXT)\0*.TXT\0All\0*.*\0\0"
  LPSTR lpstrCustomFilter = nullptr;
  DWORD nMaxCustFilter = 0;
  DWORD nFilterIndex = 0;     // from 1; 0 takes the first pair
  LPSTR lpstrFile = nullptr;  // in: the initial name; out: the chosen DOS path (upper case)
  DWORD nMaxFile = 0;
  LPSTR lpstrFileTitle = nullptr;  // out: the name without its directory
  DWORD nMaxFileTitle = 0;
  LPCSTR lpstrInitialDir = nullptr;
  LPCSTR lpstrTitle = nullptr;
  DWORD Flags = 0;
  UINT nFileOffset = 0;     // out: where the name starts in lpstrFile
  UINT nFileExtension = 0;  // out: where the extension starts (after the dot), 0 for none
  LPCSTR lpstrDefExt = nullptr;
};
BOOL GetOpenFileName(OPENFILENAME* ofn);
BOOL GetSaveFileName(OPENFILENAME* ofn);

constexpr WORD SCREEN_FONTTYPE = 0x2000;
struct CHOOSEFONT {
  DWORD lStructSize = sizeof(CHOOSEFONT);
  HWND hwndOwner;
  HDC hDC;
  LOGFONT* lpLogFont = nullptr;
  int iPointSize = 0;  // out: tenths of a point
  DWORD Flags = 0;
  COLORREF rgbColors = 0;  // with CF_EFFECTS: in and out
  WORD nFontType = 0;
  int nSizeMin = 0, nSizeMax = 0;
};
BOOL ChooseFont(CHOOSEFONT* cf);

struct CHOOSECOLOR {
  DWORD lStructSize = sizeof(CHOOSECOLOR);
  HWND hwndOwner;
  HINSTANCE hInstance;
  COLORREF rgbResult = 0;            // with CC_RGBINIT: the initial colour; out: the choice
  COLORREF* lpCustColors = nullptr;  // 16 custom colours, in and out
  DWORD Flags = 0;
};
BOOL ChooseColor(CHOOSECOLOR* cc);

struct PRINTDLG {
  DWORD lStructSize = 52;  // the old structure's size, which callers set
  HWND hwndOwner;
  HGLOBAL hDevMode;
  HGLOBAL hDevNames;
  HDC hDC;  // never a printer DC yet: PD_RETURNDC gives no DC
  DWORD Flags = 0;
  UINT nFromPage = 0, nToPage = 0, nMinPage = 0, nMaxPage = 0;
  UINT nCopies = 1;
  HINSTANCE hInstance;
};
BOOL PrintDlg(PRINTDLG* pd);

// 0 after a cancel; otherwise why the last call failed.
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD CDERR_LOADRESFAILURE = 0x0006;
constexpr DWORD PDERR_NODEFAULTPRN = 0x1008;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;
DWORD CommDlgExtendedError();

}  // namespace w16

namespace commdlg {

// The 48 basic colours of the colour dialog, in its order.
const std::vector<w16::COLORREF>& basicColours();

// Answerers for tests: when one is set, its dialog is not shown and its answer (nullopt:
// Cancel) passes through the same checks as a choice made in the dialog.
struct OpenFileRequest {
  bool save = false;
  std::string title;
  std::string initialDirectory;                              // DOS path
  std::string file;                                          // the initial name in the buffer
  std::vector<std::pair<std::string, std::string>> filters;  // (description, pattern)
  int filterIndex = 1;
  w16::DWORD flags = 0;
};
struct Answerers {
  std::function<std::optional<std::string>(const OpenFileRequest&)> openFile;
  std::function<std::optional<w16::LOGFONT>(const w16::LOGFONT& initial)> chooseFont;
  std::function<std::optional<w16::COLORREF>(w16::COLORREF initial)> chooseColour;
  std::function<bool(const w16::PRINTDLG&)> printDialog;  // true: OK
};
void setAnswerers(Answerers answerers);  // empty functions: show the dialogs

}  // namespace commdlg
