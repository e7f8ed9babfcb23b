// Block transfers: the raster-operation table, monochrome/colour conversion, overlapping and
// stretched blits, bitmap bits and DIB rows, and icon mask compositing.
#include <gtest/gtest.h>

#include "canvas.h"
#include "platform/gdi/surface.h"

using namespace w16;
using gditest::Canvas;
using Rows = std::vector<std::string>;

namespace {

TEST(BitBltRop, EachRasterOperationCombinesPatternSourceAndDest) {
  // Grey levels whose bits make each operation's result distinct.
  constexpr uint8_t P = 0xF0, S = 0xCC, D = 0xAA;
  auto grey = [](uint8_t v) { return RGB(v, v, v); };
  struct Case {
    const char* name;
    DWORD rop;
    uint8_t expected;
  };
  const Case cases[] = {
      {"SRCCOPY", SRCCOPY, S},
      {"SRCAND", SRCAND, uint8_t(S & D)},
      {"SRCINVERT", SRCINVERT, uint8_t(S ^ D)},
      {"SRCPAINT", SRCPAINT, uint8_t(S | D)},
      {"SRCERASE", SRCERASE, uint8_t(S & ~D)},
      {"NOTSRCCOPY", NOTSRCCOPY, uint8_t(~S)},
      {"NOTSRCERASE", NOTSRCERASE, uint8_t(~(S | D))},
      {"MERGEPAINT", MERGEPAINT, uint8_t(~S | D)},
      {"PATCOPY", PATCOPY, P},
      {"PATINVERT", PATINVERT, uint8_t(P ^ D)},
      {"DSTINVERT", DSTINVERT, uint8_t(~D)},
      {"BLACKNESS", BLACKNESS, 0x00},
      {"WHITENESS", WHITENESS, 0xFF},
  };
  Canvas source(2, 2, grey(S));
  for (const Case& c : cases) {
    Canvas dest(3, 3, grey(D));
    HBRUSH brush = CreateSolidBrush(grey(P));
    HBRUSH old = SelectObject(dest.dc, brush);
    EXPECT_TRUE(BitBlt(dest.dc, 1, 1, 2, 2, source.dc, 0, 0, c.rop)) << c.name;
    EXPECT_EQ(GetPixel(dest.dc, 1, 1), grey(c.expected)) << c.name;
    EXPECT_EQ(GetPixel(dest.dc, 2, 2), grey(c.expected)) << c.name;
    EXPECT_EQ(GetPixel(dest.dc, 0, 0), grey(D)) << c.name << ": outside the block";
    SelectObject(dest.dc, old);
    DeleteObject(brush);
  }
  Canvas dest(1, 1);
  EXPECT_FALSE(BitBlt(dest.dc, 0, 0, 1, 1, HDC(), 0, 0, SRCCOPY));   // needs a source
  EXPECT_TRUE(BitBlt(dest.dc, 0, 0, 1, 1, HDC(), 0, 0, BLACKNESS));  // does not
}

TEST(BitBltMono, MonochromeMapsThroughTextAndBackgroundColours) {
  uint8_t bits[2] = {0x50, 0x00};  // 0 1 0 1 ...
  HBITMAP mono = CreateBitmap(4, 1, 1, 1, bits);
  HDC mdc = CreateCompatibleDC(HDC());
  HBITMAP old = SelectObject(mdc, mono);
  Canvas dest(4, 1);
  SetTextColor(dest.dc, 0x0000FF);
  SetBkColor(dest.dc, 0x00FF00);
  BitBlt(dest.dc, 0, 0, 4, 1, mdc, 0, 0, SRCCOPY);
  EXPECT_EQ(dest.rows(), (Rows{"rgrg"}));  // 0 bits: text colour; 1 bits: background
  // Colour to monochrome: the source's background colour becomes 1 (white), the rest 0.
  SetBkColor(dest.dc, 0x0000FF);
  BitBlt(mdc, 0, 0, 4, 1, dest.dc, 0, 0, SRCCOPY);
  uint8_t out[2] = {};
  EXPECT_EQ(GetBitmapBits(mono, 2, out), 2);
  EXPECT_EQ(out[0], 0xA0);
  // Colours drawn into a monochrome bitmap read back as black or white.
  HBRUSH yellow = CreateSolidBrush(0x00FFFF), navy = CreateSolidBrush(0x800000);
  RECT left{0, 0, 2, 1}, right{2, 0, 4, 1};
  FillRect(mdc, &left, yellow);
  FillRect(mdc, &right, navy);
  EXPECT_EQ(GetPixel(mdc, 0, 0), COLORREF(0xFFFFFF));
  EXPECT_EQ(GetPixel(mdc, 3, 0), COLORREF(0x000000));
  EXPECT_EQ(SetPixel(mdc, 3, 0, 0xC0C0C0), COLORREF(0xFFFFFF));
  // So do the bitmap's other readers: its DIB rows and a pattern brush made from it.
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[1];
  } rgb;
  rgb.h.biWidth = 4;
  rgb.h.biHeight = -1;
  rgb.h.biBitCount = 24;
  uint8_t row[12] = {};
  ASSERT_EQ(GetDIBits(mdc, mono, 0, 1, row, reinterpret_cast<BITMAPINFO*>(&rgb), DIB_RGB_COLORS), 1);
  EXPECT_EQ((std::vector<int>{row[0], row[2], row[6], row[8]}), (std::vector<int>{255, 255, 0, 0}));  // B, R
  HBRUSH pattern = CreatePatternBrush(mono);  // dark bits take the text colour, light ones the background
  Canvas patterned(4, 1);
  SetTextColor(patterned.dc, 0x0000FF);
  SetBkColor(patterned.dc, 0x00FF00);
  RECT all{0, 0, 4, 1};
  FillRect(patterned.dc, &all, pattern);
  EXPECT_EQ(patterned.rows(), (Rows{"ggrg"}));
  DeleteObject(pattern);
  DeleteObject(yellow);
  DeleteObject(navy);
  SelectObject(mdc, old);
  DeleteDC(mdc);
  DeleteObject(mono);
}

