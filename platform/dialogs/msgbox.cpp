// MessageBox: the layer's own dialog (template "MSGBOX" of its bundle). The box wraps its
// text to 5/8 of the screen width, shows the icon and the buttons its flags name, centred,
// and returns the chosen button's id. System-modal boxes disable every top-level window.
#include <algorithm>
#include <map>
#include <vector>

#include "platform/backend/api/backend.h"
#include "platform/dialogs/dialogs_internal.h"
#include "platform/res/res.h"

using namespace w16;

namespace dlg {
namespace {

constexpr int kIconId = 20, kTextId = 21;
constexpr UINT kTypeMask = 0x000F, kIconMask = 0x00F0, kDefaultMask = 0x0F00;

struct Box {
  std::string text;
  std::string caption;
  UINT flags = 0;
  std::vector<int> buttons;
};

std::map<uint16_t, Box>& boxes() {
  static std::map<uint16_t, Box> map;
  return map;
}

std::vector<int> buttonsFor(UINT flags) {
  switch (flags & kTypeMask) {
    case MB_OKCANCEL:
      return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
      return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
      return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
      return {IDYES, IDNO};
    case MB_RETRYCANCEL:
      return {IDRETRY, IDCANCEL};
    default:
      return {IDOK};
  }
}

ResName iconFor(UINT flags) {
  switch (flags & kIconMask) {
    case MB_ICONHAND:
      return IDI_HAND;
    case MB_ICONQUESTION:
      return IDI_QUESTION;
    case MB_ICONEXCLAMATION:
      return IDI_EXCLAMATION;
    case MB_ICONASTERISK:
      return IDI_ASTERISK;
    default:
      return ResName();
  }
}

void layout(HWND hwnd, Box& box) {
  RECT unit{4, 4, 40, 14};  // margin (dialog units) and the smallest button
  MapDialogRect(hwnd, &unit);
  int margin = unit.left;
  HWND icon = GetDlgItem(hwnd, kIconId);
  int textLeft = margin;
  int iconBottom = 0;
  ResName iconName = iconFor(box.flags);
  if (!iconName.isId() || iconName.id) {
    SendMessage(icon, STM_SETICON, LoadIcon(HINSTANCE(), iconName).value, 0);
    int size = GetSystemMetrics(SM_CXICON);
    MoveWindow(icon, margin, margin, size, size, FALSE);
    ShowWindow(icon, SW_SHOWNA);
    textLeft = margin * 2 + size;
    iconBottom = margin + size;
  }
  HWND text = GetDlgItem(hwnd, kTextId);
  HDC dc = GetDC(hwnd);
  HFONT old = SelectObject(dc, HFONT(uint16_t(SendMessage(hwnd, WM_GETFONT, 0, 0))));
  // The text wraps at 5/8 of the screen; the box is then as wide as its widest wrapped line:
  // the narrowest width that still wraps into as many lines.
  constexpr UINT kFormat = DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS;
  auto heightAt = [&](int width) {
    RECT r{0, 0, int16_t(width), 0};
    DrawText(dc, box.text.c_str(), -1, &r, kFormat);
    return r.bottom - r.top;
  };
  int limit = GetSystemMetrics(SM_CXSCREEN) * 5 / 8;
  int lines = heightAt(limit);
  int narrow = 1, wide = limit;
  while (narrow < wide) {
    int mid = (narrow + wide) / 2;
    if (heightAt(mid) <= lines)
      wide = mid;
    else
      narrow = mid + 1;
  }
  RECT measured{0, 0, int16_t(wide), int16_t(lines)};
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  int lineHeight = std::max<int>(1, tm.tmHeight);
  int buttonWidth = unit.right;
  for (int id : box.buttons) {
    char label[32];
    GetDlgItemText(hwnd, id, label, sizeof label);
    SIZE size;
    GetTextExtentPoint(dc, label, int(std::string(label).size()), &size);
    buttonWidth = std::max(buttonWidth, size.cx + 2 * margin);
  }
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  int textWidth = measured.right - measured.left, textHeight = measured.bottom - measured.top;
  // One line of text stands in the middle of the icon's height.
  int textTop = margin;
  if (iconBottom && textHeight <= lineHeight) textTop = margin + (iconBottom - margin - textHeight) / 2;
  MoveWindow(text, textLeft, textTop, textWidth + 1, textHeight, FALSE);
  int count = int(box.buttons.size());
  int gap = margin * 2;
  int row = count * buttonWidth + (count - 1) * gap;
  int width = std::max(textLeft + textWidth + margin, row + 2 * margin);
  int buttonTop = std::max(textTop + textHeight, iconBottom) + margin * 2;
  int height = buttonTop + unit.bottom + margin * 2;
  for (int id = IDOK; id <= IDNO; ++id)
    if (std::find(box.buttons.begin(), box.buttons.end(), id) == box.buttons.end())
      ShowWindow(GetDlgItem(hwnd, id), SW_HIDE);
  int x = (width - row) / 2;
  for (int id : box.buttons) {
    MoveWindow(GetDlgItem(hwnd, id), x, buttonTop, buttonWidth, unit.bottom, FALSE);
    x += buttonWidth + gap;
  }
  // Template order puts OK first; Tab order must follow the row as it is shown.
  for (int id : box.buttons)
    SetWindowPos(GetDlgItem(hwnd, id), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  RECT frame{0, 0, int16_t(width), int16_t(height)};
  AdjustWindowRect(&frame, DWORD(GetWindowLong(hwnd, GWL_STYLE)), FALSE);
  int outerWidth = frame.right - frame.left, outerHeight = frame.bottom - frame.top;
  MoveWindow(hwnd, (GetSystemMetrics(SM_CXSCREEN) - outerWidth) / 2,
             (GetSystemMetrics(SM_CYSCREEN) - outerHeight) / 2, outerWidth, outerHeight, FALSE);
}

BOOL boxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      Box& box = boxes()[hwnd.value] = *lparam_as<Box*>(lParam);
      if (Dialog* d = dialogOf(hwnd)) d->backgroundType = CTLCOLOR_MSGBOX;
      SetWindowText(hwnd, box.caption.c_str());
      SetDlgItemText(hwnd, kTextId, box.text.c_str());
      layout(hwnd, box);
      size_t chosen = std::min<size_t>((box.flags & kDefaultMask) >> 8, box.buttons.size() - 1);
      int defaultId = box.buttons[chosen];
      SendMessage(hwnd, DM_SETDEFID, WPARAM(defaultId), 0);
      SetFocus(GetDlgItem(hwnd, defaultId));
      return FALSE;  // the focus is set
    }
    case WM_COMMAND: {
      auto it = boxes().find(hwnd.value);
      if (it == boxes().end()) return FALSE;
      const std::vector<int>& shown = it->second.buttons;
      int id = int(wParam);
      if (id == IDCANCEL && std::find(shown.begin(), shown.end(), IDCANCEL) == shown.end()) {
        if (shown.size() != 1 || shown[0] != IDOK) return TRUE;  // Esc does nothing without a Cancel button
        id = IDOK;
      }
      if (std::find(shown.begin(), shown.end(), id) != shown.end()) EndDialog(hwnd, id);
      return TRUE;
    }
    case WM_DESTROY:
      boxes().erase(hwnd.value);
      return FALSE;
    default:
      return FALSE;
  }
}

