// Text with the metric font: pinned metrics, extents, the DrawText table (flags x text x
// rectangle -> height, calc rectangle, ink box), the TabbedTextOut table, ExtTextOut
// opaque and clipped, alignment and rotated text bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <random>

#include "canvas.h"
#include "platform/gdi/fonts.h"

using namespace w16;
using gditest::Canvas;

namespace {

HFONT sansFont(int height = -11, int escapement = 0) {
  return CreateFont(height, 0, escapement, escapement, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0,
                    VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
}

struct Ink {
  int left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const Ink&, const Ink&) = default;
};
std::ostream& operator<<(std::ostream& o, const Ink& i) {
  return o << "{" << i.left << "," << i.top << "," << i.right << "," << i.bottom << "}";
}

// Bounding box of the black pixels; empty when there are none.
Ink inkBox(const Canvas& c) {
  Ink box{1 << 20, 1 << 20, -1, -1};
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      if (GetPixel(c.dc, x, y) == 0) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
  if (box.right < 0) return Ink{};
  return box;
}

// A canvas with the font selected, black text, transparent background.
struct TextCanvas : Canvas {
  HFONT font, old;
  TextCanvas(int w, int h, HFONT f) : Canvas(w, h), font(f) {
    old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
  }
  ~TextCanvas() {
    SelectObject(dc, old);
    DeleteObject(font);
  }
};

TEST(TextMetrics, PinnedMetricFontValues) {
  struct Case {
    const char* name;
    HFONT font;
    bool stock;
    int height, ascent, average, weight;
    bool fixed;
    BYTE charset;
  };
  const Case cases[] = {
      {"system", GetStockObject(SYSTEM_FONT).as<HFONT>(), true, 16, 13, 8, 700, false, ANSI_CHARSET},
      {"MS Sans Serif 8pt", sansFont(-11), false, 13, 10, 6, 400, false, ANSI_CHARSET},
      {"MS Sans Serif cell 13", sansFont(13), false, 13, 10, 6, 400, false, ANSI_CHARSET},
      {"OEM fixed", GetStockObject(OEM_FIXED_FONT).as<HFONT>(), true, 12, 10, 8, 400, true, OEM_CHARSET},
      {"Courier New", CreateFont(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Courier New"), false, 13, 10,
       7, 700, true, ANSI_CHARSET},
      {"unknown fixed pitch", CreateFont(-11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, FIXED_PITCH, "NoSuchFace"),
       false, 13, 10, 7, 400, true, ANSI_CHARSET},
  };
  for (const Case& c : cases) {
    Canvas canvas(1, 1);
    HFONT old = SelectObject(canvas.dc, c.font);
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(canvas.dc, &tm)) << c.name;
    EXPECT_EQ(tm.tmHeight, c.height) << c.name;
    EXPECT_EQ(tm.tmAscent, c.ascent) << c.name;
    EXPECT_EQ(tm.tmDescent, c.height - c.ascent) << c.name;
    EXPECT_EQ(tm.tmAveCharWidth, c.average) << c.name;
    EXPECT_EQ(tm.tmWeight, c.weight) << c.name;
    EXPECT_EQ((tm.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0, c.fixed) << c.name << ": bit 0 set = variable";
    EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_TRUETYPE) << c.name;
    EXPECT_EQ(tm.tmCharSet, c.charset) << c.name;
    SelectObject(canvas.dc, old);
    if (!c.stock) {
      EXPECT_TRUE(DeleteObject(c.font));
    }
  }
}

TEST(TextMetrics, FontMapperChoosesFamiliesAndHeights) {
  struct Case {
    const char* face;
    int16_t height;
    BYTE pitchAndFamily, charSet;
    int16_t weight;
    backend::FontFamily family;
    int em, resultWeight;
    bool oem;
  };
  using F = backend::FontFamily;
  const Case cases[] = {
      {"Helv", -11, 0, 0, 0, F::Sans, 11, 400, false},
      {"times new roman", 20, 0, 0, 0, F::Serif, 17, 400, false},  // cell 20 = em 17 + leading 3
      {"Courier", -12, 0, 0, 650, F::Mono, 12, 700, false},        // weight 600 and up: bold
      {"Unknown", -12, FF_ROMAN, 0, 0, F::Serif, 12, 400, false},
      {"Unknown", -12, FF_MODERN, 0, 0, F::Mono, 12, 400, false},
      {"Unknown", -12, VARIABLE_PITCH, 0, 0, F::Sans, 12, 400, false},
      {"Arial", -12, 0, OEM_CHARSET, 0, F::Mono, 12, 400, true},
      {"System", 0, 0, 0, 0, F::Sans, 14, 700, false},  // 16-pixel bold cell
      {"", 0, 0, 0, 0, F::Sans, 11, 400, false},
      {"Arial", -30000, 0, 0, 0, F::Sans, 1024, 400, false},  // limited to a screen's height
  };
  for (const Case& c : cases) {
    LOGFONT lf;
    lf.lfHeight = c.height;
    lf.lfWeight = c.weight;
    lf.lfPitchAndFamily = c.pitchAndFamily;
    lf.lfCharSet = c.charSet;
    std::strncpy(lf.lfFaceName, c.face, LF_FACESIZE - 1);
    backend::FontRequest r = gdi::mapLogFont(lf);
    EXPECT_EQ(r.family, c.family) << c.face;
    EXPECT_EQ(r.pixelHeight, c.em) << c.face;
    EXPECT_EQ(r.weight, c.resultWeight) << c.face;
    EXPECT_EQ(r.oem, c.oem) << c.face;
  }
  // Host-file aliases come first.
  LOGFONT lf;
  std::strcpy(lf.lfFaceName, "Arial");
  gdi::setFaceAlias("ARIAL", backend::FontFamily::Serif);
  EXPECT_EQ(gdi::mapLogFont(lf).family, backend::FontFamily::Serif);
  gdi::clearFaceAliases();
  EXPECT_EQ(gdi::mapLogFont(lf).family, backend::FontFamily::Sans);
  // As the host file's [fonts] section gives them; a bad family changes nothing.
  EXPECT_EQ(gdi::setFaceAliases({{"Arial", "Mono"}, {"Roman", "serif"}}), "");
  EXPECT_EQ(gdi::mapLogFont(lf).family, backend::FontFamily::Mono);
  EXPECT_EQ(gdi::setFaceAliases({{"Arial", "sans"}, {"Script", "cursive"}}),
            "font alias Script names 'cursive', not sans, serif, mono or a family of those");
  EXPECT_EQ(gdi::mapLogFont(lf).family, backend::FontFamily::Mono);
  // Host family names stand for their kind.
  struct Named {
    const char* family;
    backend::FontFamily kind;
  } named[] = {{"Liberation Serif", backend::FontFamily::Serif},
               {"DejaVu Sans Mono", backend::FontFamily::Mono},
               {"Courier New", backend::FontFamily::Mono},
               {"Liberation Sans", backend::FontFamily::Sans}};
  for (const Named& n : named) {
    EXPECT_EQ(gdi::setFaceAliases({{"Arial", n.family}}), "") << n.family;
    EXPECT_EQ(gdi::mapLogFont(lf).family, n.kind) << n.family;
  }
  EXPECT_EQ(gdi::setFaceAliases({}), "");
  EXPECT_EQ(gdi::mapLogFont(lf).family, backend::FontFamily::Sans);
}

TEST(TextMetrics, ExtentsFaceAndAverageOfTheLetters) {
  TextCanvas c(1, 1, sansFont());
  const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  DWORD ext = GetTextExtent(c.dc, letters, 52);
  EXPECT_EQ(LOWORD(ext) / 52, 6);  // what GetAvgCharWidth of the UI helpers computes
  EXPECT_EQ(HIWORD(ext), 13);
  EXPECT_EQ(LOWORD(GetTextExtent(c.dc, "Wil", 3)), 9 + 3 + 3);  // width classes: wide, narrow
  EXPECT_EQ(GetTextExtent(c.dc, "", 0), DWORD(MAKELONG(0, 13)));
  int16_t widths[3];
  ASSERT_TRUE(GetCharWidth(c.dc, 'h', 'j', widths));
  EXPECT_EQ(widths[0], 6);
  EXPECT_EQ(widths[1], 3);
  char face[8];
  EXPECT_EQ(GetTextFace(c.dc, sizeof face, face), 7);  // truncated to the buffer
  EXPECT_STREQ(face, "MS Sans");
  // The OEM font has glyphs from tmFirstChar 1 (the CP437 symbols): every cell is as wide as the others.
  TextCanvas oem(40, 12, CreateFont(12, 0, 0, 0, 0, 0, 0, 0, OEM_CHARSET, 0, 0, 0, FIXED_PITCH, "Terminal"));
  TEXTMETRIC tm;
  ASSERT_TRUE(GetTextMetrics(oem.dc, &tm));
  int16_t cells[4];
  ASSERT_TRUE(GetCharWidth(oem.dc, tm.tmFirstChar, tm.tmFirstChar + 3, cells));
  EXPECT_EQ((std::vector<int16_t>(cells, cells + 4)), std::vector<int16_t>(4, tm.tmAveCharWidth));
  EXPECT_EQ(LOWORD(GetTextExtent(oem.dc, "\x10\xA0\xDB", 3)), 3 * tm.tmAveCharWidth);
  TextOut(oem.dc, 0, 0, "\x10\xA0", 2);  // a symbol and an accented letter, both drawn
  EXPECT_EQ(GetPixel(oem.dc, 2, 5), COLORREF(0));
  EXPECT_EQ(GetPixel(oem.dc, tm.tmAveCharWidth + 2, 5), COLORREF(0));
  LOGFONT lf;
  ASSERT_EQ(GetObject(c.font, sizeof lf, &lf), int(sizeof lf));
  EXPECT_EQ(lf.lfHeight, -11);
  EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
}

TEST(DrawTextTable, FlagsTextAndRectangle) {
  struct Case {
    const char* text;
    UINT format;
    RECT rect;
    int height;  // returned
    Ink ink;     // drawn pixels, or the calc rectangle (left, top, right, bottom) with DT_CALCRECT
  };
  const UINT S = DT_SINGLELINE;
  const Case cases[] = {
      // Measuring.
      {"Hello", DT_CALCRECT | S, {0, 0, 100, 50}, 13, {0, 0, 24, 13}},
      {"one two three", DT_CALCRECT | DT_WORDBREAK, {0, 0, 50, 5}, 26, {0, 0, 50, 26}},
      {"abcdefghij klm", DT_CALCRECT | DT_WORDBREAK, {0, 0, 30, 5}, 26, {0, 0, 30, 26}},
      {"a\r\nbcd\nef", DT_CALCRECT, {0, 0, 100, 5}, 39, {0, 0, 18, 39}},
      {"a\r\nb", DT_CALCRECT | S, {0, 0, 100, 5}, 13, {0, 0, 12, 13}},
      {"&File", DT_CALCRECT | S, {0, 0, 100, 5}, 13, {0, 0, 18, 13}},
      {"a&&b", DT_CALCRECT | S, {0, 0, 100, 5}, 13, {0, 0, 18, 13}},
      {"&File", DT_CALCRECT | S | DT_NOPREFIX, {0, 0, 100, 5}, 13, {0, 0, 24, 13}},
      {"a\tb", DT_CALCRECT | S | DT_EXPANDTABS, {0, 0, 100, 5}, 13, {0, 0, 54, 13}},
      {"a\tb",
       S | DT_EXPANDTABS | DT_TABSTOP | (4 << 8),
       {0, 0, 100, 13},
       13,
       {0, 2, 29, 10}},  // 4-char tabs
      {"a\tb", DT_CALCRECT | S, {0, 0, 100, 5}, 13, {0, 0, 12, 13}},
      {"", DT_CALCRECT | S, {5, 5, 100, 50}, 13, {5, 5, 5, 18}},
      // Drawing: ink box of the box glyphs (rows 2-9 of each 13-pixel line).
      {"ab", DT_LEFT | S, {0, 0, 40, 13}, 13, {0, 2, 11, 10}},
      {"ab", DT_CENTER | S, {0, 0, 40, 13}, 13, {14, 2, 25, 10}},
      {"ab", DT_RIGHT | S, {0, 0, 40, 13}, 13, {28, 2, 39, 10}},
      {"x", DT_VCENTER | S, {0, 0, 40, 33}, 13, {0, 12, 5, 20}},
      {"x", DT_BOTTOM | S, {0, 0, 40, 33}, 13, {0, 22, 5, 30}},
      {"x", DT_VCENTER, {0, 0, 40, 33}, 13, {0, 2, 5, 10}},  // VCENTER needs SINGLELINE
      {"one two three", DT_WORDBREAK | DT_CENTER, {0, 0, 50, 40}, 26, {2, 2, 46, 23}},
      {"one two three", DT_WORDBREAK | DT_VCENTER | DT_CENTER, {0, 0, 50, 40}, 26, {2, 2, 46, 23}},
      {"abcdefghij", S, {0, 0, 20, 13}, 13, {0, 2, 20, 10}},  // clipped to the rectangle
      {"abcdefghij", S | DT_NOCLIP, {0, 0, 20, 13}, 13, {0, 2, 53, 10}},
      {"&ab", S, {0, 0, 40, 13}, 13, {0, 2, 11, 12}},  // underline under 'a' on row 11
      {"a\r\nb", 0, {0, 0, 40, 40}, 26, {0, 2, 5, 23}},
  };
  for (const Case& c : cases) {
    TextCanvas canvas(64, 40, sansFont());
    RECT r = c.rect;
    int h = DrawText(canvas.dc, c.text, -1, &r, c.format);
    EXPECT_EQ(h, c.height) << '"' << c.text << "\" " << std::hex << c.format;
    bool calc = (c.format & DT_CALCRECT) && !(c.format & DT_TABSTOP);  // with DT_TABSTOP bit 10 is tab size
    if (calc) {
      EXPECT_EQ((Ink{r.left, r.top, r.right, r.bottom}), c.ink)
          << '"' << c.text << "\" " << std::hex << c.format;
      EXPECT_EQ(canvas.count(0), 0) << "DT_CALCRECT draws nothing";
    } else {
      EXPECT_EQ(inkBox(canvas), c.ink) << '"' << c.text << "\" " << std::hex << c.format;
    }
  }
}

TEST(DrawTextTable, RandomTextsMeasureAsTheyDrawAndStayInTheirRectangle) {
  std::mt19937 rng(11);
  const char alphabet[] = "aaaa  bbbW.i&\t\r\n";
  const UINT flagChoices[] = {0,
                              DT_SINGLELINE,
                              DT_WORDBREAK,
                              DT_EXPANDTABS,
                              DT_CENTER,
                              DT_RIGHT,
                              DT_NOPREFIX,
                              DT_VCENTER | DT_SINGLELINE,
                              DT_BOTTOM | DT_SINGLELINE};
  for (int round = 0; round < 300; ++round) {
    std::string text;
    for (int n = int(rng() % 40); n > 0; --n) text += alphabet[rng() % (sizeof alphabet - 1)];
    UINT flags = 0;
    for (int k = 0; k < 3; ++k) flags |= flagChoices[rng() % std::size(flagChoices)];
    RECT r{int16_t(rng() % 10), int16_t(rng() % 10), int16_t(10 + rng() % 50), int16_t(10 + rng() % 30)};
    TextCanvas canvas(64, 48, sansFont());
    RECT calc = r;
    int measured = DrawText(canvas.dc, text.c_str(), -1, &calc, flags | DT_CALCRECT);
    EXPECT_EQ(measured % 13, 0) << text;
    EXPECT_EQ(calc.bottom - calc.top, measured) << text;
    RECT draw = r;
    EXPECT_EQ(DrawText(canvas.dc, text.c_str(), -1, &draw, flags), measured) << text;
    Ink ink = inkBox(canvas);
    if (ink.right > 0) {
      EXPECT_GE(ink.left, r.left) << text;
      EXPECT_GE(ink.top, r.top) << text;
      EXPECT_LE(ink.right, r.right) << text;
      EXPECT_LE(ink.bottom, r.bottom) << text;
    }
  }
}

TEST(DrawTextTable, PrefixUnderlinesOnlyTheMarkedCharacter) {
  TextCanvas canvas(40, 13, sansFont());
  RECT r{0, 0, 40, 13};
  DrawText(canvas.dc, "&ab", 3, &r, DT_SINGLELINE);
  EXPECT_EQ(GetPixel(canvas.dc, 5, 11), COLORREF(0));
  EXPECT_EQ(GetPixel(canvas.dc, 6, 11), COLORREF(0xFFFFFF));
  EXPECT_EQ(DrawText(canvas.dc, nullptr, 3, &r, 0), 0);
}

TEST(TabbedText, StopsFromTheOriginArgument) {
  struct Case {
    const char* text;
    int x, origin;
    std::vector<int16_t> tabs;
    int width;
  };
  const Case cases[] = {
      {"a\tb", 0, 0, {}, 54},    // none: every 8 average characters
      {"a\tb", 0, 0, {20}, 26},  // one: every n pixels
      {"aaaa\tb", 0, 0, {20}, 46},
      {"a\tb\tc", 0, 0, {10, 30}, 36},     // several: those positions
      {"a\tb\tc\td", 0, 0, {10, 30}, 48},  // past the last stop: a blank's width
      {"a\tb", 5, 0, {20}, 21},            // stops measured from the origin, not from x
      {"a\tb", 5, 5, {20}, 26},
  };
  for (const Case& c : cases) {
    TextCanvas canvas(80, 13, sansFont());
    const int16_t* tabs = c.tabs.empty() ? nullptr : c.tabs.data();
    int n = int(std::strlen(c.text));
    LONG r = TabbedTextOut(canvas.dc, c.x, 0, c.text, n, int(c.tabs.size()), tabs, c.origin);
    EXPECT_EQ(LOWORD(r), c.width) << c.text << " x=" << c.x;
    EXPECT_EQ(HIWORD(r), 13);
    EXPECT_EQ(inkBox(canvas).right, c.x + c.width - 1) << c.text << " x=" << c.x;
    if (c.x == c.origin) {
      EXPECT_EQ(LOWORD(GetTabbedTextExtent(canvas.dc, c.text, n, int(c.tabs.size()), tabs)), c.width)
          << c.text;
    }
  }
}

TEST(TextOutput, OpaqueClippedAlignedAndRotated) {
  struct Case {
    const char* name;
    int escapement;
    UINT align;
    int x, y;
    Ink ink;
  };
  const Case cases[] = {
      {"top left", 0, TA_TOP | TA_LEFT, 3, 4, {3, 6, 14, 14}},
      {"baseline", 0, TA_BASELINE, 3, 14, {3, 6, 14, 14}},
      {"bottom right", 0, TA_BOTTOM | TA_RIGHT, 15, 17, {3, 6, 14, 14}},
      {"centre", 0, TA_CENTER, 9, 4, {3, 6, 14, 14}},
      {"rotated 90", 900, 0, 20, 30, {22, 19, 30, 30}},
      {"rotated 270", 2700, 0, 20, 30, {10, 30, 18, 41}},
  };
  for (const Case& c : cases) {
    TextCanvas canvas(48, 48, sansFont(-11, c.escapement));
    SetTextAlign(canvas.dc, c.align);
    EXPECT_TRUE(TextOut(canvas.dc, c.x, c.y, "ab", 2));
    EXPECT_EQ(inkBox(canvas), c.ink) << c.name;
  }
  {
    TextCanvas cp(48, 20, sansFont());
    SetTextAlign(cp.dc, TA_UPDATECP);
    MoveTo(cp.dc, 3, 4);
    TextOut(cp.dc, 40, 40, "ab", 2);  // x and y are ignored: the current position is used
    TextOut(cp.dc, 0, 0, "ab", 2);
    EXPECT_EQ(inkBox(cp), (Ink{3, 6, 26, 14}));
    EXPECT_EQ(GetCurrentPosition(cp.dc), DWORD(MAKELONG(27, 4)));
  }
  {
    TextCanvas underlined(48, 20, CreateFont(-11, 0, 0, 0, 0, 0, TRUE, 0, 0, 0, 0, 0, 0, "MS Sans Serif"));
    TextOut(underlined.dc, 3, 4, "ab", 2);
    EXPECT_EQ(inkBox(underlined), (Ink{3, 6, 15, 16})) << "the rule spans both cells on row 11 of the cell";
  }
  // Opaque background fills the character cells; ETO_OPAQUE fills the rectangle; ETO_CLIPPED clips.
  TextCanvas canvas(30, 15, sansFont());
  SetBkMode(canvas.dc, OPAQUE);
  SetBkColor(canvas.dc, 0x0000FF);
  TextOut(canvas.dc, 0, 0, "a", 1);
  EXPECT_EQ(canvas.count(0x0000FF) + canvas.count(0), 6 * 13);
  SetBkMode(canvas.dc, TRANSPARENT);
  SetBkColor(canvas.dc, 0x00FF00);
  RECT r{10, 0, 18, 13};
  ExtTextOut(canvas.dc, 10, 0, ETO_OPAQUE | ETO_CLIPPED, &r, "abc", 3, nullptr);
  EXPECT_EQ(GetPixel(canvas.dc, 10, 0), COLORREF(0x00FF00));
  EXPECT_EQ(GetPixel(canvas.dc, 16, 5), COLORREF(0x000000));  // 'b' starts at 16
  EXPECT_EQ(GetPixel(canvas.dc, 18, 5), COLORREF(0xFFFFFF));  // clipped at the right
  int16_t dx[2] = {10, 10};
  ExtTextOut(canvas.dc, 0, 0, 0, nullptr, "xy", 2, dx);      // explicit advances
  EXPECT_EQ(GetPixel(canvas.dc, 5, 5), COLORREF(0x0000FF));  // the opaque cell of the first 'a'
  EXPECT_EQ(GetPixel(canvas.dc, 6, 5), COLORREF(0xFFFFFF));  // 'y' is not at its natural advance
  EXPECT_EQ(GetPixel(canvas.dc, 10, 5), COLORREF(0));        // but at dx[0]
}

}  // namespace
