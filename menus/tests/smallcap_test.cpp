// Small-caption tool windows on the headless back end: geometry, hit codes and minimum
// tracking sizes for both orientations and several caption sizes, the title's font, the
// glyph rows of the buttons, the small system menu and its commands, the caption buttons,
// and a golden picture of both orientations.
#include "menus/smallcap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/harness.h"
#include "win16/gdi.h"
#include "win16/menus.h"

namespace {

using namespace w16;
using corvane::menus::kSmallCaptionHorizontal;
using corvane::menus::kSmallCaptionVertical;
namespace sc = corvane::menus;

constexpr DWORD kAllBoxes = WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

class SmallCaptionTest : public ::testing::Test {
 protected:
  explicit SmallCaptionTest(plat::testing::HarnessOptions options = {}) : h(options) {
    WNDCLASS wc;
    wc.lpfnWndProc = sc::SmallCaptionWndProc;
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = "SmallCap";
    RegisterClass(&wc);
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "PlainWnd";
    RegisterClass(&wc);
  }

  HWND make(DWORD style, RECT at = {100, 100, 400, 300}, const char* title = "Tools",
            const char* cls = "SmallCap") {
    HWND w = CreateWindow(cls, title, style | WS_POPUP | WS_VISIBLE, at.left, at.top, at.right - at.left,
                          at.bottom - at.top, HWND(), HMENU(), HINSTANCE(), nullptr);
    EXPECT_TRUE(w);
    h.pump();
    return w;
  }

  // SetSmallCaptionSize does not redraw: the frame is drawn again here.
  void redraw(HWND w) {
    SetWindowPos(w, HWND(), 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_DRAWFRAME);
    h.pump();
  }

  static int hitAt(HWND w, int x, int y) {
    return int16_t(SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(WORD(x), WORD(y))));
  }

  static RECT clientOnScreen(HWND w) {
    RECT rc;
    GetClientRect(w, &rc);
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    OffsetRect(&rc, origin.x, origin.y);
    return rc;
  }

  // A press and release queued as one gesture (a caption button tracks until the release).
  void pressScreen(POINT p) {
    h.advance(1000);  // not a double click with the gesture before
    h.drag_screen(p, p);
  }

  void clickScreen(POINT p) {
    h.mouse_move(p);
    h.mouse_button(plat::testing::Button::Left, true);
    h.mouse_button(plat::testing::Button::Left, false);
    h.pump();
  }

  static POINT centre(const RECT& r) {
    return POINT{int16_t((r.left + r.right) / 2), int16_t((r.top + r.bottom) / 2)};
  }

  // Rows of a screen rectangle: '#' black, '.' anything else.
  std::vector<std::string> blackRows(const RECT& r) {
    std::vector<std::string> rows;
    for (int y = r.top; y < r.bottom; ++y) {
      std::string row;
      for (int x = r.left; x < r.right; ++x) row += h.pixel(x, y) == RGB(0, 0, 0) ? '#' : '.';
      rows.push_back(row);
    }
    return rows;
  }

  plat::testing::Harness h;
};

