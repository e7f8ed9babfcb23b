// Object painting: the six looks of an object and its four borders, the default size of
// each look, the caption text, the object window's paint from its desktop entry and the
// preview of the properties dialog. Every routine draws into the caller's DC and keeps no
// state; icons and images are borrowed from the caches and not freed here.
#pragma once

#include <cstdint>
#include <string_view>

#include "menus/object_format.h"
#include "menus/objwindow_record.h"
#include "p3/p3.h"
#include "win16/gdi.h"
#include "win16/types.h"

namespace corvane::menus {

// Every look but Graphics draws inside the rectangle inset by this on every side.
inline constexpr int kObjectMargin = 5;
// The properties dialog's preview group box; the preview is centred on it.
inline constexpr int kPreviewGroupBox = 281;

inline constexpr uint16_t kLookBits =
    kLookText | kLookTextIcon | kLookEnhancedButton | kLookStandardButton | kLookWindowsIcon | kLookGraphics;
inline constexpr uint16_t kBorderBits = kBorderPlain | kBorder3D | kBorderWide | kBorderDouble;

// The default size in pixels of the first look bit present in `style` (tested in the order
// Text, Text with Icon, Enhanced Button, Standard Button, Windows Icon, Graphics, so a whole
// style word may be passed); 0 x 0 without a look bit.
struct ObjectSize {
  int width = 0, height = 0;
};
[[nodiscard]] ObjectSize GetObjectDefSize(uint16_t style);

// The looks. `rect` is in the DC's coordinates (an object window's client rectangle); any
// handle may be 0: a 0 brush fills nothing, a 0 font keeps the DC's, a 0 icon or image is
// not drawn. Each ends with the style's border.
void DrawTextLook(w16::HDC dc, const w16::RECT& rect, std::string_view caption, uint16_t style,
                  w16::HBRUSH brush, w16::HFONT font, w16::COLORREF textColour, w16::COLORREF backColour);
void DrawTextIconLook(w16::HDC dc, const w16::RECT& rect, std::string_view caption, uint16_t style,
                      w16::HBRUSH brush, w16::HFONT font, w16::COLORREF textColour, w16::COLORREF backColour,
                      w16::HICON icon);
// The Enhanced Button: the icon above the caption.
void DrawButtonLook(w16::HDC dc, const w16::RECT& rect, std::string_view caption, uint16_t style,
                    w16::HBRUSH brush, w16::HFONT font, w16::COLORREF textColour, w16::COLORREF backColour,
                    w16::HICON icon);
// The icon two pixels in from the top-left; the caption is left to the window manager.
void DrawWindowsIconLook(w16::HDC dc, const w16::RECT& rect, std::string_view caption, uint16_t style,
                         w16::HBRUSH brush, w16::HFONT font, w16::COLORREF textColour,
                         w16::COLORREF backColour, w16::HICON icon);
// The Standard Button: the icon alone, centred.
void DrawObjectIcon(w16::HDC dc, const w16::RECT& rect, uint16_t style, w16::HBRUSH brush, w16::HICON icon);
// The Graphics look: the image over the whole rectangle, border included (no fill; the
// brush is not used). An image of another size is shown through a scaled copy.
void DrawObjectImage(w16::HDC dc, const w16::RECT& rect, uint16_t style, w16::HBRUSH brush, p3::HIMAGE image);
// The border of the first border bit of `style`; nothing without one.
void DrawObjectBorder(w16::HDC dc, const w16::RECT& rect, uint16_t style);
// The text centred in `rect` with the DC's font and colours: one line centred vertically,
// or a word-wrapped block centred as a whole and cut at the rectangle's bottom.
void DrawWrappedText(w16::HDC dc, const w16::RECT& rect, std::string_view text);

// Paints an object window from its entry of the current desktop (nothing when no desktop
// is current, the record names no entry, or the entry's style has no look bit).
void PaintObjectWindow(w16::HWND window, w16::HDC dc, const ObjectWindowRecord* record);

// The preview of an edited object header inside `box` (the dialog's client coordinates),
// centred on the dialog's preview group box. It makes one brush and one font at most and
// deletes them before it returns; nothing is drawn when the box leaves no room.
void DrawObjectPreview(w16::HWND dialog, w16::HDC dc, const w16::RECT& box, const ObjectHeader& header);

// Attributes of the current desktop's entry a record names. Under the entry's Use Parent
// Colors (colours and brush) or Use Parent Font the desktop's own; else the entry's. With no
// desktop current or no such entry: colours 0, the system font, the display's face brush; a
// 0 font or brush also falls back to those.
[[nodiscard]] w16::COLORREF GetEntryTextColor(const ObjectWindowRecord& record);
[[nodiscard]] w16::COLORREF GetEntryBackColor(const ObjectWindowRecord& record);
[[nodiscard]] w16::HFONT GetEntryFont(const ObjectWindowRecord& record);
[[nodiscard]] w16::HBRUSH GetEntryBrush(const ObjectWindowRecord& record);

}  // namespace corvane::menus
