// The decoders: each format and variant read from a file made here to the exact pixels
// (JPEG within its loss), every cut-short copy of each file refused or read whole, damaged
// headers refused as damaged, and formats we do not read answered "cannot read".
#include "platform/p3/decode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "builders.h"

namespace p3test {
namespace {

base::ConstBytes view(const Bytes& b) {
  return base::ConstBytes(reinterpret_cast<const std::byte*>(b.data()), b.size());
}

// Largest channel difference between two pictures of one size (-1 when sizes differ).
int difference(const gdi::Surface& a, const gdi::Surface& b) {
  if (a.width != b.width || a.height != b.height) return -1;
  int worst = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i)
    for (int shift : {0, 8, 16})
      worst =
          std::max(worst, std::abs(int((a.pixels[i] >> shift) & 0xFF) - int((b.pixels[i] >> shift) & 0xFF)));
  return worst;
}

gdi::Surface blocks16() {  // four 8 x 8 blocks: JPEG keeps solid blocks nearly exact
  gdi::Surface s(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) s.at(x, y) = x < 8 ? (y < 8 ? kRed : kGreen) : (y < 8 ? kBlue : kWhite);
  return s;
}

// The pattern with the given pixels white (transparent in the file).
gdi::Surface whitened(gdi::Surface s, const std::vector<std::pair<int, int>>& at) {
  for (auto [x, y] : at) s.at(x, y) = kWhite;
  return s;
}

// The pattern drawn at (1, 1) of a 7 x 5 white screen, grey (index 3 of its colours) clear.
gdi::Surface onGifScreen() {
  gdi::Surface screen(7, 5, kWhite), p = pattern();
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (p.at(x, y) != kGrey) screen.at(x + 1, y + 1) = p.at(x, y);
  return screen;
}

struct Case {
  const char* name;
  p3::Format format;
  std::function<Bytes()> file;
  std::function<gdi::Surface()> expected;
  int tolerance = 0;
};

std::vector<Case> cases() {
  auto page2 = [] { return picture(2, 2, {kBlue, kBlue, kBlue, kBlue}); };
  return {
      {"bmp 1 bit", p3::Format::Bmp, [] { return bmpFile(blackWhite(), {.bits = 1}); }, blackWhite},
      {"bmp 4 bit", p3::Format::Bmp, [] { return bmpFile(pattern(), {.bits = 4}); }, pattern},
      {"bmp 8 bit", p3::Format::Bmp, [] { return bmpFile(pattern(), {.bits = 8}); }, pattern},
      {"bmp 16 bit", p3::Format::Bmp, [] { return bmpFile(purePattern(), {.bits = 16}); }, purePattern},
      {"bmp 24 bit", p3::Format::Bmp, [] { return bmpFile(pattern(), {.bits = 24}); }, pattern},
      {"bmp 32 bit", p3::Format::Bmp, [] { return bmpFile(pattern(), {.bits = 32}); }, pattern},
      {"bmp top-down", p3::Format::Bmp,
       [] { return bmpFile(pattern(), {.bits = 24, .rows = Rows::TopDown}); }, pattern},
      {"bmp core header", p3::Format::Bmp, [] { return bmpFile(pattern(), {.bits = 8, .core = true}); },
       pattern},
      {"bmp rle8", p3::Format::Bmp, [] { return bmpFile(pattern(), {.bits = 8, .rows = Rows::Rle}); },
       pattern},
      {"bmp rle8 long runs", p3::Format::Bmp,
       [] { return bmpFile(blackWhite(), {.bits = 8, .rows = Rows::Rle}); }, blackWhite},
      {"bmp rle4", p3::Format::Bmp, [] { return bmpFile(pattern(), {.bits = 4, .rows = Rows::Rle}); },
       pattern},
      {"packed dib", p3::Format::Dib, [] { return packedDib(pattern(), {.bits = 8}); }, pattern},
      {"ico with mask", p3::Format::Ico,
       [] {
         return icoFile(pattern(), {{0, 0}, {4, 2}});
       },
       [] {
         return whitened(pattern(), {{0, 0}, {4, 2}});
       }},
      {"ico of png", p3::Format::Ico, [] { return icoOfPng(pngFile(pattern()), 5, 3); }, pattern},
      {"pcx mono", p3::Format::Pcx, [] { return pcxFile(blackWhite(), PcxKind::Mono); }, blackWhite},
      {"pcx 16 planar", p3::Format::Pcx, [] { return pcxFile(pattern(), PcxKind::Planar16); }, pattern},
      {"pcx 16 packed", p3::Format::Pcx, [] { return pcxFile(pattern(), PcxKind::Packed16); }, pattern},
      {"pcx 256", p3::Format::Pcx, [] { return pcxFile(pattern(), PcxKind::Indexed256); }, pattern},
      {"pcx rgb", p3::Format::Pcx, [] { return pcxFile(pattern(), PcxKind::Rgb); }, pattern},
      {"dcx first page", p3::Format::Dcx,
       [=] {
         return dcxFile({pcxFile(pattern(), PcxKind::Rgb), pcxFile(page2(), PcxKind::Rgb)});
       },
       pattern},
      {"jpeg", p3::Format::Jpeg, [] { return jpegFile(blocks16()); }, blocks16, 8},
      {"gif", p3::Format::Gif, [] { return gifFile(pattern(), 5, 3, {}); }, pattern},
      {"gif frame on screen", p3::Format::Gif,
       [] {
         return gifFile(pattern(), 7, 5,
                        {.left = 1, .top = 1, .transparent = int(indexOf(paletteOf(pattern()), kGrey))});
       },
       onGifScreen},
      {"gif interlaced", p3::Format::Gif, [] { return gifFile(blocks16(), 16, 16, {.interlace = true}); },
       blocks16},
      {"png", p3::Format::Png, [] { return pngFile(pattern()); }, pattern},
      {"png alpha onto white", p3::Format::Png, [] { return pngFile(pattern(), kGrey); },
       [] {
         return whitened(pattern(), {{0, 2}});
       }},
      {"tiff first page", p3::Format::Tiff,
       [=] {
         return tiffFile({pattern(), page2()});
       },
       pattern},
  };
}

TEST(Decode, EachFormatReadsToItsPixels) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    Bytes file = c.file();
    EXPECT_EQ(p3::sniffFormat(view(file)), c.format);
    auto image = p3::decodeImage(view(file));
    ASSERT_TRUE(image) << image.error().message;
    int diff = difference(*image, c.expected());
    EXPECT_GE(diff, 0) << "size " << image->width << " x " << image->height;
    EXPECT_LE(diff, c.tolerance);
  }
}

