// Object painting on the headless back end: every look with every border through the
// recording DC, default sizes, the caption's one-line and wrapped forms, images shown as
// they are or scaled, the object window's paint from its desktop entry with the entry
// getters, and the preview for ordinary, empty and negative boxes.
#include "menus/painting.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "p3/p3.h"
#include "picture_files.h"
#include "platform/gdi/surface.h"
#include "platform/p3/p3_testing.h"
#include "shell/caches.h"
#include "shell/globals.h"
#include "shell/instance.h"
#include "shell/tests/shell_fixture.h"
#include "win16/gdi.h"
#include "win16/user.h"

namespace corvane::menus {
namespace {

using namespace w16;

constexpr COLORREF kWhite = 0xFFFFFF, kGrey = 0x808080, kBlack = 0;
constexpr int kWidth = 120, kHeight = 80;

using testing::BmpFile;

class Painting : public shell::testing::ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    shell::GlobalState& g = shell::globals();
    g.highlightPen = CreatePen(PS_SOLID, 1, kWhite);
    g.shadowPen = CreatePen(PS_SOLID, 1, kGrey);
    dc = CreateCompatibleDC(HDC());
    bitmap = CreateBitmap(400, 300, 1, 32, nullptr);
    oldBitmap = SelectObject(dc, bitmap);
    recorder.watchDC(dc);
    brush = CreateSolidBrush(0x00A0B0C0);
    std::vector<BYTE> andMask(32 * 4, 0), xorMask(32 * 32 * 4, 0x40);
    icon = CreateIcon(HINSTANCE(), 32, 32, 1, 32, andMask.data(), xorMask.data());
    units = GetDialogUnits();
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "PaintHost";
    RegisterClass(&wc);
    ASSERT_EQ(shell::InitIconCache(1), 1);
    ASSERT_EQ(shell::InitImageCache(1), 1);
    // Every icon file reads as a plain 32 x 32 icon.
    shell::pictureLoader().readIcon = [](const char*) {
      std::vector<BYTE> andMask(32 * 4, 0), xorMask(32 * 32 * 4, 0x60);
      return CreateIcon(HINSTANCE(), 32, 32, 1, 32, andMask.data(), xorMask.data());
    };
  }
  void TearDown() override {
    (void)shell::InitIconCache(0);
    (void)shell::InitImageCache(0);
    shell::resetPictureLoader();
    UnregisterClass("PaintHost", HINSTANCE());
    shell::globals().currentDesktop.reset();
    DestroyIcon(icon);
    DeleteObject(brush);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ShellFixture::TearDown();
  }

  // A plain top-level window (a parent for `parent`).
  static HWND host(int x, int y, int width, int height, HWND parent = HWND(), int id = 0) {
    return CreateWindow(parent ? "STATIC" : "PaintHost", "", (parent ? WS_CHILD : WS_POPUP) | WS_VISIBLE, x,
                        y, width, height, parent, HMENU(id), HINSTANCE(), nullptr);
  }

  // The captions drawn (measuring calls left out).
  std::vector<gdi::RecordedCall> drawnTexts() {
    std::vector<gdi::RecordedCall> out;
    for (const gdi::RecordedCall& call : recorder.texts())
      if (!(call.args[4] & DT_CALCRECT)) out.push_back(call);
    return out;
  }
  static RECT rectOf(const gdi::RecordedCall& call) {
    RECT r;
    SetRect(&r, call.args[0], call.args[1], call.args[2], call.args[3]);
    return r;
  }

  // What the lines show along the rectangle's edges: the colour of every row (column) on
  // which a horizontal (vertical) line at least half the rectangle long was drawn last.
  struct Edges {
    std::map<int, COLORREF> rows, columns;
    bool operator==(const Edges&) const = default;
  };
  Edges edges(int width = kWidth, int height = kHeight) {
    Edges out;
    for (const gdi::RecordedCall& call : recorder.lines()) {
      const int x1 = call.args[0], y1 = call.args[1], x2 = call.args[2], y2 = call.args[3];
      if (y1 == y2 && std::abs(x2 - x1) >= width / 2) out.rows[y1] = call.penColor;
      if (x1 == x2 && std::abs(y2 - y1) >= height / 2) out.columns[x1] = call.penColor;
    }
    return out;
  }

  HDC dc;
  HBITMAP bitmap, oldBitmap;
  HBRUSH brush;
  HICON icon;
  DialogUnits units;
  gdi::GdiRecorder recorder;
};

