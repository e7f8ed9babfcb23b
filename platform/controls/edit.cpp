// EDIT: single-line and multi-line text with CR LF line ends, a selection (anchor and
// caret), the modify flag, a length limit (30,000 by default), read-only, password and
// upper- or lower-case styles. Multi-line controls wrap at blanks unless ES_AUTOHSCROLL and
// keep their WS_VSCROLL / WS_HSCROLL bars in step. One level of undo that toggles (undo of
// an undo redoes; a run of typing is one step), cut, copy and paste through the clipboard,
// and the caret at the insertion point while the control has the focus.
#include <algorithm>
#include <cstring>

#include "base/codepage.h"
#include "platform/controls/controls_internal.h"
#include "win16/ansi.h"
#include "win16/kernel.h"

using namespace w16;

namespace ctl {
namespace {

struct Edit {
  std::string text;
  int anchor = 0;
  int caret = 0;
  bool modified = false;
  int limit = kEditDefaultLimit;
  char passwordChar = 0;
  int firstLine = 0;
  int scrollX = 0;  // first visible character of a single-line control
  int offsetX = 0;  // pixels scrolled sideways in a multi-line control
  // Undo: the text and selection before the last change; undoing swaps them with the
  // present ones. A run of typing at the caret is one change.
  bool canUndo = false;
  std::string undoText;
  int undoAnchor = 0, undoCaret = 0;
  bool typingRun = false;
  bool updatingBars = false;
  bool focus = false;
  bool tracking = false;
  HFONT font;
  std::vector<int> lineStarts{0};  // multi-line: start of each (wrapped) line
};

StateMap<Edit>& edits() {
  static StateMap<Edit> map;
  return map;
}

bool multiLine(HWND hwnd) {
  return (styleOf(hwnd) & ES_MULTILINE) != 0;
}

std::string shown(const Edit& e, int from, int to) {
  if (e.passwordChar) return std::string(size_t(to - from), e.passwordChar);
  return e.text.substr(size_t(from), size_t(to - from));
}

constexpr int kMarginX = 2;  // blank pixels between the border and the text, each side

int textWidth(HDC dc, const std::string& s) {
  SIZE size;
  GetTextExtentPoint(dc, s.data(), int(s.size()), &size);
  return size.cx;
}

// The end of the visible text of the line that starts at `start` (before its CR LF).
int lineEnd(const Edit& e, size_t line) {
  int end = line + 1 < e.lineStarts.size() ? e.lineStarts[line + 1] : int(e.text.size());
  int start = e.lineStarts[line];
  if (end - start >= 2 && e.text.compare(size_t(end - 2), 2, "\r\n") == 0) return end - 2;
  return end;
}

void layout(HWND hwnd, Edit& e) {
  e.lineStarts.assign(1, 0);
  if (!multiLine(hwnd)) return;
  bool wrap = !(styleOf(hwnd) & ES_AUTOHSCROLL);
  RECT rc;
  GetClientRect(hwnd, &rc);
  int width = rc.right - rc.left - 2 * kMarginX;
  HDC dc = wrap ? GetDC(hwnd) : HDC();
  HFONT old;
  if (dc) old = SelectObject(dc, controlFont(e.font));
  size_t start = 0;
  while (start <= e.text.size()) {
    size_t hard = e.text.find("\r\n", start);
    size_t end = hard == std::string::npos ? e.text.size() : hard;
    size_t next = hard == std::string::npos ? std::string::npos : hard + 2;
    if (dc && width > 0 && textWidth(dc, e.text.substr(start, end - start)) > width) {
      size_t fit = start;  // the longest prefix that fits, broken after a blank when there is one
      size_t blank = std::string::npos;
      for (size_t i = start + 1; i <= end; ++i) {
        if (textWidth(dc, e.text.substr(start, i - start)) > width) break;
        fit = i;
        if (e.text[i - 1] == ' ') blank = i;
      }
      size_t brk = blank != std::string::npos ? blank : std::max(fit, start + 1);
      if (brk < end) {
        e.lineStarts.push_back(int(brk));
        start = brk;
        continue;
      }
    }
    if (next == std::string::npos) break;
    e.lineStarts.push_back(int(next));
    start = next;
  }
  if (dc) {
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
  }
}

int lineOf(const Edit& e, int index) {
  auto it = std::upper_bound(e.lineStarts.begin(), e.lineStarts.end(), index);
  return int(it - e.lineStarts.begin()) - 1;
}

int selStart(const Edit& e) {
  return std::min(e.anchor, e.caret);
}
int selEnd(const Edit& e) {
  return std::max(e.anchor, e.caret);
}

void keepCaretVisible(HWND hwnd, Edit& e);
void updateScrollBars(HWND hwnd, Edit& e);
void placeCaret(HWND hwnd, Edit& e);

void changed(HWND hwnd, Edit& e) {
  layout(hwnd, e);
  InvalidateRect(hwnd, nullptr, TRUE);
  updateScrollBars(hwnd, e);
  notifyParent(hwnd, EN_UPDATE);
  notifyParent(hwnd, EN_CHANGE);
}

// Keeps what undo needs before a change; a run of typing keeps it once, at its start.
void rememberForUndo(Edit& e, bool typed) {
  if (typed && e.typingRun) return;
  e.undoText = e.text;
  e.undoAnchor = e.anchor;
  e.undoCaret = e.caret;
  e.canUndo = true;
  e.typingRun = typed;
}

BOOL undo(HWND hwnd, Edit& e) {
  if (!e.canUndo) return FALSE;
  std::swap(e.text, e.undoText);
  std::swap(e.anchor, e.undoAnchor);
  std::swap(e.caret, e.undoCaret);
  e.typingRun = false;
  e.modified = true;
  changed(hwnd, e);
  keepCaretVisible(hwnd, e);
  placeCaret(hwnd, e);
  return TRUE;
}

// Replaces the selection; text past the limit is cut and the parent hears EN_MAXTEXT.
void replaceSelection(HWND hwnd, Edit& e, std::string insert, bool typed) {
  DWORD style = styleOf(hwnd);
  if (style & ES_UPPERCASE) AnsiUpper(insert.data());
  if (style & ES_LOWERCASE) AnsiLower(insert.data());
  if (!multiLine(hwnd)) {  // one line: no line ends
    insert.erase(std::remove_if(insert.begin(), insert.end(), [](char c) { return c == '\r' || c == '\n'; }),
                 insert.end());
  }
  int from = selStart(e), to = selEnd(e);
  int room = e.limit - (int(e.text.size()) - (to - from));
  if (room < 0) room = 0;
  bool cut = int(insert.size()) > room;
  if (cut) insert.resize(size_t(room));
  if (cut && typed && insert.empty() && from == to) {
    notifyParent(hwnd, EN_MAXTEXT);
    return;
  }
  if (insert.empty() && from == to) return;  // nothing changes
  rememberForUndo(e, typed);
  e.text.replace(size_t(from), size_t(to - from), insert);
  e.anchor = e.caret = from + int(insert.size());
  e.modified = true;
  changed(hwnd, e);
  keepCaretVisible(hwnd, e);
  placeCaret(hwnd, e);
  if (cut) notifyParent(hwnd, EN_MAXTEXT);
}

int lineHeight(HWND hwnd, const Edit& e);

// Scrolls so the caret is in view: sideways for one line, by lines for several.
void keepCaretVisible(HWND hwnd, Edit& e) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  if (multiLine(hwnd)) {
    int visible = std::max(1, (rc.bottom - rc.top) / lineHeight(hwnd, e));
    int line = lineOf(e, e.caret);
    int first = std::clamp(e.firstLine, std::max(0, line - visible + 1), line);
    if (first != e.firstLine) {
      e.firstLine = first;
      InvalidateRect(hwnd, nullptr, TRUE);
      notifyParent(hwnd, EN_VSCROLL);
    }
    if (styleOf(hwnd) & ES_AUTOHSCROLL) {  // sideways, by pixels, to keep the caret inside
      HDC dc = GetDC(hwnd);
      HFONT old = SelectObject(dc, controlFont(e.font));
      int x = textWidth(dc, shown(e, e.lineStarts[size_t(line)], e.caret));
      SelectObject(dc, old);
      ReleaseDC(hwnd, dc);
      int width = std::max(1, rc.right - rc.left - 2 * kMarginX);
      int offset = std::clamp(e.offsetX, std::max(0, x - width + 1), x);
      if (offset != e.offsetX) {
        e.offsetX = offset;
        InvalidateRect(hwnd, nullptr, TRUE);
        notifyParent(hwnd, EN_HSCROLL);
      }
    }
    updateScrollBars(hwnd, e);
    return;
  }
  int first = std::min(e.scrollX, e.caret);
  HDC dc = GetDC(hwnd);
  HFONT old = SelectObject(dc, controlFont(e.font));
  while (first < e.caret && textWidth(dc, shown(e, first, e.caret)) > rc.right - rc.left - 2 * kMarginX)
    ++first;
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  if (first != e.scrollX) {
    e.scrollX = first;
    InvalidateRect(hwnd, nullptr, TRUE);
    notifyParent(hwnd, EN_HSCROLL);
  }
}

void setSelection(HWND hwnd, Edit& e, int anchor, int caret) {
  int n = int(e.text.size());
  e.anchor = std::clamp(anchor, 0, n);
  e.caret = std::clamp(caret, 0, n);
  e.typingRun = false;
  InvalidateRect(hwnd, nullptr, FALSE);
  keepCaretVisible(hwnd, e);
  placeCaret(hwnd, e);
}

int lineHeight(HWND hwnd, const Edit& e) {
  return fontHeight(hwnd, e.font);
}

// Where a line's text starts: ES_CENTER and ES_RIGHT place it within the client width.
int lineOrigin(HWND hwnd, HDC dc, const std::string& visible) {
  DWORD align = styleOf(hwnd) & (ES_CENTER | ES_RIGHT);
  if (!align) return kMarginX;
  RECT rc;
  GetClientRect(hwnd, &rc);
  int room = rc.right - 2 * kMarginX - textWidth(dc, visible);
  if (room <= 0) return kMarginX;
  return kMarginX + ((align & ES_RIGHT) ? room : room / 2);
}

// Where the text of a line starts, with a multi-line control's sideways scrolling.
int lineX(HWND hwnd, const Edit& e, HDC dc, const std::string& visible) {
  return lineOrigin(hwnd, dc, visible) - (multiLine(hwnd) ? e.offsetX : 0);
}

// The top of the first line: a single-line control centres its line in its height.
int textTop(HWND hwnd, const Edit& e) {
  if (multiLine(hwnd)) return 0;
  RECT rc;
  GetClientRect(hwnd, &rc);
  return std::max(0, (rc.bottom - rc.top - lineHeight(hwnd, e)) / 2);
}

int visibleLines(HWND hwnd, const Edit& e) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  return std::max(1, (rc.bottom - rc.top) / lineHeight(hwnd, e));
}

