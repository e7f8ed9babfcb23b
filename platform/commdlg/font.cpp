// The font dialog: the faces the font mapper knows, four styles, the usual point sizes and,
// with CF_EFFECTS, strike-out, underline and a text colour. The LOGFONT it fills has a
// negative height in pixels of the screen (96 per inch), which the mapper takes as it is.
#include <cstdio>
#include <cstring>

#include "platform/commdlg/commdlg_internal.h"
#include "platform/commdlg/ids.h"
#include "win16/controls.h"
#include "win16/user.h"

using namespace w16;

namespace {

constexpr const char* kFaces[] = {"Arial",  "Courier New", "MS Sans Serif",  "MS Serif",
                                  "System", "Terminal",    "Times New Roman"};
constexpr const char* kStyles[] = {"Regular", "Italic", "Bold", "Bold Italic"};
constexpr int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
struct NamedColour {
  const char* name;
  COLORREF colour;
};
constexpr NamedColour kColours[] = {
    {"Black", RGB(0, 0, 0)},       {"Maroon", RGB(128, 0, 0)},    {"Green", RGB(0, 128, 0)},
    {"Olive", RGB(128, 128, 0)},   {"Navy", RGB(0, 0, 128)},      {"Purple", RGB(128, 0, 128)},
    {"Teal", RGB(0, 128, 128)},    {"Gray", RGB(128, 128, 128)},  {"Silver", RGB(192, 192, 192)},
    {"Red", RGB(255, 0, 0)},       {"Lime", RGB(0, 255, 0)},      {"Yellow", RGB(255, 255, 0)},
    {"Blue", RGB(0, 0, 255)},      {"Fuchsia", RGB(255, 0, 255)}, {"Aqua", RGB(0, 255, 255)},
    {"White", RGB(255, 255, 255)},
};
constexpr int kScreenDpi = 96;

struct FontDialog {
  CHOOSEFONT* cf = nullptr;
  LOGFONT font;
  COLORREF colour = 0;
  HFONT sample;
};

int pointsOf(const LOGFONT& font) {
  int pixels = font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
  return pixels ? (pixels * 72 + kScreenDpi / 2) / kScreenDpi : 10;
}

void setPoints(LOGFONT& font, int points) {
  font.lfHeight = int16_t(-((points * kScreenDpi + 36) / 72));
}

int selected(HWND dlg, int id) {
  return int(SendDlgItemMessage(dlg, id, LB_GETCURSEL, 0, 0));
}

void showSample(HWND dlg, FontDialog& d) {
  if (d.sample) DeleteObject(d.sample);
  d.sample = CreateFontIndirect(&d.font);
  SendDlgItemMessage(dlg, ID_FONT_SAMPLE, WM_SETFONT, WPARAM(d.sample.value), TRUE);
}

// The dialog's choice into the font being built.
void readChoice(HWND dlg, FontDialog& d) {
  if (int face = selected(dlg, ID_FONT_FACES); face >= 0) {
    std::memset(d.font.lfFaceName, 0, sizeof d.font.lfFaceName);
    std::strncpy(d.font.lfFaceName, kFaces[face], sizeof d.font.lfFaceName - 1);
  }
  if (int style = selected(dlg, ID_FONT_STYLES); style >= 0) {
    d.font.lfItalic = (style & 1) ? 1 : 0;
    d.font.lfWeight = (style & 2) ? FW_BOLD : FW_NORMAL;
  }
  if (int size = selected(dlg, ID_FONT_SIZES); size >= 0) setPoints(d.font, kSizes[size]);
  if (d.cf->Flags & CF_EFFECTS) {
    d.font.lfStrikeOut = IsDlgButtonChecked(dlg, ID_FONT_STRIKEOUT) ? 1 : 0;
    d.font.lfUnderline = IsDlgButtonChecked(dlg, ID_FONT_UNDERLINE) ? 1 : 0;
    auto colour = SendDlgItemMessage(dlg, ID_FONT_COLOURS, CB_GETCURSEL, 0, 0);
    if (colour >= 0 && size_t(colour) < std::size(kColours)) d.colour = kColours[colour].colour;
  }
}

BOOL fontDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    commdlg::internal::keepState(dlg, lParam);
    auto* d = reinterpret_cast<FontDialog*>(lParam);
    for (const char* face : kFaces) SendDlgItemMessage(dlg, ID_FONT_FACES, LB_ADDSTRING, 0, LPARAM(face));
    for (const char* style : kStyles) SendDlgItemMessage(dlg, ID_FONT_STYLES, LB_ADDSTRING, 0, LPARAM(style));
    int points = pointsOf(d->font), nearest = 0;
    for (size_t i = 0; i < std::size(kSizes); ++i) {
      char text[8];
      std::snprintf(text, sizeof text, "%d", kSizes[i]);
      SendDlgItemMessage(dlg, ID_FONT_SIZES, LB_ADDSTRING, 0, LPARAM(text));
      if (std::abs(kSizes[i] - points) < std::abs(kSizes[nearest] - points)) nearest = int(i);
    }
    for (const NamedColour& c : kColours)
      SendDlgItemMessage(dlg, ID_FONT_COLOURS, CB_ADDSTRING, 0, LPARAM(c.name));
    auto face =
        SendDlgItemMessage(dlg, ID_FONT_FACES, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(d->font.lfFaceName));
    SendDlgItemMessage(dlg, ID_FONT_FACES, LB_SETCURSEL, WPARAM(face < 0 ? 2 : face), 0);
    int style = (d->font.lfItalic ? 1 : 0) | (d->font.lfWeight >= 600 ? 2 : 0);
    SendDlgItemMessage(dlg, ID_FONT_STYLES, LB_SETCURSEL, WPARAM(style), 0);
    SendDlgItemMessage(dlg, ID_FONT_SIZES, LB_SETCURSEL, WPARAM(nearest), 0);
    bool effects = (d->cf->Flags & CF_EFFECTS) != 0;
    for (int id : {ID_FONT_EFFECTS, ID_FONT_STRIKEOUT, ID_FONT_UNDERLINE, ID_FONT_COLOURS})
      ShowWindow(GetDlgItem(dlg, id), effects ? SW_SHOW : SW_HIDE);
    CheckDlgButton(dlg, ID_FONT_STRIKEOUT, d->font.lfStrikeOut ? 1 : 0);
    CheckDlgButton(dlg, ID_FONT_UNDERLINE, d->font.lfUnderline ? 1 : 0);
    for (size_t i = 0; i < std::size(kColours); ++i)
      if (kColours[i].colour == d->colour)
        SendDlgItemMessage(dlg, ID_FONT_COLOURS, CB_SETCURSEL, WPARAM(i), 0);
    readChoice(dlg, *d);
    showSample(dlg, *d);
    return TRUE;
  }
  auto* d = commdlg::internal::stateOf<FontDialog>(dlg);
  if (!d) return FALSE;
  switch (msg) {
    case WM_DESTROY:
      RemoveProp(dlg, "CommdlgState");
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          readChoice(dlg, *d);
          EndDialog(dlg, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(dlg, 0);
          return TRUE;
        default:
          readChoice(dlg, *d);
          showSample(dlg, *d);
          return TRUE;
      }
    default:
      return FALSE;
  }
}

