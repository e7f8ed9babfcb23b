// Byte codecs of the windowing structures stored in files (little-endian, byte exact):
// LOGFONT 50 bytes, WINDOWPLACEMENT 22, RECT 8, POINT 4, COLORREF 4. Encoders write
// exactly that many bytes at the start of `out` and fail when it is shorter; decoders
// fail when `in` is shorter, naming the structure.
#pragma once

#include "base/bytes.h"
#include "base/error.h"
#include "win16/gdi.h"   // LOGFONT
#include "win16/user.h"  // WINDOWPLACEMENT

namespace base {

constexpr size_t kLogFontSize = 50;
constexpr size_t kWindowPlacementSize = 22;
constexpr size_t kRectSize = 8;
constexpr size_t kPointSize = 4;
constexpr size_t kColorRefSize = 4;

// LOGFONT layout.
constexpr size_t kLfHeight = 0, kLfWidth = 2, kLfEscapement = 4, kLfOrientation = 6, kLfWeight = 8;
constexpr size_t kLfItalic = 10, kLfUnderline = 11, kLfStrikeOut = 12, kLfCharSet = 13;
constexpr size_t kLfOutPrecision = 14, kLfClipPrecision = 15, kLfQuality = 16, kLfPitchAndFamily = 17;
constexpr size_t kLfFaceName = 18;  // 32 bytes, NUL-padded
// WINDOWPLACEMENT layout.
constexpr size_t kWpLength = 0, kWpFlags = 2, kWpShowCmd = 4, kWpMinPosition = 6, kWpMaxPosition = 10;
constexpr size_t kWpNormalPosition = 14;

[[nodiscard]] bool encodePoint(const w16::POINT& point, Bytes out);
[[nodiscard]] bool encodeRect(const w16::RECT& rect, Bytes out);
[[nodiscard]] bool encodeColorRef(w16::COLORREF color, Bytes out);
// The face name is written up to its NUL and zero-padded to 32 bytes.
[[nodiscard]] bool encodeLogFont(const w16::LOGFONT& font, Bytes out);
[[nodiscard]] bool encodeWindowPlacement(const w16::WINDOWPLACEMENT& placement, Bytes out);

ErrorOr<w16::POINT> decodePoint(ConstBytes in);
ErrorOr<w16::RECT> decodeRect(ConstBytes in);
ErrorOr<w16::COLORREF> decodeColorRef(ConstBytes in);
// A face name with no NUL in its 32 bytes is cut to 31 characters.
ErrorOr<w16::LOGFONT> decodeLogFont(ConstBytes in);
ErrorOr<w16::WINDOWPLACEMENT> decodeWindowPlacement(ConstBytes in);

}  // namespace base
