// Display set-up and the shared frame painter. Every window of the shell takes its
// colours from the record and paints bevels through Draw3DFrame, so the look is decided
// here once.
#include "shell/display.h"

#include "shell/globals.h"
#include "win16/dialogs.h"
#include "win16/user.h"

namespace shell {

using namespace w16;

namespace {

void deletePen(HPEN& pen) {
  if (pen) DeleteObject(pen);
  pen = HPEN();
}
void deleteBrush(HBRUSH& brush) {
  if (brush) DeleteObject(brush);
  brush = HBRUSH();
}

HBRUSH patternBrush(HINSTANCE instance, const char* bitmapName) {
  HBITMAP bitmap = LoadBitmap(instance, bitmapName);
  if (!bitmap) return HBRUSH();
  HBRUSH brush = CreatePatternBrush(bitmap);  // the brush keeps a copy of the pattern
  DeleteObject(bitmap);
  return brush;
}

// Selects a pen for the length of a scope and puts the previous one back.
class PenScope {
 public:
  PenScope(HDC dc, HPEN pen) : dc_(dc), old_(SelectObject(dc, pen)) {}
  ~PenScope() { SelectObject(dc_, old_); }
  PenScope(const PenScope&) = delete;
  PenScope& operator=(const PenScope&) = delete;