void finish(CHOOSEFONT* cf, const LOGFONT& font, COLORREF colour) {
  *cf->lpLogFont = font;
  cf->iPointSize = pointsOf(font) * 10;
  cf->nFontType = SCREEN_FONTTYPE;
  if (cf->Flags & CF_EFFECTS) cf->rgbColors = colour;
  commdlg::internal::setError(0);
}

}  // namespace

namespace w16 {

BOOL ChooseFont(CHOOSEFONT* cf) {
  if (!cf || cf->lStructSize < sizeof(CHOOSEFONT) || !cf->lpLogFont) {
    commdlg::internal::setError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  FontDialog d;
  d.cf = cf;
  if (cf->Flags & CF_INITTOLOGFONTSTRUCT) d.font = *cf->lpLogFont;
  if (!d.font.lfFaceName[0]) std::strcpy(d.font.lfFaceName, "MS Sans Serif");
  if (!d.font.lfHeight) setPoints(d.font, 10);
  if (!d.font.lfWeight) d.font.lfWeight = FW_NORMAL;
  d.colour = cf->rgbColors;
  if (const auto& answer = commdlg::internal::answerers().chooseFont) {
    std::optional<LOGFONT> chosen = answer(d.font);
    if (!chosen) {
      commdlg::internal::setError(0);
      return FALSE;
    }
    finish(cf, *chosen, d.colour);
    return TRUE;
  }
  int result = commdlg::internal::runDialog("COMMDLG_FONT", cf->hwndOwner, fontDialogProc, &d);
  if (d.sample) DeleteObject(d.sample);
  if (result <= 0) {
    commdlg::internal::setError(result < 0 ? CDERR_INITIALIZATION : 0);
    return FALSE;
  }
  finish(cf, d.font, d.colour);
  return TRUE;
}

}  // namespace w16