int widestLine(HWND hwnd, const Edit& e) {
  HDC dc = GetDC(hwnd);
  HFONT old = SelectObject(dc, controlFont(e.font));
  int widest = 0;
  for (size_t line = 0; line < e.lineStarts.size(); ++line)
    widest = std::max(widest, textWidth(dc, shown(e, e.lineStarts[line], lineEnd(e, line))));
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return widest;
}

// A multi-line control's own bars follow its first line and its sideways offset. The
// vertical bar stays shown (its range never empties) as long as the style asks for it.
void updateScrollBars(HWND hwnd, Edit& e) {
  if (!multiLine(hwnd) || e.updatingBars) return;
  DWORD style = styleOf(hwnd);
  e.updatingBars = true;
  if (style & WS_VSCROLL) {
    int last = std::max(1, int(e.lineStarts.size()) - visibleLines(hwnd, e));
    SetScrollRange(hwnd, SB_VERT, 0, last, FALSE);
    SetScrollPos(hwnd, SB_VERT, e.firstLine, TRUE);
  }
  if (style & WS_HSCROLL) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    int last = std::max(1, widestLine(hwnd, e) - (rc.right - 2 * kMarginX));
    SetScrollRange(hwnd, SB_HORZ, 0, last, FALSE);
    SetScrollPos(hwnd, SB_HORZ, e.offsetX, TRUE);
  }
  e.updatingBars = false;
}