// The whole style word decides by its first look bit, in the table's order.
TEST_F(Painting, DefaultSizesOfEachLook) {
  const int iconWidth = GetSystemMetrics(SM_CXICON), iconHeight = GetSystemMetrics(SM_CYICON);
  struct Case {
    uint16_t style;
    int width, height;
  };
  const Case cases[] = {
      {kLookText, units.x(75), units.y(22)},
      {kLookTextIcon, units.x(75), units.y(22)},
      {kLookEnhancedButton, units.x(36), units.y(37)},
      {kLookStandardButton, units.x(22), units.y(22)},
      {kLookWindowsIcon, iconWidth + 4, iconHeight + 4},
      {kLookGraphics, units.x(65), units.y(60)},
      {kLookGraphics | kLookStandardButton | kBorderDouble, units.x(22), units.y(22)},
      {kLookWindowsIcon | kLookGraphics, iconWidth + 4, iconHeight + 4},
      {kBorderPlain | kBorderWide, 0, 0},
      {0, 0, 0},
  };
  for (const Case& c : cases) {
    const ObjectSize size = GetObjectDefSize(c.style);
    EXPECT_EQ(size.width, c.width) << std::hex << c.style;
    EXPECT_EQ(size.height, c.height) << std::hex << c.style;
  }
  EXPECT_GT(units.x(75), 75);  // the units are those of the system font, not pixels
}

// Every look with every border: the fill, the border's edges, and nothing else on them.
TEST_F(Painting, EachLookDrawsEachBorder) {
  const auto rows = [](std::map<int, COLORREF> m) { return m; };
  struct Border {
    uint16_t bit;
    Edges expected;
  };
  const int r = kWidth - 1, b = kHeight - 1;
  const Border borders[] = {
      {0, {}},
      {kBorderPlain, {rows({{0, kWhite}, {b, kGrey}}), rows({{0, kWhite}, {r, kGrey}})}},
      {kBorder3D,
       {rows({{0, kWhite}, {3, kWhite}, {b - 3, kGrey}, {b, kGrey}}),
        rows({{0, kWhite}, {3, kWhite}, {r - 3, kGrey}, {r, kGrey}})}},
      // A second edge inside by one border and the width, its pens exchanged.
      {kBorderWide,
       {rows({{0, kWhite}, {5, kGrey}, {b - 5, kWhite}, {b, kGrey}}),
        rows({{0, kWhite}, {5, kGrey}, {r - 5, kWhite}, {r, kGrey}})}},
      // A raised bevel four lines wide, framed by a shadow and black edge.
      {kBorderDouble,
       {rows({{0, kGrey},
              {1, kWhite},
              {2, kWhite},
              {3, kWhite},
              {b - 3, kGrey},
              {b - 2, kGrey},
              {b - 1, kGrey},
              {b, kBlack}}),
        rows({{0, kGrey},
              {1, kWhite},
              {2, kWhite},
              {3, kWhite},
              {r - 3, kGrey},
              {r - 2, kGrey},
              {r - 1, kGrey},
              {r, kBlack}})}},
  };
  ASSERT_TRUE(h.write_file("F:\\PIC.BMP", BmpFile(kWidth, kHeight, 0x336699)));
  const p3::HIMAGE picture = p3::READIMAGEFILE("F:\\PIC.BMP");
  ASSERT_TRUE(picture);
  const RECT rect{0, 0, kWidth, kHeight};
  const HFONT font = HFONT(GetStockObject(ANSI_VAR_FONT).value);
  for (const uint16_t look : {kLookText, kLookTextIcon, kLookEnhancedButton, kLookStandardButton,
                              kLookWindowsIcon, kLookGraphics}) {
    for (const Border& border : borders) {
      const uint16_t style = look | border.bit;
      recorder.clear();
      switch (look) {
        case kLookText:
          DrawTextLook(dc, rect, "Mail", style, brush, font, 0xFF, 0xFF00);
          break;
        case kLookTextIcon:
          DrawTextIconLook(dc, rect, "Mail", style, brush, font, 0xFF, 0xFF00, icon);
          break;
        case kLookEnhancedButton:
          DrawButtonLook(dc, rect, "Mail", style, brush, font, 0xFF, 0xFF00, icon);
          break;
        case kLookStandardButton:
          DrawObjectIcon(dc, rect, style, brush, icon);
          break;
        case kLookWindowsIcon:
          DrawWindowsIconLook(dc, rect, "Mail", style, brush, font, 0xFF, 0xFF00, icon);
          break;
        default:
          DrawObjectImage(dc, rect, style, brush, picture);
          break;
      }
      SCOPED_TRACE(::testing::Message() << "style " << std::hex << style);
      EXPECT_EQ(edges(), border.expected);
      const auto fills = recorder.fills();
      if (look == kLookGraphics) {
        EXPECT_TRUE(fills.empty());
      } else {
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_EQ(fills[0].args, (std::vector<int>{0, 0, kWidth, kHeight}));
        EXPECT_EQ(fills[0].brush, "solid A0B0C0");
      }
      // The fill comes first, the border last.
      ASSERT_FALSE(recorder.calls().empty());
      if (look != kLookGraphics) {
        EXPECT_EQ(recorder.calls().front().op, "FillRect");
      }
      if (border.bit) {
        EXPECT_EQ(recorder.calls().back().op, "LineTo");
      }
    }
  }
  p3::DESTROYIMAGE(picture);
}