std::string str(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// Window 300 x 200 at (100, 100); rectangles in screen coordinates.
TEST_F(SmallCaptionTest, GeometryHitCodesAndMinimumTrackingSize) {
  struct Case {
    DWORD style;
    int size;  // SetSmallCaptionSize argument; 0 keeps the size set at creation
    int stored;
    const char *caption, *box, *minimize, *maximize, *client;
    POINT minTrack;
    std::vector<std::pair<POINT, int>> hits;
  };
  const DWORD vthick = kSmallCaptionVertical | WS_THICKFRAME | kAllBoxes;
  const DWORD hthick = kSmallCaptionHorizontal | WS_THICKFRAME | kAllBoxes;
  const Case cases[] = {
      {vthick,
       17,
       17,
       "104,104,120,296",
       "104,104,119,119",
       "104,265,120,280",
       "104,281,120,296",
       "120,104,396,296",
       {23, 79},
       {{{110, 110}, HTSYSMENU},
        {{110, 119}, HTCAPTION},
        {{110, 200}, HTCAPTION},
        {{119, 200}, HTCAPTION},
        {{110, 270}, HTREDUCE},
        {{110, 280}, HTCAPTION},
        {{110, 290}, HTZOOM},
        {{125, 200}, HTCLIENT},
        {{101, 200}, HTLEFT}}},
      {hthick,
       17,
       17,
       "104,104,396,120",
       "104,104,119,119",
       "365,104,380,120",
       "381,104,396,120",
       "104,120,396,296",
       {77, 23},
       {{{110, 110}, HTSYSMENU},
        {{119, 110}, HTCAPTION},
        {{250, 110}, HTCAPTION},
        {{370, 110}, HTREDUCE},
        {{390, 119}, HTZOOM},
        {{250, 125}, HTCLIENT},
        {{250, 101}, HTTOP}}},
      // Caption size 1 or less: a bar of thickness 0, nothing to hit or see.
      {vthick,
       1,
       1,
       "",
       "",
       "",
       "",
       "104,104,396,296",
       {7, 0},
       {{{104, 104}, HTCLIENT}, {{110, 200}, HTCLIENT}}},
      {hthick, -5, 1, "", "", "", "", "104,104,396,296", {0, 7}, {{{104, 104}, HTCLIENT}}},
      // The default size at creation (SM_CYCAPTION / 2 + 1 = 11); a plain border, no buttons.
      {kSmallCaptionHorizontal | WS_BORDER | WS_SYSMENU,
       0,
       12,
       "101,101,399,112",
       "101,101,111,111",
       "",
       "",
       "101,112,399,299",
       {0, 0},
       {{{105, 105}, HTSYSMENU}, {{300, 105}, HTCAPTION}, {{300, 150}, HTCLIENT}, {{100, 150}, HTBORDER}}},
      // A minimise button alone sits at the far end.
      {kSmallCaptionVertical | WS_BORDER | WS_MINIMIZEBOX,
       22,
       22,
       "101,101,122,299",
       "",
       "101,279,122,299",
       "",
       "122,101,399,299",
       {0, 0},
       {{{110, 110}, HTCAPTION}, {{110, 278}, HTCAPTION}, {{110, 285}, HTREDUCE}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.style) + " size " + std::to_string(c.size));
    HWND w = make(c.style);
    if (c.size) sc::SetSmallCaptionSize(w, c.size);
    EXPECT_EQ(sc::GetSmallCaptionSize(w), c.stored);
    RECT r;
    EXPECT_EQ(sc::GetSmallCaptionRect(w, &r) != 0, *c.caption != 0);
    EXPECT_EQ(IsRectEmpty(&r) ? "" : str(r), c.caption);
    sc::GetSmallSysMenuBoxRect(w, &r);
    EXPECT_EQ(IsRectEmpty(&r) ? "" : str(r), c.box);
    sc::GetMinimizeBoxRect(w, &r);
    EXPECT_EQ(IsRectEmpty(&r) ? "" : str(r), c.minimize);
    sc::GetMaximizeBoxRect(w, &r);
    EXPECT_EQ(IsRectEmpty(&r) ? "" : str(r), c.maximize);
    RECT client = clientOnScreen(w);
    EXPECT_EQ(str(client), c.client);
    for (const auto& [p, hit] : c.hits) EXPECT_EQ(hitAt(w, p.x, p.y), hit) << p.x << "," << p.y;
    // AdjustSmallCaptionRect gives the window back from the client rectangle.
    RECT window;
    GetWindowRect(w, &window);
    EXPECT_EQ(sc::AdjustSmallCaptionRect(w, &client), c.stored - 1);
    EXPECT_EQ(str(client), str(window));
    if (c.style & WS_THICKFRAME) {
      MINMAXINFO mm;
      SendMessage(w, WM_GETMINMAXINFO, 0, lparam_from(&mm));
      EXPECT_EQ(mm.ptMinTrackSize.x, c.minTrack.x);
      EXPECT_EQ(mm.ptMinTrackSize.y, c.minTrack.y);
    }
    DestroyWindow(w);
  }
}

TEST_F(SmallCaptionTest, DraggingTheBarMovesAndSizingStopsAtTheMinimum) {
  HWND w = make(kSmallCaptionVertical | WS_THICKFRAME | kAllBoxes);
  sc::SetSmallCaptionSize(w, 17);
  ASSERT_TRUE(h.drag_frame(w, HTCAPTION, 30, 20));
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(str(r), "130,120,430,320");
  ASSERT_TRUE(h.drag_frame(w, HTBOTTOMRIGHT, -400, -400));
  GetWindowRect(w, &r);
  EXPECT_EQ(r.right - r.left, 23);
  EXPECT_EQ(r.bottom - r.top, 79);
}

// Without a caption bit the window answers as DefWindowProc, even with WS_DLGFRAME.
TEST_F(SmallCaptionTest, WindowWithoutCaptionBitsIsLeftToTheDefault) {
  const DWORD style = WS_CAPTION | WS_THICKFRAME | kAllBoxes;
  HWND ours = make(style, {100, 100, 400, 300});
  HWND plain = make(style, {100, 100, 400, 300}, "Tools", "PlainWnd");
  EXPECT_EQ(GetWindowLong(ours, GWL_STYLE), GetWindowLong(plain, GWL_STYLE));
  EXPECT_EQ(str(clientOnScreen(ours)), str(clientOnScreen(plain)));
  for (int y : {101, 110, 130, 299})
    for (int x : {101, 110, 250, 370, 390}) EXPECT_EQ(hitAt(ours, x, y), hitAt(plain, x, y)) << x << "," << y;
  RECT r;
  EXPECT_FALSE(sc::GetSmallCaptionRect(ours, &r));
  EXPECT_EQ(sc::AdjustSmallCaptionRect(ours, &r), 0);
  // Alt alone still opens the standard system menu.
  int menus = 0;
  h.on_popup_menu([&](const plat::testing::MenuSnapshot&) { return ++menus, plat::testing::kMenuCancel; },
                  plat::testing::Answer::Always);
  SetActiveWindow(ours);
  h.key(VK_MENU);
  h.pump();
  EXPECT_EQ(menus, 1);
}

TEST_F(SmallCaptionTest, CreationDropsTheDialogFrameOfTheStandardCaption) {
  HWND w = make(kSmallCaptionHorizontal | WS_CAPTION | WS_SYSMENU);
  DWORD style = DWORD(GetWindowLong(w, GWL_STYLE));
  EXPECT_EQ(style & WS_CAPTION, WS_BORDER);
  EXPECT_EQ(str(clientOnScreen(w)), "101,112,399,299");  // a border and the small caption only
}

// The title: the window text in a font as high as the bar allows, turned on a vertical bar.
TEST_F(SmallCaptionTest, TitleFontFollowsOrientationAndSize) {
  struct Case {
    DWORD orientation;
    int size;
    bool active;
    const char* face;        // "" for the default face
    int escapement, weight;  // the default weight resolves to 400
    int colour;
  };
  const Case cases[] = {
      {kSmallCaptionVertical, 17, true, "Arial", 900, 400, COLOR_CAPTIONTEXT},
      {kSmallCaptionHorizontal, 17, true, "", 0, 400, COLOR_CAPTIONTEXT},
      {kSmallCaptionVertical, 21, false, "Arial", 900, 700, COLOR_INACTIVECAPTIONTEXT},
      {kSmallCaptionHorizontal, 25, false, "", 0, 700, COLOR_INACTIVECAPTIONTEXT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.orientation) + " size " + std::to_string(c.size));
    HWND w = make(c.orientation | WS_THICKFRAME | kAllBoxes);
    sc::SetSmallCaptionSize(w, c.size);
    gdi::GdiRecorder& rec = h.record(w);
    rec.clear();
    HDC dc = GetWindowDC(w);
    sc::DrawSmallCaption(w, dc, c.active);
    ReleaseDC(w, dc);
    auto texts = rec.texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Tools");
    EXPECT_EQ(texts[0].fontEscapement, c.escapement);
    EXPECT_EQ(texts[0].fontWeight, c.weight);
    EXPECT_EQ(texts[0].fontHeight, 3 - (c.size - 1));
    if (*c.face) {
      EXPECT_EQ(texts[0].fontFace, c.face);
    }
    EXPECT_EQ(texts[0].textColor, GetSysColor(c.colour));
    EXPECT_EQ(texts[0].bkMode, TRANSPARENT);
    DestroyWindow(w);
  }
  // A new title is drawn at once.
  HWND titled = make(kSmallCaptionHorizontal | WS_BORDER);
  gdi::GdiRecorder& titles = h.record(titled);
  titles.clear();
  SetWindowText(titled, "Renamed");
  ASSERT_EQ(titles.texts().size(), 1u);
  EXPECT_EQ(titles.texts()[0].text, "Renamed");
  // A bar too thin for a character draws no title.
  HWND thin = make(kSmallCaptionHorizontal | WS_BORDER);
  sc::SetSmallCaptionSize(thin, 4);
  gdi::GdiRecorder& rec = h.record(thin);
  rec.clear();
  HDC dc = GetWindowDC(thin);
  sc::DrawSmallCaption(thin, dc, true);
  ReleaseDC(thin, dc);
  EXPECT_TRUE(rec.texts().empty());
  EXPECT_FALSE(rec.fills().empty());
}

