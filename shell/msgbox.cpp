// The shell's message box, prompt, password box and popup. Texts reach the dialog
// procedures in parameter records, never joined into one string, so no text can spill
// into another field or change which password is compared.
#include "shell/msgbox.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "funcky/funcky.h"
#include "resources/shell/ids.h"
#include "script/tasks/tasks.h"
#include "shell/config.h"
#include "shell/display.h"
#include "shell/globals.h"
#include "shell/report.h"
#include "shell/services.h"
#include "win16/commdlg.h"
#include "win16/kernel.h"
#include "win16/user.h"

namespace shell {

using namespace w16;

namespace {

struct MessageBoxParams {
  const char* title;
  const char* text;
  int style;
};

struct PromptParams {
  const char* title;
  const char* initialText;
  int maxLength;
  char* result;
};

struct PasswordParams {
  const char* title;
  std::span<const uint8_t, kPasswordFieldSize> password1;
  std::span<const uint8_t, kPasswordFieldSize> password2;
  const char* helpTopic;
  int centre;
};

// WM_INITDIALOG of the three boxes: the parameter record kept, the caption set.
template <class T>
T* keepParams(HWND dialog, LPARAM lParam) {
  SetWindowLongPtr(dialog, DWL_USER, lParam);
  auto* params = reinterpret_cast<T*>(lParam);
  SetWindowText(dialog, params->title);
  return params;
}

template <class T>
T* paramsOf(HWND dialog) {
  return reinterpret_cast<T*>(GetWindowLongPtr(dialog, DWL_USER));
}

int baseWidth() {
  return LOWORD(GetDialogBaseUnits());
}
int baseHeight() {
  return HIWORD(GetDialogBaseUnits());
}

// Paints a dialog for the length of a scope.
class PaintScope {
 public:
  explicit PaintScope(HWND window) : window_(window), dc_(BeginPaint(window, &paint_)) {}
  ~PaintScope() { EndPaint(window_, &paint_); }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  HDC dc() const { return dc_; }