// Where each look puts its icon and caption in a 120 x 80 rectangle, and that the caption's
// colours, font and mode do not stay in the DC.
TEST_F(Painting, LooksPlaceTheirIconAndCaption) {
  const RECT rect{0, 0, kWidth, kHeight};
  const HFONT font = HFONT(GetStockObject(ANSI_VAR_FONT).value);
  const int buttonIconTop = 5 + units.y(2);
  struct Case {
    uint16_t look;
    std::vector<int> icon;     // x, y; empty: none
    std::vector<int> caption;  // the caption's rectangle; empty: none
  };
  const Case cases[] = {
      {kLookText, {}, {5, 5, 115, 75}},
      // (content height 70 - icon 32) / 2 = 19 in from the content's corner.
      {kLookTextIcon, {24, 24}, {61, 5, 115, 75}},
      {kLookEnhancedButton,
       {44, buttonIconTop},
       {5 - units.x(2), buttonIconTop + 37 - units.y(2), 115 + units.x(2), 75 + units.y(2)}},
      {kLookStandardButton, {44, 24}, {}},
      {kLookWindowsIcon, {2, 2}, {}},
  };
  SetTextColor(dc, 0x123456);
  SetBkColor(dc, 0x654321);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "look " << c.look);
    recorder.clear();
    switch (c.look) {
      case kLookText:
        DrawTextLook(dc, rect, "Mail", c.look, brush, font, 0xFF, 0xFF00);
        break;
      case kLookTextIcon:
        DrawTextIconLook(dc, rect, "Mail", c.look, brush, font, 0xFF, 0xFF00, icon);
        break;
      case kLookEnhancedButton:
        DrawButtonLook(dc, rect, "Mail", c.look, brush, font, 0xFF, 0xFF00, icon);
        break;
      case kLookStandardButton:
        DrawObjectIcon(dc, rect, c.look, brush, icon);
        break;
      default:
        DrawWindowsIconLook(dc, rect, "Mail", c.look, brush, font, 0xFF, 0xFF00, icon);
        break;
    }
    const auto icons = recorder.icons();
    if (c.icon.empty()) {
      EXPECT_TRUE(icons.empty());
    } else {
      ASSERT_EQ(icons.size(), 1u);
      EXPECT_EQ(std::vector<int>(icons[0].args.begin(), icons[0].args.begin() + 2), c.icon);
    }
    const auto texts = drawnTexts();
    if (c.caption.empty()) {
      EXPECT_TRUE(texts.empty());
    } else {
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_EQ(std::vector<int>(texts[0].args.begin(), texts[0].args.begin() + 4), c.caption);
      EXPECT_EQ(texts[0].text, "Mail");
      EXPECT_EQ(texts[0].textColor, 0xFFu);
      EXPECT_EQ(texts[0].bkMode, TRANSPARENT);
    }
    EXPECT_EQ(GetTextColor(dc), 0x123456u);
    EXPECT_EQ(GetBkColor(dc), 0x654321u);
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(SelectObject(dc, font), HFONT(GetStockObject(SYSTEM_FONT).value));
    SelectObject(dc, HFONT(GetStockObject(SYSTEM_FONT).value));
  }
  // An empty caption draws no text; no icon draws none; a 0 brush fills nothing.
  recorder.clear();
  DrawButtonLook(dc, rect, "", kLookEnhancedButton, HBRUSH(), font, 0, 0, HICON());
  EXPECT_TRUE(recorder.texts().empty());
  EXPECT_TRUE(recorder.icons().empty());
  EXPECT_TRUE(recorder.fills().empty());
}