// A file cut short anywhere is refused, unless what is left still holds the whole first
// image (a GIF's trailer, the pages after a DCX's first): then it reads to the same pixels.
TEST(Decode, EveryCutShortCopyIsRefusedOrReadWhole) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    Bytes file = c.file();
    gdi::Surface expected = c.expected();
    for (size_t length = 0; length < file.size(); ++length) {
      Bytes cut(file.begin(), file.begin() + long(length));
      auto image = p3::decodeImage(view(cut));
      if (!image) continue;
      EXPECT_LE(difference(*image, expected), c.tolerance)
          << "read " << length << " of " << file.size() << " bytes";
      EXPECT_GE(difference(*image, expected), 0) << "read " << length << " of " << file.size() << " bytes";
    }
  }
}

TEST(Decode, DamagedHeadersAreRefusedAsDamaged) {
  struct Damage {
    const char* name;
    std::function<Bytes()> file;
    std::function<void(Bytes&)> spoil;
  };
  auto bmp8 = [] { return bmpFile(pattern(), {.bits = 8}); };
  auto set32 = [](Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  const Damage damages[] = {
      {"bmp planes", bmp8, [](Bytes& b) { b[26] = 2; }},
      {"bmp info size", bmp8, [=](Bytes& b) { set32(b, 14, 20); }},
      {"bmp rows offset before the headers", bmp8, [=](Bytes& b) { set32(b, 10, 4); }},
      {"bmp rows offset past the end", bmp8, [=](Bytes& b) { set32(b, 10, 0xFFFFFFF0); }},
      {"bmp colour table past the end", bmp8, [=](Bytes& b) { set32(b, 46, 256); }},
      {"bmp colour table too large", bmp8, [=](Bytes& b) { set32(b, 46, 100000); }},
      {"bmp negative width", bmp8, [=](Bytes& b) { set32(b, 18, uint32_t(-5)); }},
      {"bmp too large", bmp8, [=](Bytes& b) { set32(b, 18, 0x7FFF), set32(b, 22, 0x7FFF); }},
      {"bmp bits", bmp8, [](Bytes& b) { b[28] = 7; }},
      {"bmp rle of 24 bits", [] { return bmpFile(pattern(), {.bits = 24}); },
       [=](Bytes& b) { set32(b, 30, 1); }},
      {"rle ends early", [] { return bmpFile(pattern(), {.bits = 8, .rows = Rows::Rle}); },
       [](Bytes& b) { b.resize(b.size() - 8); }},
      {"ico no entries", [] { return icoFile(pattern(), {}); }, [](Bytes& b) { b[4] = 0; }},
      {"ico image past the end", [] { return icoFile(pattern(), {}); },
       [=](Bytes& b) { set32(b, 18, 0xFFFF); }},
      {"ico odd height", [] { return icoFile(pattern(), {}); }, [=](Bytes& b) { set32(b, 22 + 8, 5); }},
      {"pcx xmax before xmin", [] { return pcxFile(pattern(), PcxKind::Rgb); }, [](Bytes& b) { b[4] = 9; }},
      {"pcx short lines", [] { return pcxFile(pattern(), PcxKind::Rgb); }, [](Bytes& b) { b[66] = 2; }},
      {"pcx rows far longer than the file", [] { return pcxFile(pattern(), PcxKind::Rgb); },
       [](Bytes& b) { b[10] = 0xFE, b[11] = 0x7F, b[65] = 4, b[66] = 0xFF, b[67] = 0xFF; }},
      {"pcx 256 without its palette", [] { return pcxFile(pattern(), PcxKind::Indexed256); },
       [](Bytes& b) { b[b.size() - 769] = 0; }},
      {"dcx without pages", [] { return dcxFile({pcxFile(pattern(), PcxKind::Rgb)}); },
       [=](Bytes& b) { set32(b, 4, 0); }},
      {"dcx page outside", [] { return dcxFile({pcxFile(pattern(), PcxKind::Rgb)}); },
       [=](Bytes& b) { set32(b, 4, 0x10000); }},
      {"dcx page not a pcx", [] { return dcxFile({pcxFile(pattern(), PcxKind::Rgb)}); },
       [](Bytes& b) { b[12] = 0; }},
      {"jpeg scan data", [] { return jpegFile(blocks16()); },
       [](Bytes& b) { std::fill(b.begin() + long(b.size() / 2), b.end() - 2, uint8_t(0xFF)); }},
      {"gif colour table size", [] { return gifFile(pattern(), 5, 3, {}); },
       [](Bytes& b) { b[10] = b[10] & ~7; }},  // a table of 2 colours: its rest reads as records
      {"png checksum", [] { return pngFile(pattern()); }, [](Bytes& b) { b[b.size() - 20] ^= 0x55; }},
      {"tiff directory offset", [] { return tiffFile({pattern()}); },
       [=](Bytes& b) { set32(b, 4, 0x7FFFFFF0); }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    Bytes file = d.file();
    ASSERT_TRUE(p3::decodeImage(view(file))) << "the unspoilt file must read";
    d.spoil(file);
    auto image = p3::decodeImage(view(file));
    ASSERT_FALSE(image);
    EXPECT_NE(image.error().code, p3::kCannotRead) << image.error().message;
  }
}

TEST(Decode, FormatsWeDoNotReadAnswerCannotRead) {
  auto tga = [] {  // an uncompressed 24-bit TGA of 1 x 1
    return Bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 0xFF, 0, 0};
  };
  auto bmpWith = [](size_t at, uint8_t value) {
    Bytes b = bmpFile(pattern(), {.bits = 24});
    b[at] = value;
    return b;
  };
  const std::pair<const char*, Bytes> files[] = {
      {"empty", {}},
      {"tga", tga()},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o'}},
      {"bmp of jpeg rows", bmpWith(30, 4)},
      {"cmyk jpeg", jpegFile(blocks16(), JpegColours::Cmyk)},
      {"pcx of 2-bit cga rows",
       [] {
         Bytes b = pcxFile(pattern(), PcxKind::Mono);
         b[3] = 2;
         return b;
       }()},
  };
  for (const auto& [name, file] : files) {
    SCOPED_TRACE(name);
    auto image = p3::decodeImage(view(file));
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error().code, p3::kCannotRead);
    EXPECT_EQ(image.error().message.rfind("cannot read", 0), 0u) << image.error().message;
  }
}

// The fuzz targets' seed files stay valid pictures of their folder's formats.
TEST(Decode, EverySeedFileReads) {
  auto seeds = std::filesystem::path(__FILE__).parent_path().parent_path() / "fuzz" / "seeds";
  const std::pair<const char*, std::vector<p3::Format>> folders[] = {
      {"dib", {p3::Format::Bmp, p3::Format::Dib, p3::Format::Ico}},
      {"pcx", {p3::Format::Pcx, p3::Format::Dcx}},
      {"jpeg", {p3::Format::Jpeg}},
      {"gif", {p3::Format::Gif}},
      {"png", {p3::Format::Png}},
      {"tiff", {p3::Format::Tiff}},
  };
  for (const auto& [folder, formats] : folders) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(seeds / folder)) {
      SCOPED_TRACE(entry.path().string());
      std::ifstream in(entry.path(), std::ios::binary);
      Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_NE(std::find(formats.begin(), formats.end(), p3::sniffFormat(view(file))), formats.end());
      auto image = p3::decodeImage(view(file));
      EXPECT_TRUE(image) << image.error().message;
      ++files;
    }
    EXPECT_GT(files, 0) << folder;
  }
}

}  // namespace
}  // namespace p3test
