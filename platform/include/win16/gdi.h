// The drawing half of the 16-bit windowing surface: device contexts, pens, brushes,
// fonts, bitmaps, icons, regions and text, with the semantics callers rely on.
// Rectangles exclude their right and bottom edge; LineTo excludes its end point.
// GetDC/ReleaseDC/BeginPaint/EndPaint belong to the window manager (win16/user.h);
// the rectangle helpers (SetRect, IntersectRect, ...) belong to it as well.
#pragma once

#include <cstdint>

#include "win16/constants.h"
#include "win16/types.h"

namespace w16 {

// ---- structures -------------------------------------------------------------------
struct TEXTMETRIC {
  int16_t tmHeight = 0;
  int16_t tmAscent = 0;
  int16_t tmDescent = 0;
  int16_t tmInternalLeading = 0;
  int16_t tmExternalLeading = 0;
  int16_t tmAveCharWidth = 0;
  int16_t tmMaxCharWidth = 0;
  int16_t tmWeight = 0;
  BYTE tmItalic = 0;
  BYTE tmUnderlined = 0;
  BYTE tmStruckOut = 0;
  BYTE tmFirstChar = 0;
  BYTE tmLastChar = 0;
  BYTE tmDefaultChar = 0;
  BYTE tmBreakChar = 0;
  BYTE tmPitchAndFamily = 0;  // bit 0 set = variable pitch; TMPF_VECTOR, TMPF_TRUETYPE
  BYTE tmCharSet = 0;         // ANSI_CHARSET 0, OEM_CHARSET 255
  int16_t tmOverhang = 0;
  int16_t tmDigitizedAspectX = 96;
  int16_t tmDigitizedAspectY = 96;
};

constexpr int LF_FACESIZE = 32;
struct LOGFONT {
  int16_t lfHeight = 0;  // < 0: character height in pixels; > 0: cell height; 0: default
  int16_t lfWidth = 0;
  int16_t lfEscapement = 0;  // tenths of a degree; 900 and 2700 rotate text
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
  char lfFaceName[LF_FACESIZE] = {};
};

struct BITMAP {
  int16_t bmType = 0;
  int16_t bmWidth = 0;
  int16_t bmHeight = 0;
  int16_t bmWidthBytes = 0;  // bytes per row of GetBitmapBits, even
  BYTE bmPlanes = 1;
  BYTE bmBitsPixel = 0;  // 1 (monochrome) or 32 (device compatible)
  void* bmBits = nullptr;
};

struct BITMAPINFOHEADER {
  DWORD biSize = 40;
  LONG biWidth = 0;
  LONG biHeight = 0;  // > 0: bottom-up rows; < 0: top-down
  WORD biPlanes = 1;
  WORD biBitCount = 0;  // 1, 4, 8, 24 or 32
  DWORD biCompression = 0;
  DWORD biSizeImage = 0;
  LONG biXPelsPerMeter = 0;
  LONG biYPelsPerMeter = 0;
  DWORD biClrUsed = 0;
  DWORD biClrImportant = 0;
};

struct RGBQUAD {
  BYTE rgbBlue = 0;
  BYTE rgbGreen = 0;
  BYTE rgbRed = 0;
  BYTE rgbReserved = 0;
};

// The colour table follows the header; callers allocate room for biClrUsed (or 2^bits) entries.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase = 0;
  RECT rcPaint;
  BOOL fRestore = 0;
  BOOL fIncUpdate = 0;
  BYTE rgbReserved[16] = {};
};

// ---- device contexts --------------------------------------------------------------
HDC CreateDC(const char* driver, const char* device, const char* output, const void* init);  // "DISPLAY" only
HDC CreateCompatibleDC(HDC dc);  // memory DC with a 1x1 monochrome bitmap selected; dc may be 0
BOOL DeleteDC(HDC dc);
int SaveDC(HDC dc);                 // level (1, 2, ...) or 0
BOOL RestoreDC(HDC dc, int level);  // level < 0: relative to the top
int GetDeviceCaps(HDC dc, int index);
BOOL DPtoLP(HDC dc, POINT* points, int count);  // MM_TEXT: the identity
BOOL LPtoDP(HDC dc, POINT* points, int count);
DWORD SetBrushOrg(HDC dc, int x, int y);  // returns the old origin packed MAKELONG(x, y)
DWORD GetBrushOrg(HDC dc);
COLORREF GetNearestColor(HDC dc, COLORREF colour);  // the framebuffer is true colour: the argument

