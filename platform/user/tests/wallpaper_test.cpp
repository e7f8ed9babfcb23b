// The desktop wallpaper: BMP decoding with its validation table, and the desktop drawing
// the picture tiled or centred from a DOS path, writing WIN.INI when asked.
#include <filesystem>
#include <fstream>

#include "fixture.h"
#include "platform/user/wm.h"
#include "testsupport/testsupport.h"
#include "win16/profile.h"

namespace wmtest {
namespace {

void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}

// A 24-bit bottom-up BMP of width x height; pixel (x, y) = colour(x, y) as 0x00RRGGBB.
std::vector<uint8_t> bmp24(int width, int height, uint32_t (*colour)(int, int)) {
  size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
  std::vector<uint8_t> b(54 + stride * size_t(height), 0);
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 2, uint32_t(b.size()));
  put32(b, 10, 54);
  put32(b, 14, 40);
  put32(b, 18, uint32_t(width));
  put32(b, 22, uint32_t(height));
  put16(b, 26, 1);
  put16(b, 28, 24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint32_t c = colour(x, y);
      size_t at = 54 + stride * size_t(height - 1 - y) + size_t(x) * 3;
      b[at] = uint8_t(c);
      b[at + 1] = uint8_t(c >> 8);
      b[at + 2] = uint8_t(c >> 16);
    }
  return b;
}

uint32_t quadrants(int x, int y) {
  return x < 2 ? (y < 2 ? 0xFF0000 : 0x00FF00) : (y < 2 ? 0x0000FF : 0xFFFFFF);
}

TEST(Bmp, DecodesRowsBottomUpAndRefusesBadHeaders) {
  auto good = bmp24(4, 4, quadrants);
  auto img = user::decodeBmp(good);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 4);
  EXPECT_EQ(img->at(0, 0), 0xFF0000u);
  EXPECT_EQ(img->at(0, 3), 0x00FF00u);
  EXPECT_EQ(img->at(3, 0), 0x0000FFu);

  struct Case {
    const char* name;
    void (*spoil)(std::vector<uint8_t>&);
  };
  const Case cases[] = {
      {"magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
      {"truncated pixels", [](std::vector<uint8_t>& b) { b.resize(60); }},
      {"truncated header", [](std::vector<uint8_t>& b) { b.resize(30); }},
      {"compressed", [](std::vector<uint8_t>& b) { put32(b, 30, 1); }},
      {"zero width", [](std::vector<uint8_t>& b) { put32(b, 18, 0); }},
      {"huge width", [](std::vector<uint8_t>& b) { put32(b, 18, 0x7FFFFFFF); }},
      {"pixels past the end", [](std::vector<uint8_t>& b) { put32(b, 10, 0xFFFFFFF0); }},
      {"bit count", [](std::vector<uint8_t>& b) { put16(b, 28, 7); }},
      {"palette past the end",
       [](std::vector<uint8_t>& b) {
         put16(b, 28, 8);
         put32(b, 46, 256);
       }},
  };
  for (const Case& c : cases) {
    auto bad = good;
    c.spoil(bad);
    auto r = user::decodeBmp(bad);
    ASSERT_FALSE(r) << c.name;
    EXPECT_NE(r.error().message.find("not a usable BMP file"), std::string::npos);
  }
}

TEST(Bmp, PalettedRowsUseTheColourTable) {
  // 2 x 1, 4 bits: index 1 then index 0.
  std::vector<uint8_t> b(54 + 16 * 4 + 4, 0);
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 10, 54 + 64);
  put32(b, 14, 40);
  put32(b, 18, 2);
  put32(b, 22, 1);
  put16(b, 26, 1);
  put16(b, 28, 4);
  b[54 + 4] = 0x30;  // palette entry 1: B G R x
  b[54 + 5] = 0x20;
  b[54 + 6] = 0x10;
  b[54 + 64] = 0x10;
  auto img = user::decodeBmp(b);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->at(0, 0), 0x102030u);
  EXPECT_EQ(img->at(1, 0), 0u);
}

class WallpaperTest : public WmTest {
 protected:
  testsupport::TempDrive c{'C'};
  WallpaperTest() {
    std::filesystem::create_directories(c.hostPath("WINDOWS"));
    auto b = bmp24(4, 4, quadrants);
    std::ofstream(c.hostPath("PAPER.BMP"), std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
  void winIni(const std::string& text) { std::ofstream(c.hostPath("WINDOWS/WIN.INI")) << text; }
};

TEST_F(WallpaperTest, TiledWallpaperCoversTheDesktopAndIsWrittenToWinIni) {
  winIni("[Desktop]\r\nTileWallpaper=1\r\n");
  ASSERT_TRUE(
      SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, const_cast<char*>("C:\\PAPER.BMP"), SPIF_UPDATEINIFILE));
  h.pump();
  EXPECT_EQ(h.pixel(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(h.pixel(4, 0), RGB(255, 0, 0));  // the next tile
  EXPECT_EQ(h.pixel(6, 6), RGB(255, 255, 255));
  char buf[64];
  GetProfileString("Desktop", "Wallpaper", "", buf, sizeof buf);
  EXPECT_STREQ(buf, "C:\\PAPER.BMP");

  HWND w = top("w", {0, 0, 100, 100}, WS_POPUP | WS_VISIBLE);
  h.pump();
  DestroyWindow(w);  // what the window uncovers shows the wallpaper again
  h.pump();
  EXPECT_EQ(h.pixel(8, 8), RGB(255, 0, 0));

  ASSERT_TRUE(SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, const_cast<char*>("(None)"), SPIF_UPDATEINIFILE));
  h.pump();
  EXPECT_EQ(h.pixel(0, 0), GetSysColor(COLOR_BACKGROUND));
  GetProfileString("Desktop", "Wallpaper", "", buf, sizeof buf);
  EXPECT_STREQ(buf, "(None)");
}

TEST_F(WallpaperTest, CentredWallpaperAndBadFilesLeaveTheDesktopAlone) {
  winIni("[Desktop]\r\nTileWallpaper=0\r\n");
  ASSERT_TRUE(SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, const_cast<char*>("C:\\PAPER.BMP"), 0));
  h.pump();
  int cx = GetSystemMetrics(SM_CXSCREEN) / 2, cy = GetSystemMetrics(SM_CYSCREEN) / 2;
  EXPECT_EQ(h.pixel(cx - 2, cy - 2), RGB(255, 0, 0));
  EXPECT_EQ(h.pixel(cx + 1, cy + 1), RGB(255, 255, 255));
  EXPECT_EQ(h.pixel(0, 0), GetSysColor(COLOR_BACKGROUND));
  EXPECT_FALSE(SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, const_cast<char*>("C:\\MISSING.BMP"), 0));
  std::ofstream(c.hostPath("BAD.BMP")) << "not a bitmap";
  EXPECT_FALSE(SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, const_cast<char*>("C:\\BAD.BMP"), 0));
  h.pump();
  EXPECT_EQ(h.pixel(cx - 2, cy - 2), RGB(255, 0, 0));  // the last good picture stays
}

}  // namespace
}  // namespace wmtest