TEST(BitBltOverlap, CopyWithinOneBitmapReadsTheOriginalPixels) {
  Canvas c(5, 1);
  SetPixel(c.dc, 0, 0, 0x0000FF);
  SetPixel(c.dc, 1, 0, 0x00FF00);
  BitBlt(c.dc, 1, 0, 4, 1, c.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(c.rows(), (Rows{"rrg.."}));
}

TEST(StretchBlt, ScalesByNearestPixelAndMirrorsOnNegativeExtent) {
  Canvas source(2, 1);
  SetPixel(source.dc, 0, 0, 0x0000FF);
  SetPixel(source.dc, 1, 0, 0x00FF00);
  Canvas dest(4, 2);
  EXPECT_TRUE(StretchBlt(dest.dc, 0, 0, 4, 2, source.dc, 0, 0, 2, 1, SRCCOPY));
  EXPECT_EQ(dest.rows(), (Rows{"rrgg", "rrgg"}));
  EXPECT_TRUE(StretchBlt(dest.dc, 4, 0, -4, 1, source.dc, 0, 0, 2, 1, SRCCOPY));
  EXPECT_EQ(dest.rows(), (Rows{"ggrr", "rrgg"}));
  EXPECT_FALSE(StretchBlt(dest.dc, 0, 0, 4, 2, source.dc, 0, 0, 0, 1, SRCCOPY));
  // Source extents far beyond 16 bits scale without overflow: only the source's first pixel is in range.
  Canvas wide(4, 1);
  EXPECT_TRUE(StretchBlt(wide.dc, 0, 0, 4, 1, source.dc, 0, 0, 1 << 30, 1, SRCCOPY));
  EXPECT_EQ(wide.rows(), (Rows{"r..."}));
}

TEST(Bitmaps, BitsRoundTripInRowLayout) {
  uint8_t mono[4] = {0xA5, 0x80, 0x3C, 0x00};  // 10 pixels wide: 2 bytes a row
  HBITMAP bm = CreateBitmap(10, 2, 1, 1, mono);
  BITMAP info;
  ASSERT_EQ(GetObject(bm, sizeof info, &info), int(sizeof info));
  EXPECT_EQ(info.bmWidth, 10);
  EXPECT_EQ(info.bmWidthBytes, 2);
  EXPECT_EQ(info.bmBitsPixel, 1);
  uint8_t out[4] = {};
  EXPECT_EQ(GetBitmapBits(bm, 4, out), 4);
  EXPECT_EQ(out[0], 0xA5);
  EXPECT_EQ(out[1], 0x80);
  EXPECT_EQ(out[2], 0x3C);
  DeleteObject(bm);
  uint8_t colour[8] = {0x00, 0x00, 0xFF, 0x00, 0x11, 0x22, 0x33, 0x00};  // B, G, R, 0
  HBITMAP c = CreateBitmap(2, 1, 1, 32, colour);
  HDC dc = CreateCompatibleDC(HDC());
  HBITMAP old = SelectObject(dc, c);
  EXPECT_EQ(GetPixel(dc, 0, 0), COLORREF(0x0000FF));
  EXPECT_EQ(GetPixel(dc, 1, 0), COLORREF(0x112233));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(c);
  EXPECT_FALSE(bool(CreateBitmap(2, 2, 1, 8, nullptr)));  // only 1 and 32 bits per pixel
  EXPECT_FALSE(bool(CreateBitmap(0, 2, 1, 32, nullptr)));
}

TEST(Bitmaps, DibRowsConvertFromPalettesAndBottomUpOrder) {
  // 1-bit, 3 x 2, bottom-up: the first stored row is the bottom one.
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[2];
  } info1;
  info1.h.biWidth = 3;
  info1.h.biHeight = 2;
  info1.h.biBitCount = 1;
  info1.colors[0] = RGBQUAD{0, 0, 255, 0};            // red
  info1.colors[1] = RGBQUAD{255, 0, 0, 0};            // blue
  uint8_t rows1[8] = {0x40, 0, 0, 0, 0xA0, 0, 0, 0};  // bottom: 0 1 0; top: 1 0 1
  HBITMAP bm =
      CreateDIBitmap(HDC(), &info1.h, CBM_INIT, rows1, reinterpret_cast<BITMAPINFO*>(&info1), DIB_RGB_COLORS);
  ASSERT_TRUE(bool(bm));
  HDC dc = CreateCompatibleDC(HDC());
  HBITMAP old = SelectObject(dc, bm);
  auto row = [&](int y) {
    std::string s;
    for (int x = 0; x < 3; ++x) s += gditest::colourChar(GetPixel(dc, x, y));
    return s;
  };
  EXPECT_EQ(row(0), "brb");
  EXPECT_EQ(row(1), "rbr");
  // Read back as 24-bit top-down rows, padded to 4 bytes.
  BITMAPINFO out;
  out.bmiHeader.biWidth = 3;
  out.bmiHeader.biHeight = -2;
  out.bmiHeader.biBitCount = 24;
  uint8_t bits[24] = {};
  EXPECT_EQ(GetDIBits(dc, bm, 0, 2, bits, &out, DIB_RGB_COLORS), 2);
  EXPECT_EQ(bits[0], 255);       // blue pixel: B first
  EXPECT_EQ(bits[5], 255);       // red pixel: R third
  EXPECT_EQ(bits[12 + 2], 255);  // second row starts at 12 (9 bytes padded)
  // And as 1-bit and 4-bit rows with their colour tables.
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[16];
  } paletted;
  paletted.h.biWidth = 3;
  paletted.h.biHeight = 2;
  paletted.h.biBitCount = 4;
  uint8_t nibbles[8] = {};
  ASSERT_EQ(GetDIBits(dc, bm, 0, 2, nibbles, reinterpret_cast<BITMAPINFO*>(&paletted), DIB_RGB_COLORS), 2);
  EXPECT_EQ(paletted.h.biClrUsed, 16u);
  EXPECT_EQ(paletted.colors[nibbles[0] >> 4].rgbRed, 255);   // bottom row, first pixel: red
  EXPECT_EQ(paletted.colors[nibbles[0] & 15].rgbBlue, 255);  // then blue
  paletted.h.biBitCount = 1;
  uint8_t mono[8] = {};
  ASSERT_EQ(GetDIBits(dc, bm, 0, 2, mono, reinterpret_cast<BITMAPINFO*>(&paletted), DIB_RGB_COLORS), 2);
  EXPECT_EQ(paletted.colors[1].rgbRed, 255);  // 1 = white
  EXPECT_EQ(mono[0], 0x00);                   // red and blue are dark: all 0 bits
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bm);
  info1.h.biBitCount = 7;  // unsupported layout: refused, nothing leaks
  EXPECT_FALSE(
      bool(CreateDIBitmap(HDC(), &info1.h, CBM_INIT, rows1, reinterpret_cast<BITMAPINFO*>(&info1), 0)));
  // Headers read from icon and image files: sizes no bitmap can have are refused cleanly.
  info1.h.biBitCount = 1;
  for (LONG height : {LONG(INT32_MIN), LONG(0x8000), LONG(-0x8000)}) {
    info1.h.biHeight = height;
    EXPECT_FALSE(
        bool(CreateDIBitmap(HDC(), &info1.h, CBM_INIT, rows1, reinterpret_cast<BITMAPINFO*>(&info1), 0)))
        << height;
  }
  HBITMAP small = CreateBitmap(3, 2, 1, 32, nullptr);
  info1.h.biHeight = INT32_MIN;
  EXPECT_EQ(SetDIBits(HDC(), small, 0, 2, rows1, reinterpret_cast<BITMAPINFO*>(&info1), 0), 0);
  DeleteObject(small);
}