 private:
  HWND window_;
  PAINTSTRUCT paint_;
  HDC dc_;
};

bool isEditOrList(LPARAM lParam) {
  const int kind = HIWORD(lParam);
  return kind == CTLCOLOR_EDIT || kind == CTLCOLOR_LISTBOX;
}

// The frames of the prompt and password boxes: below the button row, and round the edit.
void paintPromptFrames(HWND dialog) {
  PaintScope paint(dialog);
  const DisplayInfo& d = globals().display;
  RECT client;
  GetClientRect(dialog, &client);
  Draw3DFrame(paint.dc(), kFrameBevel, client.left, DlgItemClientRect(dialog, IDOK).bottom, client.right,
              client.bottom, 3, d.pens[kWhitePen], d.pens[kBlackPen], HBRUSH());
  FrameDlgItem(dialog, ID_MSG_TEXT, 2, paint.dc(), kFrameBevel, 2, d.pens[kDarkPen], d.pens[kWhitePen],
               HBRUSH());
}

HBRUSH styleBrush(int style) {
  const DisplayInfo& d = globals().display;
  if (style & kBoxBlue) return d.blueBrush;
  if (style & kBoxGreen) return d.greenBrush;
  if (style & kBoxWarn) return d.warnBrush;
  if (style & kBoxRed) return d.redBrush;
  return d.faceBrush;
}

void layoutMessageBox(HWND dialog, int style) {
  if (style & kBoxNoCancel) ShowWindow(GetDlgItem(dialog, IDCANCEL), SW_HIDE);
  RECT rect;
  GetWindowRect(dialog, &rect);
  const int width = rect.right - rect.left;
  HWND text = GetDlgItem(dialog, ID_MSG_TEXT);
  if (style & kBoxSmall) {
    SetWindowPos(dialog, HWND(), 0, 0, width, baseHeight() * 75 / 8, SWP_NOMOVE | SWP_NOZORDER);
    SetWindowPos(text, HWND_BOTTOM, 0, 0, baseWidth() * 134 / 4, baseHeight() * 34 / 8, SWP_NOMOVE);
  } else if (style & kBoxWide) {
    SetWindowPos(dialog, HWND(), 0, 0, width + baseWidth() * 30 / 4, baseHeight() * 175 / 8,
                 SWP_NOMOVE | SWP_NOZORDER);
    SetWindowPos(text, HWND_BOTTOM, 0, 0, baseWidth() * 164 / 4, baseHeight() * 134 / 8, SWP_NOMOVE);
    const int okY = (style & kBoxWideLowOk) ? baseHeight() * 40 / 8 : baseHeight() * 15 / 8;
    SetWindowPos(GetDlgItem(dialog, IDOK), HWND(), baseWidth() * 184 / 4, okY, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
  }
  if (style & kBoxCentred) CenterWindow(dialog, 0);
}

}  // namespace

// Colours of the prompt and password boxes: white edits and lists on the light brush.
LRESULT ShellDialogColours(WPARAM wParam, LPARAM lParam) {
  const GlobalState& g = globals();
  if (g.display.monochrome) return 0;
  HDC dc{wParam};
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, g.display.colours[kBlack]);
  if (isEditOrList(lParam)) return static_cast<LRESULT>(GetStockObject(WHITE_BRUSH).value);
  return static_cast<LRESULT>(g.lightBrush.value);
}

namespace {

// A modal box after which the focus goes back to the window that had it.
template <class T>
int runKeepingFocus(HWND owner, const char* templateName, DLGPROC procedure, T& params) {
  HWND focus = GetFocus();
  const int answer = RunModalDialog(owner, templateName, procedure, reinterpret_cast<LPARAM>(&params));
  SetFocus(focus);
  return answer;
}

}  // namespace

int RunModalDialog(HWND owner, const char* templateName, DLGPROC procedure, LPARAM parameter) {
  DLGPROC instance = MakeProcInstance(procedure, globals().instance);
  if (!instance) return 0;
  const int result = DialogBoxParam(globals().instance, templateName, owner, instance, parameter);
  FreeProcInstance(instance);
  return result;
}

int MSGDLG(HWND owner, int style, const char* title, const char* text) {
  MessageBoxParams params{title ? title : "", text ? text : "", style < 0 ? 0 : (style & 0xFFFF)};
  const int result = RunModalDialog(owner, "MSGDLG", MSGDLGPROC, reinterpret_cast<LPARAM>(&params));
  return result == 1 ? 1 : 0;
}

BOOL MSGDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* params = keepParams<MessageBoxParams>(dialog, lParam);
      SetDlgItemText(dialog, ID_MSG_TEXT, params->text);
      layoutMessageBox(dialog, params->style);
      return 1;
    }
    case WM_ACTIVATE:
      // Keep the focus while another window of the program is in front, unless that
      // window belongs to this box.
      if (wParam == WA_INACTIVE) {
        HWND other{static_cast<uint16_t>(LOWORD(lParam))};
        if (!other || GetParent(other) != dialog) SetFocus(dialog);
      }
      return 0;
    case WM_PAINT: {
      PaintScope paint(dialog);
      const DisplayInfo& d = globals().display;
      RECT client;
      GetClientRect(dialog, &client);
      const int right = client.right - 1, bottom = client.bottom - 1;
      Draw3DFrame(paint.dc(), kFrameEdge | kFrameDouble, 0, 0, right, bottom, 2, d.pens[kWhitePen],
                  d.pens[kBlackPen], d.faceBrush);
      Draw3DFrame(paint.dc(), kFrameFill | kFrameBevel, 20, 20, right - 20, bottom - 20, 3, d.pens[kWhitePen],
                  d.pens[kBlackPen], d.faceBrush);
      FrameDlgItem(dialog, ID_MSG_TEXT, 2, paint.dc(), kFrameBevel, 2, d.pens[kBlackPen], d.pens[kWhitePen],
                   d.darkFaceBrush);
      return 1;
    }
    case WM_CTLCOLOR: {
      const DisplayInfo& d = globals().display;
      HDC dc{wParam};
      if (HIWORD(lParam) == CTLCOLOR_EDIT) {
        SetBkColor(dc, d.colours[kFace]);
        SetBkMode(dc, TRANSPARENT);
        return static_cast<BOOL>(d.faceBrush.value);
      }
      const MessageBoxParams* params = paramsOf<MessageBoxParams>(dialog);
      return static_cast<BOOL>(styleBrush(params ? params->style : 0).value);
    }
    case WM_COMMAND:
      if (wParam == IDOK) EndDialog(dialog, 1);
      if (wParam == IDCANCEL) EndDialog(dialog, 0);
      return 1;
    default:
      return 0;
  }
}

char* PromptDlg(HWND owner, const char* title, const char* initialText, int maxLength) {
  if (maxLength < 0) maxLength = 0;
  auto* result = static_cast<char*>(funcky::farAlloc(static_cast<uint32_t>(maxLength) + 1));
  if (!result) return nullptr;
  result[0] = '\0';
  PromptParams params{title ? title : "", initialText ? initialText : "", maxLength, result};
  const int answer = runKeepingFocus(owner, "PROMPTDLG", PROMPTDLGPROC, params);
  if (answer == 1) return result;
  funcky::farFree(result);
  return nullptr;
}

