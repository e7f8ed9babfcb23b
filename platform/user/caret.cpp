// The caret: one for the whole program, owned by the window that created it, drawn by
// inverting its rectangle in the owner's client area. It starts hidden; each ShowCaret undoes
// one HideCaret. While shown it blinks on a cosmetic timer of its owner (none while hidden,
// so an idle program with a hidden caret never wakes); BeginPaint takes it off the screen
// and EndPaint puts it back, so a paint never leaves half a caret behind.
#include <optional>

#include "platform/user/wm.h"

using namespace w16;

namespace user {
namespace {

constexpr UINT kBlinkTimer = 0xFE02;

struct Caret {
  HWND owner;
  int width = 0, height = 0;
  POINT pos;
  int hidden = 1;      // HideCaret level; shown at 0
  bool drawn = false;  // inverted on the screen now
  bool pausedForPaint = false;
};

std::optional<Caret> g_caret;
UINT g_blinkMs = 530;

void invert(Caret& c) {
  if (!IsWindow(c.owner) || !IsWindowVisible(c.owner)) return;
  HDC dc = GetDC(c.owner);
  RECT rc{c.pos.x, c.pos.y, int16_t(c.pos.x + c.width), int16_t(c.pos.y + c.height)};
  InvertRect(dc, &rc);
  ReleaseDC(c.owner, dc);
  c.drawn = !c.drawn;
}

void takeOff(Caret& c) {
  if (c.drawn) invert(c);
}

void blink(HWND, UINT, UINT, DWORD) {
  if (!g_caret || g_caret->hidden > 0 || g_caret->pausedForPaint) return;
  invert(*g_caret);
}

void startBlinking(Caret& c) {
  setCosmeticTimer(c.owner, kBlinkTimer, g_blinkMs, blink);
}

void stopBlinking(Caret& c) {
  if (IsWindow(c.owner)) KillTimer(c.owner, kBlinkTimer);
}

}  // namespace

void caretHideForPaint(HWND hwnd) {
  if (!g_caret || g_caret->owner != hwnd) return;
  takeOff(*g_caret);
  g_caret->pausedForPaint = true;
}

void caretShowAfterPaint(HWND hwnd) {
  if (!g_caret || g_caret->owner != hwnd || !g_caret->pausedForPaint) return;
  g_caret->pausedForPaint = false;
  if (g_caret->hidden == 0) invert(*g_caret);
}

void caretWindowGone(HWND hwnd) {
  if (g_caret && g_caret->owner == hwnd) g_caret.reset();
}

void caretReset() {
  g_caret.reset();
  g_blinkMs = 530;
}

}  // namespace user

using namespace user;

namespace w16 {

BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height) {
  if (!IsWindow(hwnd)) return FALSE;
  DestroyCaret();
  Caret c;
  c.owner = hwnd;
  c.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
  c.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
  (void)bitmap;  // solid and grey carets are both drawn inverted
  g_caret = c;
  return TRUE;
}

BOOL DestroyCaret() {
  if (!g_caret) return FALSE;
  takeOff(*g_caret);
  stopBlinking(*g_caret);
  g_caret.reset();
  return TRUE;
}

void SetCaretPos(int x, int y) {
  if (!g_caret) return;
  takeOff(*g_caret);
  g_caret->pos = POINT{int16_t(x), int16_t(y)};
  // A moved caret shows at once and its blink starts again, as the user expects while typing.
  if (g_caret->hidden == 0 && !g_caret->pausedForPaint) {
    invert(*g_caret);
    startBlinking(*g_caret);
  }
}

void GetCaretPos(POINT* pt) {
  if (!pt) return;
  *pt = g_caret ? g_caret->pos : POINT{};
}

void ShowCaret(HWND hwnd) {
  if (!g_caret || (hwnd && hwnd != g_caret->owner) || g_caret->hidden == 0) return;
  if (--g_caret->hidden > 0) return;
  if (!g_caret->pausedForPaint) invert(*g_caret);
  startBlinking(*g_caret);
}

void HideCaret(HWND hwnd) {
  if (!g_caret || (hwnd && hwnd != g_caret->owner)) return;
  if (g_caret->hidden++ > 0) return;
  takeOff(*g_caret);
  stopBlinking(*g_caret);
}

void SetCaretBlinkTime(UINT ms) {
  g_blinkMs = ms ? ms : 1;
  if (g_caret && g_caret->hidden == 0) startBlinking(*g_caret);
}

}  // namespace w16
