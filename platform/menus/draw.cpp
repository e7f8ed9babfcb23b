// The menu painter and layout: popups in columns (MF_MENUBREAK, MF_MENUBARBREAK with a
// line) with a check-mark area, the text, a right-aligned accelerator after "\t" and a
// popup arrow; bars in rows of SM_CYMENU. Colours come from the display's roles
// (COLOR_MENU, COLOR_MENUTEXT, COLOR_GRAYTEXT, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT).
#include <algorithm>
#include <map>

#include "platform/menus/menus_internal.h"

using namespace w16;

namespace menus {
namespace {

constexpr int kCheckWidth = 14;  // left of a popup item's text: the check mark
constexpr int kArrowWidth = 14;  // right of it: the popup arrow
constexpr int kAccelGap = 12;    // between the text and its accelerator
constexpr int kBarPadding = 7;   // each side of a bar item's text
constexpr int kPadY = 2;         // above and below a popup item's text

// The bar each window painted last, with the window rectangle it was painted for.
struct PaintedBar {
  RECT bar;
  RECT window;
};
std::map<uint16_t, PaintedBar>& paintedBars() {
  static std::map<uint16_t, PaintedBar> bars;
  return bars;
}

// A screen DC with the menu font selected, for measuring and drawing.
class MenuDC {
 public:
  explicit MenuDC(HDC dc = HDC()) : dc_(dc ? dc : GetDC(HWND())), own_(!dc) {
    old_ = SelectObject(dc_, HFONT(GetStockObject(SYSTEM_FONT).value));
  }
  ~MenuDC() {
    SelectObject(dc_, old_);
    if (own_) ReleaseDC(HWND(), dc_);
  }
  MenuDC(const MenuDC&) = delete;
  MenuDC& operator=(const MenuDC&) = delete;
  HDC dc() const { return dc_; }
  int textHeight() const {
    TEXTMETRIC tm;
    GetTextMetrics(dc_, &tm);
    return tm.tmHeight;
  }
  int width(const std::string& text) const {
    if (text.empty()) return 0;
    RECT rc{0, 0, 0, 0};
    DrawText(dc_, text.c_str(), int(text.size()), &rc, DT_SINGLELINE | DT_CALCRECT);
    return rc.right - rc.left;
  }