BOOL PROMPTDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* params = keepParams<PromptParams>(dialog, lParam);
      const std::string initial(params->initialText, strnlen(params->initialText, params->maxLength));
      SetDlgItemText(dialog, ID_MSG_TEXT, initial.c_str());
      SendDlgItemMessage(dialog, ID_MSG_TEXT, EM_LIMITTEXT, static_cast<WPARAM>(params->maxLength), 0);
      CenterWindow(dialog, 0);
      return 1;
    }
    case WM_COMMAND: {
      auto* params = paramsOf<PromptParams>(dialog);
      if (wParam == IDOK) {
        GetDlgItemText(dialog, ID_MSG_TEXT, params->result, params->maxLength + 1);
        EndDialog(dialog, 1);
      } else if (wParam == IDCANCEL) {
        EndDialog(dialog, 0);
      } else if (wParam == ID_HELP_BUTTON) {
        HELP("prompt");
      }
      return 1;
    }
    case WM_PAINT:
      paintPromptFrames(dialog);
      return 1;
    case WM_CTLCOLOR:
      return static_cast<BOOL>(ShellDialogColours(wParam, lParam));
    default:
      return 0;
  }
}

int PasswordDlg(HWND owner, const char* title, std::span<const uint8_t, kPasswordFieldSize> password1,
                std::span<const uint8_t, kPasswordFieldSize> password2, const char* helpTopic, int centre) {
  if (globals().adminMode) return 1;
  PasswordParams params{title ? title : "", password1, password2, helpTopic ? helpTopic : "", centre};
  const int answer = runKeepingFocus(owner, "PASSWORDDLG", CHECKPASSWORDDLGPROC, params);
  return answer == 1 ? 1 : 0;
}

BOOL CHECKPASSWORDDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* params = keepParams<PasswordParams>(dialog, lParam);
      SendDlgItemMessage(dialog, ID_MSG_TEXT, EM_LIMITTEXT, kPasswordMaxLength, 0);
      if (params->centre) CenterWindow(dialog, 0);
      return 1;
    }
    case WM_COMMAND: {
      auto* params = paramsOf<PasswordParams>(dialog);
      if (wParam == IDOK) {
        char entry[kPasswordMaxLength + 1] = {};
        GetDlgItemText(dialog, ID_MSG_TEXT, entry, sizeof entry);
        const bool accepted =
            passwordFieldMatches(params->password1, entry) ||
            passwordFieldMatches(params->password2, entry) ||
            passwordFieldMatches(globals().system.password(sysblock::kSuperPassword), entry);
        std::memset(entry, 0, sizeof entry);
        if (accepted) {
          EndDialog(dialog, 1);
        } else {
          MSGDLG(dialog, 788, "Access Denied", "You must specify a proper password in order to proceed.");
          EndDialog(dialog, 0);
        }
      } else if (wParam == IDCANCEL) {
        EndDialog(dialog, 0);
      } else if (wParam == ID_HELP_BUTTON) {
        HELP(params->helpTopic);
      }
      return 1;
    }
    case WM_PAINT:
      paintPromptFrames(dialog);
      return 1;
    case WM_CTLCOLOR:
      return static_cast<BOOL>(ShellDialogColours(wParam, lParam));
    default:
      return 0;
  }
}

namespace {

constexpr size_t kPopupTextSize = 128;

void setPopupText(const char* text) {
  std::string& popupText = globals().popupText;
  popupText = text ? text : "";
  if (popupText.size() > kPopupTextSize - 1) popupText.resize(kPopupTextSize - 1);
}

}  // namespace

int MSGPOPUP(int flag, const char* text) {
  GlobalState& g = globals();
  if (!flag) {
    if (g.popupWindow) DestroyWindow(g.popupWindow);
    g.popupWindow = HWND();
    return 1;
  }
  setPopupText(text);
  if (g.popupWindow && IsWindow(g.popupWindow)) {
    // The text is already in place: the command only asks for the repaint.
    SendMessage(g.popupWindow, WM_COMMAND, 1025, 0);
    return 1;
  }
  g.popupWindow = CreateDialogParam(g.instance, "POPUP_DLG", HWND(), POPUPDLGPROC, 0);
  return g.popupWindow ? 1 : 0;
}