// The glyph rows of the buttons at caption size 17 (a 15 x 15 button, a 9-row glyph area).
TEST_F(SmallCaptionTest, ButtonGlyphRows) {
  HWND w = make(kSmallCaptionHorizontal | WS_THICKFRAME | kAllBoxes);
  sc::SetSmallCaptionSize(w, 17);
  redraw(w);
  h.pump();
  RECT minimize, maximize;
  ASSERT_TRUE(sc::GetMinimizeBoxRect(w, &minimize));
  ASSERT_TRUE(sc::GetMaximizeBoxRect(w, &maximize));
  // The glyph area lies 3 pixels inside the face (1 of bevel, 2 of shrinking).
  auto glyphOf = [](RECT button) {
    return RECT{int16_t(button.left + 3), int16_t(button.top + 3), int16_t(button.right - 3),
                int16_t(button.top + 12)};
  };
  // The area's centre column is its left + 5: row k of a triangle is 2k - 1 pixels wide.
  const std::vector<std::string> down = {
      ".........",  //
      ".........",  //
      ".........",  //
      ".#######.",  // row 4 at bottom - 2 - 4
      "..#####..",  //
      "...###...",  //
      "....#....",  // row 1
      ".........",  //
      ".........",  //
  };
  const std::vector<std::string> up = {
      ".........",  //
      ".........",  //
      ".........",  //
      "....#....",  // row 1 at top + 2 + 1
      "...###...",  //
      "..#####..",  //
      ".#######.",  //
      ".........",  //
      ".........",  //
  };
  EXPECT_EQ(blackRows(glyphOf(minimize)), down);
  EXPECT_EQ(blackRows(glyphOf(maximize)), up);
  // A maximised window's button: both triangles, from one row above the area.
  ShowWindow(w, SW_SHOWMAXIMIZED);
  h.pump();
  ASSERT_TRUE(sc::GetMaximizeBoxRect(w, &maximize));
  const std::vector<std::string> both = {
      "....#....",  //
      "...###...",  //
      "..#####..",  //
      ".#######.",  //
      ".........",  //
      ".#######.",  //
      "..#####..",  //
      "...###...",  //
      "....#....",  //
  };
  EXPECT_EQ(blackRows(glyphOf(maximize)), both);
}