// ---- objects ----------------------------------------------------------------------
HPEN CreatePen(int style, int width, COLORREF colour);
HBRUSH CreateSolidBrush(COLORREF colour);
HBRUSH CreatePatternBrush(HBITMAP bitmap);  // copies the top-left 8x8 pixels
HGDIOBJ GetStockObject(int index);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                 BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                 BYTE quality, BYTE pitchAndFamily, const char* face);
HFONT CreateFontIndirect(const LOGFONT* font);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);  // the previous object of that kind, or 0
HPEN SelectObject(HDC dc, HPEN pen);
HBRUSH SelectObject(HDC dc, HBRUSH brush);
HFONT SelectObject(HDC dc, HFONT font);
HBITMAP SelectObject(HDC dc, HBITMAP bitmap);  // memory DCs only; a bitmap lives in one DC at a time
BOOL DeleteObject(HGDIOBJ object);  // fails for an object selected into a DC; stock objects ignore it
BOOL UnrealizeObject(HGDIOBJ object);
int GetObject(HGDIOBJ object, int size, void* out);  // BITMAP or LOGFONT; bytes copied

// ---- drawing ----------------------------------------------------------------------
DWORD MoveTo(HDC dc, int x, int y);  // the old current position packed MAKELONG(x, y)
BOOL LineTo(HDC dc, int x, int y);   // excludes the end point
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL Polygon(HDC dc, const POINT* points, int count);  // filled with the brush (alternate), outlined
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);  // one-pixel border inside the rectangle
void InvertRect(HDC dc, const RECT* rect);
void DrawFocusRect(HDC dc, const RECT* rect);  // dotted XOR frame; drawing it twice erases it
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, DWORD rop);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);  // the colour set, or -1 when clipped
COLORREF GetPixel(HDC dc, int x, int y);                   // CLR_INVALID outside the surface
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// ---- regions (rectangle lists) ----------------------------------------------------
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
int CombineRgn(HRGN dest, HRGN source1, HRGN source2, int mode);  // region type or ERROR
int OffsetRgn(HRGN region, int dx, int dy);
int GetRgnBox(HRGN region, RECT* box);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL RectInRegion(HRGN region, const RECT* rect);
BOOL EqualRgn(HRGN a, HRGN b);
int SelectClipRgn(HDC dc, HRGN region);  // copies the region (logical coordinates); 0 removes the clip
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int GetClipBox(HDC dc, RECT* box);
BOOL PtVisible(HDC dc, int x, int y);

// ---- text -------------------------------------------------------------------------
BOOL TextOut(HDC dc, int x, int y, const char* text, int count);
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count,
                const int16_t* dx);
int DrawText(HDC dc, const char* text, int count, RECT* rect,
             UINT format);  // height drawn; count -1 = NUL-terminated
LONG TabbedTextOut(HDC dc, int x, int y, const char* text, int count, int tabCount, const int16_t* tabs,
                   int tabOrigin);  // MAKELONG(width, height)
DWORD GetTabbedTextExtent(HDC dc, const char* text, int count, int tabCount, const int16_t* tabs);
DWORD GetTextExtent(HDC dc, const char* text, int count);  // MAKELONG(cx, cy)
BOOL GetTextExtentPoint(HDC dc, const char* text, int count, SIZE* size);
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
int GetTextFace(HDC dc, int size, char* face);
BOOL GetCharWidth(HDC dc, UINT first, UINT last, int16_t* widths);
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
DWORD GetCurrentPosition(HDC dc);

// ---- bitmaps ----------------------------------------------------------------------
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);  // 1 or 32 bpp
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);  // 32 bpp (1 bpp for a fresh memory DC)
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
// bits null: fills the header (32 bits). Rows of 1 bit (black/white table), 4 and 8 bits (the 16
// standard colours, nearest match), 24 and 32 bits; the colour table is written after the header.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT scanLines, void* bits, BITMAPINFO* info,
              UINT usage);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT scanLines, const void* bits,
              const BITMAPINFO* info, UINT usage);
LONG GetBitmapBits(HBITMAP bitmap, LONG count, void* bits);
LONG SetBitmapBits(HBITMAP bitmap, DWORD count, const void* bits);

// ---- icons and cursors ------------------------------------------------------------
// AND and XOR masks as GetBitmapBits rows: AND is 1 bpp; XOR is 1 bpp or 32 bpp (0x00RRGGBB).
HICON CreateIcon(HINSTANCE instance, int width, int height, BYTE planes, BYTE bitsPerPixel,
                 const void* andBits, const void* xorBits);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);  // screen = (screen AND mask) XOR image
BOOL DestroyIcon(HICON icon);
HICON CopyIcon(HINSTANCE instance, HICON icon);
BOOL DestroyCursor(HCURSOR cursor);

}  // namespace w16