 private:
  HDC dc_;
  bool own_;
  HFONT old_;
};

void fill(HDC dc, const RECT& rc, int role) {
  HBRUSH brush = CreateSolidBrush(GetSysColor(role));
  FillRect(dc, &rc, brush);
  DeleteObject(brush);
}

SIZE bitmapSize(HBITMAP bitmap) {
  BITMAP bm;
  if (!bitmap || GetObject(HGDIOBJ(bitmap.value), sizeof bm, &bm) == 0) return SIZE{};
  return SIZE{bm.bmWidth, bm.bmHeight};
}

void drawBitmap(HDC dc, HBITMAP bitmap, int x, int y) {
  SIZE size = bitmapSize(bitmap);
  if (!size.cx) return;
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP old = SelectObject(memory, bitmap);
  BitBlt(dc, x, y, size.cx, size.cy, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
}

std::string before(const std::string& text, char c) {
  size_t at = text.find(c);
  return at == std::string::npos ? text : text.substr(0, at);
}

std::string after(const std::string& text, char c) {
  size_t at = text.find(c);
  return at == std::string::npos ? std::string() : text.substr(at + 1);
}

void hline(HDC dc, int left, int right, int y, int role) {
  fill(dc, RECT{int16_t(left), int16_t(y), int16_t(right), int16_t(y + 1)}, role);
}

// A check mark in the check area of an item, in the item's text colour.
void drawCheck(HDC dc, const RECT& item, COLORREF colour) {
  int x = item.left + 3, y = (item.top + item.bottom) / 2;
  HPEN pen = CreatePen(0, 1, colour);
  HPEN old = SelectObject(dc, pen);
  for (int k = 0; k < 2; ++k) {  // two pixels thick
    MoveTo(dc, x, y - 1 + k);
    LineTo(dc, x + 3, y + 2 + k);
    LineTo(dc, x + 9, y - 4 + k);
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

// A right-pointing triangle in the arrow area of a popup item.
void drawArrow(HDC dc, const RECT& item, int role) {
  int cx = item.right - kArrowWidth / 2 - 2, cy = (item.top + item.bottom) / 2;
  for (int k = 0; k < 4; ++k)
    fill(dc, RECT{int16_t(cx + k), int16_t(cy - 3 + k), int16_t(cx + k + 1), int16_t(cy + 4 - k)}, role);
}

}  // namespace

SIZE layoutPopup(Menu& menu) {
  MenuDC mdc;
  int textHeight = mdc.textHeight();
  int rowHeight = textHeight + 2 * kPadY;
  int separatorHeight = rowHeight / 2;
  // Columns: [first, last) ranges of items, each as wide as its widest item.
  struct Column {
    size_t first, last;
    int width;
    int x;
    bool bar;
  };
  std::vector<Column> columns;
  int x = 0, height = 0, y = 0, textWidth = 0, accelWidth = 0;
  auto closeColumn = [&](size_t end) {
    if (columns.empty()) return;
    Column& c = columns.back();
    c.last = end;
    c.width = kCheckWidth + textWidth + (accelWidth ? kAccelGap + accelWidth : 0) + kArrowWidth;
    x = c.x + c.width;
    height = std::max(height, y);
  };
  for (size_t i = 0; i < menu.items.size(); ++i) {
    Item& item = menu.items[i];
    bool newColumn = columns.empty() || (item.flags & (MF_MENUBREAK | MF_MENUBARBREAK));
    if (newColumn) {
      closeColumn(i);
      bool bar = !columns.empty() && (item.flags & MF_MENUBARBREAK);
      columns.push_back(Column{i, i, 0, x + (bar ? 1 : 0), bar});
      y = 0;
      textWidth = accelWidth = 0;
    }
    int h = rowHeight;
    if (item.separator()) {
      h = separatorHeight;
    } else if (item.flags & MF_BITMAP) {
      SIZE size = bitmapSize(item.bitmap);
      h = std::max<int>(size.cy + 2, 4);
      textWidth = std::max<int>(textWidth, size.cx);
    } else {
      textWidth = std::max(textWidth, mdc.width(before(item.text, '\t')));
      accelWidth = std::max(accelWidth, mdc.width(after(item.text, '\t')));
    }
    item.rect = RECT{0, int16_t(y), 0, int16_t(y + h)};
    y += h;
  }
  closeColumn(menu.items.size());
  for (const Column& c : columns)
    for (size_t i = c.first; i < c.last; ++i) {
      menu.items[i].rect.left = int16_t(c.x);
      menu.items[i].rect.right = int16_t(c.x + c.width);
    }
  menu.popupSize = SIZE{int16_t(x), int16_t(height)};
  return menu.popupSize;
}

int layoutBar(Menu& menu, int width) {
  MenuDC mdc;
  int rowHeight = GetSystemMetrics(SM_CYMENU);
  int x = 0, row = 0;
  for (size_t i = 0; i < menu.items.size(); ++i) {
    Item& item = menu.items[i];
    int w = (item.flags & MF_BITMAP) ? bitmapSize(item.bitmap).cx + 2 * kBarPadding
                                     : mdc.width(item.text) + 2 * kBarPadding;
    bool breakRow = x > 0 && ((item.flags & (MF_MENUBREAK | MF_MENUBARBREAK)) || x + w > width);
    if (breakRow) {
      x = 0;
      ++row;
    }
    item.rect =
        RECT{int16_t(x), int16_t(row * rowHeight), int16_t(x + w), int16_t((row + 1) * rowHeight - 1)};
    x += w;
  }
  return menu.items.empty() ? rowHeight : (row + 1) * rowHeight;
}

void paintPopupItem(HDC dc, const Menu& menu, int index, bool selected) {
  if (index < 0 || size_t(index) >= menu.items.size()) return;
  const Item& item = menu.items[size_t(index)];
  RECT rc = item.rect;
  bool grayed = (item.flags & MF_GRAYED) != 0;
  selected = selected && !item.separator();
  fill(dc, rc, selected ? COLOR_HIGHLIGHT : COLOR_MENU);
  if (item.separator()) {
    hline(dc, rc.left + 1, rc.right - 1, (rc.top + rc.bottom) / 2, COLOR_WINDOWFRAME);
    return;
  }
  int textRole = grayed ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
  COLORREF colour = GetSysColor(textRole);
  if (item.flags & MF_CHECKED) drawCheck(dc, rc, colour);
  if (item.isPopup()) drawArrow(dc, rc, textRole);
  if (item.flags & MF_BITMAP) {
    drawBitmap(dc, item.bitmap, rc.left + kCheckWidth, rc.top + 1);
    if (selected) {
      RECT picture{int16_t(rc.left + kCheckWidth), int16_t(rc.top + 1), int16_t(rc.right - kArrowWidth),
                   int16_t(rc.bottom - 1)};
      InvertRect(dc, &picture);
    }
    return;
  }
  MenuDC mdc(dc);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  RECT text{int16_t(rc.left + kCheckWidth), rc.top, int16_t(rc.right - kArrowWidth), rc.bottom};
  std::string left = before(item.text, '\t'), accel = after(item.text, '\t');
  DrawText(dc, left.c_str(), int(left.size()), &text, DT_SINGLELINE | DT_VCENTER);
  if (!accel.empty())
    DrawText(dc, accel.c_str(), int(accel.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
}

void paintPopup(HDC dc, const Menu& menu, int selected) {
  RECT all{0, 0, menu.popupSize.cx, menu.popupSize.cy};
  fill(dc, all, COLOR_MENU);
  for (size_t i = 0; i < menu.items.size(); ++i) {
    paintPopupItem(dc, menu, int(i), int(i) == selected);
    const Item& item = menu.items[i];
    if ((item.flags & MF_MENUBARBREAK) && item.rect.left > 0)
      fill(dc, RECT{int16_t(item.rect.left - 1), 0, item.rect.left, all.bottom}, COLOR_WINDOWFRAME);
  }
}

void paintBarItem(HDC dc, const Menu& menu, int index, bool selected, POINT origin) {
  if (index < 0 || size_t(index) >= menu.items.size()) return;
  const Item& item = menu.items[size_t(index)];
  RECT rc = item.rect;
  OffsetRect(&rc, origin.x, origin.y);
  fill(dc, rc, selected ? COLOR_HIGHLIGHT : COLOR_MENU);
  if (item.flags & MF_BITMAP) {
    drawBitmap(dc, item.bitmap, rc.left + kBarPadding, rc.top + 1);
    if (selected) InvertRect(dc, &rc);
    return;
  }
  MenuDC mdc(dc);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor((item.flags & MF_GRAYED) ? COLOR_GRAYTEXT
                               : selected               ? COLOR_HIGHLIGHTTEXT
                                                        : COLOR_MENUTEXT));
  DrawText(dc, item.text.c_str(), int(item.text.size()), &rc, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

void paintBar(HDC dc, const Menu& menu, const RECT& bar, int selected) {
  fill(dc, bar, COLOR_MENU);
  hline(dc, bar.left, bar.right, bar.bottom - 1, COLOR_WINDOWFRAME);
  for (size_t i = 0; i < menu.items.size(); ++i)
    paintBarItem(dc, menu, int(i), int(i) == selected, POINT{bar.left, bar.top});
}

RECT barRectOf(HWND hwnd, Menu* menu) {
  if (!menu) return RECT{};
  RECT window, client;
  GetWindowRect(hwnd, &window);
  auto painted = paintedBars().find(hwnd.value);
  if (painted != paintedBars().end() && EqualRect(&painted->second.window, &window)) {
    layoutBar(*menu, painted->second.bar.right - painted->second.bar.left);
    return painted->second.bar;
  }
  // Not painted at this size yet: the bar lies just above the client area, across it and a
  // vertical scroll bar.
  GetClientRect(hwnd, &client);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  int width =
      client.right + ((GetWindowLong(hwnd, GWL_STYLE) & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0);
  int height = layoutBar(*menu, width);
  int left = origin.x - window.left, bottom = origin.y - window.top;
  return RECT{int16_t(left), int16_t(bottom - height), int16_t(left + width), int16_t(bottom)};
}

void rememberBarRect(HWND hwnd, const RECT& bar) {
  RECT window;
  GetWindowRect(hwnd, &window);
  paintedBars()[hwnd.value] = PaintedBar{bar, window};
}

void forgetWindow(HWND hwnd) {
  paintedBars().erase(hwnd.value);
}

}  // namespace menus
