// The classic non-client look, from the display's colour roles: the thick frame with its
// sizing notches, the dialog frame, the plain border, the caption in the active or inactive
// colours with its system-menu box and its minimise and maximise buttons. The menu bar and
// the scroll bars are painted by their own modules into the same window DC.
#include <algorithm>
#include <map>

#include "platform/user/menu_hooks.h"
#include "platform/user/scrollbar.h"
#include "platform/user/wm.h"

using namespace w16;

namespace user {
namespace {

constexpr int kBarHorz = 0;  // SB_HORZ
constexpr int kBarVert = 1;  // SB_VERT

// Solid fills by colour role on one DC; the brushes live as long as the painter.
class Painter {
 public:
  explicit Painter(HDC dc) : dc_(dc) {}
  ~Painter() {
    for (auto& [colour, brush] : brushes_) DeleteObject(brush);
  }
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  HDC dc() const { return dc_; }
  void fill(const gdi::Rect& r, int role) {
    if (r.empty()) return;
    RECT rc = r.toRECT();
    FillRect(dc_, &rc, brush(GetSysColor(role)));
  }
  void frame(const gdi::Rect& r, int role) {
    if (r.empty()) return;
    RECT rc = r.toRECT();
    FrameRect(dc_, &rc, brush(GetSysColor(role)));
  }
  void hline(int x0, int x1, int y, int role) { fill(gdi::Rect{x0, y, x1, y + 1}, role); }
  void vline(int x, int y0, int y1, int role) { fill(gdi::Rect{x, y0, x + 1, y1}, role); }

