// The icon and image caches: icon files read for the display's size and colours, name
// matching, replacement order, one read per file (counted by a loader that wraps the real
// one), pinned handles outliving eviction and flushes, the "def.ico" fallback, and the
// stock pictures the first run installs.
#include "shell/caches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "funcky/disk.h"
#include "funcky/funcky.h"
#include "platform/p3/p3_testing.h"
#include "script/builtins/core.h"
#include "script/units.h"
#include "script/vm/run.h"
#include "shell/cache_builtins.h"
#include "shell/config.h"
#include "shell/frame_builtins.h"
#include "shell/icon_file.h"
#include "shell/pictures.h"
#include "shell_fixture.h"
#include "testsupport/faults.h"
#include "win16/constants.h"
#include "win16/gdi.h"

namespace shell::testing {
namespace {

using w16::HICON;

// ---- icon files made in the tests ---------------------------------------------------

// One directory entry: its size and colour byte, and a DIB filled with one colour (of the
// 16 standard ones) except the top-left pixel, which the mask makes transparent.
struct IconImage {
  int width = 32, height = 32, colourByte = 16, bits = 4;
  uint32_t colour = 0x0000FF;  // 0x00RRGGBB
};

void put16(std::string& s, unsigned v) {
  s += char(v & 0xFF), s += char((v >> 8) & 0xFF);
}
void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF), put16(s, v >> 16);
}

std::string iconDib(const IconImage& image) {
  std::string d;
  const unsigned table = image.bits <= 8 ? 1u << image.bits : 0;
  put32(d, 40), put32(d, uint32_t(image.width)), put32(d, uint32_t(image.height * 2)), put16(d, 1);
  put16(d, unsigned(image.bits)), put32(d, 0), put32(d, 0), put32(d, 0), put32(d, 0), put32(d, 0),
      put32(d, 0);
  // Entry 1 of the table holds the colour; every pixel uses it.
  for (unsigned i = 0; i < table; ++i) {
    const uint32_t c = i == 1 ? image.colour : 0;
    d += char(c & 0xFF), d += char((c >> 8) & 0xFF), d += char(c >> 16), d += '\0';
  }
  const size_t colourRow = ((size_t(image.width) * size_t(image.bits) + 31) / 32) * 4;
  for (int row = 0; row < image.height; ++row) {
    std::string bytes(colourRow, '\0');
    for (int x = 0; x < image.width; ++x) {
      const size_t bit = size_t(x) * size_t(image.bits);
      if (image.bits == 24 && (row != image.height - 1 || x != 0)) {
        bytes[bit / 8] = char(image.colour & 0xFF), bytes[bit / 8 + 1] = char((image.colour >> 8) & 0xFF);
        bytes[bit / 8 + 2] = char(image.colour >> 16);
      } else if (row != image.height - 1 || x != 0) {  // the masked pixel keeps index 0 (black)
        bytes[bit / 8] = char(uint8_t(bytes[bit / 8]) | (1u << (8 - image.bits - bit % 8)));
      }
    }
    d += bytes;
  }
  const size_t maskRow = ((size_t(image.width) + 31) / 32) * 4;
  for (int row = 0; row < image.height; ++row) {
    std::string bytes(maskRow, '\0');
    if (row == image.height - 1) bytes[0] = char(0x80);  // the top row is stored last
    d += bytes;
  }
  return d;
}

std::string iconFile(const std::vector<IconImage>& images) {
  std::string f;
  put16(f, 0), put16(f, 1), put16(f, unsigned(images.size()));
  std::vector<std::string> dibs;
  size_t offset = 6 + 16 * images.size();
  for (const IconImage& image : images) {
    dibs.push_back(iconDib(image));
    f += char(image.width), f += char(image.height), f += char(image.colourByte), f += '\0';
    put16(f, 1), put16(f, unsigned(image.bits)), put32(f, uint32_t(dibs.back().size())),
        put32(f, uint32_t(offset));
    offset += dibs.back().size();
  }
  for (const std::string& dib : dibs) f += dib;
  return f;
}