// WM_VSCROLL (lines) and WM_HSCROLL (pixels) of a multi-line control.
void scrollBy(HWND hwnd, Edit& e, bool vertical, int code, int thumb) {
  if (!multiLine(hwnd)) return;
  RECT rc;
  GetClientRect(hwnd, &rc);
  int page = vertical ? visibleLines(hwnd, e) : std::max(1, rc.right - 2 * kMarginX);
  int line = vertical ? 1 : std::max(1, lineHeight(hwnd, e) / 2);
  int last = vertical ? std::max(0, int(e.lineStarts.size()) - visibleLines(hwnd, e))
                      : std::max(0, widestLine(hwnd, e) - (rc.right - 2 * kMarginX));
  int at = vertical ? e.firstLine : e.offsetX;
  switch (code) {
    case SB_LINEUP:
      at -= line;
      break;
    case SB_LINEDOWN:
      at += line;
      break;
    case SB_PAGEUP:
      at -= page;
      break;
    case SB_PAGEDOWN:
      at += page;
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      at = thumb;
      break;
    case SB_TOP:
      at = 0;
      break;
    case SB_BOTTOM:
      at = last;
      break;
    default:
      return;
  }
  at = std::clamp(at, 0, last);
  int& current = vertical ? e.firstLine : e.offsetX;
  if (at == current) return;
  current = at;
  InvalidateRect(hwnd, nullptr, TRUE);
  updateScrollBars(hwnd, e);
  placeCaret(hwnd, e);
  notifyParent(hwnd, vertical ? EN_VSCROLL : EN_HSCROLL);
}

