// Display set-up and the frame painter: the colour table on colour and monochrome
// screens, Draw3DFrame's flags as the segments and fills it draws, CenterWindow.
#include "shell/display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell_fixture.h"
#include "win16/user.h"

namespace shell::testing {
namespace {

using namespace w16;

using Display = ShellFixture;

TEST_F(Display, ColourTableAndSolidBrushes) {
  const DisplayInfo& d = globals().display;
  EXPECT_EQ(d.monochrome, 0);
  EXPECT_EQ(d.colours,
            (std::array<COLORREF, 8>{0xFFFFFF, 0, 0xC0C0C0, 0x808080, 0x434343, 0xFF, 0xFF00, 0xFF0000}));
  EXPECT_EQ(d.centerX, 512);
  EXPECT_EQ(d.centerY, 384);
  for (HPEN pen : d.pens) EXPECT_TRUE(pen);
  for (HBRUSH brush :
       {d.backgroundBrush, d.backgroundBrush2, d.warnBrush, d.helpBrush, d.faceBrush, d.blueBrush})
    EXPECT_TRUE(brush);

  DisplayInfo mono;
  mono.monochrome = 1;
  mono.instance = globals().instance;
  CreateDisplayObjects(mono);
  EXPECT_EQ(mono.colours,
            (std::array<COLORREF, 8>{0xFFFFFF, 0, 0xFFFFFF, 0xFFFFFF, 0, 0xFFFFFF, 0xFFFFFF, 0}));
  FreeDisplayObjects(mono);
  for (HPEN pen : mono.pens) EXPECT_FALSE(pen);
}

struct Segment {
  COLORREF pen;
  int x1, y1, x2, y2;
  bool operator==(const Segment&) const = default;
};

class Frames : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    dc = CreateCompatibleDC(HDC());
    bitmap = CreateBitmap(100, 100, 1, 32, nullptr);
    old = SelectObject(dc, bitmap);
    recorder.watchDC(dc);
    lit = CreatePen(PS_SOLID, 1, 0xFFFFFF);
    shaded = CreatePen(PS_SOLID, 1, 0x808080);
    brush = CreateSolidBrush(0x00C0C0C0);
  }
  void TearDown() override {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DeleteObject(lit);
    DeleteObject(shaded);
    DeleteObject(brush);
    ShellFixture::TearDown();
  }
  // The recorded line segments: pen colour, start and end.
  std::vector<Segment> segments() {
    std::vector<Segment> out;
    for (const gdi::RecordedCall& call : recorder.lines())
      out.push_back({call.penColor, call.args[0], call.args[1], call.args[2], call.args[3]});
    return out;
  }
  int fills() { return static_cast<int>(recorder.fills().size()); }

  HDC dc;
  HBITMAP bitmap, old;
  HPEN lit, shaded;
  HBRUSH brush;
  gdi::GdiRecorder recorder;
};

constexpr COLORREF W = 0xFFFFFF, G = 0x808080;

TEST_F(Frames, SingleAndDoubleEdges) {
  Draw3DFrame(dc, kFrameEdge, 10, 10, 50, 40, 0, lit, shaded, HBRUSH());
  EXPECT_EQ(segments(),
            (std::vector<Segment>{
                {W, 10, 39, 10, 10}, {W, 10, 10, 50, 10}, {G, 10, 40, 50, 40}, {G, 50, 40, 50, 10}}));
  EXPECT_EQ(fills(), 0);
  recorder.clear();
  Draw3DFrame(dc, kFrameEdge | kFrameDouble, 10, 10, 50, 40, 1, lit, shaded, HBRUSH());
  EXPECT_EQ(segments(), (std::vector<Segment>{{W, 10, 39, 10, 10},
                                              {W, 10, 10, 50, 10},
                                              {G, 10, 40, 50, 40},
                                              {G, 50, 40, 50, 10},
                                              // inside by border + width, pens exchanged
                                              {G, 12, 37, 12, 12},
                                              {G, 12, 12, 48, 12},
                                              {W, 12, 38, 48, 38},
                                              {W, 48, 38, 48, 12}}));
}

TEST_F(Frames, ThickBevelDrawsWidthLinesPerSideAndTheMitres) {
  Draw3DFrame(dc, kFrameBevel, 0, 0, 30, 20, 2, lit, shaded, HBRUSH());
  EXPECT_EQ(segments(), (std::vector<Segment>{
                            {W, 0, 0, 0, 20},
                            {W, 1, 1, 1, 19},  // left, moving right and inward
                            {W, 1, 0, 29, 0},
                            {W, 2, 1, 28, 1},  // top, moving down
                            {G, 29, 0, 29, 20},
                            {G, 28, 1, 28, 19},  // right, moving left
                            {G, 1, 19, 30, 19},
                            {G, 2, 18, 29, 18},  // bottom, moving up
                            {G, 0, 0, 2, 2},
                            {W, 29, 19, 27, 17},  // mitres
                        }));
}

TEST_F(Frames, FillsWholeOrBandsAndAZeroWidthBevelDrawsNoLines) {
  Draw3DFrame(dc, kFrameFill | kFrameBevel, 0, 0, 30, 20, 0, lit, shaded, brush);
  EXPECT_EQ(fills(), 1);
  EXPECT_TRUE(segments().empty());
  recorder.clear();
  Draw3DFrame(dc, kFrameBevel, 0, 0, 30, 20, 1, lit, shaded, brush);
  ASSERT_EQ(fills(), 4);  // four bands of border + width along the edges
  EXPECT_EQ(recorder.fills()[0].args, (std::vector<int>{0, 0, 30, 2}));
  EXPECT_EQ(recorder.fills()[3].args, (std::vector<int>{28, 0, 30, 20}));
}

TEST_F(Frames, PenOfTheDcIsRestored) {
  HPEN mine = CreatePen(PS_SOLID, 1, 0x0000FF);
  HPEN before = SelectObject(dc, mine);
  Draw3DFrame(dc, kFrameBevel, 0, 0, 30, 20, 2, lit, shaded, HBRUSH());
  Draw3DFrame(dc, kFrameEdge | kFrameDouble, 0, 0, 30, 20, 2, lit, shaded, HBRUSH());
  EXPECT_EQ(SelectObject(dc, before), mine);
  DeleteObject(mine);
}

TEST_F(Display, CenterWindowOnTheScreenCentre) {
  HWND window = CreateWindow("STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, HWND(), HMENU(),
                             HINSTANCE(), nullptr);
  for (int dy : {0, 20}) {
    CenterWindow(window, dy);
    RECT r;
    GetWindowRect(window, &r);
    EXPECT_EQ(r.left, 412);
    EXPECT_EQ(r.top, 334 + dy);
    EXPECT_EQ(r.right - r.left, 200);
  }
  DestroyWindow(window);
}

}  // namespace
}  // namespace shell::testing