// A pixel of the icon drawn on a 32 x 32 bitmap of the background colour; CLR_INVALID when
// it does not draw.
w16::COLORREF iconPixel(HICON icon, int x, int y, w16::COLORREF background = 0xFFFFFF) {
  w16::HDC screen = w16::CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  w16::HDC dc = w16::CreateCompatibleDC(screen);
  w16::HBITMAP bitmap = w16::CreateCompatibleBitmap(screen, 32, 32);
  w16::HGDIOBJ old = w16::SelectObject(dc, bitmap);
  w16::RECT all{0, 0, 32, 32};
  w16::HBRUSH white = w16::CreateSolidBrush(background);
  w16::FillRect(dc, &all, white);
  const w16::COLORREF pixel = w16::DrawIcon(dc, 0, 0, icon) ? w16::GetPixel(dc, x, y) : w16::CLR_INVALID;
  w16::SelectObject(dc, old);
  w16::DeleteObject(white);
  w16::DeleteObject(bitmap);
  w16::DeleteDC(dc);
  w16::DeleteDC(screen);
  return pixel;
}
bool iconAlive(HICON icon) {
  return iconPixel(icon, 5, 5) != w16::CLR_INVALID;
}
// COLORREF is 0x00BBGGRR.
constexpr w16::COLORREF rgb(uint32_t rrggbb) {
  return ((rrggbb & 0xFF) << 16) | (rrggbb & 0xFF00) | (rrggbb >> 16);
}

class IconFiles : public ShellFixture {};

TEST_F(IconFiles, EntryOfTheDisplaySizeAndClosestColoursIsChosen) {
  // Each entry has its own colour: the pixel shows which one was made into the icon.
  constexpr uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF;
  struct Case {
    const char* what;
    int displayColours;
    std::vector<IconImage> images;
    uint32_t expected;  // 0: no icon
  };
  const std::vector<Case> cases = {
      {"the display's own count wins over those around it",
       16,
       {{32, 32, 2, 1, 0xFFFFFF}, {32, 32, 16, 4, blue}, {32, 32, 0, 8, red}},
       blue},
      {"below the display's count, the most colours",
       16,
       {{32, 32, 2, 1, 0xFFFFFF}, {32, 32, 8, 4, green}, {32, 32, 0, 8, red}},
       green},
      {"only more colours than the display: none is taken",
       16,
       {{32, 32, 0, 8, red}, {32, 32, 0, 24, green}},
       0},
      {"another size only", 16, {{16, 16, 16, 4, blue}, {48, 48, 16, 4, red}}, 0},
      {"a true-colour display counts as 255", 256, {{32, 32, 2, 1, 0xFFFFFF}, {32, 32, 16, 4, green}}, green},
      {"the exact count stops the search", 16, {{32, 32, 16, 4, red}, {32, 32, 16, 4, blue}}, red},
  };
  for (const Case& c : cases) {
    const std::string file = iconFile(c.images);
    const HICON icon = IconFromBytes({reinterpret_cast<const uint8_t*>(file.data()), file.size()},
                                     {32, 32, c.displayColours});
    if (!c.expected) {
      EXPECT_FALSE(icon) << c.what;
      continue;
    }
    ASSERT_TRUE(icon) << c.what;
    EXPECT_EQ(iconPixel(icon, 10, 10), rgb(c.expected)) << c.what;
    EXPECT_EQ(iconPixel(icon, 0, 0), rgb(0xFFFFFF)) << c.what << ": the masked pixel shows the background";
    w16::DestroyIcon(icon);
  }
}

TEST_F(IconFiles, MonochromeAndTrueColourImagesKeepTheirPixels) {
  for (IconImage image : {IconImage{32, 32, 2, 1, 0xFFFFFF}, IconImage{32, 32, 16, 24, 0x808000}}) {
    const std::string file = iconFile({image});
    const HICON icon =
        IconFromBytes({reinterpret_cast<const uint8_t*>(file.data()), file.size()}, {32, 32, 16});
    ASSERT_TRUE(icon) << image.bits;
    EXPECT_EQ(iconPixel(icon, 31, 31, 0), rgb(image.colour)) << image.bits;
    w16::DestroyIcon(icon);
  }
}