// The caret at the insertion point, while the control has the focus.
void placeCaret(HWND hwnd, Edit& e) {
  if (!e.focus) return;
  int line = multiLine(hwnd) ? lineOf(e, e.caret) : 0;
  int start = multiLine(hwnd) ? e.lineStarts[size_t(line)] : e.scrollX;
  int end = multiLine(hwnd) ? lineEnd(e, size_t(line)) : int(e.text.size());
  HDC dc = GetDC(hwnd);
  HFONT old = SelectObject(dc, controlFont(e.font));
  int x = lineX(hwnd, e, dc, shown(e, start, end)) + textWidth(dc, shown(e, start, std::max(start, e.caret)));
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  int height = lineHeight(hwnd, e);
  SetCaretPos(x, textTop(hwnd, e) + (line - e.firstLine) * height);
}

// The character index nearest to a client point.
int indexAt(HWND hwnd, Edit& e, POINT pt) {
  int line = 0;
  if (multiLine(hwnd))
    line = std::clamp(e.firstLine + std::max(0, int(pt.y)) / lineHeight(hwnd, e), 0,
                      int(e.lineStarts.size()) - 1);
  int start = multiLine(hwnd) ? e.lineStarts[size_t(line)] : e.scrollX;
  int end = multiLine(hwnd) ? lineEnd(e, size_t(line)) : int(e.text.size());
  HDC dc = GetDC(hwnd);
  HFONT old = SelectObject(dc, controlFont(e.font));
  int best = start;
  int origin = lineX(hwnd, e, dc, shown(e, start, end));
  for (int i = start; i <= end; ++i) {
    int w = textWidth(dc, shown(e, start, i)) + origin;
    if (w > pt.x) {
      int before = i > start ? textWidth(dc, shown(e, start, i - 1)) + origin : 0;
      best = (pt.x - before < w - pt.x) ? std::max(start, i - 1) : i;
      break;
    }
    best = i;
  }
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return best;
}

void paintEdit(HWND hwnd, HDC dc, Edit& e) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  HBRUSH back = requestColors(hwnd, dc, CTLCOLOR_EDIT);
  FillRect(dc, &rc, back);
  HFONT old = SelectObject(dc, controlFont(e.font));
  if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  SetBkMode(dc, TRANSPARENT);
  int height = lineHeight(hwnd, e);
  bool showSel = e.focus || (styleOf(hwnd) & ES_NOHIDESEL);
  size_t lines = multiLine(hwnd) ? e.lineStarts.size() : 1;
  COLORREF textColor = GetTextColor(dc);
  int top = textTop(hwnd, e);
  for (size_t line = size_t(std::max(0, e.firstLine)); line < lines; ++line) {
    int y = top + int(line - size_t(e.firstLine)) * height;
    if (y >= rc.bottom) break;
    int start = multiLine(hwnd) ? e.lineStarts[line] : e.scrollX;
    int end = multiLine(hwnd) ? lineEnd(e, line) : int(e.text.size());
    std::string visible = shown(e, start, end);
    int x = lineX(hwnd, e, dc, visible);
    TextOut(dc, x, y, visible.data(), int(visible.size()));
    int a = std::max(selStart(e), start), b = std::min(selEnd(e), end);
    if (showSel && a < b) {  // the selected part again, in the highlight colours
      std::string part = shown(e, a, b);
      int left = x + textWidth(dc, shown(e, start, a));
      RECT sel{int16_t(left), int16_t(y), int16_t(left + textWidth(dc, part)), int16_t(y + height)};
      fillRole(dc, sel, COLOR_HIGHLIGHT);
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      TextOut(dc, left, y, part.data(), int(part.size()));
      SetTextColor(dc, textColor);
    }
  }
  SelectObject(dc, old);
}