TEST_F(Painting, CaptionOnOneLineOrWrappedAsABlockCutAtTheBottom) {
  TEXTMETRIC metrics;
  GetTextMetrics(dc, &metrics);
  const int line = metrics.tmHeight + metrics.tmExternalLeading;
  const RECT rect{10, 10, 110, 110};
  DrawWrappedText(dc, rect, "Mail");
  auto texts = drawnTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].args, (std::vector<int>{10, 10, 110, 110, int(DT_SINGLELINE | DT_VCENTER | DT_CENTER)}));

  // Three lines or so: a block of the measured size centred in the rectangle.
  const char* longer = "Quarterly sales figures by region";
  RECT measured = rect;
  DrawText(dc, longer, -1, &measured, DT_CALCRECT | DT_EXPANDTABS | DT_WORDBREAK);
  const int width = measured.right - measured.left, height = measured.bottom - measured.top;
  ASSERT_GT(height, line + 2);
  recorder.clear();
  DrawWrappedText(dc, rect, longer);
  texts = drawnTexts();
  ASSERT_EQ(texts.size(), 1u);
  const int left = 10 + (100 - width) / 2, top = 10 + (100 - height) / 2;
  EXPECT_EQ(texts[0].args, (std::vector<int>{left, top, left + width, top + height,
                                             int(DT_EXPANDTABS | DT_WORDBREAK | DT_CENTER)}));

  // Taller than the rectangle: it starts at the top and is cut at the bottom.
  RECT low;
  SetRect(&low, 10, 10, 110, 10 + line + line / 2);
  recorder.clear();
  DrawWrappedText(dc, low, longer);
  texts = drawnTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].args[1], low.top);
  EXPECT_EQ(texts[0].args[3], low.bottom);
}

// An image of the rectangle's size is shown as it is; any other is scaled to the whole
// rectangle through a copy destroyed at once; the border is drawn over it.
TEST_F(Painting, ImagesShownAsTheyAreOrScaledToTheWholeRectangle) {
  ASSERT_TRUE(h.write_file("F:\\SAME.BMP", BmpFile(kWidth, kHeight, 0x112233)));
  ASSERT_TRUE(h.write_file("F:\\SMALL.BMP", BmpFile(30, 20, 0x445566)));
  const p3::HIMAGE same = p3::READIMAGEFILE("F:\\SAME.BMP");
  const p3::HIMAGE small = p3::READIMAGEFILE("F:\\SMALL.BMP");
  ASSERT_TRUE(same && small);
  const size_t live = p3::liveImages();
  const RECT rect{0, 0, kWidth, kHeight};
  for (const p3::HIMAGE image : {same, small}) {
    recorder.clear();
    DrawObjectImage(dc, rect, kLookGraphics | kBorderPlain, brush, image);
    const auto shown = recorder.images();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].op, "DisplayImage");
    EXPECT_EQ(shown[0].args, (std::vector<int>{0, 0, 0, 0, kWidth, kHeight}));
    EXPECT_EQ(recorder.calls().back().op, "LineTo");
    EXPECT_EQ(p3::liveImages(), live);
  }
  // The scaled copy covers the whole rectangle in the small image's colour.
  EXPECT_EQ(GetPixel(dc, kWidth / 2, kHeight / 2), 0x665544u);
  EXPECT_EQ(GetPixel(dc, 1, 1), 0x665544u);
  // Without an image only the border.
  recorder.clear();
  DrawObjectImage(dc, rect, kLookGraphics | kBorderPlain, brush, p3::HIMAGE());
  EXPECT_TRUE(recorder.images().empty());
  EXPECT_EQ(edges().rows.size(), 2u);
  p3::DESTROYIMAGE(same);
  p3::DESTROYIMAGE(small);
}

// ---- entries of the current desktop ------------------------------------------------

class EntryPainting : public Painting {
 protected:
  void SetUp() override {
    Painting::SetUp();
    window = host(10, 10, kWidth, kHeight);
    ASSERT_TRUE(window);
    deskFont = CreateFontIndirect(&deskLogFont);
    deskBrush = CreateSolidBrush(0x00102030);
    entryBrush = CreateSolidBrush(0x00405060);
    shell::DesktopRecord desktop;
    desktop.id = "D31";
    desktop.textColour = 0x000000AA;
    desktop.background = 0x00BB0000;
    desktop.fontHandle = deskFont;
    desktop.brushHandle = deskBrush;
    shell::DesktopEntry entry;
    entry.id = "O31";
    entry.caption = "Mail";
    entry.picture = "F:\\MAIL.ICO";
    entry.style = kLookText | kBorderPlain;
    entry.textColour = 0x00CC00;
    entry.background = 0x00DD00;
    entry.brush = entryBrush;
    desktop.entries = {shell::DesktopEntry{}, entry};
    shell::globals().currentDesktop = desktop;
  }
  void TearDown() override {
    shell::globals().currentDesktop.reset();
    DestroyWindow(window);
    DeleteObject(deskFont);
    DeleteObject(deskBrush);
    DeleteObject(entryBrush);
    Painting::TearDown();
  }
  shell::DesktopEntry& entry() { return shell::globals().currentDesktop->entries[1]; }
  // Paints the window's entry through a DC of the window.
  gdi::GdiRecorder& paint(const ObjectWindowRecord* which) {
    gdi::GdiRecorder& calls = h.record(window);
    HDC windowDc = GetDC(window);
    PaintObjectWindow(window, windowDc, which);
    ReleaseDC(window, windowDc);
    return calls;
  }