TEST_F(IconFiles, DamagedOrShortFilesGiveNoIcon) {
  const std::string good = iconFile({{32, 32, 16, 4, 0x0000FF}});
  auto with = [&good](size_t at, char byte) {
    std::string f = good;
    f[at] = byte;
    return f;
  };
  std::string huge = good.substr(0, 6 + 8);  // an image larger than the icon buffer
  put32(huge, kIconImageLimit + 1);
  huge += good.substr(6 + 12);
  huge += std::string(kIconImageLimit, '\0');
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"reserved word not 0", with(0, 1)},
      {"type not 1 (a cursor)", with(2, 2)},
      {"no entries", with(4, 0)},
      {"short header", good.substr(0, 4)},
      {"short directory", good.substr(0, 6 + 10)},
      {"short image", good.substr(0, good.size() - 1)},
      {"image offset past the end", with(6 + 15, 0x40)},
      {"image larger than the buffer", huge},
      {"compressed DIB", with(22 + 16, 1)},
      {"bits per pixel 3", with(22 + 14, 3)},
      {"colour table longer than 2^bits", with(22 + 32, 17)},
      {"DIB header size past the image", with(22 + 1, 0x7F)},
  };
  for (const auto& [what, file] : cases)
    EXPECT_FALSE(IconFromBytes({reinterpret_cast<const uint8_t*>(file.data()), file.size()}, {32, 32, 16}))
        << what;
}

TEST_F(IconFiles, ReadIconFileReadsFromDiskAndLogsAFileItCannotOpen) {
  ASSERT_TRUE(h.write_file("F:\\CORVA\\BLUE.ICO", iconFile({{32, 32, 16, 4, 0x0000FF}})));
  const HICON icon = ReadIconFile("F:\\CORVA\\BLUE.ICO");
  ASSERT_TRUE(icon);
  EXPECT_EQ(iconPixel(icon, 3, 3), rgb(0x0000FF));
  w16::DestroyIcon(icon);
  EXPECT_TRUE(admin.audit.empty());

  EXPECT_FALSE(ReadIconFile("F:\\CORVA\\NONE.ICO"));
  ASSERT_EQ(admin.audit.size(), 1u);
  EXPECT_EQ(admin.audit[0].category, 3);
  EXPECT_EQ(admin.audit[0].text, "ReadIconFile(F:\\CORVA\\NONE.ICO): Error Opening Icon File");
}

// ---- the caches -----------------------------------------------------------------------

// Every load goes through the real readers and is recorded with its path.
struct LoadLog {
  std::vector<std::string> icons, programs, images;
};
LoadLog* g_log = nullptr;

HICON countingReadIcon(const char* path) {
  g_log->icons.push_back(path);
  return ReadIconFile(path);
}
HICON countingExtract(const char* path, uint16_t index) {
  g_log->programs.push_back(std::string(path) + "#" + std::to_string(index));
  if (std::string(path).find("NOTPROG") != std::string::npos) return HICON(1);
  // A "program" whose icons are plain icon files named after it.
  return ReadIconFile(("F:\\CORVA\\PROG" + std::to_string(index) + ".ICO").c_str());
}
p3::HIMAGE countingReadImage(const char* path) {
  g_log->images.push_back(path);
  return p3::READIMAGEFILE(path);
}

class Caches : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    g_log = &log;
    pictureLoader() = {countingReadIcon, countingExtract, countingReadImage};
    ASSERT_EQ(InitIconCache(1), 1);
    ASSERT_EQ(InitImageCache(1), 1);
    liveImagesBefore = p3::liveImages();
  }
  void TearDown() override {
    InitIconCache(0);
    InitImageCache(0);
    EXPECT_EQ(p3::liveImages(), liveImagesBefore) << "the caches leave no image behind";
    resetPictureLoader();
    g_log = nullptr;
    ShellFixture::TearDown();
  }
  // An icon file of one colour and a BMP of a given width, both on drive F.
  void icon(const std::string& path, uint32_t colour = 0x0000FF) {
    ASSERT_TRUE(h.write_file(path, iconFile({{32, 32, 16, 4, colour}})));
  }
  void bitmap(const std::string& path, int width) {
    std::string f = "BM";
    const size_t rowBytes = ((size_t(width) * 24 + 31) / 32) * 4;
    put32(f, uint32_t(54 + rowBytes * 2)), put32(f, 0), put32(f, 54);
    put32(f, 40), put32(f, uint32_t(width)), put32(f, 2), put16(f, 1), put16(f, 24);
    for (int i = 0; i < 6; ++i) put32(f, 0);
    f += std::string(rowBytes * 2, '\x7F');
    ASSERT_TRUE(h.write_file(path, f));
  }
  void defIco() { icon("F:\\CORVA\\DEF.ICO", 0x00FF00); }

  LoadLog log;
  size_t liveImagesBefore = 0;
};