 private:
  HDC dc_;
  HPEN old_;
};

void line(HDC dc, int x1, int y1, int x2, int y2) {
  MoveTo(dc, x1, y1);
  LineTo(dc, x2, y2);
}

}  // namespace

int InitDisplayInfo(DisplayInfo& display, HINSTANCE instance) {
  display = DisplayInfo{};
  display.instance = instance;
  HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  display.monochrome = GetDeviceCaps(dc, NUMCOLORS) == 2 ? 1 : 0;
  display.ega = GetDeviceCaps(dc, VERTRES) == 350 ? 1 : 0;
  display.centerX = static_cast<int16_t>(GetDeviceCaps(dc, HORZRES) / 2);
  display.centerY = static_cast<int16_t>(GetDeviceCaps(dc, VERTRES) / 2);
  display.colourCount = static_cast<int16_t>(GetDeviceCaps(dc, NUMCOLORS));
  DeleteDC(dc);
  display.iconWidth = static_cast<int16_t>(GetSystemMetrics(SM_CXICON));
  display.iconHeight = static_cast<int16_t>(GetSystemMetrics(SM_CYICON));
  display.borderWidth = static_cast<int16_t>(GetSystemMetrics(SM_CXBORDER));
  CreateDisplayObjects(display);
  return 1;
}

void CreateDisplayObjects(DisplayInfo& display) {
  const bool mono = display.monochrome != 0;
  constexpr COLORREF white = 0x00FFFFFF, black = 0;
  display.colours = {white,
                     black,
                     mono ? white : 0x00C0C0C0,
                     mono ? white : 0x00808080,
                     mono ? black : 0x00434343,
                     mono ? white : 0x000000FF,
                     mono ? white : 0x0000FF00,
                     mono ? black : 0x00FF0000};
  constexpr DisplayColour penColours[8] = {kFace, kShadow, kDark, kBlack, kWhite, kRed, kGreen, kBlue};
  for (int i = 0; i < 8; ++i)
    display.pens[i] = CreatePen(PS_SOLID, display.borderWidth, display.colours[penColours[i]]);
  display.backgroundBrush = patternBrush(display.instance, "BackGrndBrush");
  display.backgroundBrush2 = patternBrush(display.instance, "BkGrndBrush2");
  display.warnBrush = patternBrush(display.instance, "WarnBrush");
  display.helpBrush = patternBrush(display.instance, "HelpBrush");
  display.faceBrush = CreateSolidBrush(0x00C0C0C0);
  display.darkFaceBrush = CreateSolidBrush(0x00404040);
  display.redBrush = CreateSolidBrush(0x000000FF);
  display.greenBrush = CreateSolidBrush(0x0000FF00);
  display.blueBrush = CreateSolidBrush(0x00FF0000);
}

void FreeDisplayObjects(DisplayInfo& display) {
  for (HPEN& pen : display.pens) deletePen(pen);
  for (HBRUSH* brush : {&display.backgroundBrush, &display.backgroundBrush2, &display.warnBrush,
                        &display.faceBrush, &display.darkFaceBrush, &display.redBrush, &display.greenBrush,
                        &display.blueBrush, &display.helpBrush})
    deleteBrush(*brush);
}

void Draw3DFrame(HDC dc, int flags, int left, int top, int right, int bottom, int width, HPEN pen1, HPEN pen2,
                 HBRUSH brush) {
  const int b = globals().display.borderWidth;
  const int w = width * b;
  HPEN previous = SelectObject(dc, pen1);
  if (brush) {
    UnrealizeObject(brush);
    SetBrushOrg(dc, 0, 0);
    if (flags & kFrameFill) {
      const RECT all{static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(right),
                     static_cast<int16_t>(bottom)};
      FillRect(dc, &all, brush);
    } else if (width > 0) {
      const int band = b + w;
      RECT bands[4];
      SetRect(&bands[0], left, top, right, top + band);
      SetRect(&bands[1], left, bottom - band, right, bottom);
      SetRect(&bands[2], left, top, left + band, bottom);
      SetRect(&bands[3], right - band, top, right, bottom);
      for (const RECT& r : bands) FillRect(dc, &r, brush);
    }
  }
  if (flags & kFrameEdge) {
    {
      PenScope lit(dc, pen1);
      MoveTo(dc, left, bottom - b);
      LineTo(dc, left, top);
      LineTo(dc, right, top);
    }
    {
      PenScope shaded(dc, pen2);
      MoveTo(dc, left, bottom + 1 - b);
      LineTo(dc, right + 1 - b, bottom + 1 - b);
      LineTo(dc, right + 1 - b, top);
    }
    if (flags & kFrameDouble)
      Draw3DFrame(dc, kFrameEdge, left + b + w, top + b + w, right - w - b, bottom - w - b, 0, pen2, pen1,
                  HBRUSH());
  } else if (flags & kFrameBevel) {
    DrawBevel(dc, kBevelVertical, left, top, left, bottom, w, pen1);
    DrawBevel(dc, kBevelHorizontal, left + b, top, right - b, top, w, pen1);
    DrawBevel(dc, kBevelVertical, right - b, top, right - b, bottom, -w, pen2);
    DrawBevel(dc, kBevelHorizontal, left + b, bottom - b, right, bottom - b, -w, pen2);
    if (w > 0) {  // the corner mitres; a bevel of no width has none
      {
        PenScope shaded(dc, pen2);
        line(dc, left, top, left + w, top + w);
      }
      PenScope lit(dc, pen1);
      line(dc, right - 1, bottom - 1, right - w - 1, bottom - w - 1);
    }
  }
  SelectObject(dc, previous);
}

void DrawBevel(HDC dc, int direction, int x1, int y1, int x2, int y2, int w, HPEN pen) {
  const int b = globals().display.borderWidth;
  const int count = w < 0 ? -w : w;
  const int step = w > 0 ? b : -b;
  PenScope scope(dc, pen);
  for (int i = 0; i < count; ++i) {
    line(dc, x1, y1, x2, y2);
    if (direction == kBevelVertical) {
      x1 += step;
      x2 += step;
      y1 += b;
      y2 -= b;
    } else {
      x1 += b;
      x2 -= b;
      y1 += step;
      y2 += step;
    }
  }
}

void CenterWindow(HWND window, int dy) {
  RECT rect;
  GetWindowRect(window, &rect);
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  const DisplayInfo& display = globals().display;
  MoveWindow(window, display.centerX - width / 2, display.centerY - height / 2 + dy, width, height, FALSE);
}

RECT DlgItemClientRect(HWND dialog, int id) {
  RECT rect{};
  HWND item = GetDlgItem(dialog, id);
  if (!item) return rect;
  GetWindowRect(item, &rect);
  POINT topLeft{rect.left, rect.top}, bottomRight{rect.right, rect.bottom};
  ScreenToClient(dialog, &topLeft);
  ScreenToClient(dialog, &bottomRight);
  return RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

void FrameDlgItem(HWND dialog, int id, int inflate, HDC dc, int flags, int width, HPEN pen1, HPEN pen2,
                  HBRUSH brush) {
  if (!GetDlgItem(dialog, id)) return;
  const RECT r = DlgItemClientRect(dialog, id);
  Draw3DFrame(dc, flags, r.left - inflate, r.top - inflate, r.right + inflate, r.bottom + inflate, width,
              pen1, pen2, brush);
}

}  // namespace shell
