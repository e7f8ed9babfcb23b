// The demonstration windows: the main window draws a line, a filled rectangle, an ellipse
// and a line of text; its child fills itself, draws a frame and its own text.
#include "platform/testing/demo/demo.h"

using namespace w16;

namespace demo {
namespace {

LRESULT mainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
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
    HBRUSH fill = CreateSolidBrush(kChildColour);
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
  w.main = CreateWindow("DemoMain", "Corvane demo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, width, height,
                        HWND(), HMENU(), HINSTANCE(), nullptr);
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