TEST(Icons, AndMaskThenXorImage) {
  // Four pixels: opaque red, transparent, inverting, opaque black.
  uint8_t andBits[2] = {0x60, 0x00};  // 0 1 1 0
  uint8_t xorBits[16] = {0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0};
  HICON icon = CreateIcon(HINSTANCE(), 4, 1, 1, 32, andBits, xorBits);
  ASSERT_TRUE(bool(icon));
  Canvas c(5, 1, 0x808080);
  EXPECT_TRUE(DrawIcon(c.dc, 1, 0, icon));
  EXPECT_EQ(GetPixel(c.dc, 0, 0), COLORREF(0x808080));
  EXPECT_EQ(GetPixel(c.dc, 1, 0), COLORREF(0x0000FF));
  EXPECT_EQ(GetPixel(c.dc, 2, 0), COLORREF(0x808080));
  EXPECT_EQ(GetPixel(c.dc, 3, 0), COLORREF(0x7F7F7F));
  EXPECT_EQ(GetPixel(c.dc, 4, 0), COLORREF(0x000000));
  HICON copy = CopyIcon(HINSTANCE(), icon);
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(DestroyIcon(icon));
  EXPECT_FALSE(DrawIcon(c.dc, 0, 0, icon));
  EXPECT_TRUE(DrawIcon(c.dc, -3, 0, copy));  // clipped at the left edge
  EXPECT_EQ(GetPixel(c.dc, 0, 0), COLORREF(0x000000));
  EXPECT_FALSE(DestroyCursor(HCURSOR(copy.value)));  // an icon is not a cursor
  EXPECT_TRUE(DestroyIcon(copy));
  EXPECT_FALSE(bool(CreateIcon(HINSTANCE(), 4, 1, 1, 8, andBits, xorBits)));
}

}  // namespace
