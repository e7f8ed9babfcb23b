// Structures of the windowing surface that the system stores in files: LOGFONT and
// WINDOWPLACEMENT (RECT, POINT and COLORREF are in win16/types.h). Their byte images
// are written and read only through the codecs in base/codecs.h.
#pragma once

#include "win16/types.h"

namespace w16 {

constexpr int LF_FACESIZE = 32;

struct LOGFONT {
  int16_t lfHeight = 0;
  int16_t lfWidth = 0;
  int16_t lfEscapement = 0;
  int16_t lfOrientation = 0;
  int16_t lfWeight = 0;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = 0;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  char lfFaceName[LF_FACESIZE] = {};  // NUL-terminated
};

struct WINDOWPLACEMENT {
  UINT length = 22;
  UINT flags = 0;
  UINT showCmd = 0;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
};

}  // namespace w16
