// LISTBOX: single or multiple selection, sorted insertion with the pinned collation,
// prefix and exact searches ignoring case, owner-drawn fixed- and variable-height items, tab
// stops, a horizontal extent, item rectangles, multi-column layout (columns of
// LB_SETCOLUMNWIDTH pixels, filled top to bottom), extended selection (Shift and Ctrl with
// clicks and keys), its own WS_VSCROLL / WS_HSCROLL bars kept in step with the top item and
// the sideways offset, and a height of whole items unless LBS_NOINTEGRALHEIGHT.
#include <algorithm>
#include <cstring>

#include "platform/controls/controls_internal.h"

using namespace w16;

namespace ctl {
namespace {

struct Item {
  std::string text;
  DWORD data = 0;
  bool selected = false;  // multiple-selection lists
  int height = 0;         // owner-drawn variable lists: the height WM_MEASUREITEM gave
};

struct ListBox {
  std::vector<Item> items;
  int current = -1;  // the selection of a single-selection list; the caret of a multiple one
  int anchor = 0;    // where an extended selection's range starts
  int top = 0;
  int itemHeight = 0;
  int horizontalExtent = 0;
  int columnWidth = 0;
  std::vector<int> tabs;  // pixels; empty = every 32 quarters of the dialog base unit
  bool focus = false;
  bool tracking = false;
  HFONT font;
  bool wantsVScroll = false, wantsHScroll = false;  // the bars the style asked for at creation
  bool updatingBars = false;
  int offsetX = 0;           // pixels scrolled sideways (a horizontal extent)
  int requestedHeight = -1;  // the window height asked for, before it was cut to whole items
};

StateMap<ListBox>& lists() {
  static StateMap<ListBox> map;
  return map;
}

bool ownerDrawn(HWND hwnd) {
  return (styleOf(hwnd) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}
bool hasStrings(HWND hwnd) {
  return !ownerDrawn(hwnd) || (styleOf(hwnd) & LBS_HASSTRINGS);
}
bool multiple(HWND hwnd) {
  return (styleOf(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}
bool notifies(HWND hwnd) {
  return (styleOf(hwnd) & LBS_NOTIFY) != 0;
}
bool valid(const ListBox& lb, int index) {
  return index >= 0 && index < int(lb.items.size());
}

bool multiColumn(HWND hwnd) {
  return (styleOf(hwnd) & LBS_MULTICOLUMN) != 0;
}
bool variable(HWND hwnd) {
  return (styleOf(hwnd) & LBS_OWNERDRAWVARIABLE) && !multiColumn(hwnd);
}

int heightOf(HWND hwnd, const ListBox& lb, int index) {
  if (variable(hwnd) && index >= 0 && index < int(lb.items.size()) && lb.items[size_t(index)].height > 0)
    return lb.items[size_t(index)].height;
  return lb.itemHeight;
}

int clientHeight(HWND hwnd) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  return rc.bottom - rc.top;
}

// Items from `top` that fit whole in the client area (at least one).
int wholeItemsFrom(HWND hwnd, const ListBox& lb, int top) {
  int room = clientHeight(hwnd), count = 0;
  for (int i = top; i < int(lb.items.size()); ++i) {
    room -= heightOf(hwnd, lb, i);
    if (room < 0) break;
    ++count;
  }
  return std::max(1, count);
}
bool extended(HWND hwnd) {
  return (styleOf(hwnd) & LBS_EXTENDEDSEL) != 0;
}

int rowsShown(HWND hwnd, const ListBox& lb) {
  if (variable(hwnd)) return wholeItemsFrom(hwnd, lb, lb.top);
  return std::max(1, clientHeight(hwnd) / lb.itemHeight);
}

int columnsShownOf(HWND hwnd, const ListBox& lb);

// The highest top item that still leaves no blank space below the last item.
int lastTop(HWND hwnd, const ListBox& lb) {
  int n = int(lb.items.size());
  if (multiColumn(hwnd)) {
    int rows = rowsShown(hwnd, lb);
    int columns = (n + rows - 1) / rows;
    return std::max(0, columns - columnsShownOf(hwnd, lb)) * rows;
  }
  int room = clientHeight(hwnd), top = n;
  while (top > 0 && room - heightOf(hwnd, lb, top - 1) >= 0) room -= heightOf(hwnd, lb, --top);
  return std::min(top, std::max(0, n - 1));
}

int columnWidthOf(HWND hwnd, const ListBox& lb) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  return lb.columnWidth > 0 ? lb.columnWidth : std::max(1, int(rc.right));
}

int columnsShownOf(HWND hwnd, const ListBox& lb) {
  if (!multiColumn(hwnd)) return 1;
  RECT rc;
  GetClientRect(hwnd, &rc);
  int width = columnWidthOf(hwnd, lb);
  return std::max(1, (rc.right + width - 1) / width);
}

int visibleCount(HWND hwnd, const ListBox& lb) {
  return rowsShown(hwnd, lb) * columnsShownOf(hwnd, lb);
}

RECT itemRect(HWND hwnd, const ListBox& lb, int index) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  int offset = index - lb.top;
  if (!multiColumn(hwnd)) {
    int y = 0;
    for (int i = lb.top; i < index; ++i) y += heightOf(hwnd, lb, i);
    for (int i = index; i < lb.top; ++i) y -= heightOf(hwnd, lb, i);
    return RECT{0, int16_t(y), rc.right, int16_t(y + heightOf(hwnd, lb, index))};
  }
  int rows = rowsShown(hwnd, lb), width = columnWidthOf(hwnd, lb);
  int column = offset >= 0 ? offset / rows : -((-offset + rows - 1) / rows);
  int row = offset - column * rows;
  return RECT{int16_t(column * width), int16_t(row * lb.itemHeight), int16_t((column + 1) * width),
              int16_t((row + 1) * lb.itemHeight)};
}

// The item under a client point, or -1.
int indexAt(HWND hwnd, const ListBox& lb, POINT pt) {
  if (pt.y < 0 || pt.x < 0) return -1;
  if (!multiColumn(hwnd)) {
    int y = 0;
    for (int i = lb.top; i < int(lb.items.size()); ++i) {
      y += heightOf(hwnd, lb, i);
      if (pt.y < y) return i;
    }
    return int(lb.items.size());
  }
  int row = pt.y / lb.itemHeight;
  if (row >= rowsShown(hwnd, lb)) return -1;
  return lb.top + (pt.x / columnWidthOf(hwnd, lb)) * rowsShown(hwnd, lb) + row;
}

bool isSelected(const ListBox& lb, HWND hwnd, int index) {
  if (!valid(lb, index)) return false;
  return multiple(hwnd) ? lb.items[size_t(index)].selected : lb.current == index;
}

void drawItem(HWND hwnd, HDC dc, ListBox& lb, int index, UINT action) {
  RECT rc = itemRect(hwnd, lb, index);
  bool selected = isSelected(lb, hwnd, index);
  bool caret = lb.focus && lb.current == index;
  if (ownerDrawn(hwnd)) {
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_LISTBOX;
    dis.CtlID = UINT(GetDlgCtrlID(hwnd));
    dis.itemID = UINT(index);
    dis.itemAction = action;
    dis.itemState =
        (selected ? ODS_SELECTED : 0) | (caret ? ODS_FOCUS : 0) | (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
    dis.hwndItem = hwnd;
    dis.hDC = dc;
    dis.rcItem = rc;
    dis.itemData = valid(lb, index) ? lb.items[size_t(index)].data : 0;
    HWND parent = controlOwner(hwnd);
    if (parent) SendMessage(parent, WM_DRAWITEM, WPARAM(dis.CtlID), lparam_from(&dis));
    return;
  }
  if (!valid(lb, index)) return;
  if (selected) {
    fillRole(dc, rc, COLOR_HIGHLIGHT);
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  } else {
    HBRUSH back = requestColors(hwnd, dc, CTLCOLOR_LISTBOX);
    FillRect(dc, &rc, back);
  }
  SetBkMode(dc, TRANSPARENT);
  const std::string& text = lb.items[size_t(index)].text;
  int x = 2 - lb.offsetX;  // two pixels of margin, less what was scrolled sideways
  if (styleOf(hwnd) & LBS_USETABSTOPS) {
    std::vector<int16_t> tabs(lb.tabs.begin(), lb.tabs.end());
    if (tabs.empty()) tabs.push_back(int16_t(32 * LOWORD(GetDialogBaseUnits()) / 4));
    TabbedTextOut(dc, x, rc.top, text.data(), int(text.size()), int(tabs.size()), tabs.data(), x);
  } else {
    TextOut(dc, x, rc.top, text.data(), int(text.size()));
  }
  if (caret) DrawFocusRect(dc, &rc);
}

// Redraws items after a selection or focus change: owner-drawn lists at once with the
// action that happened, the others through the update region.
void redrawItems(HWND hwnd, ListBox& lb, std::initializer_list<int> indexes, UINT action) {
  if (ownerDrawn(hwnd)) {
    if (!IsWindowVisible(hwnd)) return;
    HDC dc = GetDC(hwnd);
    for (int i : indexes)
      if (valid(lb, i)) drawItem(hwnd, dc, lb, i, action);
    ReleaseDC(hwnd, dc);
    return;
  }
  for (int i : indexes)
    if (valid(lb, i)) {
      RECT rc = itemRect(hwnd, lb, i);
      InvalidateRect(hwnd, &rc, TRUE);
    }
}

// The list's own bars: the vertical one by items (by columns sideways for a multi-column
// list), the horizontal one by pixels of the horizontal extent. A bar whose range empties
// is hidden until the items need it again.
void updateScrollBars(HWND hwnd, ListBox& lb) {
  if (lb.updatingBars || lb.itemHeight <= 0) return;
  lb.updatingBars = true;
  if (multiColumn(hwnd)) {
    if (lb.wantsHScroll) {
      int rows = rowsShown(hwnd, lb);
      SetScrollRange(hwnd, SB_HORZ, 0, lastTop(hwnd, lb) / rows, FALSE);
      SetScrollPos(hwnd, SB_HORZ, lb.top / rows, TRUE);
    }
  } else {
    if (lb.wantsVScroll) {
      SetScrollRange(hwnd, SB_VERT, 0, lastTop(hwnd, lb), FALSE);
      SetScrollPos(hwnd, SB_VERT, lb.top, TRUE);
    }
    if (lb.wantsHScroll) {
      RECT rc;
      GetClientRect(hwnd, &rc);
      SetScrollRange(hwnd, SB_HORZ, 0, std::max(0, lb.horizontalExtent - rc.right), FALSE);
      lb.offsetX = std::clamp(lb.offsetX, 0, std::max(0, lb.horizontalExtent - rc.right));
      SetScrollPos(hwnd, SB_HORZ, lb.offsetX, TRUE);
    }
  }
  lb.updatingBars = false;
}

void setTop(HWND hwnd, ListBox& lb, int top) {
  top = std::clamp(top, 0, lastTop(hwnd, lb));
  if (top == lb.top) return;
  lb.top = top;
  InvalidateRect(hwnd, nullptr, TRUE);
  updateScrollBars(hwnd, lb);
}

int scrolled(int code, int at, int line, int page, int thumb, int last) {
  switch (code) {
    case SB_LINEUP:
      return at - line;
    case SB_LINEDOWN:
      return at + line;
    case SB_PAGEUP:
      return at - page;
    case SB_PAGEDOWN:
      return at + page;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      return thumb;
    case SB_TOP:
      return 0;
    case SB_BOTTOM:
      return last;
    default:
      return at;
  }
}

void scrollBy(HWND hwnd, ListBox& lb, bool vertical, int code, int thumb) {
  if (multiColumn(hwnd)) {  // sideways by columns
    if (vertical) return;
    int rows = rowsShown(hwnd, lb), last = lastTop(hwnd, lb) / rows;
    int column = scrolled(code, lb.top / rows, 1, columnsShownOf(hwnd, lb), thumb, last);
    setTop(hwnd, lb, std::clamp(column, 0, last) * rows);
    return;
  }
  if (vertical) {
    int page = std::max(1, wholeItemsFrom(hwnd, lb, lb.top) - 1);
    setTop(hwnd, lb, scrolled(code, lb.top, 1, page, thumb, lastTop(hwnd, lb)));
    return;
  }
  RECT rc;
  GetClientRect(hwnd, &rc);
  int last = std::max(0, lb.horizontalExtent - rc.right);
  int offset = std::clamp(scrolled(code, lb.offsetX, 8, std::max(1, int(rc.right)), thumb, last), 0, last);
  if (offset == lb.offsetX) return;
  lb.offsetX = offset;
  InvalidateRect(hwnd, nullptr, TRUE);
  updateScrollBars(hwnd, lb);
}

// A list box shows whole items: its height is cut to the last item that fits (at least one),
// unless LBS_NOINTEGRALHEIGHT or variable heights. `height` is the window height asked for.
int integralHeight(HWND hwnd, const ListBox& lb, int height) {
  if ((styleOf(hwnd) & LBS_NOINTEGRALHEIGHT) || variable(hwnd) || lb.itemHeight <= 0) return height;
  RECT window, client;
  GetWindowRect(hwnd, &window);
  GetClientRect(hwnd, &client);
  int frame = (window.bottom - window.top) - client.bottom;
  int inside = height - frame;
  if (inside <= 0) return height;
  return std::max(1, inside / lb.itemHeight) * lb.itemHeight + frame;
}

void applyIntegralHeight(HWND hwnd, ListBox& lb) {
  if (lb.requestedHeight < 0) {
    RECT window;
    GetWindowRect(hwnd, &window);
    lb.requestedHeight = window.bottom - window.top;
  }
  RECT window;
  GetWindowRect(hwnd, &window);
  int wanted = integralHeight(hwnd, lb, lb.requestedHeight);
  if (wanted != window.bottom - window.top) {
    int requested = lb.requestedHeight;
    SetWindowPos(hwnd, HWND(), 0, 0, window.right - window.left, wanted,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    lb.requestedHeight = requested;  // the request stands for later font changes
  }
}

// WM_MEASUREITEM for one item of a variable list.
void measure(HWND hwnd, ListBox& lb, int index) {
  if (!variable(hwnd)) return;
  Item& it = lb.items[size_t(index)];
  MEASUREITEMSTRUCT mis;
  mis.CtlType = ODT_LISTBOX;
  mis.CtlID = UINT(GetDlgCtrlID(hwnd));
  mis.itemID = UINT(index);
  RECT rc;
  GetClientRect(hwnd, &rc);
  mis.itemWidth = UINT(rc.right);
  mis.itemHeight = UINT(lb.itemHeight);
  mis.itemData = hasStrings(hwnd) ? DWORD(0) : it.data;
  if (HWND parent = controlOwner(hwnd))
    SendMessage(parent, WM_MEASUREITEM, WPARAM(mis.CtlID), lparam_from(&mis));
  it.height = std::clamp<int>(int(mis.itemHeight), 1, 255);
}

void ensureVisible(HWND hwnd, ListBox& lb, int index) {
  if (!valid(lb, index)) return;
  int count = visibleCount(hwnd, lb);
  int top = lb.top;
  if (index < top) top = index;
  if (variable(hwnd)) {
    while (top < index && index >= top + wholeItemsFrom(hwnd, lb, top)) ++top;
  } else if (index >= top + count) {
    top = index - count + 1;
  }
  if (multiColumn(hwnd)) {  // whole columns scroll
    int rows = rowsShown(hwnd, lb);
    top = index < lb.top            ? index / rows * rows
          : index >= lb.top + count ? (index / rows - columnsShownOf(hwnd, lb) + 1) * rows
                                    : lb.top;
    top = std::max(0, top);
  }
  if (top != lb.top) {
    lb.top = top;
    InvalidateRect(hwnd, nullptr, TRUE);
    updateScrollBars(hwnd, lb);
  }
}

// Sets the selection of a single-selection list (the caret of a multiple one).
void setCurrent(HWND hwnd, ListBox& lb, int index) {
  int old = lb.current;
  lb.current = valid(lb, index) ? index : -1;
  if (old != lb.current) redrawItems(hwnd, lb, {old, lb.current}, ODA_SELECT);
  ensureVisible(hwnd, lb, lb.current);
}

void setSelected(HWND hwnd, ListBox& lb, int index, bool on) {
  Item& it = lb.items[size_t(index)];
  if (it.selected == on) return;
  it.selected = on;
  redrawItems(hwnd, lb, {index}, ODA_SELECT);
}

// Sets the selection of every item of a multiple-selection list; true when one changed.
bool applySelection(HWND hwnd, ListBox& lb, const std::vector<bool>& wanted) {
  bool changed = false;
  for (size_t i = 0; i < lb.items.size(); ++i)
    if (lb.items[i].selected != wanted[i]) {
      setSelected(hwnd, lb, int(i), wanted[i]);
      changed = true;
    }
  return changed;
}

void moveCaret(HWND hwnd, ListBox& lb, int index) {
  int old = lb.current;
  lb.current = index;
  if (old != index) redrawItems(hwnd, lb, {old, index}, ODA_FOCUS);
  ensureVisible(hwnd, lb, index);
}

// An extended-selection choice: alone, toggled (Ctrl) or a range from the anchor (Shift,
// added to the selection with Ctrl too).
void chooseExtended(HWND hwnd, ListBox& lb, int index, bool shift, bool ctrl) {
  if (!valid(lb, index)) return;
  std::vector<bool> wanted(lb.items.size(), false);
  if (ctrl)
    for (size_t i = 0; i < lb.items.size(); ++i) wanted[i] = lb.items[i].selected;
  if (shift) {
    int from = std::clamp(lb.anchor, 0, int(lb.items.size()) - 1);
    for (int i = std::min(from, index); i <= std::max(from, index); ++i) wanted[size_t(i)] = true;
  } else {
    wanted[size_t(index)] = ctrl ? !lb.items[size_t(index)].selected : true;
    lb.anchor = index;
  }
  bool changed = applySelection(hwnd, lb, wanted);
  moveCaret(hwnd, lb, index);
  if (changed && notifies(hwnd)) notifyParent(hwnd, LBN_SELCHANGE);
}

// A user's choice of an item (click, key): selects it and tells the parent.
void choose(HWND hwnd, ListBox& lb, int index, bool toggle) {
  if (!valid(lb, index)) return;
  bool changed;
  if (multiple(hwnd)) {
    changed = toggle;
    if (toggle) setSelected(hwnd, lb, index, !lb.items[size_t(index)].selected);
    moveCaret(hwnd, lb, index);
  } else {
    changed = lb.current != index;
    setCurrent(hwnd, lb, index);
  }
  if (changed && notifies(hwnd)) notifyParent(hwnd, LBN_SELCHANGE);
}

int insertAt(HWND hwnd, ListBox& lb, int index, LPARAM lParam) {
  Item item;
  if (hasStrings(hwnd)) {
    const char* t = lparam_as<const char*>(lParam);
    item.text = t ? t : "";
  } else {
    item.data = DWORD(lParam);
  }
  if (index < 0) index = int(lb.items.size());
  lb.items.insert(lb.items.begin() + index, std::move(item));
  if (lb.current >= index) ++lb.current;
  measure(hwnd, lb, index);
  InvalidateRect(hwnd, nullptr, TRUE);
  updateScrollBars(hwnd, lb);
  return index;
}

int sortedPosition(const ListBox& lb, const std::string& text) {
  // After every equal string: equal keys keep their insertion order.
  auto it =
      std::upper_bound(lb.items.begin(), lb.items.end(), text,
                       [](const std::string& t, const Item& item) { return collate(t, item.text) < 0; });
  return int(it - lb.items.begin());
}

LRESULT find(const ListBox& lb, int after, const char* text, bool exact) {
  std::string key = text ? text : "";
  int n = int(lb.items.size());
  if (n == 0) return LB_ERR;
  int start = (after < 0 || after >= n) ? 0 : after + 1;
  for (int k = 0; k < n; ++k) {
    int i = (start + k) % n;
    const std::string& t = lb.items[size_t(i)].text;
    if (exact ? equalIgnoringCase(t, key) : startsWithIgnoringCase(t, key)) return i;
  }
  return LB_ERR;
}

int pageOf(HWND hwnd, const ListBox& lb) {
  return std::max(1, visibleCount(hwnd, lb) - 1);
}

void keyDown(HWND hwnd, ListBox& lb, WPARAM vk) {
  int n = int(lb.items.size());
  if (n == 0) return;
  int cur = lb.current < 0 ? -1 : lb.current;
  int to = cur;
  int across = multiColumn(hwnd) ? rowsShown(hwnd, lb) : 1;
  switch (vk) {
    case VK_UP:
      to = cur <= 0 ? 0 : cur - 1;
      break;
    case VK_DOWN:
      to = cur + 1;
      break;
    case VK_LEFT:
      to = cur - across;
      break;
    case VK_RIGHT:
      to = cur + across;
      break;
    case VK_PRIOR:
      to = cur - pageOf(hwnd, lb);
      break;
    case VK_NEXT:
      to = cur + pageOf(hwnd, lb);
      break;
    case VK_HOME:
      to = 0;
      break;
    case VK_END:
      to = n - 1;
      break;
    case VK_SPACE:
      if (extended(hwnd) && valid(lb, cur))
        chooseExtended(hwnd, lb, cur, false, GetKeyState(VK_CONTROL) < 0);
      else if (multiple(hwnd) && valid(lb, cur))
        choose(hwnd, lb, cur, true);
      return;
    default:
      return;
  }
  to = std::clamp(to, 0, n - 1);
  if (extended(hwnd))
    chooseExtended(hwnd, lb, to, GetKeyState(VK_SHIFT) < 0, false);
  else
    choose(hwnd, lb, to, false);
}

}  // namespace

LRESULT listBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ListBox* lbp = lists().track(hwnd, msg);
  if (!lbp || msg == WM_NCCREATE) return DefWindowProc(hwnd, msg, wParam, lParam);
  ListBox& lb = *lbp;
  int n = int(lb.items.size());
  int index = int16_t(wParam);
  switch (msg) {
    case WM_CREATE: {
      lb.itemHeight = fontHeight(hwnd, lb.font);
      if (styleOf(hwnd) & LBS_OWNERDRAWFIXED) {  // the parent gives the item height once, now
        MEASUREITEMSTRUCT mis;
        mis.CtlType = ODT_LISTBOX;
        mis.CtlID = UINT(GetDlgCtrlID(hwnd));
        RECT rc;
        GetClientRect(hwnd, &rc);
        mis.itemWidth = UINT(rc.right);
        mis.itemHeight = UINT(lb.itemHeight);
        HWND parent = controlOwner(hwnd);
        if (parent) SendMessage(parent, WM_MEASUREITEM, WPARAM(mis.CtlID), lparam_from(&mis));
        if (mis.itemHeight > 0) lb.itemHeight = int(mis.itemHeight);
      }
      DWORD style = styleOf(hwnd);
      lb.wantsVScroll = (style & WS_VSCROLL) != 0;
      lb.wantsHScroll = (style & WS_HSCROLL) != 0;
      applyIntegralHeight(hwnd, lb);
      updateScrollBars(hwnd, lb);
      return 0;
    }
    case WM_WINDOWPOSCHANGING: {
      auto* wp = lparam_as<WINDOWPOS*>(lParam);
      if (wp && !(wp->flags & SWP_NOSIZE) && lb.itemHeight > 0) {
        lb.requestedHeight = wp->cy;
        wp->cy = int16_t(integralHeight(hwnd, lb, wp->cy));
      }
      return 0;
    }
    case WM_SIZE:
      lb.top = std::clamp(lb.top, 0, lastTop(hwnd, lb));
      updateScrollBars(hwnd, lb);
      return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
      scrollBy(hwnd, lb, msg == WM_VSCROLL, int(wParam), int16_t(LOWORD(lParam)));
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
      lb.font = HFONT(wParam);
      if (!ownerDrawn(hwnd)) lb.itemHeight = fontHeight(hwnd, lb.font);
      applyIntegralHeight(hwnd, lb);
      updateScrollBars(hwnd, lb);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return lb.font.value;
    case LB_ADDSTRING: {
      int at = n;
      if ((styleOf(hwnd) & LBS_SORT) && hasStrings(hwnd)) {
        const char* t = lparam_as<const char*>(lParam);
        at = sortedPosition(lb, t ? t : "");
      }
      return insertAt(hwnd, lb, at, lParam);
    }
    case LB_INSERTSTRING:
      if (index > n) return LB_ERR;
      return insertAt(hwnd, lb, index, lParam);
    case LB_DELETESTRING:
      if (!valid(lb, index)) return LB_ERR;
      lb.items.erase(lb.items.begin() + index);
      if (lb.current == index)
        lb.current = -1;
      else if (lb.current > index)
        --lb.current;
      lb.top = std::clamp(lb.top, 0, lastTop(hwnd, lb));
      InvalidateRect(hwnd, nullptr, TRUE);
      updateScrollBars(hwnd, lb);
      return LRESULT(lb.items.size());
    case LB_RESETCONTENT:
      lb.items.clear();
      lb.current = -1;
      lb.top = 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      updateScrollBars(hwnd, lb);
      return 0;
    case LB_GETCOUNT:
      return n;
    case LB_GETTEXT: {
      if (!valid(lb, index)) return LB_ERR;
      const Item& it = lb.items[size_t(index)];
      if (!lParam) return LB_ERR;
      if (!hasStrings(hwnd)) {  // the item's data word
        std::memcpy(lparam_as<void*>(lParam), &it.data, sizeof it.data);
        return sizeof it.data;
      }
      std::memcpy(lparam_as<char*>(lParam), it.text.c_str(), it.text.size() + 1);
      return LRESULT(it.text.size());
    }
    case LB_GETTEXTLEN:
      if (!valid(lb, index)) return LB_ERR;
      return hasStrings(hwnd) ? LRESULT(lb.items[size_t(index)].text.size()) : LRESULT(sizeof(DWORD));
    case LB_GETITEMDATA:
      return valid(lb, index) ? LRESULT(lb.items[size_t(index)].data) : LB_ERR;
    case LB_SETITEMDATA:
      if (!valid(lb, index)) return LB_ERR;
      lb.items[size_t(index)].data = DWORD(lParam);
      return LB_OKAY;
    case LB_SETCURSEL:
      if (multiple(hwnd)) return LB_ERR;
      setCurrent(hwnd, lb, index);
      return valid(lb, index) ? index : LB_ERR;
    case LB_GETCURSEL:
      return lb.current >= 0 ? lb.current : LB_ERR;
    case LB_SETSEL: {
      if (!multiple(hwnd)) return LB_ERR;
      int which = int16_t(LOWORD(lParam));
      if (which == -1) {
        for (int i = 0; i < n; ++i) setSelected(hwnd, lb, i, wParam != 0);
        return LB_OKAY;
      }
      if (!valid(lb, which)) return LB_ERR;
      setSelected(hwnd, lb, which, wParam != 0);
      lb.current = lb.anchor = which;
      return LB_OKAY;
    }
    case LB_GETSEL:
      return valid(lb, index) ? (isSelected(lb, hwnd, index) ? 1 : 0) : LB_ERR;
    case LB_GETSELCOUNT: {
      if (!multiple(hwnd)) return LB_ERR;
      return std::count_if(lb.items.begin(), lb.items.end(), [](const Item& it) { return it.selected; });
    }
    case LB_GETSELITEMS: {
      if (!multiple(hwnd)) return LB_ERR;
      auto* out = lparam_as<int16_t*>(lParam);
      int count = 0;
      for (int i = 0; i < n && count < int(wParam) && out; ++i)
        if (lb.items[size_t(i)].selected) out[count++] = int16_t(i);
      return count;
    }
    case LB_SELITEMRANGE: {
      if (!multiple(hwnd)) return LB_ERR;
      int first = LOWORD(lParam), last = HIWORD(lParam);
      if (first > last) std::swap(first, last);
      for (int i = std::max(0, first); i <= std::min(last, n - 1); ++i) setSelected(hwnd, lb, i, wParam != 0);
      return LB_OKAY;
    }
    case LB_FINDSTRING:
      return find(lb, index, lparam_as<const char*>(lParam), false);
    case LB_FINDSTRINGEXACT:
      return find(lb, index, lparam_as<const char*>(lParam), true);
    case LB_SELECTSTRING: {
      LRESULT found = find(lb, index, lparam_as<const char*>(lParam), false);
      if (found == LB_ERR || multiple(hwnd)) return found;
      setCurrent(hwnd, lb, int(found));
      return found;
    }
    case LB_GETTOPINDEX:
      return lb.top;
    case LB_SETTOPINDEX:
      if (!valid(lb, index)) return LB_ERR;
      lb.top = index;
      InvalidateRect(hwnd, nullptr, TRUE);
      updateScrollBars(hwnd, lb);
      return LB_OKAY;
    case LB_SETTABSTOPS: {
      lb.tabs.clear();
      const auto* stops = lparam_as<const int16_t*>(lParam);
      int baseX = LOWORD(GetDialogBaseUnits());
      for (int i = 0; i < int(wParam) && stops; ++i) lb.tabs.push_back(stops[i] * baseX / 4);
      return TRUE;
    }
    case LB_SETHORIZONTALEXTENT:
      lb.horizontalExtent = wParam;
      updateScrollBars(hwnd, lb);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case LB_GETHORIZONTALEXTENT:
      return lb.horizontalExtent;
    case LB_SETCOLUMNWIDTH:
      lb.columnWidth = wParam;
      return 0;
    case LB_GETITEMRECT: {
      auto* out = lparam_as<RECT*>(lParam);
      if (!out || !valid(lb, index)) return LB_ERR;
      *out = itemRect(hwnd, lb, index);
      return LB_OKAY;
    }
    case LB_SETITEMHEIGHT:
      if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255) return LB_ERR;
      if (variable(hwnd)) {  // wParam names the item
        if (!valid(lb, index)) return LB_ERR;
        lb.items[size_t(index)].height = LOWORD(lParam);
      } else {
        lb.itemHeight = LOWORD(lParam);
        applyIntegralHeight(hwnd, lb);
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      updateScrollBars(hwnd, lb);
      return LB_OKAY;
    case LB_GETITEMHEIGHT:
      if (variable(hwnd)) return valid(lb, index) ? heightOf(hwnd, lb, index) : LB_ERR;
      return lb.itemHeight;
    case WM_SETFOCUS:
      lb.focus = true;
      redrawItems(hwnd, lb, {lb.current}, ODA_FOCUS);
      notifyParent(hwnd, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      lb.focus = false;
      redrawItems(hwnd, lb, {lb.current}, ODA_FOCUS);
      notifyParent(hwnd, LBN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      int at = indexAt(hwnd, lb, MAKEPOINT(lParam));
      if (extended(hwnd))
        chooseExtended(hwnd, lb, at, wParam & MK_SHIFT, wParam & MK_CONTROL);
      else if (valid(lb, at))
        choose(hwnd, lb, at, multiple(hwnd));
      if (!multiple(hwnd)) {
        SetCapture(hwnd);
        lb.tracking = true;
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (lb.tracking) {
        int at = indexAt(hwnd, lb, MAKEPOINT(lParam));
        if (valid(lb, at)) choose(hwnd, lb, at, false);
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
      if (lb.tracking) {
        lb.tracking = false;
        ReleaseCapture();
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      if (notifies(hwnd)) notifyParent(hwnd, LBN_DBLCLK);
      return 0;
    case WM_KEYDOWN:
      keyDown(hwnd, lb, wParam);
      return 0;
    case WM_CHAR: {
      if (!hasStrings(hwnd) || uint8_t(wParam) < 0x20) return 0;
      char key[2] = {char(wParam), 0};
      LRESULT found = find(lb, lb.current, key, false);
      if (found != LB_ERR) choose(hwnd, lb, int(found), false);
      return 0;
    }
    case WM_ERASEBKGND: {
      RECT rc;
      GetClientRect(hwnd, &rc);
      HBRUSH back = requestColors(hwnd, HDC(wParam), CTLCOLOR_LISTBOX);
      FillRect(HDC(wParam), &rc, back);
      return 1;
    }
    case WM_PAINT:
      return paintClient(hwnd, [&](HDC dc) {
        HFONT old = SelectObject(dc, controlFont(lb.font));
        int last = std::min(n, lb.top + visibleCount(hwnd, lb) + 1);
        for (int i = lb.top; i < last; ++i) drawItem(hwnd, dc, lb, i, ODA_DRAWENTIRE);
        SelectObject(dc, old);
      });
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace ctl
