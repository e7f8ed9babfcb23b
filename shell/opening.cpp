#include "shell/opening.h"

#include <cstring>
#include <string>

#include "shell/display.h"
#include "shell/globals.h"
#include "shell/msgbox.h"
#include "shell/report.h"
#include "shell/services.h"
#include "shell/uihelpers.h"
#include "win16/exec.h"

namespace shell {

using namespace w16;

namespace {

struct OpeningState {
  int step = 1;
  HFONT titleFont;
};

OpeningState& opening() {
  static OpeningState state;
  return state;
}

const char* progressLabel(int step) {
  if (step < 15) return "Analysing System...";
  if (step < 30) return "Verifying Configuration...";
  return "Initializing Corvane...";
}

RECT progressBox(HWND dialog) {
  RECT client;
  GetClientRect(dialog, &client);
  const int baseHeight = HIWORD(GetDialogBaseUnits());
  RECT box;
  box.left = static_cast<int16_t>(client.right / 4);
  box.right = static_cast<int16_t>(box.left + client.right / 2);
  box.top = static_cast<int16_t>(client.bottom / 2 - baseHeight * 20 / 8);
  box.bottom = static_cast<int16_t>(box.top + baseHeight * 40 / 8);
  return box;
}

// One frame of the progress box, drawn off screen and copied in one piece.
void drawProgress(HWND dialog, const RECT& box, int step) {
  const DisplayInfo& d = globals().display;
  const int width = box.right - box.left;
  const int height = box.bottom - box.top;
  HDC screen = GetDC(dialog);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HBITMAP oldBitmap = SelectObject(dc, bitmap);
  Draw3DFrame(dc, kFrameFill | kFrameBevel, 0, 0, width, height, 4, d.pens[kWhitePen], d.pens[kDarkPen],
              d.faceBrush);
  const int border = d.borderWidth > 0 ? d.borderWidth : 1;
  const int barLeft = 8 * border, barRight = width - 8 * border;
  const int barTop = height / 2, barBottom = height - 6 * border;
  const float ratio = static_cast<float>(step) / static_cast<float>(kOpeningSteps);
  const int split = barLeft + static_cast<int>(ratio * static_cast<float>(barRight - barLeft));
  if (split > barLeft)
    Draw3DFrame(dc, kFrameFill | kFrameEdge, barLeft, barTop, split, barBottom, 1, d.pens[kWhitePen],
                d.pens[kDarkPen], d.greenBrush);
  if (split < barRight)
    Draw3DFrame(dc, kFrameFill | kFrameEdge, split, barTop, barRight, barBottom, 1, d.pens[kDarkPen],
                d.pens[kWhitePen], d.redBrush);
  const char* label = progressLabel(step);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, 0);
  RECT labelRect{static_cast<int16_t>(barLeft), static_cast<int16_t>(4 * border),
                 static_cast<int16_t>(barRight), static_cast<int16_t>(barTop)};
  DrawText(dc, label, static_cast<int>(std::strlen(label)), &labelRect,
           DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  BitBlt(screen, box.left, box.top, width, height, dc, 0, 0, SRCCOPY);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(dialog, screen);
}

void paintOpening(HWND dialog) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(dialog, &paint);
  RECT client;
  GetClientRect(dialog, &client);
  PaintTitleScreen(dc, client, opening().titleFont);
  const LONG base = GetDialogBaseUnits();
  const int baseWidth = LOWORD(base), baseHeight = HIWORD(base);
  static const char kVersion[] = "Version 1.0";
  RECT band{static_cast<int16_t>(baseWidth * 25 / 4),
            static_cast<int16_t>(client.bottom - baseHeight * 15 / 8),
            static_cast<int16_t>(client.right - baseWidth * 25 / 4),
            static_cast<int16_t>(client.bottom - baseHeight * 5 / 8)};
  DrawText(dc, kVersion, static_cast<int>(sizeof kVersion - 1), &band,
           DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  EndPaint(dialog, &paint);
}

// Step 1025: the first-run question, then the progress bar to its end.
void runOpening(HWND dialog) {
  if (flags().firstRun) {
    DelayUntilInput(6000);
    InvalidateRect(dialog, nullptr, TRUE);
    UpdateWindow(dialog);
    if (services().admin && !services().admin->SYSCONFIG(dialog)) {
      EndDialog(dialog, 0);
      return;
    }
    // The stand-ins for the programs the default menus and scripts run, where the Windows
    // directory lacks them; a failure is logged and the start goes on.
    bool installed = true;
    std::string why;
    (void)exec::installStubPrograms(&installed, &why);
    if (!installed) (void)MSGPOST(2, why.c_str());
  }
  HCURSOR previous = SetCursor(LoadCursor(HINSTANCE(), IDC_WAIT));
  const RECT box = progressBox(dialog);
  for (int& step = opening().step; step <= kOpeningSteps; ++step) {
    drawProgress(dialog, box, step);
    DelayUntilInput(10);
  }
  InvalidateRect(dialog, &box, FALSE);
  UpdateWindow(dialog);
  SetCursor(previous);
  EndDialog(dialog, 1);
}

}  // namespace

void PaintTitleScreen(HDC dc, const RECT& client, HFONT titleFont) {
  if (services().admin) services().admin->PaintGradient(dc, client, 0);
  const LONG base = GetDialogBaseUnits();
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, 0x00FFFFFF);
  HFONT previous = SelectObject(dc, titleFont);
  TextOut(dc, LOWORD(base) * 10 / 4, HIWORD(base) * 6 / 8, "Corvane", 7);
  SelectObject(dc, previous);
}

int RunOpeningDlg() {
  return RunModalDialog(HWND(), "OPENING_DLG", OPENINGDLGPROC, 0);
}

BOOL OPENINGDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  switch (message) {
    case WM_INITDIALOG: {
      ShowWindow(dialog, SW_SHOWMAXIMIZED);
      opening().step = 1;
      LOGFONT font{};
      font.lfHeight = -72;
      font.lfPitchAndFamily = 0x12;
      opening().titleFont = CreateFontIndirect(&font);
      UpdateWindow(dialog);
      if (flags().firstRun) DelayUntilInput(1000);
      PostMessage(dialog, WM_COMMAND, IDM_OPENING_RUN, 0);
      return TRUE;
    }
    case WM_COMMAND:
      if (wParam == IDM_OPENING_RUN) runOpening(dialog);
      return TRUE;
    case WM_PAINT:
      paintOpening(dialog);
      return TRUE;
    case WM_ERASEBKGND:
      SetWindowLong(dialog, DWL_MSGRESULT, 1);
      return TRUE;
    case WM_CTLCOLOR:
      return static_cast<BOOL>(ShellDialogColours(wParam, lParam));
    case WM_DESTROY:
      if (opening().titleFont) DeleteObject(opening().titleFont);
      opening().titleFont = HFONT();
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace shell
