// The library's surface: reading from DOS paths (and the reasons it answers 0), handles
// and their life, display into a DC checked by pixels and by the recorder, scaling, and
// the palette modes of the start-up.
#include "p3/p3.h"

#include <gtest/gtest.h>

#include "builders.h"
#include "platform/gdi/recorder.h"
#include "platform/gdi/tests/canvas.h"
#include "platform/p3/p3_testing.h"
#include "platform/testing/harness.h"
#include "win16/gdi.h"

namespace p3test {
namespace {

using p3::HIMAGE;

std::string text(const Bytes& b) {
  return std::string(b.begin(), b.end());
}

// An image of the given pixels (0x00RRGGBB), read from a 24-bit BMP through the library.
HIMAGE imageOf(plat::testing::Harness& h, const gdi::Surface& s) {
  EXPECT_TRUE(h.write_file("C:\\PICS\\MADE.BMP", text(bmpFile(s, {.bits = 24}))));
  return p3::READIMAGEFILE("C:\\PICS\\MADE.BMP");
}

TEST(ReadImageFile, ReadsDosPathsAndAnswersZeroWithTheReason) {
  plat::testing::Harness h({.drives = {{'C', "hard"}}});
  ASSERT_TRUE(h.write_file("C:\\PICS\\LOGO.PNG", text(pngFile(pattern()))));
  ASSERT_TRUE(h.write_file("C:\\PICS\\PAGE.PCX", text(pcxFile(pattern(), PcxKind::Indexed256))));
  Bytes cut = bmpFile(pattern(), {.bits = 24});
  cut.resize(cut.size() - 3);
  ASSERT_TRUE(h.write_file("C:\\PICS\\CUT.BMP", text(cut)));
  ASSERT_TRUE(
      h.write_file("C:\\PICS\\PHOTO.TGA", std::string("\0\0\2\0\0\0\0\0\0\0\0\0\1\0\1\0\30\0abc", 21)));

  for (const char* path : {"C:\\PICS\\LOGO.PNG", "c:/pics/page.pcx"}) {
    SCOPED_TRACE(path);
    HIMAGE image = p3::READIMAGEFILE(path);
    ASSERT_TRUE(image) << p3::lastReadError();
    EXPECT_EQ(p3::GETIMAGEWIDTH(image), 5);
    EXPECT_EQ(p3::GETIMAGEHEIGHT(image), 3);
    EXPECT_EQ(p3::lastReadError(), "");
    EXPECT_EQ(p3::liveImages(), 1u);
    EXPECT_EQ(p3::DESTROYIMAGE(image), 1);
    EXPECT_EQ(p3::DESTROYIMAGE(image), 0) << "a second destroy of one handle";
    EXPECT_EQ(p3::GETIMAGEWIDTH(image), 0) << "a destroyed handle";
  }
  EXPECT_EQ(p3::liveImages(), 0u);

  const std::pair<const char*, const char*> failures[] = {
      {"C:\\PICS\\NONE.BMP", "cannot open"},
      {"", "no file name"},
      {"C:\\PICS\\CUT.BMP", "damaged BMP file"},
      {"C:\\PICS\\PHOTO.TGA", "cannot read"},
  };
  for (const auto& [path, reason] : failures) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(p3::READIMAGEFILE(path));
    EXPECT_EQ(p3::lastReadError().rfind(reason, 0), 0u) << p3::lastReadError();
  }
  EXPECT_FALSE(p3::READIMAGEFILE(nullptr));
  EXPECT_EQ(p3::liveImages(), 0u);
}

TEST(ReadImageFile, OtherHandlesAreNotImages) {
  plat::testing::Harness h({.drives = {{'C', "hard"}}});
  w16::HBRUSH brush = w16::CreateSolidBrush(0);
  HIMAGE notImage(brush.value);
  EXPECT_EQ(p3::GETIMAGEWIDTH(notImage), 0);
  EXPECT_FALSE(p3::SCALEIMAGEFAST(notImage, 0, 0, 2, 2));
  EXPECT_EQ(p3::DESTROYIMAGE(notImage), 0);
  EXPECT_NE(w16::DeleteObject(brush), 0) << "the brush survives";
}

TEST(DisplayImage, DrawsAtNaturalSizeFromTheOriginClippedToTheDc) {
  plat::testing::Harness h({.drives = {{'C', "hard"}}});
  HIMAGE image = imageOf(h, pattern());
  ASSERT_TRUE(image);
  struct Case {
    int srcX, srcY, x, y;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {0, 0, 1, 1, {"........", ".rgb.#..", ".#.rgb..", ".yr#.g..", "........"}},
      {2, 1, 0, 0, {"rgb.....", "#.g.....", "........", "........", "........"}},  // from (2, 1)
      {0, 0, 5, 3, {"........", "........", "........", ".....rgb", ".....#.r"}},  // off the edges
      {0, 0, -2, -1, {"rgb.....", "#.g.....", "........", "........", "........"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.srcX << "," << c.srcY << " at " << c.x << "," << c.y);
    gditest::Canvas canvas(8, 5);
    gdi::GdiRecorder recorder;
    recorder.watchDC(canvas.dc);
    EXPECT_EQ(p3::DISPLAYIMAGE(image, c.srcX, c.srcY, canvas.dc, c.x, c.y), 1);
    EXPECT_EQ(canvas.rows(), c.rows);
    ASSERT_EQ(recorder.calls().size(), 1u) << recorder.dump();
    EXPECT_EQ(recorder.calls()[0].op, "DisplayImage");
    EXPECT_EQ(recorder.calls()[0].args, (std::vector<int>{c.x, c.y, c.srcX, c.srcY, 5 - c.srcX, 3 - c.srcY}));
  }
  gditest::Canvas canvas(8, 5);
  EXPECT_EQ(p3::DISPLAYIMAGE(HIMAGE(), 0, 0, canvas.dc, 0, 0), 0);
  EXPECT_EQ(p3::DISPLAYIMAGE(image, 0, 0, w16::HDC(), 0, 0), 0);
  EXPECT_EQ(canvas.count(0xFFFFFF), 40) << "nothing drawn by the failed calls";
  p3::DESTROYIMAGE(image);
}

TEST(DisplayImage, ClipsToTheDcsClipRegion) {
  plat::testing::Harness h({.drives = {{'C', "hard"}}});
  HIMAGE image = imageOf(h, pattern());
  gditest::Canvas canvas(8, 5);
  w16::HRGN clip = w16::CreateRectRgn(2, 0, 4, 5);
  w16::SelectClipRgn(canvas.dc, clip);
  w16::DeleteObject(clip);
  p3::DISPLAYIMAGE(image, 0, 0, canvas.dc, 1, 1);
  w16::SelectClipRgn(canvas.dc, w16::HRGN());
  EXPECT_EQ(canvas.rows(),
            (std::vector<std::string>{"........", "..gb....", "...r....", "..r#....", "........"}));
  p3::DESTROYIMAGE(image);
}

TEST(ScaleImageFast, MakesANewNearestNeighbourCopyOfThePartFromTheOrigin) {
  plat::testing::Harness h({.drives = {{'C', "hard"}}});
  HIMAGE image = imageOf(h, picture(2, 2, {kRed, kGreen, kBlue, kWhite}));
  ASSERT_TRUE(image);
  struct Case {
    int x, y, width, height;
    std::vector<std::string> rows;  // empty: no image
  };
  const Case cases[] = {
      {0, 0, 4, 4, {"rrgg", "rrgg", "bb..", "bb.."}},
      {0, 0, 3, 2, {"rrg", "bb."}},
      {0, 0, 1, 1, {"r"}},
      {1, 0, 2, 3, {"gg", "gg", ".."}},  // the right column only
      {0, 0, 0, 4, {}},
      {0, 0, 4, -1, {}},
      {2, 0, 2, 2, {}},
      {0, -1, 2, 2, {}},
      {0, 0, 0x8000, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height);
    HIMAGE scaled = p3::SCALEIMAGEFAST(image, c.x, c.y, c.width, c.height);
    if (c.rows.empty()) {
      EXPECT_FALSE(scaled);
      continue;
    }
    ASSERT_TRUE(scaled);
    EXPECT_NE(scaled, image);
    EXPECT_EQ(p3::GETIMAGEWIDTH(scaled), c.width);
    EXPECT_EQ(p3::GETIMAGEHEIGHT(scaled), c.height);
    gditest::Canvas canvas(c.width, c.height);
    p3::DISPLAYIMAGE(scaled, 0, 0, canvas.dc, 0, 0);
    EXPECT_EQ(canvas.rows(), c.rows);
    EXPECT_EQ(p3::DESTROYIMAGE(scaled), 1);
  }
  EXPECT_EQ(p3::GETIMAGEWIDTH(image), 2) << "the original is unchanged";
  p3::DESTROYIMAGE(image);
  EXPECT_EQ(p3::liveImages(), 0u);
}

TEST(PaletteModes, AreAcceptedAndRecorded) {
  p3::resetPaletteSettings();
  EXPECT_NE(p3::INITP3(0), 0);
  EXPECT_EQ(p3::SETPALETTESHAREMODE(0), 1) << "not shared until asked";
  EXPECT_EQ(p3::SETPALETTESHAREMODE(3), 1) << "the old mode";
  EXPECT_EQ(p3::SETPALETTESHAREMODE(0), 3);
  EXPECT_EQ(p3::SETPALETTESHAREMODE(2), 0) << "an unknown mode is refused";
  EXPECT_EQ(p3::SETPALETTESHAREMODE(0), 3);
  EXPECT_NE(p3::SET256COLORPALETTEMODE(3), 0);
  EXPECT_NE(p3::SET256COLORDISPLAYMETHOD(5), 0);
  p3::PaletteSettings settings = p3::paletteSettings();
  EXPECT_TRUE(settings.initialised);
  EXPECT_EQ(settings.shareMode, 3);
  EXPECT_EQ(settings.paletteMode, 3);
  EXPECT_EQ(settings.displayMethod, 5);
}

}  // namespace
}  // namespace p3test
