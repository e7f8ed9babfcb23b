// What the shell's shared drawing relies on: the 3-D frame helper's edges, written with the
// coordinates it uses (bottom + 1 - b), give exact segments and pixels under the end-point and
// edge rules; and the wrapped-caption routine's one-line test holds with the metric font.
#include <gtest/gtest.h>

#include "canvas.h"
#include "platform/gdi/recorder.h"

using namespace w16;
using gditest::Canvas;
using Rows = std::vector<std::string>;

namespace {

// One edge of the frame helper (its flag 2) and the doubled edge (flag 3: a second edge
// inside it, width 0, pens exchanged), as the shell draws them with border width b.
void frameEdge(HDC dc, int left, int top, int right, int bottom, int b, HPEN lit, HPEN shaded) {
  HPEN old = SelectObject(dc, lit);
  MoveTo(dc, left, bottom - b);
  LineTo(dc, left, top);
  LineTo(dc, right, top);
  SelectObject(dc, shaded);
  MoveTo(dc, left, bottom + 1 - b);
  LineTo(dc, right + 1 - b, bottom + 1 - b);
  LineTo(dc, right + 1 - b, top);
  SelectObject(dc, old);
}

TEST(SharedDrawing, FrameEdgesGiveExactSegmentsAndPixels) {
  HPEN white = GetStockObject(WHITE_PEN).as<HPEN>(), black = GetStockObject(BLACK_PEN).as<HPEN>();
  struct Case {
    const char* name;
    bool doubled;
    std::vector<std::string> segments;
    Rows pixels;
  };
  const Case cases[] = {
      {"single edge",
       false,
       {"LineTo 0,6,0,0 pen=FFFFFF/1", "LineTo 0,0,9,0 pen=FFFFFF/1", "LineTo 0,7,9,7 pen=000000/1",
        "LineTo 9,7,9,0 pen=000000/1"},
       {".........y", ".yyyyyyyy#", ".yyyyyyyy#", ".yyyyyyyy#", ".yyyyyyyy#", ".yyyyyyyy#", ".yyyyyyyy#",
        "##########"}},
      {"doubled edge, inner pens exchanged",
       true,
       {"LineTo 0,6,0,0 pen=FFFFFF/1", "LineTo 0,0,9,0 pen=FFFFFF/1", "LineTo 0,7,9,7 pen=000000/1",
        "LineTo 9,7,9,0 pen=000000/1", "LineTo 1,5,1,1 pen=000000/1", "LineTo 1,1,8,1 pen=000000/1",
        "LineTo 1,6,8,6 pen=FFFFFF/1", "LineTo 8,6,8,1 pen=FFFFFF/1"},
       {".........y", ".#######y#", ".#yyyyyy.#", ".#yyyyyy.#", ".#yyyyyy.#", ".#yyyyyy.#", ".........#",
        "##########"}},
  };
  for (const Case& c : cases) {
    Canvas canvas(10, 8, 0x808080);
    gdi::GdiRecorder rec;
    rec.watchDC(canvas.dc);
    frameEdge(canvas.dc, 0, 0, 9, 7, 1, white, black);
    if (c.doubled) frameEdge(canvas.dc, 1, 1, 8, 6, 1, black, white);
    std::vector<std::string> segments;
    for (const gdi::RecordedCall& call : rec.lines()) segments.push_back(call.line());
    EXPECT_EQ(segments, c.segments) << c.name;
    EXPECT_EQ(canvas.rows(), c.pixels) << c.name;
  }
}

TEST(SharedDrawing, WrappedCaptionsMeasureOneLineAgainstTheLineHeight) {
  // The caption routine measures with DT_CALCRECT | DT_EXPANDTABS | DT_WORDBREAK and draws one
  // centred line when the height is at most tmHeight + tmExternalLeading + 2.
  Canvas canvas(1, 1);
  HFONT font = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  HFONT old = SelectObject(canvas.dc, font);
  TEXTMETRIC tm;
  ASSERT_TRUE(GetTextMetrics(canvas.dc, &tm));
  int lineHeight = tm.tmHeight + tm.tmExternalLeading;
  EXPECT_EQ(lineHeight, 13);
  struct Case {
    const char* caption;
    int width;
    bool oneLine;
  };
  for (Case c : {Case{"Notepad", 60, true}, Case{"Word Processor", 60, false}, Case{"Tab\there", 80, true},
                 Case{"Averyveryverylongword", 30, true}}) {
    RECT r{0, 0, int16_t(c.width), 60};
    int h = DrawText(canvas.dc, c.caption, -1, &r, DT_CALCRECT | DT_EXPANDTABS | DT_WORDBREAK);
    EXPECT_EQ(h, r.bottom) << c.caption;
    EXPECT_EQ(h <= lineHeight + 2, c.oneLine) << c.caption;
  }
  SelectObject(canvas.dc, old);
  DeleteObject(font);
}

}  // namespace