TEST_F(Caches, BareNameAndFullPathFindTheSameEntry) {
  icon("F:\\CORVA\\DATA\\STAR.ICO");
  const HICON bare = GetIcon("star.ico", 0);
  ASSERT_TRUE(bare);
  char path[kPathBufferSize];
  ASSERT_EQ(FindDataFile("star.ico", path), 1);
  EXPECT_EQ(GetIcon(path, 0), bare);
  EXPECT_EQ(GetIcon("F:\\corva\\data\\Star.Ico", 0), bare) << "names compare ignoring case";
  EXPECT_EQ(log.icons, std::vector<std::string>{path}) << "read once, under the path the search found";
  EXPECT_EQ(CacheEntryAt(CacheKind::Icons, 0).name, path);
}

TEST_F(Caches, ABareNameLongerThanEightThreeFindsItsOwnEntry) {
  icon("F:\\CORVA\\DATA\\LONGFILENAME.ICO");
  const HICON first = GetIcon("longfilename.ico", 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(GetIcon("longfilename.ico", 0), first);
  EXPECT_EQ(log.icons.size(), 1u) << "the file is read once";
}

TEST_F(Caches, ProgramIconsAreKeptPerIndexAndANonProgramFallsBackToDefIco) {
  icon("F:\\CORVA\\PROG0.ICO", 0xFF0000);
  icon("F:\\CORVA\\PROG1.ICO", 0x0000FF);
  defIco();
  const HICON first = GetIcon("F:\\APPS\\EDIT.EXE", 0);
  const HICON second = GetIcon("F:\\APPS\\EDIT.EXE", 1);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_EQ(GetIcon("F:\\APPS\\EDIT.EXE", 1), second);
  EXPECT_EQ(iconPixel(second, 9, 9), rgb(0x0000FF));

  const HICON fallback = GetIcon("F:\\APPS\\NOTPROG.EXE", 0);
  ASSERT_TRUE(fallback);
  EXPECT_EQ(iconPixel(fallback, 9, 9), rgb(0x00FF00)) << "def.ico";
  EXPECT_EQ(GetIcon("", 0), fallback) << "an empty name takes def.ico from the cache";
  EXPECT_EQ(GetIcon("F:\\CORVA\\TXT\\README.TXT", 0), fallback) << "neither icon file nor program";
  EXPECT_EQ(log.programs, (std::vector<std::string>{"F:\\APPS\\EDIT.EXE#0", "F:\\APPS\\EDIT.EXE#1",
                                                    "F:\\APPS\\NOTPROG.EXE#0"}));
  EXPECT_EQ(log.icons.size(), 1u) << "def.ico read once";
}

TEST_F(Caches, MissingAndForeignSizedIcons) {
  defIco();
  ASSERT_TRUE(h.write_file("F:\\CORVA\\SMALL.ICO", iconFile({{16, 16, 16, 4, 0xFF0000}})));
  EXPECT_FALSE(GetIcon("nowhere.ico", 0)) << "a bare name the search cannot find gives no icon at all";
  const HICON small = GetIcon("small.ico", 0);
  ASSERT_TRUE(small);
  EXPECT_EQ(iconPixel(small, 9, 9), rgb(0x00FF00)) << "no entry of the display's size: def.ico";
  EXPECT_EQ(GetIcon("F:\\CORVA\\GONE.ICO", 0), small) << "a path that cannot be read: def.ico";

  h.write_file("F:\\CORVA\\DEF.ICO", "damaged");
  GFXFLUSHALL();
  EXPECT_FALSE(GetIcon("", 0)) << "without a readable def.ico there is no icon";
}

TEST_F(Caches, TheLeastRecentlyUsedEntryIsReplacedAndANewEntryCountsAsUsed) {
  icon("F:\\CORVA\\I.ICO");
  // Paths with a directory part are read as given, so one file can stand for many names.
  auto name = [](int i) { return "F:\\CORVA\\X\\N" + std::to_string(i) + ".ICO"; };
  pictureLoader().readIcon = [](const char* path) {
    g_log->icons.push_back(path);
    return ReadIconFile("F:\\CORVA\\I.ICO");
  };
  std::vector<HICON> icons;
  for (int i = 0; i < int(kIconCacheSize); ++i) icons.push_back(GetIcon(name(i).c_str(), 0));
  ASSERT_EQ(CacheEntryAt(CacheKind::Icons, kIconCacheSize - 1).name, name(int(kIconCacheSize) - 1));
  EXPECT_EQ(GetIcon(name(0).c_str(), 0), icons[0]);  // entry 0 is now the most recent

  (void)GetIcon(name(100).c_str(), 0);  // replaces entry 1, the oldest
  EXPECT_EQ(CacheEntryAt(CacheKind::Icons, 1).name, name(100));
  EXPECT_FALSE(iconAlive(icons[1])) << "an unpinned replaced icon is destroyed";
  (void)GetIcon(name(101).c_str(), 0);  // entry 2 next, not the entry just inserted
  EXPECT_EQ(CacheEntryAt(CacheKind::Icons, 1).name, name(100));
  EXPECT_EQ(CacheEntryAt(CacheKind::Icons, 2).name, name(101));
  EXPECT_EQ(CacheEntryAt(CacheKind::Icons, 0).name, name(0));

  const size_t reads = log.icons.size();
  (void)GetIcon(name(1).c_str(), 0);
  EXPECT_EQ(log.icons.size(), reads + 1) << "a replaced icon is read again";
}

TEST_F(Caches, APinnedHandleOutlivesEvictionAndFlushes) {
  icon("F:\\CORVA\\I.ICO");
  pictureLoader().readIcon = [](const char*) { return ReadIconFile("F:\\CORVA\\I.ICO"); };
  auto name = [](int i) { return "F:\\CORVA\\X\\N" + std::to_string(i) + ".ICO"; };
  const HICON held = GetIcon(name(0).c_str(), 0);
  ASSERT_EQ(PinIcon(held), 1);
  ASSERT_EQ(PinIcon(held), 1);  // two holders
  for (int i = 1; i <= int(kIconCacheSize); ++i) (void)GetIcon(name(i).c_str(), 0);
  EXPECT_NE(CacheEntryAt(CacheKind::Icons, 0).handle, held.value) << "evicted";
  EXPECT_TRUE(iconAlive(held));
  EXPECT_EQ(RetiredCount(CacheKind::Icons), 1u);
  EXPECT_EQ(ReleaseIcon(held), 1);
  EXPECT_TRUE(iconAlive(held)) << "one holder left";
  EXPECT_EQ(ReleaseIcon(held), 1);
  EXPECT_FALSE(iconAlive(held)) << "destroyed with its last holder";
  EXPECT_EQ(RetiredCount(CacheKind::Icons), 0u);
  EXPECT_EQ(ReleaseIcon(held), 0);
  EXPECT_EQ(PinIcon(HICON(0x7777)), 0) << "only handles of the cache are pinned";

  bitmap("F:\\CORVA\\WIDE.BMP", 7);
  const p3::HIMAGE image = GetImage("F:\\CORVA\\WIDE.BMP");
  ASSERT_EQ(PinImage(image), 1);
  EXPECT_EQ(GFXFLUSHALL(), 1);
  EXPECT_EQ(CacheEntryAt(CacheKind::Images, 0).handle, 0);
  EXPECT_EQ(p3::GETIMAGEWIDTH(image), 7) << "flushed but still held";
  const p3::HIMAGE again = GetImage("F:\\CORVA\\WIDE.BMP");
  EXPECT_EQ(log.images.size(), 2u) << "after a flush the file is read again";
  EXPECT_NE(again, image);
  ASSERT_EQ(ReleaseImage(image), 1);
  EXPECT_EQ(p3::GETIMAGEWIDTH(image), 0);
  EXPECT_EQ(p3::GETIMAGEWIDTH(again), 7);
}

TEST_F(Caches, ImagesAreReadOnceAndABareNameTakesTheCurrentDirectorysFile) {
  bitmap("F:\\CORVA\\PIC.BMP", 5);
  bitmap("F:\\WORK\\PIC.BMP", 9);
  const p3::HIMAGE base = GetImage("pic.bmp");  // not in the current directory: found in the base directory
  ASSERT_TRUE(base);
  int width = 0, height = 0;
  EXPECT_EQ(GetImageSize(base, &width, &height), 1);
  EXPECT_EQ(width, 5);
  EXPECT_EQ(height, 2);
  EXPECT_EQ(GetImage("F:\\CORVA\\PIC.BMP"), base);

  ASSERT_EQ(funcky::driveSet(5), 1);
  ASSERT_EQ(funcky::dirSet("F:\\WORK"), 1);
  const p3::HIMAGE here = GetImage("PIC.BMP");
  ASSERT_TRUE(here);
  EXPECT_NE(here, base);
  EXPECT_EQ(p3::GETIMAGEWIDTH(here), 9);
  EXPECT_EQ(GetImage("pic.bmp"), here);
  EXPECT_EQ(log.images, (std::vector<std::string>{"F:\\CORVA\\pic.bmp", "F:\\WORK\\PIC.BMP"}));

  h.write_file("F:\\CORVA\\BAD.BMP", "BM not really");
  EXPECT_FALSE(GetImage("F:\\CORVA\\BAD.BMP"));
  EXPECT_FALSE(GetImage("F:\\CORVA\\MISSING.BMP"));
  EXPECT_FALSE(GetImage(""));
  EXPECT_EQ(CacheEntryAt(CacheKind::Images, 2).handle, 0) << "nothing cached for a failed read";
}

TEST_F(Caches, FlushImageDropsOnlyTheWholeName) {
  icon("F:\\CORVA\\STAR.ICO");
  bitmap("F:\\CORVA\\PIC.BMP", 3);
  (void)GetIcon("F:\\CORVA\\STAR.ICO", 0);
  (void)GetImage("F:\\CORVA\\PIC.BMP");
  EXPECT_EQ(GFXFLUSHIMAGE("star.ico"), 1);
  EXPECT_NE(CacheEntryAt(CacheKind::Icons, 0).handle, 0) << "a bare name is not the whole name";
  EXPECT_EQ(GFXFLUSHIMAGE("f:\\corva\\star.ico"), 1);
  EXPECT_EQ(CacheEntryAt(CacheKind::Icons, 0).handle, 0);
  EXPECT_NE(CacheEntryAt(CacheKind::Images, 0).handle, 0) << "an .ICO name flushes only the icon cache";
  EXPECT_EQ(GFXFLUSHIMAGE("F:\\CORVA\\PIC.BMP"), 1);
  EXPECT_EQ(CacheEntryAt(CacheKind::Images, 0).handle, 0);
}

TEST_F(Caches, FlushBuiltinsFromAScript) {
  script::Engine engine;
  ASSERT_EQ(script::InitEngine(engine), 1);
  ASSERT_EQ(script::RegisterCoreBuiltins(engine), 1);
  ASSERT_EQ(RegisterFrameBuiltins(engine), 1);  // MSGPOST
  ASSERT_EQ(RegisterCacheBuiltins(engine), 1);
  icon("F:\\CORVA\\STAR.ICO");
  bitmap("F:\\CORVA\\PIC.BMP", 3);
  (void)GetIcon("F:\\CORVA\\STAR.ICO", 0);
  (void)GetImage("F:\\CORVA\\PIC.BMP");
  std::string source = "a = GFXFLUSHIMAGE('PIC.BMP')\nb = GFXFLUSHALL()\nMSGPOST(1, STR(a + b))\n";
  ASSERT_EQ(script::CompileAndRunMain(engine, "TEST", source.data()), 1);
  ASSERT_EQ(admin.audit.size(), 1u);
  EXPECT_NE(admin.audit[0].text.find('2'), std::string::npos);
  EXPECT_EQ(CacheEntryAt(CacheKind::Icons, 0).handle, 0);
  EXPECT_EQ(CacheEntryAt(CacheKind::Images, 0).handle, 0);
  script::FreeScriptUnits(engine);
  std::string wrong = "GFXFLUSHIMAGE()";
  EXPECT_EQ(script::CompileAndRunMain(engine, "WRONG", wrong.data()), 0);
  script::FreeScriptUnits(engine);
  script::FreeEngine(engine);
}

TEST_F(Caches, NoCacheNoPicture) {
  icon("F:\\CORVA\\STAR.ICO");
  InitIconCache(0);
  InitImageCache(0);
  EXPECT_FALSE(GetIcon("F:\\CORVA\\STAR.ICO", 0));
  EXPECT_TRUE(log.icons.empty()) << "nothing is read that nobody would own";
  EXPECT_EQ(GFXFLUSHALL(), 1);
}

// ---- the stock pictures --------------------------------------------------------------

TEST_F(Caches, StockPicturesAreInstalledOnceAndReadAsTheirOldSizes) {
  ASSERT_TRUE(h.write_file("F:\\CORVA\\MENU.ICO", "kept"));
  EXPECT_EQ(InstallStockPictures("F:\\CORVA"), 1);
  EXPECT_EQ(h.read_file("F:\\CORVA\\MENU.ICO"), "kept") << "a file already there is left alone";
  ASSERT_EQ(funcky::fileErase("F:\\CORVA\\MENU.ICO"), 1);
  EXPECT_EQ(InstallStockPictures("F:\\CORVA\\"), 1);

  struct Expected {
    const char* name;
    int width, height;
  };
  for (const Expected& e :
       {Expected{"def.ico", 32, 32}, Expected{"defobj.ico", 32, 32}, Expected{"menu.ico", 32, 32},
        Expected{"desktop.ico", 32, 32}, Expected{"letter.bmp", 48, 32}, Expected{"pencil.bmp", 48, 48},
        Expected{"pcguide.bmp", 64, 48}}) {
    const std::string path = std::string("F:\\CORVA\\") + e.name;
    const std::optional<std::string> bytes = h.read_file(path);
    ASSERT_TRUE(bytes) << e.name;
    // 16 colours: 4 bits per pixel in the DIB (after the 14-byte file header of a BMP).
    const size_t dib = std::string(e.name).ends_with(".bmp") ? 14 : 22;
    EXPECT_EQ((*bytes)[dib + 14], 4) << e.name;
    if (std::string(e.name).ends_with(".ico")) {
      const HICON icon = ReadIconFile(path.c_str());
      EXPECT_TRUE(icon) << e.name;
      w16::DestroyIcon(icon);
    }
    const p3::HIMAGE image = p3::READIMAGEFILE(path.c_str());
    EXPECT_EQ(p3::GETIMAGEWIDTH(image), e.width) << e.name;
    EXPECT_EQ(p3::GETIMAGEHEIGHT(image), e.height) << e.name;
    p3::DESTROYIMAGE(image);
  }
  EXPECT_EQ(StockPictures().size(), 7u);
}

TEST_F(Caches, AStockFileWhoseWriteFailsIsNotLeftHalfWritten) {
  struct Case {
    const char* what;
    int (*install)(const char*);
    std::span<const StockPicture> files;
    const char* directory;
    size_t failing;  // the file whose write fails; the next one (if any) is still written
  };
  ASSERT_EQ(funcky::dirMake("F:\\CORVA\\SCRIPT"), 1);
  for (const Case& c : {Case{"pictures", InstallStockPictures, StockPictures(), "F:\\CORVA\\", 2},
                        Case{"scripts", InstallStockScripts, StockScripts(), "F:\\CORVA\\SCRIPT\\", 0}}) {
    SCOPED_TRACE(c.what);
    const StockPicture& failing = c.files[c.failing];
    const std::string path = std::string(c.directory) + failing.name;
    {
      testsupport::FaultInjector faults;
      faults.arm(testsupport::FaultCall::Write, int(c.failing) + 1);
      EXPECT_EQ(c.install(c.directory), 0);
      EXPECT_TRUE(faults.fired());
    }
    EXPECT_FALSE(h.read_file(path)) << "no partial file";
    if (c.failing + 1 < c.files.size()) {
      EXPECT_TRUE(h.read_file(std::string(c.directory) + c.files[c.failing + 1].name))
          << "the others are written";
    }
    EXPECT_EQ(c.install(c.directory), 1);
    EXPECT_EQ(h.read_file(path), std::string(failing.bytes.begin(), failing.bytes.end()));
  }
}

}  // namespace
}  // namespace shell::testing