  HWND window;
  LOGFONT deskLogFont{.lfHeight = -20, .lfFaceName = "Desk"};
  HFONT deskFont;
  HBRUSH deskBrush, entryBrush;
  ObjectWindowRecord record{"O31", 1};
};

TEST_F(EntryPainting, GettersTakeTheDesktopsOrTheEntrysOwnOrTheDefaults) {
  const HFONT systemFont = HFONT(GetStockObject(SYSTEM_FONT).value);
  const HBRUSH faceBrush = shell::globals().display.faceBrush;
  struct Case {
    uint16_t options;
    COLORREF text, back;
    HFONT font;
    HBRUSH brush;
  };
  const Case cases[] = {
      {0, 0x00CC00, 0x00DD00, systemFont, entryBrush},  // the entry has no font of its own
      {kOptionParentColours, 0x0000AA, 0xBB0000, systemFont, deskBrush},
      {kOptionParentFont, 0x00CC00, 0x00DD00, deskFont, entryBrush},
      {kOptionParentFont | kOptionParentColours, 0x0000AA, 0xBB0000, deskFont, deskBrush},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "options " << c.options);
    entry().options = c.options;
    EXPECT_EQ(GetEntryTextColor(record), c.text);
    EXPECT_EQ(GetEntryBackColor(record), c.back);
    EXPECT_EQ(GetEntryFont(record), c.font);
    EXPECT_EQ(GetEntryBrush(record), c.brush);
  }
  // An entry without a brush, or a desktop without one, gives the face brush.
  entry().brush = HBRUSH();
  entry().options = 0;
  EXPECT_EQ(GetEntryBrush(record), faceBrush);
  shell::globals().currentDesktop->brushHandle = HBRUSH();
  entry().options = kOptionParentColours;
  EXPECT_EQ(GetEntryBrush(record), faceBrush);
  // No such entry, or no desktop at all.
  const ObjectWindowRecord missing{"O31", 7};
  const ObjectWindowRecord* const others[] = {&missing, &record};
  for (const ObjectWindowRecord* other : others) {
    if (other == &record) shell::globals().currentDesktop.reset();
    EXPECT_EQ(GetEntryTextColor(*other), 0u);
    EXPECT_EQ(GetEntryBackColor(*other), 0u);
    EXPECT_EQ(GetEntryFont(*other), systemFont);
    EXPECT_EQ(GetEntryBrush(*other), faceBrush);
  }
}

TEST_F(EntryPainting, PaintsTheEntrysLookWithItsAttributes) {
  entry().options = kOptionParentColours | kOptionParentFont;
  gdi::GdiRecorder& calls = paint(&record);
  const auto fills = calls.fills();
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].args, (std::vector<int>{0, 0, kWidth, kHeight}));
  EXPECT_EQ(fills[0].brush, "solid 102030");
  std::vector<gdi::RecordedCall> texts;
  for (const auto& call : calls.texts())
    if (!(call.args[4] & DT_CALCRECT)) texts.push_back(call);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "Mail");
  EXPECT_EQ(texts[0].textColor, 0x0000AAu);
  EXPECT_EQ(texts[0].fontHeight, -20);  // the desktop's font
  EXPECT_FALSE(calls.lines().empty());

  // An icon look takes the entry's picture from the icon cache.
  entry().style = kLookStandardButton;
  calls.clear();
  paint(&record);
  const auto icons = calls.icons();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].args[2], int(shell::GetIcon("F:\\MAIL.ICO", 0).value));
  EXPECT_TRUE(calls.lines().empty());

  // Graphics takes the picture from the image cache; without one only the border.
  ASSERT_TRUE(h.write_file("F:\\MAIL.BMP", BmpFile(40, 40, 0x808000)));
  entry().picture = "F:\\MAIL.BMP";
  entry().style = kLookGraphics | kBorder3D;
  calls.clear();
  paint(&record);
  EXPECT_EQ(calls.images().size(), 1u);
  EXPECT_TRUE(calls.fills().empty());
  EXPECT_FALSE(calls.lines().empty());
  entry().picture = "F:\\NONE.BMP";
  calls.clear();
  paint(&record);
  EXPECT_TRUE(calls.images().empty());
  EXPECT_FALSE(calls.lines().empty());
}

TEST_F(EntryPainting, NothingWithoutALookAnEntryOrADesktop) {
  entry().style = kBorderDouble;
  gdi::GdiRecorder& calls = paint(&record);
  EXPECT_TRUE(calls.calls().empty());
  entry().style = kLookText;
  const ObjectWindowRecord missing{"O31", 2};
  paint(&missing);
  paint(nullptr);
  shell::globals().currentDesktop.reset();
  paint(&record);
  EXPECT_TRUE(calls.calls().empty());
}

// ---- the preview -------------------------------------------------------------------

