// The .bmp, .ico and .cur readers and writers: written files read back to the same image,
// the compiler takes them in place of .pxa, and damaged files fail with a reason.
#include <gtest/gtest.h>

#include "platform/res/rcc/rcc.h"
#include "testsupport/testsupport.h"

namespace {

res::ImageData cursorImage() {
  std::string text =
      "pxa 1\nkind cursor\nsize 32 32\nhotspot 3 5\npalette\n. transparent\n~ invert\n# black\nr "
      "#FF0000\npixels\n";
  for (int y = 0; y < 32; ++y) {
    std::string row(32, '.');
    row[size_t(y)] = '#';
    row[size_t(31 - y)] = y % 2 ? 'r' : '~';
    text += row + "\n";
  }
  auto image = rcc::parsePxa(text, "c.pxa");
  EXPECT_TRUE(image.ok());
  return image.value();
}

TEST(ImageFiles, WrittenFilesReadBackTheSameImage) {
  res::ImageData cursor = cursorImage();
  std::vector<std::byte> cur = rcc::writeIconFile(cursor);
  EXPECT_EQ(uint8_t(cur[6 + 2]), 16);   // a 16-colour image: the directory says so
  EXPECT_EQ(uint8_t(cur[22 + 14]), 4);  // and the DIB holds 4 bits per pixel
  auto back = rcc::readIconFile(cur, "c.cur");
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(back->kind, res::ResType::Cursor);
  EXPECT_EQ(back->hotX, 3);
  EXPECT_EQ(back->hotY, 5);
  EXPECT_EQ(back->pixels, cursor.pixels);
  EXPECT_EQ(back->andMask, cursor.andMask);
  res::ImageData bitmap;
  bitmap.kind = res::ResType::Bitmap;
  bitmap.width = 3;  // rows of 9 bytes: padded to 12
  bitmap.height = 2;
  bitmap.pixels = {0x112233, 0x445566, 0x778899, 0xAABBCC, 0xDDEEFF, 0x000001};
  auto bmp = rcc::readBmpFile(rcc::writeBmpFile(bitmap), "b.bmp");
  ASSERT_TRUE(bmp.ok()) << bmp.error().message;
  EXPECT_EQ(bmp->pixels, bitmap.pixels);
  // More than 16 colours: 8 bits; more than 256: 24 bits.
  for (int colours : {17, 300}) {
    res::ImageData many;
    many.kind = res::ResType::Bitmap;
    many.width = colours;
    many.height = 1;
    for (int i = 0; i < colours; ++i) many.pixels.push_back(uint32_t(i * 0x0101));
    std::vector<std::byte> file = rcc::writeBmpFile(many);
    EXPECT_EQ(uint8_t(file[14 + 14]), colours > 256 ? 24 : 8);
    auto read = rcc::readBmpFile(file, "m.bmp");
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(read->pixels, many.pixels);
  }
  // The compiler takes them by extension.
  std::vector<std::byte> bmpBytes = rcc::writeBmpFile(bitmap);
  std::string bmpText(reinterpret_cast<const char*>(bmpBytes.data()), bmpBytes.size());
  std::string curText(reinterpret_cast<const char*>(cur.data()), cur.size());
  auto r = rcc::compile("b BITMAP \"b.bmp\"\nc CURSOR \"c.cur\"\ni ICON \"c.cur\"", "t.rc",
                        [&](const std::string& p) -> std::optional<std::string> {
                          if (p == "b.bmp") return bmpText;
                          if (p == "c.cur") return curText;
                          return std::nullopt;
                        });
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "t.rc(3): \"c.cur\" is a CURSOR, not a ICON");
}

TEST(ImageFiles, TheBuildWritesDataFilesFromPixelArt) {
  struct Case {
    const char* file;
    const char* source;
    bool bitmap;
  };
  for (Case c : {Case{"DEF.ICO", "corvane.pxa", false}, Case{"DRAG.CUR", "drag.pxa", false},
                 Case{"BRUSH.BMP", "brush.pxa", true}}) {
    const std::string bytes = testsupport::hostText(std::string(RES_TEST_IMAGES) + "/" + c.file);
    ASSERT_FALSE(bytes.empty()) << c.file;
    auto image = c.bitmap ? rcc::readBmpFile(base::asBytes(bytes.data(), bytes.size()), c.file)
                          : rcc::readIconFile(base::asBytes(bytes.data(), bytes.size()), c.file);
    ASSERT_TRUE(image.ok()) << image.error().message;
    const std::string text = testsupport::hostText(std::string(CORVANE_TEST_DATA) + "/" + c.source);
    auto original = rcc::parsePxa(text, c.source);
    ASSERT_TRUE(original.ok());
    EXPECT_EQ(image->pixels, original->pixels) << c.file;
    EXPECT_EQ(image->andMask, original->andMask) << c.file;
    EXPECT_EQ(image->hotX, original->hotX) << c.file;
  }
}

TEST(ImageFiles, PalettedBitmapsMapTheirColours) {
  // 2 x 2, 1 bit, bottom-up: bottom row 0 1, top row 1 0.
  std::vector<uint8_t> f = {
      'B',  'M', 0, 0, 0,    0, 0, 0, 0, 0, 62, 0, 0, 0, 40,  0, 0,   0, 2, 0, 0,
      0,    2,   0, 0, 0,    1, 0, 1, 0, 0, 0,  0, 0, 0, 0,   0, 0,   0, 0, 0, 0,
      0,    0,   0, 0, 0,    0, 0, 0, 0, 0, 0,  0, 0, 0, 255, 0, 255, 0, 0, 0,  // red, blue
      0x40, 0,   0, 0, 0x80, 0, 0, 0};
  auto image = rcc::readBmpFile(base::asBytes(f.data(), f.size()), "p.bmp");
  ASSERT_TRUE(image.ok()) << image.error().message;
  EXPECT_EQ(image->pixels, (std::vector<uint32_t>{0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF}));
  f[46] = 1;  // one palette colour only: index 1 is out of range
  auto bad = rcc::readBmpFile(base::asBytes(f.data(), f.size()), "p.bmp");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message, "p.bmp: a pixel names a colour the palette lacks");
}

TEST(ImageFiles, DamagedFilesFailWithAReason) {
  std::vector<std::byte> cur = rcc::writeIconFile(cursorImage());
  // Every truncation is refused cleanly.
  for (size_t n = 0; n < cur.size(); n += 7)
    EXPECT_FALSE(rcc::readIconFile(base::ConstBytes(cur.data(), n), "c.cur").ok()) << n;
  struct Case {
    size_t offset;
    uint8_t value;
    const char* message;
  };
  const Case cases[] = {
      {2, 3, "c.cur: not an icon or cursor file"},
      {18, 0xF0, "c.cur: the image runs past the end"},
      {7, 16, "c.cur: the image height does not match its directory entry"},
      {6, 16, "c.cur: the image width does not match its directory entry"},
      {22 + 14, 7, "c.cur: unsupported bits per pixel"},
      {22 + 16, 1, "c.cur: only uncompressed single-plane bitmaps are read"},
      {10, 40, "c.cur: the hot spot lies outside the image"},
  };
  for (const Case& c : cases) {
    std::vector<std::byte> bad = cur;
    bad[c.offset] = std::byte(c.value);
    auto r = rcc::readIconFile(bad, "c.cur");
    ASSERT_FALSE(r.ok()) << c.message;
    EXPECT_EQ(r.error().message, c.message);
  }
  EXPECT_FALSE(rcc::readBmpFile(cur, "x.bmp").ok());
}

}  // namespace
