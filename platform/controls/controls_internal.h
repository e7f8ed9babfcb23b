// What the control classes share: per-window state kept outside the extra bytes (so a
// superclass can append its own bytes at offset 0), parent notifications, WM_CTLCOLOR
// requests, the control font, the pinned list collation and the one bevel painter.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "win16/controls.h"
#include "win16/gdi.h"

namespace ctl {

// State of each live window of one class, made on WM_NCCREATE and freed on WM_NCDESTROY.
template <class T>
class StateMap {
 public:
  T* get(w16::HWND hwnd) {
    auto it = states_.find(hwnd.value);
    return it == states_.end() ? nullptr : it->second.get();
  }
  T* make(w16::HWND hwnd) {
    auto& slot = states_[hwnd.value];
    slot = std::make_unique<T>();
    return slot.get();
  }
  void drop(w16::HWND hwnd) { states_.erase(hwnd.value); }
  // The state a message finds: made at WM_NCCREATE, dropped at WM_NCDESTROY (null then).
  T* track(w16::HWND hwnd, w16::UINT msg) {
    if (msg == w16::WM_NCCREATE) return make(hwnd);
    if (msg == w16::WM_NCDESTROY) {
      drop(hwnd);
      return nullptr;
    }
    return get(hwnd);
  }

 private:
  std::map<uint16_t, std::unique_ptr<T>> states_;
};

// WM_PAINT of a control that draws its whole client area itself.
template <class Draw>
w16::LRESULT paintClient(w16::HWND hwnd, Draw draw) {
  w16::PAINTSTRUCT ps;
  w16::HDC dc = w16::BeginPaint(hwnd, &ps);
  draw(dc);
  w16::EndPaint(hwnd, &ps);
  return 0;
}

// The window a control reports to: its parent, unless it was given another owner (a combo
// box's list, which may be a popup, reports to its combo box).
w16::HWND controlOwner(w16::HWND control);
void setControlOwner(w16::HWND control, w16::HWND owner);  // a null owner forgets it

// WM_COMMAND to the owner: wParam the id, lParam MAKELONG(control, code).
void notifyParent(w16::HWND control, int code);
// Asks the parent for the brush of a control type (CTLCOLOR_*); the parent may set the DC's
// colours. A parent that answers 0 gets the default colours of the display's roles.
w16::HBRUSH requestColors(w16::HWND control, w16::HDC dc, int type);

// The font a control draws with: the one WM_SETFONT gave, or the system font.
w16::HFONT controlFont(w16::HFONT chosen);
// The height of a line in that font (at least 1).
int fontHeight(w16::HWND hwnd, w16::HFONT chosen);

inline w16::DWORD styleOf(w16::HWND hwnd) {
  return w16::DWORD(w16::GetWindowLong(hwnd, w16::GWL_STYLE));
}

// The pinned collation of sorted lists: both strings upper-cased with the CP1252 table, then
// compared bytewise unsigned. Negative, zero or positive.
int collate(const std::string& a, const std::string& b);
bool equalIgnoringCase(const std::string& a, const std::string& b);
bool startsWithIgnoringCase(const std::string& text, const std::string& prefix);

// The bevel painter: every raised or sunken edge of the controls, from the display's colour
// roles (COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_WINDOWFRAME).
// Button: raised with a 2-pixel shadow (push buttons).
enum class Edge { Raised, Sunken, Pressed, Button };
void paintEdge(w16::HDC dc, const w16::RECT& rc, Edge edge);
void fillRole(w16::HDC dc, const w16::RECT& rc, int colorIndex);
void frameRole(w16::HDC dc, const w16::RECT& rc, int colorIndex);

w16::LRESULT buttonProc(w16::HWND, w16::UINT, w16::WPARAM, w16::LPARAM);
w16::LRESULT staticProc(w16::HWND, w16::UINT, w16::WPARAM, w16::LPARAM);
w16::LRESULT editProc(w16::HWND, w16::UINT, w16::WPARAM, w16::LPARAM);
w16::LRESULT listBoxProc(w16::HWND, w16::UINT, w16::WPARAM, w16::LPARAM);
w16::LRESULT scrollBarProc(w16::HWND, w16::UINT, w16::WPARAM, w16::LPARAM);
w16::LRESULT comboBoxProc(w16::HWND, w16::UINT, w16::WPARAM, w16::LPARAM);
w16::LRESULT comboListProc(w16::HWND, w16::UINT, w16::WPARAM, w16::LPARAM);

}  // namespace ctl
