// Pixel-exact edge rules of the drawing primitives, ROP2, pattern-brush alignment, clipping,
// window DCs on a shared surface, and object lifetime and counting.
#include <gtest/gtest.h>

#include "base/trace.h"
#include "canvas.h"
#include "platform/gdi/surface.h"

using namespace w16;
using gditest::Canvas;
using Rows = std::vector<std::string>;

namespace {

HBRUSH blackBrush() {
  return GetStockObject(BLACK_BRUSH).as<HBRUSH>();
}

TEST(DrawEdges, PrimitivesExcludeRightAndBottomAndLineEnd) {
  struct Case {
    const char* name;
    void (*draw)(HDC);
    Rows expected;
  };
  const Case cases[] = {
      {"FillRect 1,1-4,3",
       [](HDC dc) {
         RECT r{1, 1, 4, 3};
         FillRect(dc, &r, blackBrush());
       },
       {"......", ".###..", ".###..", "......", "......"}},
      {"FillRect empty",
       [](HDC dc) {
         RECT r{3, 1, 3, 4};
         FillRect(dc, &r, blackBrush());
       },
       {"......", "......", "......", "......", "......"}},
      {"Rectangle white fill",
       [](HDC dc) { Rectangle(dc, 0, 0, 5, 4); },
       {"#####.", "#...#.", "#...#.", "#####.", "......"}},
      {"FrameRect",
       [](HDC dc) {
         RECT r{1, 0, 5, 4};
         FrameRect(dc, &r, blackBrush());
       },
       {".####.", ".#..#.", ".#..#.", ".####.", "......"}},
      {"LineTo horizontal",
       [](HDC dc) {
         MoveTo(dc, 1, 2);
         LineTo(dc, 5, 2);
       },
       {"......", "......", ".####.", "......", "......"}},
      {"LineTo vertical up",
       [](HDC dc) {
         MoveTo(dc, 2, 4);
         LineTo(dc, 2, 0);
       },
       {"......", "..#...", "..#...", "..#...", "..#..."}},
      {"LineTo diagonal",
       [](HDC dc) {
         MoveTo(dc, 0, 0);
         LineTo(dc, 4, 4);
       },
       {"#.....", ".#....", "..#...", "...#..", "......"}},
      {"Polyline joins once",
       [](HDC dc) {
         POINT p[] = {{0, 0}, {3, 0}, {3, 3}};
         Polyline(dc, p, 3);
       },
       {"####..", "...#..", "...#..", "......", "......"}},
      {"InvertRect",
       [](HDC dc) {
         RECT r{0, 0, 2, 2};
         FillRect(dc, &r, blackBrush());
         RECT i{1, 1, 3, 3};
         InvertRect(dc, &i);
       },
       {"##....", "#.#...", ".##...", "......", "......"}},
      {"PatBlt BLACKNESS then DSTINVERT",
       [](HDC dc) {
         PatBlt(dc, 0, 0, 3, 1, BLACKNESS);
         PatBlt(dc, 1, 0, 3, 1, DSTINVERT);
       },
       {"#..#..", "......", "......", "......", "......"}},
  };
  for (const Case& c : cases) {
    Canvas canvas(6, 5);
    c.draw(canvas.dc);
    EXPECT_EQ(canvas.rows(), c.expected) << c.name;
  }
}

TEST(DrawEdges, DrawFocusRectIsDottedAndErasesItself) {
  Canvas canvas(5, 4);
  RECT r{0, 0, 5, 4};
  DrawFocusRect(canvas.dc, &r);
  EXPECT_EQ(canvas.rows(), (Rows{"#.#.#", ".....", "#...#", ".#.#."}));
  DrawFocusRect(canvas.dc, &r);
  EXPECT_EQ(canvas.count(0xFFFFFF), 20);
}

TEST(DrawEdges, MoveToReturnsOldPositionPacked) {
  Canvas canvas(4, 4);
  MoveTo(canvas.dc, 3, 2);
  DWORD old = MoveTo(canvas.dc, 1, 1);
  EXPECT_EQ(LOWORD(old), 3);
  EXPECT_EQ(HIWORD(old), 2);
  LineTo(canvas.dc, 3, 1);
  EXPECT_EQ(GetCurrentPosition(canvas.dc), DWORD(MAKELONG(3, 1)));
}

TEST(DrawRop2, XorPenTwiceRestoresAndNotInverts) {
  Canvas canvas(5, 1, 0x0000FF);
  HPEN pen = CreatePen(PS_SOLID, 1, 0x00FFFF);
  HPEN old = SelectObject(canvas.dc, pen);
  SetROP2(canvas.dc, R2_XORPEN);
  MoveTo(canvas.dc, 0, 0);
  LineTo(canvas.dc, 3, 0);
  EXPECT_EQ(GetPixel(canvas.dc, 1, 0), COLORREF(0x00FF00));  // red ^ yellow = green
  MoveTo(canvas.dc, 0, 0);
  LineTo(canvas.dc, 3, 0);
  EXPECT_EQ(canvas.rows(), (Rows{"rrrrr"}));
  SetROP2(canvas.dc, R2_NOT);
  MoveTo(canvas.dc, 4, 0);
  LineTo(canvas.dc, 5, 0);
  EXPECT_EQ(GetPixel(canvas.dc, 4, 0), COLORREF(0xFFFF00));
  EXPECT_EQ(SetROP2(canvas.dc, 99), 0);  // out of range: refused
  // The mix mode applies to a filled shape's brush too: XOR twice restores the picture.
  SetROP2(canvas.dc, R2_XORPEN);
  Rectangle(canvas.dc, 0, 0, 5, 1);
  Rectangle(canvas.dc, 0, 0, 5, 1);
  EXPECT_EQ(GetPixel(canvas.dc, 0, 0), COLORREF(0x0000FF));
  SetROP2(canvas.dc, R2_COPYPEN);
  SelectObject(canvas.dc, old);
  EXPECT_TRUE(DeleteObject(pen));
}

TEST(DrawShapes, WidePensStayInsideTheRectangleAndHugeRequestsFailCleanly) {
  Canvas canvas(6, 5);
  HPEN wide = CreatePen(PS_SOLID, 2, 0);
  HPEN old = SelectObject(canvas.dc, wide);
  SetROP2(canvas.dc, R2_NOT);  // every pixel inverted once (frame bands and the inside): none twice
  Rectangle(canvas.dc, 0, 0, 6, 5);
  EXPECT_EQ(canvas.rows(), (Rows{"######", "######", "######", "######", "######"}));
  SetROP2(canvas.dc, R2_COPYPEN);
  Rectangle(canvas.dc, 0, 0, 6, 5);
  EXPECT_EQ(canvas.rows(), (Rows{"######", "######", "##..##", "######", "######"}));
  HPEN huge = CreatePen(PS_SOLID, 30000, 0);
  SelectObject(canvas.dc, huge);
  SetROP2(canvas.dc, R2_COPYPEN);
  MoveTo(canvas.dc, 0, 0);
  LineTo(canvas.dc, 3, 0);  // visits only what is visible: returns at once
  EXPECT_EQ(canvas.count(0), 30);
  SelectObject(canvas.dc, old);
  DeleteObject(wide);
  DeleteObject(huge);
  EXPECT_FALSE(bool(CreateBitmap(0x7FFF, 0x7FFF, 1, 32, nullptr)));
}

TEST(DrawShapes, EllipseIsSymmetricAndInsideItsBox) {
  Canvas canvas(9, 7);
  Ellipse(canvas.dc, 1, 1, 8, 6);
  Rows rows = canvas.rows();
  EXPECT_EQ(rows[0], ".........");
  EXPECT_EQ(rows[6], ".........");
  for (const std::string& row : rows) {
    EXPECT_EQ(row[0], '.');
    EXPECT_EQ(row[8], '.');
    EXPECT_EQ(row, std::string(row.rbegin(), row.rend()));  // mirror symmetric
  }
  EXPECT_EQ(rows[3][1], '#');  // the outline touches the box's left edge at the middle row
  EXPECT_EQ(rows[3][4], '.');  // and the white brush fills the inside
}

TEST(DrawShapes, PolygonFillsInsideWithBrushAndOutlinesWithPen) {
  Canvas canvas(6, 5);
  HBRUSH red = CreateSolidBrush(0x0000FF);
  HBRUSH old = SelectObject(canvas.dc, red);
  POINT square[] = {{0, 0}, {5, 0}, {5, 4}, {0, 4}};
  Polygon(canvas.dc, square, 4);
  EXPECT_EQ(canvas.rows(), (Rows{"######", "#rrrr#", "#rrrr#", "#rrrr#", "######"}));
  SelectObject(canvas.dc, old);
  DeleteObject(red);
}

// A pattern of one black pixel at (0, 0) of every 8x8 cell, as a monochrome bitmap.
HBRUSH dotBrush() {
  uint8_t bits[16];
  for (int i = 0; i < 16; ++i) bits[i] = 0xFF;
  bits[0] = 0x7F;  // row 0, pixel 0 black (0 bit)
  HBITMAP bm = CreateBitmap(8, 8, 1, 1, bits);
  HBRUSH brush = CreatePatternBrush(bm);
  DeleteObject(bm);
  return brush;
}

TEST(DrawPattern, AlignedToDcOriginPlusBrushOrigin) {
  HBRUSH brush = dotBrush();
  struct Case {
    int orgX, orgY;
    int dotX, dotY;  // first black pixel expected in a 10x10 fill
  };
  for (Case c : {Case{0, 0, 0, 0}, Case{3, 2, 3, 2}, Case{-1, 0, 7, 0}, Case{11, 9, 3, 1}}) {
    Canvas canvas(10, 10);
    SetBrushOrg(canvas.dc, c.orgX, c.orgY);
    UnrealizeObject(brush);
    RECT r{0, 0, 10, 10};
    FillRect(canvas.dc, &r, brush);
    EXPECT_EQ(canvas.count(0),
              c.dotX + 8 < 10 && c.dotY + 8 < 10 ? 4 : (c.dotX + 8 < 10 || c.dotY + 8 < 10 ? 2 : 1))
        << c.orgX << "," << c.orgY;
    EXPECT_EQ(GetPixel(canvas.dc, c.dotX, c.dotY), COLORREF(0)) << c.orgX << "," << c.orgY;
  }
  // On a window DC the pattern follows the window's origin on the surface, not the surface's.
  gdi::Surface screen(20, 20, 0xFFFFFF);
  gdi::WindowDcSpec spec;
  spec.surface = &screen;
  spec.originX = 5;
  spec.originY = 3;
  spec.visible = gdi::Region(gdi::Rect{5, 3, 15, 13});
  HDC dc = gdi::createWindowDC(spec);
  RECT r{0, 0, 10, 10};
  FillRect(dc, &r, brush);
  EXPECT_EQ(screen.at(5, 3), 0u);
  EXPECT_EQ(screen.at(13, 11), 0u);
  EXPECT_EQ(screen.at(4, 3), 0xFFFFFFu);  // outside the visible region: untouched
  EXPECT_FALSE(DeleteDC(dc));             // window DCs go back through the window manager
  EXPECT_TRUE(gdi::destroyWindowDC(dc));
  EXPECT_FALSE(gdi::destroyWindowDC(dc));
  DeleteObject(brush);
}

TEST(DrawPattern, MonochromePatternTakesTextAndBackgroundColours) {
  HBRUSH brush = dotBrush();
  Canvas canvas(2, 1);
  SetTextColor(canvas.dc, 0x0000FF);
  SetBkColor(canvas.dc, 0x00FF00);
  RECT r{0, 0, 2, 1};
  FillRect(canvas.dc, &r, brush);
  EXPECT_EQ(canvas.rows(), (Rows{"rg"}));
  DeleteObject(brush);
}

TEST(DrawClip, ClipRegionsLimitDrawingInLogicalCoordinates) {
  Canvas canvas(6, 3);
  IntersectClipRect(canvas.dc, 1, 0, 5, 3);
  ExcludeClipRect(canvas.dc, 2, 1, 4, 2);
  RECT all{0, 0, 6, 3};
  FillRect(canvas.dc, &all, blackBrush());
  RECT box;
  EXPECT_EQ(GetClipBox(canvas.dc, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 1);
  EXPECT_EQ(box.right, 5);
  EXPECT_EQ(GetPixel(canvas.dc, 0, 0), CLR_INVALID);  // outside the clip
  EXPECT_EQ(SelectClipRgn(canvas.dc, HRGN()), SIMPLEREGION);
  EXPECT_EQ(canvas.rows(), (Rows{".####.", ".#..#.", ".####."}));
  HRGN rgn = CreateRectRgn(0, 0, 1, 1);
  EXPECT_EQ(SelectClipRgn(canvas.dc, rgn), SIMPLEREGION);
  DeleteObject(rgn);  // the DC keeps its own copy
  EXPECT_TRUE(PtVisible(canvas.dc, 0, 0));
  EXPECT_FALSE(PtVisible(canvas.dc, 1, 0));
}

TEST(DrawDc, SaveAndRestoreBringBackObjectsAndColours) {
  Canvas canvas(2, 2);
  HPEN red = CreatePen(PS_SOLID, 1, 0x0000FF);
  int level = SaveDC(canvas.dc);
  EXPECT_EQ(level, 1);
  SelectObject(canvas.dc, red);
  SetTextColor(canvas.dc, 0x123456);
  SaveDC(canvas.dc);
  SetBkMode(canvas.dc, TRANSPARENT);
  EXPECT_TRUE(RestoreDC(canvas.dc, -1));
  EXPECT_EQ(GetBkMode(canvas.dc), OPAQUE);
  EXPECT_EQ(GetTextColor(canvas.dc), COLORREF(0x123456));
  EXPECT_TRUE(RestoreDC(canvas.dc, level));
  EXPECT_EQ(GetTextColor(canvas.dc), COLORREF(0));
  EXPECT_FALSE(RestoreDC(canvas.dc, 1));  // nothing left to restore
  EXPECT_EQ(gdi::checkInvariants(), "");
  EXPECT_TRUE(DeleteObject(red));  // no longer selected anywhere
}

TEST(DrawObjects, SelectedObjectsCannotBeDeletedAndLeaksAreCounted) {
  gdi::GdiObjectCounts before = gdi::liveObjects();
  HDC dc = CreateCompatibleDC(HDC());
  HBRUSH brush = CreateSolidBrush(0x00FF00);
  HFONT font = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  EXPECT_EQ(gdi::liveObjects().total(), before.total() + 3);
  HBRUSH oldBrush = SelectObject(dc, brush);
  HFONT oldFont = SelectObject(dc, font);
  EXPECT_EQ(oldBrush, GetStockObject(WHITE_BRUSH).as<HBRUSH>());
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_FALSE(DeleteObject(font));
  EXPECT_EQ(gdi::checkInvariants(), "");
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldFont);
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_FALSE(DeleteObject(brush));                     // stale handle
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));  // stock objects ignore deletion
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(gdi::liveObjects().total(), before.total());
  // A bitmap lives in one memory DC at a time.
  HBITMAP bm = CreateBitmap(2, 2, 1, 32, nullptr);
  HDC a = CreateCompatibleDC(HDC()), b = CreateCompatibleDC(HDC());
  EXPECT_TRUE(bool(SelectObject(a, bm)));
  EXPECT_FALSE(bool(SelectObject(b, bm)));
  EXPECT_EQ(gdi::checkInvariants(), "");
  DeleteDC(a);
  EXPECT_TRUE(bool(SelectObject(b, bm)));
  SaveDC(b);
  EXPECT_EQ(gdi::checkInvariants(), "");
  HBITMAP other = CreateBitmap(1, 1, 1, 32, nullptr);
  SelectObject(b, other);
  HDC c = CreateCompatibleDC(HDC());
  EXPECT_TRUE(bool(SelectObject(c, bm)));  // free in b's current state, though b saved it
  EXPECT_TRUE(RestoreDC(b, -1));           // so b does not take it back
  EXPECT_NE(GetPixel(b, 0, 0), CLR_INVALID);
  EXPECT_EQ(gdi::checkInvariants(), "");
  DeleteDC(c);
  SaveDC(b);
  DeleteDC(b);  // a DC deleted with a saved state releases that state too
  EXPECT_TRUE(DeleteObject(other));
  EXPECT_TRUE(DeleteObject(bm));
  EXPECT_EQ(gdi::liveObjects().total(), before.total());
}

