// LoadBitmap, LoadIcon and LoadCursor over compiled bundles: the platform's cursors, shared
// icon handles, resource bitmaps as pattern brushes, and missing names.
#include <gtest/gtest.h>

#include "canvas.h"
#include "platform/gdi/recorder.h"
#include "platform/gdi/surface.h"
#include "platform/res/rcc/rcc.h"
#include "platform/res/res.h"
#include "win16/res.h"

using namespace w16;

namespace {

constexpr HINSTANCE kApp(0x1A1);

std::vector<std::byte>& appBundle() {
  static std::vector<std::byte> bytes = [] {
    const std::string icon = [] {
      std::string s = "pxa 1\nkind icon\nsize 32 32\npalette\n. transparent\nr red\npixels\n";
      for (int y = 0; y < 32; ++y) s += (y == 0 ? "r" + std::string(31, '.') : std::string(32, '.')) + "\n";
      return s;
    }();
    const std::string brush =
        "pxa 1\nkind bitmap\nsize 8 8\npalette\n. white\n# black\npixels\n#.......\n" +
        std::string("........\n........\n........\n........\n........\n........\n........\n");
    auto r = rcc::compile("Corvane ICON \"c.pxa\"\nBkGrndBrush2 BITMAP \"b.pxa\"", "app.rc",
                          [&](const std::string& path) -> std::optional<std::string> {
                            if (path == "c.pxa") return icon;
                            if (path == "b.pxa") return brush;
                            return std::nullopt;
                          });
    EXPECT_TRUE(r.ok());
    return res::writeBundle(std::move(r->items));
  }();
  return bytes;
}

class Resources : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(res::bindBundle(kApp, appBundle()).ok()); }
  void TearDown() override { res::unbindBundle(kApp); }
};

TEST_F(Resources, SystemCursorsAndSharedIcons) {
  HCURSOR arrow = LoadCursor(HINSTANCE(), IDC_ARROW);
  ASSERT_TRUE(bool(arrow));
  EXPECT_EQ(LoadCursor(HINSTANCE(), IDC_ARROW), arrow);  // shared
  const gdi::IconImage* image = gdi::cursorImage(arrow);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 32);
  EXPECT_EQ(image->hotX, 0);
  const gdi::IconImage* wait = gdi::cursorImage(LoadCursor(HINSTANCE(), IDC_WAIT));
  ASSERT_NE(wait, nullptr);
  EXPECT_EQ(wait->hotX, 16);
  EXPECT_FALSE(bool(LoadCursor(HINSTANCE(), "NoSuchCursor")));
  HICON icon = LoadIcon(kApp, "corvane");
  ASSERT_TRUE(bool(icon));
  EXPECT_EQ(LoadIcon(kApp, "CORVANE"), icon);
  EXPECT_FALSE(bool(LoadCursor(kApp, "CORVANE")));  // an icon, not a cursor
  gditest::Canvas c(34, 2);
  EXPECT_TRUE(DrawIcon(c.dc, 1, 0, icon));
  EXPECT_EQ(GetPixel(c.dc, 1, 0), COLORREF(0x0000FF));
  EXPECT_EQ(GetPixel(c.dc, 2, 0), COLORREF(0xFFFFFF));  // transparent
  // Destroying a shared icon leaves it working for its other users.
  size_t live = gdi::liveObjects().icons;
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_TRUE(DrawIcon(c.dc, 1, 1, icon));
  EXPECT_EQ(LoadIcon(kApp, "CORVANE"), icon);
  EXPECT_EQ(gdi::liveObjects().icons, live);  // shared icons are not counted as leaks
  // Shared per resource: an instance bound to another bundle gets that bundle's images.
  res::unbindBundle(kApp);
  ASSERT_TRUE(res::bindBundle(kApp, res::platformBundle()).ok());
  EXPECT_FALSE(bool(LoadIcon(kApp, "CORVANE")));
  EXPECT_TRUE(bool(LoadCursor(kApp, "DragCsr")));
}

TEST_F(Resources, ResourceBitmapMakesAnAlignedPatternBrush) {
  // Callers name it in another case than the resource file did.
  HBITMAP bm = LoadBitmap(kApp, "BKGRNDBRUSH2");
  ASSERT_TRUE(bool(bm));
  BITMAP info;
  GetObject(bm, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 8);
  HBRUSH brush = CreatePatternBrush(bm);
  EXPECT_TRUE(DeleteObject(bm));  // the brush keeps its own copy
  gditest::Canvas c(16, 8);
  SetBrushOrg(c.dc, 2, 1);
  RECT r{0, 0, 16, 8};
  gdi::GdiRecorder rec;  // a recorded fill names the pattern it was made from
  rec.watchDC(c.dc);
  FillRect(c.dc, &r, brush);
  EXPECT_EQ(rec.dump(), "FillRect 0,0,16,8 brush=pattern BKGRNDBRUSH2\n");
  EXPECT_EQ(c.count(0), 2);
  EXPECT_EQ(GetPixel(c.dc, 2, 1), COLORREF(0));
  EXPECT_EQ(GetPixel(c.dc, 10, 1), COLORREF(0));
  DeleteObject(brush);
  EXPECT_FALSE(bool(LoadBitmap(kApp, "WarnBrush")));
  EXPECT_FALSE(bool(LoadBitmap(kApp, nullptr)));
}

}  // namespace