class Preview : public Painting {
 protected:
  void SetUp() override {
    Painting::SetUp();
    dialog = host(0, 0, 400, 300);
    group = host(200, 60, 132, 120, dialog, kPreviewGroupBox);
    ASSERT_TRUE(dialog && group);
    header.setText("Mail");
    header.setIconFile("F:\\MAIL.ICO");
    header.setBackColour(0x00ABCDEF);
    header.setTextColour(0x00000011);
  }
  void TearDown() override {
    DestroyWindow(dialog);
    Painting::TearDown();
  }

  HWND dialog, group;
  ObjectHeader header;
  const RECT box{200, 60, 332, 180};
  const POINT centre{266, 120};
};

TEST_F(Preview, LooksCentredOnTheGroupBoxAndLimitedToTheBox) {
  struct Case {
    uint16_t style;
    std::vector<int> fill;
  };
  const ObjectSize text = GetObjectDefSize(kLookText), button = GetObjectDefSize(kLookEnhancedButton);
  const ObjectSize standard = GetObjectDefSize(kLookStandardButton),
                   icon = GetObjectDefSize(kLookWindowsIcon);
  const auto centred = [&](ObjectSize s, int rightLimit) {
    const int left = centre.x - s.width / 2, top = centre.y - s.height / 2;
    return std::vector<int>{left, top, std::min(left + s.width, rightLimit), std::min(top + s.height, 180)};
  };
  const Case cases[] = {
      {kLookText, centred(text, 332 - units.x(1))}, {kLookTextIcon, centred(text, 332 - units.x(1))},
      {kLookEnhancedButton, centred(button, 332)},  {kLookStandardButton, centred(standard, 332)},
      {kLookWindowsIcon, centred(icon, 332)},
  };
  const size_t objects = gdi::liveObjects().total();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "style " << c.style);
    header.setStyle(c.style);
    recorder.clear();
    DrawObjectPreview(dialog, dc, box, header);
    const auto fills = recorder.fills();
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].args, c.fill);
    EXPECT_EQ(fills[0].brush, "solid ABCDEF");
    // The Windows Icon look is previewed as a Standard Button: its icon centred.
    if (c.style == kLookWindowsIcon) {
      ASSERT_EQ(recorder.icons().size(), 1u);
      const int width = c.fill[2] - c.fill[0], height = c.fill[3] - c.fill[1];
      EXPECT_EQ(recorder.icons()[0].args[0], c.fill[0] + 5 + (width - 10 - 32) / 2);
      EXPECT_EQ(recorder.icons()[0].args[1], c.fill[1] + 5 + (height - 10 - 32) / 2);
    }
  }
  // The text look's default is wider than the box: cut one horizontal unit inside it.
  EXPECT_GT(text.width, 132);
  (void)shell::GFXFLUSHALL();
  EXPECT_EQ(gdi::liveObjects().total(), objects);  // the brush and font made are gone
}

TEST_F(Preview, ParentColoursAndFontComeFromTheDesktop) {
  const HBRUSH deskBrush = CreateSolidBrush(0x00010203);
  shell::DesktopRecord desktop;
  desktop.brushHandle = deskBrush;
  desktop.textColour = 0x00040506;
  shell::globals().currentDesktop = desktop;
  header.setStyle(kLookText);
  header.setOptions(kOptionParentColours | kOptionParentFont);
  DrawObjectPreview(dialog, dc, box, header);
  ASSERT_EQ(recorder.fills().size(), 1u);
  EXPECT_EQ(recorder.fills()[0].brush, "solid 010203");
  ASSERT_FALSE(drawnTexts().empty());
  EXPECT_EQ(drawnTexts()[0].textColor, 0x00040506u);
  shell::globals().currentDesktop.reset();
  DeleteObject(deskBrush);
}

// A large picture shrinks by nine tenths a step until it fits the box.
TEST_F(Preview, LargeImageShrinksUntilItFits) {
  ASSERT_TRUE(h.write_file("F:\\BIG.BMP", BmpFile(50, 50, 0x00FF00)));
  header.setStyle(kLookGraphics);
  header.setIconFile("F:\\BIG.BMP");
  header.setRect({10, 10, 410, 310});  // 400 x 300
  DrawObjectPreview(dialog, dc, box, header);
  auto shown = recorder.images();
  ASSERT_EQ(shown.size(), 1u);
  // 400 x 300 -> 360 x 270 -> ... -> 137 x 102 -> 123 x 91, centred.
  EXPECT_EQ(shown[0].args, (std::vector<int>{centre.x - 61, centre.y - 45, 0, 0, 123, 91}));
  // One that fits is shown at its own size.
  header.setRect({0, 0, 100, 50});
  recorder.clear();
  DrawObjectPreview(dialog, dc, box, header);
  shown = recorder.images();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].args, (std::vector<int>{centre.x - 50, centre.y - 25, 0, 0, 100, 50}));
}

