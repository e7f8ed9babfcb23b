// The recording DC: calls of watched windows' DCs (and memory DCs made from them) are
// recorded with their resolved objects, before rasterising, in a stable text form.
#include "platform/gdi/recorder.h"

#include <gtest/gtest.h>

#include "platform/gdi/surface.h"

using namespace w16;

namespace {

HDC windowDC(gdi::Surface& screen, HWND owner) {
  gdi::WindowDcSpec spec;
  spec.surface = &screen;
  spec.originX = 10;
  spec.originY = 5;
  spec.visible = gdi::Region(gdi::Rect{10, 5, 40, 30});
  spec.owner = owner;
  return gdi::createWindowDC(spec);
}

TEST(Recorder, RecordsWatchedWindowsWithResolvedState) {
  gdi::Surface screen(64, 48, 0xFFFFFF);
  HWND watched(0x21), other(0x22);
  gdi::GdiRecorder rec;
  rec.watch(watched);
  HDC dc = windowDC(screen, watched);
  HDC unwatched = windowDC(screen, other);
  HPEN pen = CreatePen(PS_SOLID, 2, 0x808080);
  HPEN oldPen = SelectObject(dc, pen);
  MoveTo(dc, 0, 0);
  LineTo(dc, 5, 0);
  HBRUSH brush = CreateSolidBrush(0xC0C0C0);
  RECT r{1, 2, 3, 4};
  FillRect(dc, &r, brush);
  SetTextColor(dc, 0x0000FF);
  SetBkMode(dc, TRANSPARENT);
  HFONT font = CreateFont(-11, 0, 900, 900, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
  HFONT oldFont = SelectObject(dc, font);
  RECT t{0, 0, 20, 13};
  DrawText(dc, "Hi", 2, &t, DT_SINGLELINE | DT_CENTER);
  HDC mem = CreateCompatibleDC(dc);  // inherits the owner
  HBITMAP bm = CreateCompatibleBitmap(dc, 4, 4);
  HBITMAP oldBm = SelectObject(mem, bm);
  PatBlt(mem, 0, 0, 4, 4, WHITENESS);
  BitBlt(dc, 2, 2, 4, 4, mem, 0, 0, SRCCOPY);
  LineTo(unwatched, 9, 9);  // another window: not recorded
  EXPECT_EQ(rec.dump(),
            "MoveTo 0,0\n"
            "LineTo 0,0,5,0 pen=808080/2\n"
            "FillRect 1,2,3,4 brush=solid C0C0C0\n"
            "DrawText 0,0,20,13,33 \"Hi\" font=MS Sans Serif/-11/700/900 fg=0000FF bg=FFFFFF mode=1\n"
            "PatBlt 0,0,4,4,16711778 brush=solid FFFFFF\n"
            "BitBlt 2,2,4,4,0,0,13369376 brush=solid FFFFFF\n");
  EXPECT_EQ(rec.lines().size(), 1u);
  EXPECT_EQ(rec.fills().size(), 2u);
  ASSERT_EQ(rec.texts().size(), 1u);
  EXPECT_EQ(rec.texts()[0].fontEscapement, 900);
  EXPECT_EQ(rec.blits().size(), 1u);
  // Recording sits in front of rasterising: the pixels are there too (device = logical + origin).
  EXPECT_EQ(screen.at(11, 7), 0xC0C0C0u);
  EXPECT_EQ(screen.at(10, 4), 0xFFFFFFu);  // outside the visible region: untouched
  SelectObject(mem, oldBm);
  DeleteDC(mem);
  DeleteObject(bm);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldPen);
  DeleteObject(font);
  DeleteObject(pen);
  DeleteObject(brush);
  gdi::destroyWindowDC(dc);
  gdi::destroyWindowDC(unwatched);
}

TEST(Recorder, SeveralRecordersAndExternalCalls) {
  gdi::Surface screen(8, 8);
  HDC dc = windowDC(screen, HWND(0x31));
  {
    gdi::GdiRecorder all;
    all.watchAll();
    gdi::GdiRecorder one;
    one.watchDC(dc);
    gdi::recordExternal(dc, "DisplayImage", {1, 2, 0, 0});
    RECT r{0, 0, 1, 1};
    InvertRect(dc, &r);
    EXPECT_EQ(all.calls().size(), 2u);
    EXPECT_EQ(one.dump(), "DisplayImage 1,2,0,0\nInvertRect 0,0,1,1\n");
    ASSERT_EQ(one.images().size(), 1u);
    EXPECT_EQ(one.images()[0].op, "DisplayImage");
    one.clear();
    EXPECT_TRUE(one.calls().empty());
  }
  gdi::GdiRecorder later;  // recorders made after the calls see nothing of them
  EXPECT_TRUE(later.calls().empty());
  gdi::destroyWindowDC(dc);
}

}  // namespace