// The small system menu: its items for the window's state, and its commands.
TEST_F(SmallCaptionTest, SystemMenuItemsFollowStyleAndState) {
  struct Case {
    DWORD style;
    int show;
    std::vector<std::pair<UINT, bool>> enabled;
  };
  const DWORD v = kSmallCaptionVertical;
  const Case cases[] = {
      {v | WS_BORDER | WS_THICKFRAME | kAllBoxes,
       SW_SHOWNORMAL,
       {{SC_RESTORE, false}, {SC_MOVE, true}, {SC_SIZE, true}, {SC_MINIMIZE, true}, {SC_MAXIMIZE, true}}},
      {v | WS_BORDER | WS_THICKFRAME | kAllBoxes,
       SW_SHOWMAXIMIZED,
       {{SC_RESTORE, true}, {SC_MOVE, false}, {SC_SIZE, false}, {SC_MINIMIZE, true}, {SC_MAXIMIZE, true}}},
      {v | WS_THICKFRAME | WS_SYSMENU,
       SW_SHOWNORMAL,
       {{SC_RESTORE, false}, {SC_MOVE, false}, {SC_SIZE, true}, {SC_MINIMIZE, false}, {SC_MAXIMIZE, false}}},
      {v | WS_BORDER | WS_SYSMENU | WS_MAXIMIZEBOX,
       SW_SHOWNORMAL,
       {{SC_RESTORE, false}, {SC_MOVE, true}, {SC_SIZE, false}, {SC_MINIMIZE, false}, {SC_MAXIMIZE, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.style) + " show " + std::to_string(c.show));
    HWND w = make(c.style);
    ShowWindow(w, c.show);
    h.pump();
    int shown = 0;
    h.on_popup_menu([&](const plat::testing::MenuSnapshot& m) {
      ++shown;
      for (const auto& [id, on] : c.enabled) {
        bool found = false;
        for (const auto& item : m.items)
          if (item.id == id) {
            found = true;
            EXPECT_EQ((item.state & MF_GRAYED) == 0, on) << std::hex << id;
          }
        EXPECT_TRUE(found) << std::hex << id;
      }
      return plat::testing::kMenuCancel;
    });
    SetActiveWindow(w);
    h.key(VK_SPACE, plat::testing::Alt);
    h.pump();
    EXPECT_EQ(shown, 1);
    DestroyWindow(w);
  }
}

TEST_F(SmallCaptionTest, SystemMenuCommandsReachTheWindow) {
  HWND w = make(kSmallCaptionHorizontal | WS_BORDER | WS_THICKFRAME | kAllBoxes);
  RECT box;
  ASSERT_TRUE(sc::GetSmallSysMenuBoxRect(w, &box));
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  POINT menuAt{};
  h.on_popup_menu([&](const plat::testing::MenuSnapshot& m) {
    RECT first;
    EXPECT_TRUE(w16x::GetTrackedItemRect(m.menu, 0, &first));
    menuAt = POINT{int16_t(first.left - 1), int16_t(first.top - 1)};
    return m.id_of("Minimize");
  });
  clickScreen(centre(box));
  EXPECT_TRUE(IsIconic(w));
  // The popup opens just below the bar, at the client area's left edge.
  EXPECT_EQ(menuAt.x, origin.x);
  EXPECT_EQ(menuAt.y, origin.y - 1);
  // A command of the small menu sent as WM_COMMAND arrives as WM_SYSCOMMAND.
  ShowWindow(w, SW_RESTORE);
  h.pump();
  SendMessage(w, WM_COMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(IsWindow(w));  // posted, not yet handled
  h.pump();
  EXPECT_FALSE(IsWindow(w));
}

TEST_F(SmallCaptionTest, BoxClicksOpenTheMenuOnceAndADoubleClickCloses) {
  HWND w = make(kSmallCaptionVertical | WS_BORDER | kAllBoxes);
  RECT box, client = clientOnScreen(w);
  ASSERT_TRUE(sc::GetSmallSysMenuBoxRect(w, &box));
  int shown = 0;
  h.on_popup_menu([&](const plat::testing::MenuSnapshot&) { return ++shown, plat::testing::kMenuCancel; },
                  plat::testing::Answer::Always);
  clickScreen(centre(box));
  EXPECT_EQ(shown, 1);
  h.advance(1000);           // no double click
  clickScreen(centre(box));  // right after the menu closed: not again
  EXPECT_EQ(shown, 1);
  h.advance(1000);
  clickScreen(centre(box));
  EXPECT_EQ(shown, 2);
  h.mouse_move(centre(client));  // leaving the box forgets the click
  h.pump();
  h.advance(1000);
  clickScreen(centre(box));
  EXPECT_EQ(shown, 3);
  SendMessage(w, WM_NCLBUTTONDBLCLK, HTSYSMENU, MAKELPARAM(WORD(box.left + 2), WORD(box.top + 2)));
  EXPECT_FALSE(IsWindow(w));
}

TEST_F(SmallCaptionTest, KeysOpenOnlyTheSmallMenu) {
  HWND w = make(kSmallCaptionHorizontal | WS_BORDER | kAllBoxes);
  SetActiveWindow(w);
  int shown = 0;
  h.on_popup_menu([&](const plat::testing::MenuSnapshot&) { return ++shown, plat::testing::kMenuCancel; },
                  plat::testing::Answer::Always);
  h.key(VK_MENU);  // Alt alone would enter the standard system menu
  h.key('X', plat::testing::Alt);
  h.pump();
  EXPECT_EQ(shown, 0);
  EXPECT_TRUE(GetWindowLong(w, GWL_STYLE) & WS_SYSMENU);
  h.key(VK_SPACE, plat::testing::Alt);
  h.pump();
  EXPECT_EQ(shown, 1);
}

TEST_F(SmallCaptionTest, CaptionButtonsActOnReleaseInside) {
  HWND w = make(kSmallCaptionVertical | WS_BORDER | WS_THICKFRAME | kAllBoxes);
  RECT maximize, minimize;
  ASSERT_TRUE(sc::GetMaximizeBoxRect(w, &maximize));
  ASSERT_TRUE(sc::GetMinimizeBoxRect(w, &minimize));
  gdi::Surface before = h.crop(maximize);
  // Pressed and released outside: nothing happens and the button is drawn released again.
  h.drag_screen(centre(maximize), POINT{int16_t(maximize.left + 100), centre(maximize).y});
  h.pump();
  EXPECT_FALSE(IsZoomed(w));
  gdi::Surface after = h.crop(maximize);
  EXPECT_TRUE(before.pixels == after.pixels);
  pressScreen(centre(maximize));
  EXPECT_TRUE(IsZoomed(w));
  // On a maximised window the same button restores.
  ASSERT_TRUE(sc::GetMaximizeBoxRect(w, &maximize));
  pressScreen(centre(maximize));
  EXPECT_FALSE(IsZoomed(w));
  ASSERT_TRUE(sc::GetMinimizeBoxRect(w, &minimize));
  pressScreen(centre(minimize));
  EXPECT_TRUE(IsIconic(w));
}

// Both orientations on a small screen, compared pixel by pixel with a picture checked by
// eye once (CORVANE_UPDATE_GOLDEN=1 writes it again).
class SmallCaptionGolden : public SmallCaptionTest {
 protected:
  SmallCaptionGolden() : SmallCaptionTest({.screen = {320, 200}}) {}
};

TEST_F(SmallCaptionGolden, BothOrientations) {
  HWND vertical =
      make(kSmallCaptionVertical | WS_BORDER | WS_THICKFRAME | kAllBoxes, {10, 10, 130, 190}, "Tools");
  sc::SetSmallCaptionSize(vertical, 17);
  HWND horizontal = make(kSmallCaptionHorizontal | WS_BORDER | kAllBoxes, {150, 20, 310, 120}, "Menu");
  sc::SetSmallCaptionSize(horizontal, 13);
  HWND big = make(kSmallCaptionHorizontal | WS_BORDER | kAllBoxes, {150, 130, 310, 190}, "Big");
  sc::SetSmallCaptionSize(big, 23);
  for (HWND w : {vertical, horizontal, big}) redraw(w);
  SetActiveWindow(vertical);
  h.pump();
  std::string golden = std::string(CORVANE_TEST_DATA) + "/small_captions.png";
  EXPECT_EQ(h.compare_png(golden), 0) << "compare with " << golden;
}

}  // namespace