// The shrinking ends for any box; a box with no room draws nothing and leaks nothing.
TEST_F(Preview, EmptyAndNegativeBoxesEndAndDrawNothing) {
  ASSERT_TRUE(h.write_file("F:\\BIG.BMP", BmpFile(50, 50, 0x00FF00)));
  header.setIconFile("F:\\BIG.BMP");
  struct Case {
    RECT box;
    ObjectRect picture;
  };
  const Case cases[] = {
      {{200, 60, 200, 60}, {0, 0, 400, 300}},   // empty
      {{200, 60, 190, 180}, {0, 0, 400, 300}},  // negative width
      {{200, 60, 332, 40}, {0, 0, 400, 300}},   // negative height
      {{200, 60, 100, 20}, {0, 0, -50, -80}},   // negative box and picture
      {{200, 60, 332, 180}, {0, 0, 0, 0}},      // a picture of no size
      {{-32000, -32000, -32768, -32768}, {0, 0, 32767, 32767}},
  };
  // The caches' entries are made before counting.
  (void)shell::GetImage("F:\\BIG.BMP");
  (void)shell::GetIcon("F:\\BIG.BMP", 0);
  const size_t objects = gdi::liveObjects().total(), images = p3::liveImages();
  for (const Case& c : cases) {
    header.setRect(c.picture);
    for (const uint16_t style :
         {uint16_t(kLookGraphics | kBorderPlain), uint16_t(kLookText | kBorderPlain)}) {
      SCOPED_TRACE(::testing::Message() << "box " << c.box.left << "," << c.box.top << "," << c.box.right
                                        << "," << c.box.bottom << " style " << style);
      header.setStyle(style);
      recorder.clear();
      DrawObjectPreview(dialog, dc, c.box, header);
      if (c.box.right <= c.box.left || c.box.bottom <= c.box.top || style & kLookGraphics) {
        EXPECT_TRUE(recorder.calls().empty()) << recorder.dump();
      }
      EXPECT_EQ(gdi::liveObjects().total(), objects);
      EXPECT_EQ(p3::liveImages(), images);
    }
  }
}

// ---- a desktop of every look and border, drawn with real fonts -----------------------

// A 32 x 32 icon: a white page with a blue band on a transparent ground.
HICON PageIcon() {
  std::vector<BYTE> andMask(32 * 4, 0xFF), xorMask(32 * 32 * 4, 0);
  for (int y = 2; y < 30; ++y)
    for (int x = 6; x < 26; ++x) {
      andMask[size_t(y) * 4 + size_t(x) / 8] &= BYTE(~(0x80 >> (x % 8)));
      const bool edge = x == 6 || x == 25 || y == 2 || y == 29;
      const uint32_t colour = edge                 ? 0x000000
                              : (y >= 6 && y < 12) ? 0x0000A0
                              : (y % 4 == 0)       ? 0x808080
                                                   : 0xFFFFFF;
      base::putU32(std::as_writable_bytes(std::span(xorMask)), (size_t(y) * 32 + size_t(x)) * 4, colour);
    }
  return CreateIcon(HINSTANCE(), 32, 32, 1, 32, andMask.data(), xorMask.data());
}

// A 64 x 48 picture: a sky over a green hill, scaled to each Graphics object.
std::string LandscapeBmp() {
  constexpr int width = 64, height = 48, stride = width * 3;
  std::string bmp = BmpFile(width, height, 0);
  auto* pixels = reinterpret_cast<uint8_t*>(bmp.data()) + 54;
  for (int row = 0; row < height; ++row) {  // rows run bottom-up
    const int y = height - 1 - row;
    for (int x = 0; x < width; ++x) {
      const int hill = 30 + (x - 32) * (x - 32) / 64;
      const uint32_t colour = y > hill ? 0x208020 : (0x4080FF - ((y * 2) << 8));
      uint8_t* p = pixels + row * stride + x * 3;
      p[0] = uint8_t(colour), p[1] = uint8_t(colour >> 8), p[2] = uint8_t(colour >> 16);
    }
  }
  return bmp;
}

LRESULT PaintedObjectProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    const ObjectWindowRecord record{"O3", GetWindowWord(window, 0)};
    PaintObjectWindow(window, dc, &record);
    EndPaint(window, &ps);
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

