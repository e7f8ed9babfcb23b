// The demonstration windows: the main window draws a line, a filled rectangle, an ellipse
// and a line of text; its child fills itself, draws a frame and its own text. The main window
// has a menu bar, a popup menu on a right click, and a dialog with a combo box and a scroll bar.
#include "platform/testing/demo/demo.h"

#include <algorithm>
#include <string>

#include "platform/res/res.h"
#include "platform/testing/demo/demo_ids.h"
#include "win16/controls.h"
#include "win16/dialogs.h"
#include "win16/menus.h"

using namespace w16;

base::ConstBytes demoBundle();  // the generated bundle of the menus and the dialog

namespace demo {
namespace {

COLORREF childColour = kChildColour;

HINSTANCE demoInstance() {
  return res::bundleInstance(demoBundle());
}

constexpr const char* kColourNames[] = {"Yellow", "Red", "Blue"};
constexpr COLORREF kColours[] = {kChildColour, RGB(255, 0, 0), RGB(0, 0, 255)};

void setLevel(HWND dlg, int level) {
  SetScrollPos(GetDlgItem(dlg, IDC_DEMO_SCROLL), SB_CTL, level, TRUE);
  SetDlgItemInt(dlg, IDC_DEMO_LEVEL, UINT(level), FALSE);
}

BOOL dialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      for (const char* name : kColourNames)
        SendDlgItemMessage(dlg, IDC_DEMO_COMBO, CB_ADDSTRING, 0, LPARAM(name));
      for (size_t i = 0; i < std::size(kColours); ++i)
        if (kColours[i] == childColour) SendDlgItemMessage(dlg, IDC_DEMO_COMBO, CB_SETCURSEL, WPARAM(i), 0);
      SetScrollRange(GetDlgItem(dlg, IDC_DEMO_SCROLL), SB_CTL, 0, 10, FALSE);
      setLevel(dlg, 0);
      return TRUE;
    case WM_HSCROLL: {
      HWND bar = GetDlgItem(dlg, IDC_DEMO_SCROLL);
      int level = GetScrollPos(bar, SB_CTL);
      switch (wParam) {
        case SB_LINEUP:
          --level;
          break;
        case SB_LINEDOWN:
          ++level;
          break;
        case SB_PAGEUP:
          level -= 5;
          break;
        case SB_PAGEDOWN:
          level += 5;
          break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
          level = int16_t(LOWORD(lParam));
          break;
        default:
          return TRUE;
      }
      setLevel(dlg, std::clamp(level, 0, 10));
      return TRUE;
    }
    case WM_COMMAND:
      if (wParam == IDOK) {
        auto index = SendDlgItemMessage(dlg, IDC_DEMO_COMBO, CB_GETCURSEL, 0, 0);
        if (index >= 0 && size_t(index) < std::size(kColours)) childColour = kColours[index];
        EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (wParam == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

void command(HWND hwnd, UINT id) {
  switch (id) {
    case IDM_DEMO_DIALOG:
      if (DialogBoxParam(demoInstance(), "DEMODIALOG", hwnd, dialogProc, 0) == IDOK)
        InvalidateRect(GetDlgItem(hwnd, 1), nullptr, TRUE);
      break;
    case IDM_DEMO_EXIT:
      DestroyWindow(hwnd);
      break;
    case IDM_DEMO_MINIMIZE:
      ShowWindow(hwnd, SW_MINIMIZE);
      break;
    case IDM_DEMO_MAXIMIZE:
      ShowWindow(hwnd, SW_SHOWMAXIMIZED);
      break;
    case IDM_DEMO_RESTORE:
      ShowWindow(hwnd, SW_RESTORE);
      break;
    case IDM_DEMO_RED:
    case IDM_DEMO_BLUE:
      childColour = id == IDM_DEMO_RED ? RGB(255, 0, 0) : RGB(0, 0, 255);
      InvalidateRect(GetDlgItem(hwnd, 1), nullptr, TRUE);
      break;
    default:
      break;
  }
}

LRESULT mainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) {
    command(hwnd, UINT(wParam));
    return 0;
  }
  if (msg == WM_RBUTTONUP) {
    HMENU popup = LoadMenu(demoInstance(), "DEMOPOPUP");
    POINT p = MAKEPOINT(lParam);
    ClientToScreen(hwnd, &p);
    TrackPopupMenu(GetSubMenu(popup, 0), TPM_LEFTALIGN | TPM_RIGHTBUTTON, p.x, p.y, 0, hwnd, nullptr);
    DestroyMenu(popup);
    return 0;
  }
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(0, 128, 0));
    HPEN oldPen = SelectObject(dc, pen);
    MoveTo(dc, 10, 10);
    LineTo(dc, 200, 10);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    HBRUSH red = CreateSolidBrush(kRectColour);
    RECT r{20, 30, 120, 90};
    FillRect(dc, &r, red);
    DeleteObject(red);
    HBRUSH blue = CreateSolidBrush(kEllipseColour);
    HBRUSH oldBrush = SelectObject(dc, blue);
    Ellipse(dc, 140, 30, 240, 110);
    SelectObject(dc, oldBrush);
    DeleteObject(blue);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    const char* text = "Hello from Corvane";
    TextOut(dc, 20, 120, text, 18);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT childProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    HBRUSH fill = CreateSolidBrush(childColour);
    FillRect(dc, &rc, fill);
    DeleteObject(fill);
    SetBkMode(dc, TRANSPARENT);
    DrawText(dc, "child window", -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

void registerOnce() {
  WNDCLASS wc;
  if (GetClassInfo(HINSTANCE(), "DemoMain", &wc)) return;
  wc = WNDCLASS{};
  wc.lpfnWndProc = mainProc;
  wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
  wc.lpszClassName = "DemoMain";
  RegisterClass(&wc);
  wc.lpfnWndProc = childProc;
  wc.lpszClassName = "DemoChild";
  RegisterClass(&wc);
}

}  // namespace

Windows open(int x, int y, int width, int height) {
  registerOnce();
  Windows w;
  childColour = kChildColour;
  w.main = CreateWindow("DemoMain", "Corvane demo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, width, height,
                        HWND(), LoadMenu(demoInstance(), "DEMOMENU"), HINSTANCE(), nullptr);
  w.child = CreateWindow("DemoChild", "", WS_CHILD | WS_BORDER | WS_VISIBLE, 260, 140, 180, 100, w.main,
                         HMENU(1), HINSTANCE(), nullptr);
  return w;
}

void close(const Windows& w) {
  DestroyWindow(w.main);
}

namespace {
POINT onScreen(HWND hwnd, int x, int y) {
  POINT p{int16_t(x), int16_t(y)};
  ClientToScreen(hwnd, &p);
  return p;
}
}  // namespace

POINT mainRectanglePoint(const Windows& w) {
  return onScreen(w.main, 30, 40);
}
POINT mainEllipsePoint(const Windows& w) {
  return onScreen(w.main, 190, 70);
}
POINT childPoint(const Windows& w) {
  return onScreen(w.child, 5, 5);
}

}  // namespace demo