void moveCaret(HWND hwnd, Edit& e, int to, bool extend) {
  to = std::clamp(to, 0, int(e.text.size()));
  // Never stop between the CR and LF of a line end.
  if (to > 0 && to < int(e.text.size()) && e.text[size_t(to - 1)] == '\r' && e.text[size_t(to)] == '\n')
    to += to > e.caret ? 1 : -1;
  setSelection(hwnd, e, extend ? e.anchor : to, to);
}

void copySelection(HWND hwnd, Edit& e) {
  if (e.anchor == e.caret || e.passwordChar) return;  // a password never leaves its control
  std::string text = e.text.substr(size_t(selStart(e)), size_t(selEnd(e) - selStart(e)));
  if (!OpenClipboard(hwnd)) return;
  EmptyClipboard();
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, DWORD(text.size() + 1));
  if (char* p = static_cast<char*>(GlobalLock(mem))) {
    std::memcpy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(mem);
    SetClipboardData(CF_TEXT, mem);
  } else if (mem) {
    GlobalFree(mem);
  }
  CloseClipboard();
}

void paste(HWND hwnd, Edit& e) {
  if ((styleOf(hwnd) & ES_READONLY) || !OpenClipboard(hwnd)) return;
  std::string text;
  HGLOBAL mem = GetClipboardData(CF_TEXT);
  if (const char* p = static_cast<const char*>(GlobalLock(mem))) {
    text.assign(p, strnlen(p, GlobalSize(mem)));
    GlobalUnlock(mem);
  }
  CloseClipboard();
  if (!text.empty()) replaceSelection(hwnd, e, text, false);
}

void clearSelection(HWND hwnd, Edit& e) {
  if (!(styleOf(hwnd) & ES_READONLY) && e.anchor != e.caret) replaceSelection(hwnd, e, "", false);
}

void keyDown(HWND hwnd, Edit& e, WPARAM vk) {
  bool shift = GetKeyState(VK_SHIFT) < 0;
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  int line = lineOf(e, e.caret);
  switch (vk) {
    case VK_LEFT:
      moveCaret(hwnd, e, e.caret - 1, shift);
      break;
    case VK_RIGHT:
      moveCaret(hwnd, e, e.caret + 1, shift);
      break;
    case VK_HOME:
      moveCaret(hwnd, e, multiLine(hwnd) ? e.lineStarts[size_t(line)] : 0, shift);
      break;
    case VK_END:
      moveCaret(hwnd, e, multiLine(hwnd) ? lineEnd(e, size_t(line)) : int(e.text.size()), shift);
      break;
    case VK_UP:
    case VK_DOWN: {
      if (!multiLine(hwnd)) break;
      int target = line + (vk == VK_UP ? -1 : 1);
      if (target < 0 || target >= int(e.lineStarts.size())) break;
      int column = e.caret - e.lineStarts[size_t(line)];
      moveCaret(hwnd, e, std::min(e.lineStarts[size_t(target)] + column, lineEnd(e, size_t(target))), shift);
      break;
    }
    case VK_DELETE:
      if (shift) {  // Shift+Del cuts
        SendMessage(hwnd, WM_CUT, 0, 0);
        break;
      }
      if (styleOf(hwnd) & ES_READONLY) break;
      if (e.anchor == e.caret) moveCaret(hwnd, e, e.caret + 1, true);
      replaceSelection(hwnd, e, "", false);
      break;
    case VK_INSERT:  // Ctrl+Ins copies, Shift+Ins pastes
      if (ctrl) SendMessage(hwnd, WM_COPY, 0, 0);
      if (shift) SendMessage(hwnd, WM_PASTE, 0, 0);
      break;
    default:
      break;
  }
}

