// The display record every shell window draws with: screen facts, the colour table, the
// shared pens and brushes, made once before the primary window exists and released at
// shut-down; and the one painter of 3-D frames and bevels, with two placement helpers.
#pragma once

#include <array>
#include <cstdint>

#include "win16/gdi.h"
#include "win16/types.h"

namespace shell {

// Colour table and pen order of the display record.
enum DisplayColour : int { kWhite, kBlack, kFace, kShadow, kDark, kRed, kGreen, kBlue };
// Pens in the record's order: face, shadow, dark, black, white, red, green, blue.
enum DisplayPen : int { kFacePen, kShadowPen, kDarkPen, kBlackPen, kWhitePen, kRedPen, kGreenPen, kBluePen };

struct DisplayInfo {
  w16::HINSTANCE instance;
  uint16_t monochrome = 0;
  uint16_t ega = 0;
  int16_t borderWidth = 0;
  int16_t centerX = 0, centerY = 0;
  std::array<w16::COLORREF, 8> colours{};
  std::array<w16::HPEN, 8> pens{};
  w16::HBRUSH backgroundBrush, backgroundBrush2, warnBrush;
  w16::HBRUSH faceBrush, darkFaceBrush, redBrush, greenBrush, blueBrush;
  w16::HBRUSH helpBrush;
  int16_t charWidth = 0, lineHeight = 0;
  int16_t iconWidth = 0, iconHeight = 0;
  int16_t colourCount = 0;
};

// Flags of Draw3DFrame.
inline constexpr int kFrameDouble = 0x01;  // with kFrameEdge: a second edge inside, pens swapped
inline constexpr int kFrameEdge = 0x02;    // one-pixel edges
inline constexpr int kFrameBevel = 0x04;   // a bevel `width` border widths thick
inline constexpr int kFrameFill = 0x40;    // fill the whole rectangle with the brush first
// Directions of DrawBevel.
inline constexpr int kBevelHorizontal = 8;
inline constexpr int kBevelVertical = 0x10;

// Fills `display` from the screen and makes its pens and brushes (the instance gives the
// pattern bitmaps). 1.
int InitDisplayInfo(DisplayInfo& display, w16::HINSTANCE instance);
void CreateDisplayObjects(DisplayInfo& display);
// Deletes every pen and brush of the record and clears their handles.
void FreeDisplayObjects(DisplayInfo& display);

// A frame: pen1 lit (top, left), pen2 shaded (bottom, right); brush 0 fills nothing.
void Draw3DFrame(w16::HDC dc, int flags, int left, int top, int right, int bottom, int width, w16::HPEN pen1,
                 w16::HPEN pen2, w16::HBRUSH brush);
// One side of a thick bevel: |w| lines, each shifted one border width.
void DrawBevel(w16::HDC dc, int direction, int x1, int y1, int x2, int y2, int w, w16::HPEN pen);
// Centres the window on the screen centre, `dy` pixels lower when nonzero (no repaint).
void CenterWindow(w16::HWND window, int dy);
// A dialog control's rectangle in the dialog's client coordinates (empty for no control).
[[nodiscard]] w16::RECT DlgItemClientRect(w16::HWND dialog, int id);
// Draw3DFrame round a dialog control, grown by `inflate` pixels on every side.
void FrameDlgItem(w16::HWND dialog, int id, int inflate, w16::HDC dc, int flags, int width, w16::HPEN pen1,
                  w16::HPEN pen2, w16::HBRUSH brush);

}  // namespace shell
