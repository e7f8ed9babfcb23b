// The FreeType provider with Debian's fonts, through the drawing module: skipped when
// FreeType finds no fonts. Checks the face choice per old face name, plausible metrics,
// fixed pitch of the Courier faces, and that text leaves ink inside its extent.
#include <gtest/gtest.h>

#include "platform/backend/freetype/freetype_provider.h"
#include "platform/gdi/fonts.h"
#include "win16/gdi.h"

using namespace w16;

namespace {

class FreeType : public ::testing::Test {
 protected:
  void SetUp() override {
    provider = backend::createFreeTypeProvider();
    if (!provider) GTEST_SKIP() << "no fonts for FreeType in /usr/share/fonts";
    gdi::setFontProvider(provider.get());
    dc = CreateCompatibleDC(HDC());
    bitmap = CreateBitmap(120, 40, 1, 32, nullptr);
    old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, 120, 40, WHITENESS);
  }
  void TearDown() override {
    if (!provider) return;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    gdi::setFontProvider(nullptr);
  }
  TEXTMETRIC metricsOf(const char* face, int height, int weight = FW_NORMAL) {
    HFONT f = CreateFont(height, 0, 0, 0, weight, 0, 0, 0, 0, 0, 0, 0, 0, face);
    HFONT o = SelectObject(dc, f);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    SelectObject(dc, o);
    DeleteObject(f);
    return tm;
  }
  std::unique_ptr<backend::FontProvider> provider;
  HDC dc;
  HBITMAP bitmap, old;
};

TEST_F(FreeType, OldFaceNamesMapToTheirFamilies) {
  std::string sans = backend::freeTypeFontFile(*provider, backend::FontFamily::Sans, false, false);
  std::string serif = backend::freeTypeFontFile(*provider, backend::FontFamily::Serif, false, false);
  std::string mono = backend::freeTypeFontFile(*provider, backend::FontFamily::Mono, false, false);
  std::string bold = backend::freeTypeFontFile(*provider, backend::FontFamily::Sans, true, false);
  EXPECT_FALSE(sans.empty());
  EXPECT_NE(sans, mono);
  EXPECT_NE(sans, bold);
  if (!serif.empty()) {
    EXPECT_NE(sans, serif);
  }
  if (sans.find("Liberation") == std::string::npos)
    GTEST_SKIP() << "Liberation fonts absent; DejaVu stands in";
  EXPECT_NE(sans.find("LiberationSans-Regular"), std::string::npos) << sans;
  EXPECT_NE(bold.find("LiberationSans-Bold"), std::string::npos) << bold;
}

TEST_F(FreeType, MetricsArePlausibleAndCourierIsFixedPitch) {
  for (const char* face : {"MS Sans Serif", "Arial", "Times New Roman", "Courier New"}) {
    TEXTMETRIC tm = metricsOf(face, -13);
    EXPECT_GE(tm.tmHeight, 13) << face;
    EXPECT_LE(tm.tmHeight, 20) << face;
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight) << face;
    EXPECT_GE(tm.tmAveCharWidth, 4) << face;
    EXPECT_LE(tm.tmAveCharWidth, 10) << face;
    EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_TRUETYPE) << face;
  }
  TEXTMETRIC courier = metricsOf("Courier New", -13);
  EXPECT_EQ(courier.tmPitchAndFamily & TMPF_FIXED_PITCH, 0) << "bit 0 clear = fixed pitch";
  HFONT f = CreateFont(-13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Courier New");
  HFONT o = SelectObject(dc, f);
  EXPECT_EQ(LOWORD(GetTextExtent(dc, "iiii", 4)), LOWORD(GetTextExtent(dc, "WWWW", 4)));
  SelectObject(dc, o);
  DeleteObject(f);
  TEXTMETRIC arial = metricsOf("Arial", -13);
  EXPECT_NE(arial.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
  EXPECT_GE(metricsOf("Arial", -13, FW_BOLD).tmWeight, 700);
}

TEST_F(FreeType, TextLeavesInkInsideItsExtent) {
  HFONT f = CreateFont(-16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  HFONT o = SelectObject(dc, f);
  SetBkMode(dc, TRANSPARENT);
  TextOut(dc, 4, 4, "Corvane", 7);
  DWORD ext = GetTextExtent(dc, "Corvane", 7);
  int ink = 0, outside = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      if (GetPixel(dc, x, y) != 0) continue;
      ++ink;
      if (x < 4 || x >= 4 + LOWORD(ext) + 1 || y < 4 || y >= 4 + HIWORD(ext)) ++outside;
    }
  EXPECT_GT(ink, 40);
  EXPECT_EQ(outside, 0);
  SelectObject(dc, o);
  DeleteObject(f);
}

}  // namespace