void typed(HWND hwnd, Edit& e, char ch) {
  switch (ch) {  // Ctrl+X, Ctrl+C, Ctrl+V and Ctrl+Z
    case 0x18:
      SendMessage(hwnd, WM_CUT, 0, 0);
      return;
    case 0x03:
      SendMessage(hwnd, WM_COPY, 0, 0);
      return;
    case 0x16:
      SendMessage(hwnd, WM_PASTE, 0, 0);
      return;
    case 0x1A:
      SendMessage(hwnd, WM_UNDO, 0, 0);
      return;
    default:
      break;
  }
  if (styleOf(hwnd) & ES_READONLY) {
    MessageBeep(0);
    return;
  }
  if (ch == '\b') {
    if (e.anchor == e.caret) moveCaret(hwnd, e, e.caret - 1, true);
    if (e.anchor != e.caret) replaceSelection(hwnd, e, "", true);
    return;
  }
  if (ch == '\r') {
    if (multiLine(hwnd)) replaceSelection(hwnd, e, "\r\n", true);
    return;
  }
  if (uint8_t(ch) < 0x20 && !(ch == '\t' && multiLine(hwnd))) return;
  replaceSelection(hwnd, e, std::string(1, ch), true);
}

LRESULT lineIndex(const Edit& e, int line) {
  if (line < 0) line = lineOf(e, e.caret);
  if (line >= int(e.lineStarts.size())) return -1;
  return e.lineStarts[size_t(line)];
}

}  // namespace