TEST(PaintingGolden, DesktopWithEveryLookAndBorder) {
  plat::testing::Harness h(
      {.screen = {820, 470}, .fonts = host::FontMode::Host, .drives = {{'F', "network"}}});
  if (!h.host_fonts()) GTEST_SKIP() << "no fonts on this machine";
  shell::resetGlobals();
  shell::GlobalState& g = shell::globals();
  g.instance = shell::ShellInstance();
  InitDisplayInfo(g.display, g.instance);
  g.highlightPen = CreatePen(PS_SOLID, 1, kWhite);
  g.shadowPen = CreatePen(PS_SOLID, 1, kGrey);
  ASSERT_EQ(shell::InitIconCache(1), 1);
  ASSERT_EQ(shell::InitImageCache(1), 1);
  shell::pictureLoader().readIcon = [](const char*) { return PageIcon(); };
  ASSERT_TRUE(h.write_file("F:\\HILL.BMP", LandscapeBmp()));

  WNDCLASS wc;
  wc.lpfnWndProc = DefWindowProc;
  const HBRUSH ground = CreateSolidBrush(0x00808000);
  wc.hbrBackground = ground;
  wc.lpszClassName = "PaintedDesk";
  ASSERT_TRUE(RegisterClass(&wc));
  wc.lpfnWndProc = PaintedObjectProc;
  wc.hbrBackground = HBRUSH();
  wc.cbWndExtra = 2;
  wc.lpszClassName = "PaintedObject";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND desk = CreateWindow("PaintedDesk", "", WS_POPUP | WS_VISIBLE, 0, 0, 820, 470, HWND(), HMENU(),
                           HINSTANCE(), nullptr);

  LOGFONT bold{.lfHeight = -12, .lfWeight = 700, .lfFaceName = "Liberation Sans"};
  const HFONT deskFont = CreateFontIndirect(&bold);
  const HBRUSH paper = CreateSolidBrush(0x00E0FFFF), slate = CreateSolidBrush(0x00604020);
  shell::DesktopRecord desktop;
  desktop.id = "D31";
  desktop.fontHandle = deskFont;
  desktop.brushHandle = paper;
  desktop.textColour = 0x00000080;
  struct Row {
    uint16_t look;
    const char* caption;
  };
  const Row rows[] = {{kLookText, "Quarterly sales by region"},
                      {kLookTextIcon, "Mail"},
                      {kLookEnhancedButton, "Address Book"},
                      {kLookStandardButton, "Editor"},
                      {kLookWindowsIcon, "Clock"},
                      {kLookGraphics, "Hills"}};
  const uint16_t borders[] = {0, kBorderPlain, kBorder3D, kBorderWide, kBorderDouble};
  int top = 8;
  for (const Row& row : rows) {
    const ObjectSize size = GetObjectDefSize(row.look);
    int left = 8;
    for (size_t column = 0; column < std::size(borders); ++column) {
      shell::DesktopEntry entry;
      entry.id = "O3";
      entry.caption = row.caption;
      entry.picture = row.look == kLookGraphics ? "F:\\HILL.BMP" : "F:\\PAGE.ICO";
      entry.style = row.look | borders[column];
      // Columns alternate the face brush, the desktop's colours and font, and a dark brush.
      if (column % 3 == 1) entry.options = kOptionParentColours | kOptionParentFont;
      if (column % 3 == 2) entry.brush = slate, entry.textColour = 0x00FFFFFF;
      SetRect(&entry.rect, left, top, left + size.width, top + size.height);
      desktop.entries.push_back(entry);
      left += size.width + 12;
    }
    top += size.height + 8;
  }
  g.currentDesktop = desktop;
  std::vector<HWND> objects;
  for (size_t i = 0; i < desktop.entries.size(); ++i) {
    const RECT& r = desktop.entries[i].rect;
    HWND object = CreateWindow("PaintedObject", "", WS_POPUP | WS_VISIBLE, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, HWND(), HMENU(), HINSTANCE(), nullptr);
    SetWindowWord(object, 0, WORD(i));
    InvalidateRect(object, nullptr, TRUE);
    objects.push_back(object);
  }
  h.pump();
  EXPECT_EQ(plat::testing::Harness::compare_golden(h.framebuffer(), CORVANE_TEST_DATA "/object_looks.png"),
            0);

  for (HWND object : objects) DestroyWindow(object);
  DestroyWindow(desk);
  UnregisterClass("PaintedObject", HINSTANCE());
  UnregisterClass("PaintedDesk", HINSTANCE());
  g.currentDesktop.reset();
  (void)shell::InitIconCache(0);
  (void)shell::InitImageCache(0);
  shell::resetPictureLoader();
  for (HGDIOBJ object : {HGDIOBJ(deskFont), HGDIOBJ(paper), HGDIOBJ(slate), HGDIOBJ(ground),
                         HGDIOBJ(g.highlightPen), HGDIOBJ(g.shadowPen)})
    DeleteObject(object);
  FreeDisplayObjects(g.display);
  shell::resetGlobals();
}

}  // namespace
}  // namespace corvane::menus
