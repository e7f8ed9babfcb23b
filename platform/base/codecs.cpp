// Field-by-field codecs of LOGFONT, WINDOWPLACEMENT, RECT, POINT and COLORREF.
#include "base/codecs.h"

#include <string>

namespace base {
namespace {

Error tooShort(const char* what, size_t need, size_t have) {
  return makeError(
      1, std::string(what) + " needs " + std::to_string(need) + " bytes, got " + std::to_string(have));
}

void putPoint(Bytes out, size_t at, const w16::POINT& p) {
  putI16(out, at, p.x);
  putI16(out, at + 2, p.y);
}

w16::POINT getPoint(ConstBytes in, size_t at) {
  return w16::POINT{getI16(in, at), getI16(in, at + 2)};
}

void putRect(Bytes out, size_t at, const w16::RECT& r) {
  putI16(out, at, r.left);
  putI16(out, at + 2, r.top);
  putI16(out, at + 4, r.right);
  putI16(out, at + 6, r.bottom);
}

w16::RECT getRect(ConstBytes in, size_t at) {
  return w16::RECT{getI16(in, at), getI16(in, at + 2), getI16(in, at + 4), getI16(in, at + 6)};
}

}  // namespace

bool encodePoint(const w16::POINT& point, Bytes out) {
  if (out.size() < kPointSize) return false;
  putPoint(out, 0, point);
  return true;
}

bool encodeRect(const w16::RECT& rect, Bytes out) {
  if (out.size() < kRectSize) return false;
  putRect(out, 0, rect);
  return true;
}

bool encodeColorRef(w16::COLORREF color, Bytes out) {
  if (out.size() < kColorRefSize) return false;
  putU32(out, 0, color);
  return true;
}

bool encodeLogFont(const w16::LOGFONT& font, Bytes out) {
  if (out.size() < kLogFontSize) return false;
  putI16(out, kLfHeight, font.lfHeight);
  putI16(out, kLfWidth, font.lfWidth);
  putI16(out, kLfEscapement, font.lfEscapement);
  putI16(out, kLfOrientation, font.lfOrientation);
  putI16(out, kLfWeight, font.lfWeight);
  putU8(out, kLfItalic, font.lfItalic);
  putU8(out, kLfUnderline, font.lfUnderline);
  putU8(out, kLfStrikeOut, font.lfStrikeOut);
  putU8(out, kLfCharSet, font.lfCharSet);
  putU8(out, kLfOutPrecision, font.lfOutPrecision);
  putU8(out, kLfClipPrecision, font.lfClipPrecision);
  putU8(out, kLfQuality, font.lfQuality);
  putU8(out, kLfPitchAndFamily, font.lfPitchAndFamily);
  bool ended = false;
  for (int i = 0; i < w16::LF_FACESIZE; ++i) {
    if (font.lfFaceName[i] == '\0') ended = true;
    putU8(out, kLfFaceName + i, ended ? 0 : static_cast<uint8_t>(font.lfFaceName[i]));
  }
  return true;
}

bool encodeWindowPlacement(const w16::WINDOWPLACEMENT& placement, Bytes out) {
  if (out.size() < kWindowPlacementSize) return false;
  putU16(out, kWpLength, placement.length);
  putU16(out, kWpFlags, placement.flags);
  putU16(out, kWpShowCmd, placement.showCmd);
  putPoint(out, kWpMinPosition, placement.ptMinPosition);
  putPoint(out, kWpMaxPosition, placement.ptMaxPosition);
  putRect(out, kWpNormalPosition, placement.rcNormalPosition);
  return true;
}

ErrorOr<w16::POINT> decodePoint(ConstBytes in) {
  if (in.size() < kPointSize) return tooShort("POINT", kPointSize, in.size());
  return getPoint(in, 0);
}

ErrorOr<w16::RECT> decodeRect(ConstBytes in) {
  if (in.size() < kRectSize) return tooShort("RECT", kRectSize, in.size());
  return getRect(in, 0);
}

ErrorOr<w16::COLORREF> decodeColorRef(ConstBytes in) {
  if (in.size() < kColorRefSize) return tooShort("COLORREF", kColorRefSize, in.size());
  return w16::COLORREF{getU32(in, 0)};
}

ErrorOr<w16::LOGFONT> decodeLogFont(ConstBytes in) {
  if (in.size() < kLogFontSize) return tooShort("LOGFONT", kLogFontSize, in.size());
  w16::LOGFONT font;
  font.lfHeight = getI16(in, kLfHeight);
  font.lfWidth = getI16(in, kLfWidth);
  font.lfEscapement = getI16(in, kLfEscapement);
  font.lfOrientation = getI16(in, kLfOrientation);
  font.lfWeight = getI16(in, kLfWeight);
  font.lfItalic = getU8(in, kLfItalic);
  font.lfUnderline = getU8(in, kLfUnderline);
  font.lfStrikeOut = getU8(in, kLfStrikeOut);
  font.lfCharSet = getU8(in, kLfCharSet);
  font.lfOutPrecision = getU8(in, kLfOutPrecision);
  font.lfClipPrecision = getU8(in, kLfClipPrecision);
  font.lfQuality = getU8(in, kLfQuality);
  font.lfPitchAndFamily = getU8(in, kLfPitchAndFamily);
  for (int i = 0; i < w16::LF_FACESIZE - 1; ++i)
    font.lfFaceName[i] = static_cast<char>(getU8(in, kLfFaceName + i));
  font.lfFaceName[w16::LF_FACESIZE - 1] = '\0';
  return font;
}

ErrorOr<w16::WINDOWPLACEMENT> decodeWindowPlacement(ConstBytes in) {
  if (in.size() < kWindowPlacementSize) return tooShort("WINDOWPLACEMENT", kWindowPlacementSize, in.size());
  w16::WINDOWPLACEMENT placement;
  placement.length = getU16(in, kWpLength);
  placement.flags = getU16(in, kWpFlags);
  placement.showCmd = getU16(in, kWpShowCmd);
  placement.ptMinPosition = getPoint(in, kWpMinPosition);
  placement.ptMaxPosition = getPoint(in, kWpMaxPosition);
  placement.rcNormalPosition = getRect(in, kWpNormalPosition);
  return placement;
}

}  // namespace base