LRESULT editProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Edit* ep = edits().track(hwnd, msg);
  if (!ep) return DefWindowProc(hwnd, msg, wParam, lParam);
  Edit& e = *ep;
  if (msg == WM_NCCREATE) {
    auto* cs = lparam_as<CREATESTRUCT*>(lParam);
    if (cs && cs->lpszName) e.text = cs->lpszName;
    if (styleOf(hwnd) & ES_PASSWORD) e.passwordChar = '*';
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  switch (msg) {
    case WM_CREATE:
    case WM_SIZE:
      layout(hwnd, e);
      updateScrollBars(hwnd, e);
      return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
      scrollBy(hwnd, e, msg == WM_VSCROLL, int(wParam), int16_t(LOWORD(lParam)));
      return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      if (!multiLine(hwnd)) return code;
      // A multi-line edit keeps every key but Tab, Esc and (without ES_WANTRETURN) Enter,
      // which stay the dialog's.
      const MSG* asked = lparam_as<const MSG*>(lParam);
      if (asked && asked->message == WM_KEYDOWN &&
          (asked->wParam == VK_TAB || asked->wParam == VK_ESCAPE ||
           (asked->wParam == VK_RETURN && !(styleOf(hwnd) & ES_WANTRETURN))))
        return code;
      return code | DLGC_WANTALLKEYS;
    }
    case WM_SETTEXT: {
      const char* t = lparam_as<const char*>(lParam);
      e.text = t ? t : "";
      e.anchor = e.caret = 0;
      e.firstLine = e.scrollX = e.offsetX = 0;
      e.modified = false;
      e.canUndo = e.typingRun = false;
      e.undoText.clear();
      DefWindowProc(hwnd, msg, wParam, lParam);
      changed(hwnd, e);
      placeCaret(hwnd, e);
      return TRUE;
    }
    case WM_GETTEXT: {
      char* buf = lparam_as<char*>(lParam);
      if (!buf || wParam == 0) return 0;
      size_t n = std::min(e.text.size(), size_t(wParam) - 1);
      std::memcpy(buf, e.text.data(), n);
      buf[n] = 0;
      return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
      return LRESULT(e.text.size());
    case WM_SETFONT:
      e.font = HFONT(wParam);
      layout(hwnd, e);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return e.font.value;
    case WM_CHAR:
      typed(hwnd, e, char(wParam));
      return 0;
    case WM_KEYDOWN:
      keyDown(hwnd, e, wParam);
      return 0;
    case WM_SETFOCUS:
      e.focus = true;
      CreateCaret(hwnd, HBITMAP(), 1, lineHeight(hwnd, e));
      placeCaret(hwnd, e);
      ShowCaret(hwnd);
      InvalidateRect(hwnd, nullptr, FALSE);
      notifyParent(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      e.focus = false;
      DestroyCaret();
      InvalidateRect(hwnd, nullptr, FALSE);
      notifyParent(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      int at = indexAt(hwnd, e, MAKEPOINT(lParam));
      setSelection(hwnd, e, (wParam & MK_SHIFT) ? e.anchor : at, at);
      SetCapture(hwnd);
      e.tracking = true;
      return 0;
    }
    case WM_MOUSEMOVE:
      if (e.tracking) setSelection(hwnd, e, e.anchor, indexAt(hwnd, e, MAKEPOINT(lParam)));
      return 0;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
      if (e.tracking) {
        e.tracking = false;
        ReleaseCapture();
      }
      return 0;
    case EM_GETSEL:
      return MAKELONG(WORD(selStart(e)), WORD(selEnd(e)));
    case EM_SETSEL: {
      int start = int16_t(LOWORD(lParam)), end = int16_t(HIWORD(lParam));
      if (start == -1) return 0;  // keeps the selection as it is
      if (end == -1 || end > int(e.text.size())) end = int(e.text.size());
      setSelection(hwnd, e, start, end);
      return 0;
    }
    case EM_REPLACESEL: {
      const char* t = lparam_as<const char*>(lParam);
      replaceSelection(hwnd, e, t ? t : "", false);
      return 0;
    }
    case WM_CLEAR:
      clearSelection(hwnd, e);
      return 0;
    case WM_CUT:
      if (e.passwordChar || (styleOf(hwnd) & ES_READONLY)) return 0;
      copySelection(hwnd, e);
      clearSelection(hwnd, e);
      return 0;
    case WM_COPY:
      copySelection(hwnd, e);
      return 0;
    case WM_PASTE:
      paste(hwnd, e);
      return 0;
    case EM_GETMODIFY:
      return e.modified ? TRUE : FALSE;
    case EM_SETMODIFY:
      e.modified = wParam != 0;
      return 0;
    case EM_LIMITTEXT:
      e.limit = wParam ? int(wParam) : 0xFFFF;
      return 0;
    case EM_GETLINECOUNT:
      return LRESULT(e.lineStarts.size());
    case EM_LINEINDEX:
      return lineIndex(e, int16_t(wParam));
    case EM_LINEFROMCHAR: {
      int index = int16_t(wParam);
      if (index < 0) index = selStart(e);
      return lineOf(e, std::min(index, int(e.text.size())));
    }
    case EM_LINELENGTH: {
      int index = int16_t(wParam);
      if (index < 0) {  // the unselected part of the lines the selection touches
        int first = lineOf(e, selStart(e)), last = lineOf(e, selEnd(e));
        return (selStart(e) - e.lineStarts[size_t(first)]) + (lineEnd(e, size_t(last)) - selEnd(e));
      }
      size_t line = size_t(lineOf(e, std::min(index, int(e.text.size()))));
      return lineEnd(e, line) - e.lineStarts[line];
    }
    case EM_GETLINE: {
      char* buf = lparam_as<char*>(lParam);
      int line = int16_t(wParam);
      if (!buf || line < 0 || line >= int(e.lineStarts.size())) return 0;
      uint16_t size = uint16_t(uint8_t(buf[0]) | (uint8_t(buf[1]) << 8));
      int start = e.lineStarts[size_t(line)];
      int n = std::min<int>(lineEnd(e, size_t(line)) - start, size);
      std::memcpy(buf, e.text.data() + start, size_t(n));
      return n;
    }
    case EM_LINESCROLL:
      if (multiLine(hwnd)) {
        e.firstLine = std::clamp(e.firstLine + int16_t(LOWORD(lParam)), 0, int(e.lineStarts.size()) - 1);
        InvalidateRect(hwnd, nullptr, TRUE);
        updateScrollBars(hwnd, e);
        placeCaret(hwnd, e);
      }
      return TRUE;
    case EM_GETFIRSTVISIBLELINE:
      return multiLine(hwnd) ? e.firstLine : 0;
    case EM_SETREADONLY: {
      DWORD style = styleOf(hwnd);
      SetWindowLong(hwnd, GWL_STYLE, LONG(wParam ? style | ES_READONLY : style & ~ES_READONLY));
      return TRUE;
    }
    case EM_SETPASSWORDCHAR:
      if (!multiLine(hwnd)) {
        e.passwordChar = char(wParam);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case EM_CANUNDO:
      return e.canUndo ? TRUE : FALSE;
    case EM_UNDO:
    case WM_UNDO:
      return undo(hwnd, e);
    case EM_EMPTYUNDOBUFFER:
      e.canUndo = e.typingRun = false;
      e.undoText.clear();
      return 0;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      return paintClient(hwnd, [&](HDC dc) { paintEdit(hwnd, dc, e); });
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace ctl
