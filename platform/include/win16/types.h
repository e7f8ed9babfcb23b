// Scalar types, handles and small structures of the 16-bit windowing surface.
// Handles are distinct types over one shared 15-bit value space (see base/handles.h);
// widths are those callers can see: WPARAM, UINT, BOOL and coordinates are 16-bit,
// LPARAM and LRESULT pointer-sized with the 16-bit packing in their low 32 bits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace w16 {

using BYTE = uint8_t;
using WORD = uint16_t;
using UINT = uint16_t;
using WPARAM = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using BOOL = int16_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using COLORREF = uint32_t;  // 0x00BBGGRR
using ATOM = uint16_t;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// A handle of one kind. 0 means none; values 1-0x7FFF come from the shared handle space.
template <class Tag>
struct Handle {
  uint16_t value = 0;

  constexpr Handle() = default;
  constexpr Handle(std::nullptr_t) {}
  constexpr explicit Handle(uint16_t v) : value(v) {}
  constexpr explicit operator bool() const { return value != 0; }
  constexpr bool operator!() const { return value == 0; }
  friend constexpr bool operator==(Handle a, Handle b) { return a.value == b.value; }
  friend constexpr bool operator==(Handle a, std::nullptr_t) { return a.value == 0; }
};

using HWND = Handle<struct HwndTag>;
using HINSTANCE = Handle<struct HinstanceTag>;
using HMODULE = HINSTANCE;
using HTASK = Handle<struct HtaskTag>;
using HMENU = Handle<struct HmenuTag>;
using HDC = Handle<struct HdcTag>;
using HPEN = Handle<struct HpenTag>;
using HBRUSH = Handle<struct HbrushTag>;
using HFONT = Handle<struct HfontTag>;
using HBITMAP = Handle<struct HbitmapTag>;
using HRGN = Handle<struct HrgnTag>;
using HPALETTE = Handle<struct HpaletteTag>;
using HICON = Handle<struct HiconTag>;
using HCURSOR = Handle<struct HcursorTag>;
using HGLOBAL = Handle<struct HglobalTag>;
using HLOCAL = Handle<struct HlocalTag>;
using HRSRC = Handle<struct HrsrcTag>;
using HDROP = Handle<struct HdropTag>;
using HHOOK = Handle<struct HhookTag>;

// Any GDI object, for SelectObject, DeleteObject and GetObject.
struct HGDIOBJ {
  uint16_t value = 0;
  constexpr HGDIOBJ() = default;
  constexpr HGDIOBJ(std::nullptr_t) {}
  constexpr explicit HGDIOBJ(uint16_t v) : value(v) {}
  template <class Tag>
  constexpr HGDIOBJ(Handle<Tag> h) : value(h.value) {}
  template <class H>
  constexpr H as() const {
    return H(value);
  }
  constexpr explicit operator bool() const { return value != 0; }
  friend constexpr bool operator==(HGDIOBJ a, HGDIOBJ b) { return a.value == b.value; }
};

struct POINT {
  int16_t x = 0;
  int16_t y = 0;
};
struct SIZE {
  int16_t cx = 0;
  int16_t cy = 0;
};
struct RECT {
  int16_t left = 0;
  int16_t top = 0;
  int16_t right = 0;
  int16_t bottom = 0;
};

constexpr WORD LOWORD(LPARAM l) {
  return static_cast<WORD>(static_cast<uint32_t>(l) & 0xFFFF);
}
constexpr WORD HIWORD(LPARAM l) {
  return static_cast<WORD>((static_cast<uint32_t>(l) >> 16) & 0xFFFF);
}
constexpr BYTE LOBYTE(WORD w) {
  return static_cast<BYTE>(w & 0xFF);
}
constexpr BYTE HIBYTE(WORD w) {
  return static_cast<BYTE>(w >> 8);
}
constexpr LONG MAKELONG(WORD lo, WORD hi) {
  return static_cast<LONG>(static_cast<uint32_t>(lo) | (static_cast<uint32_t>(hi) << 16));
}
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) {
  return static_cast<LPARAM>(static_cast<uint32_t>(MAKELONG(lo, hi)));
}
constexpr POINT MAKEPOINT(LPARAM l) {
  return POINT{static_cast<int16_t>(LOWORD(l)), static_cast<int16_t>(HIWORD(l))};
}
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) {
  return static_cast<BYTE>(c & 0xFF);
}
constexpr BYTE GetGValue(COLORREF c) {
  return static_cast<BYTE>((c >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF c) {
  return static_cast<BYTE>((c >> 16) & 0xFF);
}

// Pointer messages: lParam carries a native pointer inside the process.
template <class T>
T lparam_as(LPARAM l) {
  return reinterpret_cast<T>(l);
}
template <class T>
LPARAM lparam_from(T* p) {
  return reinterpret_cast<LPARAM>(p);
}

}  // namespace w16