// A box ended otherwise than by a button (a quit request, a stalled test run) answers as
// its cancelling button would: Cancel, else No, else Abort, else OK.
int answerOf(const std::vector<int>& buttons, int result) {
  if (std::find(buttons.begin(), buttons.end(), result) != buttons.end()) return result;
  for (int id : {IDCANCEL, IDNO, IDABORT, IDOK})
    if (std::find(buttons.begin(), buttons.end(), id) != buttons.end()) return id;
  return buttons.empty() ? result : buttons.front();
}

std::optional<res::DialogTemplate> boxTemplate() {
  auto bundle = res::BundleView::open(platDlgBundle());
  if (!bundle) return std::nullopt;
  const base::ConstBytes* bytes = bundle->find(res::ResType::Dialog, std::string("MSGBOX"));
  if (!bytes) return std::nullopt;
  auto tpl = res::decodeDialog(*bytes);
  if (!tpl) return std::nullopt;
  return std::move(*tpl);
}

std::string defaultCaption() {
  auto bundle = res::BundleView::open(platDlgBundle());
  const base::ConstBytes* bytes = bundle ? bundle->find(res::ResType::String, uint16_t(1)) : nullptr;
  if (!bytes) return "Error";
  return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

// Disables every visible top-level window but `except`; returns those it disabled.
std::vector<HWND> disableTopLevel(HWND except) {
  std::vector<HWND> all;
  EnumWindows(
      [](HWND h, LPARAM l) -> BOOL {
        lparam_as<std::vector<HWND>*>(l)->push_back(h);
        return TRUE;
      },
      lparam_from(&all));
  std::vector<HWND> disabled;
  for (HWND h : all)
    if (h != except && IsWindowVisible(h) && IsWindowEnabled(h)) {
      EnableWindow(h, FALSE);
      disabled.push_back(h);
    }
  return disabled;
}

}  // namespace
}  // namespace dlg

using namespace dlg;

namespace w16 {

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT flags) {
  w16x::InstallDialogClasses();
  std::optional<res::DialogTemplate> tpl = boxTemplate();
  if (!tpl) return 0;
  Box box;
  box.text = text ? text : "";
  box.caption = caption ? caption : defaultCaption();
  box.flags = flags;
  box.buttons = buttonsFor(flags);
  while (owner && (GetWindowLong(owner, GWL_STYLE) & WS_CHILD)) owner = GetParent(owner);
  bool systemModal = (flags & MB_SYSTEMMODAL) != 0;
  bool taskModal = (flags & MB_TASKMODAL) && !owner;
  HWND focusBefore = GetFocus();
  std::vector<HWND> disabled;
  if (systemModal || taskModal) disabled = disableTopLevel(HWND());
  if (systemModal) w16x::JournalSystemModal(true);
  HWND hwnd = createFromTemplate(*tpl, "MSGBOX", HINSTANCE(), owner, boxProc, lparam_from(&box), true);
  int result = 0;
  if (hwnd) {
    if (systemModal) SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    MessageBeep(flags & kIconMask);
    result = runModal(hwnd, owner, int(backend::ModalKind::MessageBox), focusBefore);
    result = answerOf(box.buttons, result);
  }
  for (HWND h : disabled)
    if (IsWindow(h)) EnableWindow(h, TRUE);
  if (systemModal) w16x::JournalSystemModal(false);
  return result;
}

}  // namespace w16

namespace w16x {

bool MessageBoxInfo(w16::HWND box, std::string* text, std::string* caption, w16::UINT* flags) {
  auto it = boxes().find(box.value);
  if (it == boxes().end()) return false;
  if (text) *text = it->second.text;
  if (caption) *caption = it->second.caption;
  if (flags) *flags = it->second.flags;
  return true;
}

}  // namespace w16x