BOOL POPUPDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  GlobalState& g = globals();
  switch (message) {
    case WM_INITDIALOG:
      CenterWindow(dialog, 0);
      SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      return 1;
    case WM_COMMAND:
      if (wParam == 1025) {
        RECT client;
        GetClientRect(dialog, &client);
        InflateRect(&client, -baseWidth() * 5 / 4, -baseHeight() * 5 / 8);
        InvalidateRect(dialog, &client, FALSE);
      }
      return 1;
    case WM_PAINT: {
      PaintScope paint(dialog);
      const DisplayInfo& d = g.display;
      RECT client;
      GetClientRect(dialog, &client);
      Draw3DFrame(paint.dc(), kFrameFill | kFrameBevel, client.left, client.top, client.right, client.bottom,
                  2, d.pens[kWhitePen], d.pens[kDarkPen], d.faceBrush);
      SetBkMode(paint.dc(), TRANSPARENT);
      DrawText(paint.dc(), g.popupText.c_str(), -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      return 1;
    }
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      DestroyWindow(dialog);
      return 1;
    case WM_ACTIVATE:
      g.activeDialog = wParam != WA_INACTIVE ? dialog : HWND();
      return 0;
    case WM_DESTROY:
      if (g.activeDialog == dialog) g.activeDialog = HWND();
      if (g.popupWindow == dialog) g.popupWindow = HWND();
      g.popupText.clear();
      return 0;
    default:
      (void)lParam;
      return 0;
  }
}

// The wait dispatches no message. Each turn runs a script slice; with no other script task
// to run it then sleeps until a message arrives or the timer at the end falls due (the
// headless clock moves on to it), as the main loop does, instead of spinning.
int MSGDELAY(int milliseconds, const char* text) {
  HCURSOR previous = SetCursor(LoadCursor(HINSTANCE(), IDC_WAIT));
  const bool shown = text && *text;
  if (shown) MSGPOPUP(1, text);
  const int32_t wait = static_cast<int16_t>(milliseconds);
  const DWORD end = GetCurrentTime() + static_cast<DWORD>(wait);
  const UINT timer = wait > 0 ? SetTimer(HWND(), 0, static_cast<UINT>(wait), nullptr) : 0;
  while (static_cast<int32_t>(GetCurrentTime() - end) < 0) {
    RunSchedulerSlice();
    if (static_cast<int32_t>(GetCurrentTime() - end) >= 0 || script::TaskCount() > 1) continue;
    // Looking at the queue (taking nothing) makes WaitMessage wait for what comes next, not
    // return at once for what the wait leaves queued.
    MSG msg;
    (void)PeekMessage(&msg, HWND(), 0, 0, PM_NOREMOVE);
    WaitMessage();
  }
  if (timer) KillTimer(HWND(), timer);
  if (shown) MSGPOPUP(0, nullptr);
  SetCursor(previous);
  return 1;
}

int ChooseFontDlg(HWND owner, LOGFONT* logFont, COLORREF* colour) {
  CHOOSEFONT cf;
  cf.hwndOwner = owner;
  cf.lpLogFont = logFont;
  cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS;
  cf.rgbColors = colour ? *colour : 0;
  cf.nFontType = SCREEN_FONTTYPE;
  const int result = ChooseFont(&cf);
  if (result && colour) *colour = cf.rgbColors;
  return result;
}

int ChooseFontPlainDlg(HWND owner, LOGFONT* logFont, COLORREF* colour) {
  CHOOSEFONT cf;
  cf.hwndOwner = owner;
  cf.lpLogFont = logFont;
  cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
  cf.rgbColors = colour ? *colour : 0;
  cf.nFontType = SCREEN_FONTTYPE;
  return ChooseFont(&cf);
}

COLORREF SELECTCOLOR(HWND owner, COLORREF colour) {
  COLORREF custom[16] = {};
  CHOOSECOLOR cc;
  cc.hwndOwner = owner;
  cc.rgbResult = colour;
  cc.lpCustColors = custom;
  cc.Flags = CC_RGBINIT;
  return ChooseColor(&cc) ? cc.rgbResult : colour;
}

char* GetFileNameDlg(HWND owner, int save, const char* title, const char* filter,
                     const char* initialDirectory, char* fileBuffer) {
  if (!fileBuffer) return fileBuffer;
  char chosen[kPathBufferSize] = {};
  std::strncpy(chosen, fileBuffer, sizeof chosen - 1);
  OPENFILENAME ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter && *filter ? filter : nullptr;
  ofn.nFilterIndex = ofn.lpstrFilter ? 1 : 0;
  ofn.lpstrFile = chosen;
  ofn.nMaxFile = sizeof chosen;
  ofn.lpstrInitialDir = initialDirectory;
  ofn.lpstrTitle = title;
  ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | (save ? OFN_OVERWRITEPROMPT : 0);
  const BOOL ok = save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
  if (ok) std::memcpy(fileBuffer, chosen, sizeof chosen);
  return fileBuffer;
}

}  // namespace shell