TEST(DrawObjects, TraceNamesCreationAndDeletion) {
  std::vector<std::string> lines;
  base::setTraceTopics("gdi");
  base::setTraceSink([&](std::string_view topic, std::string_view text) {
    lines.push_back(std::string(topic) + ": " + std::string(text));
  });
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  DeleteObject(pen);
  base::setTraceSink(nullptr);
  base::setTraceTopics("");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "gdi: create pen " + std::to_string(pen.value));
  EXPECT_EQ(lines[1], "gdi: delete pen " + std::to_string(pen.value));
}

TEST(DrawDc, DisplayDcReportsTheScreenAndColourCount) {
  gdi::Surface screen(64, 48);
  gdi::setScreenSurface(&screen, 16);
  HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_TRUE(bool(dc));
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 64);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 48);
  EXPECT_EQ(GetDeviceCaps(dc, NUMCOLORS), 16);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  EXPECT_EQ(GetNearestColor(dc, 0x123456), COLORREF(0x123456));
  EXPECT_FALSE(bool(CreateDC("PRINTER", nullptr, nullptr, nullptr)));
  HDC mem = CreateCompatibleDC(dc);  // holds a monochrome bitmap, describes the display
  EXPECT_EQ(GetDeviceCaps(mem, NUMCOLORS), 16);
  EXPECT_EQ(GetDeviceCaps(mem, HORZRES), 64);
  DeleteDC(mem);
  gdi::setScreenSurface(&screen, 2);  // a monochrome display
  EXPECT_EQ(GetDeviceCaps(dc, NUMCOLORS), 2);
  EXPECT_TRUE(DeleteDC(dc));
  gdi::setScreenSurface(nullptr, 16);
}

}  // namespace