 private:
  HBRUSH brush(COLORREF colour) {
    auto it = brushes_.find(colour);
    if (it == brushes_.end()) it = brushes_.emplace(colour, CreateSolidBrush(colour)).first;
    return it->second;
  }
  HDC dc_;
  std::map<COLORREF, HBRUSH> brushes_;
};

gdi::Rect deflate(const gdi::Rect& r, int by) {
  return gdi::Rect{r.left + by, r.top + by, r.right - by, r.bottom - by};
}

// The ring between `outer` and `outer` deflated by `width`, filled with one role.
void fillRing(Painter& p, const gdi::Rect& outer, int width, int role) {
  p.fill(gdi::Rect{outer.left, outer.top, outer.right, outer.top + width}, role);
  p.fill(gdi::Rect{outer.left, outer.bottom - width, outer.right, outer.bottom}, role);
  p.fill(gdi::Rect{outer.left, outer.top + width, outer.left + width, outer.bottom - width}, role);
  p.fill(gdi::Rect{outer.right - width, outer.top + width, outer.right, outer.bottom - width}, role);
}

void paintFrame(Painter& p, FrameKind kind, const gdi::Rect& all, int f, bool active) {
  switch (kind) {
    case FrameKind::None:
      return;
    case FrameKind::Border:
      p.frame(all, COLOR_WINDOWFRAME);
      return;
    case FrameKind::Dialog:
      fillRing(p, all, f, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
      p.frame(all, COLOR_WINDOWFRAME);
      if (f > 2) p.frame(deflate(all, f - 1), COLOR_WINDOWFRAME);
      return;
    case FrameKind::Thick: {
      fillRing(p, all, f, active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER);
      p.frame(all, COLOR_WINDOWFRAME);
      if (f > 2) p.frame(deflate(all, f - 1), COLOR_WINDOWFRAME);
      // Notches across the frame where the corner sizing areas end.
      int corner = GetSystemMetrics(SM_CXSIZE) + f;
      int w = all.right - all.left, h = all.bottom - all.top;
      if (w > 2 * corner) {
        for (int x : {all.left + corner, all.right - corner - 1}) {
          p.vline(x, all.top, all.top + f, COLOR_WINDOWFRAME);
          p.vline(x, all.bottom - f, all.bottom, COLOR_WINDOWFRAME);
        }
      }
      if (h > 2 * corner) {
        for (int y : {all.top + corner, all.bottom - corner - 1}) {
          p.hline(all.left, all.left + f, y, COLOR_WINDOWFRAME);
          p.hline(all.right - f, all.right, y, COLOR_WINDOWFRAME);
        }
      }
      return;
    }
  }
}

// The system-menu box: a bar with a shadow on the button face.
void paintSysBox(Painter& p, const gdi::Rect& box) {
  p.fill(box, COLOR_BTNFACE);
  int w = box.right - box.left, h = box.bottom - box.top;
  if (w < 8 || h < 5) return;
  gdi::Rect bar{box.left + 3, box.top + (h - 3) / 2, box.right - 4, box.top + (h - 3) / 2 + 3};
  p.fill(bar.offset(1, 1), COLOR_BTNSHADOW);
  p.fill(bar, COLOR_BTNHIGHLIGHT);
  p.frame(bar, COLOR_WINDOWFRAME);
}

// A triangle of `rows` rows pointing up or down, its widest row 2 * rows - 1 pixels wide.
void paintTriangle(Painter& p, int cx, int top, int rows, bool up) {
  for (int k = 0; k < rows; ++k) {
    int half = up ? k : rows - 1 - k;
    p.hline(cx - half, cx + half + 1, top + k, COLOR_BTNTEXT);
  }
}

}  // namespace

void ncPaintButton(HDC dc, const gdi::Rect& box, int hit, bool pressed, bool zoomed) {
  if (box.empty()) return;
  Painter p(dc);
  p.fill(box, COLOR_BTNFACE);
  int w = box.right - box.left, h = box.bottom - box.top;
  if (pressed) {
    p.hline(box.left, box.right, box.top, COLOR_BTNSHADOW);
    p.vline(box.left, box.top, box.bottom, COLOR_BTNSHADOW);
  } else {
    p.hline(box.left, box.right - 1, box.top, COLOR_BTNHIGHLIGHT);
    p.vline(box.left, box.top, box.bottom - 1, COLOR_BTNHIGHLIGHT);
    p.hline(box.left + 1, box.right, box.bottom - 1, COLOR_BTNSHADOW);
    p.hline(box.left + 2, box.right, box.bottom - 2, COLOR_BTNSHADOW);
    p.vline(box.right - 1, box.top + 1, box.bottom, COLOR_BTNSHADOW);
    p.vline(box.right - 2, box.top + 2, box.bottom, COLOR_BTNSHADOW);
  }
  int shift = pressed ? 1 : 0;
  int cx = box.left + (w - 1) / 2 + shift, cy = box.top + (h - 1) / 2 + shift;
  int rows = std::max(1, std::min(w, h) / 4);
  if (hit == HTREDUCE) {
    paintTriangle(p, cx, cy - rows / 2, rows, false);
  } else if (!zoomed) {
    paintTriangle(p, cx, cy - rows / 2, rows, true);
  } else {  // restore: up above down
    paintTriangle(p, cx, cy - rows, rows, true);
    paintTriangle(p, cx, cy + 1, rows, false);
  }
}

void ncPaint(Window* w, bool active) {
  if (w->style & WS_MINIMIZE) return;  // an icon has no frame
  NcLayout l = ncLayout(w, w->rect);
  bool bars = !l.vScroll.empty() || !l.hScroll.empty();
  if (!l.frame && l.caption.empty() && l.menuBar.empty() && !bars) return;
  HWND hwnd = w->hwnd;
  HDC dc = GetWindowDC(hwnd);
  int ox = w->rect.left, oy = w->rect.top;
  auto local = [&](const gdi::Rect& r) { return r.empty() ? r : r.offset(-ox, -oy); };
  {
    Painter p(dc);
    gdi::Rect all = local(w->rect);
    paintFrame(p, frameKind(w->style), all, l.frame, active);
    if (!l.caption.empty()) {
      gdi::Rect cap = local(l.caption);
      p.fill(gdi::Rect{cap.left, cap.top, cap.right, cap.bottom - 1},
             active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
      p.hline(cap.left, cap.right, cap.bottom - 1, COLOR_WINDOWFRAME);
      gdi::Rect text{cap.left, cap.top, cap.right, cap.bottom - 1};
      if (!l.sysBox.empty()) {
        gdi::Rect box = local(l.sysBox);
        paintSysBox(p, box);
        p.vline(box.right, cap.top, cap.bottom - 1, COLOR_WINDOWFRAME);
        text.left = box.right + 1;
      }
      for (const gdi::Rect* b : {&l.maxBox, &l.minBox}) {
        if (b->empty()) continue;
        gdi::Rect box = local(*b);
        p.vline(box.left - 1, cap.top, cap.bottom - 1, COLOR_WINDOWFRAME);
        text.right = std::min(text.right, box.left - 1);
      }
      if (!w->text.empty() && !text.empty()) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        SIZE size;
        GetTextExtentPoint(dc, w->text.c_str(), int(w->text.size()), &size);
        int x = std::max(text.left + 1, text.left + (text.right - text.left - size.cx) / 2);
        int y = text.top + (text.bottom - text.top - size.cy) / 2;
        RECT clip = text.toRECT();
        ExtTextOut(dc, x, y, ETO_CLIPPED, &clip, w->text.c_str(), UINT(w->text.size()), nullptr);
      }
    }
    if (!l.maxBox.empty()) ncPaintButton(dc, local(l.maxBox), HTZOOM, false, (w->style & WS_MAXIMIZE) != 0);
    if (!l.minBox.empty()) ncPaintButton(dc, local(l.minBox), HTREDUCE, false, false);
    p.fill(local(l.sizeCorner), COLOR_BTNFACE);
    p.fill(local(l.vScroll), COLOR_SCROLLBAR);  // under the bars, should their painter leave gaps
    p.fill(local(l.hScroll), COLOR_SCROLLBAR);
  }
  if (!l.menuBar.empty())
    if (auto paintBar = menuHooks().paintBar) paintBar(hwnd, dc, local(l.menuBar).toRECT());
  if (!l.vScroll.empty()) scrollBarPaintWindowBar(hwnd, dc, kBarVert, local(l.vScroll).toRECT());
  if (!l.hScroll.empty()) scrollBarPaintWindowBar(hwnd, dc, kBarHorz, local(l.hScroll).toRECT());
  ReleaseDC(hwnd, dc);
}

}  // namespace user
