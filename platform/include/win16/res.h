// Resources of a module: strings, bitmaps, icons and cursors by name or id. A module's
// compiled bundle is bound to its HINSTANCE at start (platform/res/res.h); instance 0
// names the platform's own bundle (system cursors IDC_* and icons IDI_*).
#pragma once

#include <cstdint>

#include "win16/types.h"

namespace w16 {

using LPCSTR = const char*;
using LPSTR = char*;

// A resource name: a text (case-insensitive; "#123" means id 123) or an integer id.
struct ResName {
  const char* text = nullptr;
  uint16_t id = 0;
  constexpr ResName() = default;
  constexpr ResName(const char* name) : text(name) {}
  constexpr ResName(std::nullptr_t) {}
  static constexpr ResName fromId(uint16_t value) {
    ResName name;
    name.id = value;
    return name;
  }
  constexpr bool isId() const { return text == nullptr; }
};
constexpr ResName MAKEINTRESOURCE(uint16_t id) {
  return ResName::fromId(id);
}

inline constexpr ResName IDC_ARROW = MAKEINTRESOURCE(32512);
inline constexpr ResName IDC_IBEAM = MAKEINTRESOURCE(32513);
inline constexpr ResName IDC_WAIT = MAKEINTRESOURCE(32514);
inline constexpr ResName IDC_CROSS = MAKEINTRESOURCE(32515);
inline constexpr ResName IDC_UPARROW = MAKEINTRESOURCE(32516);
inline constexpr ResName IDC_SIZE = MAKEINTRESOURCE(32640);
inline constexpr ResName IDC_ICON = MAKEINTRESOURCE(32641);
inline constexpr ResName IDC_SIZENWSE = MAKEINTRESOURCE(32642);
inline constexpr ResName IDC_SIZENESW = MAKEINTRESOURCE(32643);
inline constexpr ResName IDC_SIZEWE = MAKEINTRESOURCE(32644);
inline constexpr ResName IDC_SIZENS = MAKEINTRESOURCE(32645);
inline constexpr ResName IDI_APPLICATION = MAKEINTRESOURCE(32512);
inline constexpr ResName IDI_HAND = MAKEINTRESOURCE(32513);
inline constexpr ResName IDI_QUESTION = MAKEINTRESOURCE(32514);
inline constexpr ResName IDI_EXCLAMATION = MAKEINTRESOURCE(32515);
inline constexpr ResName IDI_ASTERISK = MAKEINTRESOURCE(32516);

// Copies at most size - 1 characters and a NUL; returns the length copied (0 and an empty
// buffer for a missing id).
int LoadString(HINSTANCE instance, UINT id, char* buffer, int size);
HBITMAP LoadBitmap(HINSTANCE instance, ResName name);  // a new 32-bpp bitmap, or 0
HICON LoadIcon(HINSTANCE instance, ResName name);      // shared per resource; 0 when missing
HCURSOR LoadCursor(HINSTANCE instance, ResName name);  // shared per resource; 0 when missing

}  // namespace w16
