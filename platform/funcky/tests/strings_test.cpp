// String and memory helpers of the function library.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "funcky/funcky.h"

using namespace funcky;

TEST(Strings, PathSplitTable) {
  struct Case {
    const char* path;
    const char *drive, *dir, *name, *ext;
    int fits;
  };
  const std::string longDir = "C:\\" + std::string(70, 'D') + "\\F.TXT";
  const Case cases[] = {
      {"C:\\DIR\\SUB\\NAME.EXT", "C:", "\\DIR\\SUB\\", "NAME", ".EXT", 1},
      {"c:/dir/file", "c:", "/dir/", "file", "", 1},
      {"NAME.TXT", "", "", "NAME", ".TXT", 1},
      {"C:NAME", "C:", "", "NAME", "", 1},
      {"C:\\DIR.X\\FILE", "C:", "\\DIR.X\\", "FILE", "", 1},
      {"C:\\DIR\\..", "C:", "\\DIR\\", "..", "", 1},
      {"C:\\", "C:", "\\", "", "", 1},
      {"C:\\LONGFILENAME.TXT", "C:", "\\", "", ".TXT", 0},
      {"C:\\A.HTML", "C:", "\\", "A", "", 0},
      {longDir.c_str(), "C:", "", "F", ".TXT", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    char drive[3], dir[66], name[9], ext[5];
    EXPECT_EQ(pathSplit(c.path, drive, dir, name, ext), c.fits);
    EXPECT_STREQ(drive, c.drive);
    EXPECT_STREQ(dir, c.dir);
    EXPECT_STREQ(name, c.name);
    EXPECT_STREQ(ext, c.ext);
  }
  EXPECT_EQ(pathSplit("C:\\X.Y", nullptr, nullptr, nullptr, nullptr), 1);
}

TEST(Strings, PathMakeJoinsAndRefusesTooLong) {
  char out[128];
  EXPECT_STREQ(pathMake(out, "C:", "\\DIR", "NAME", "EXT"), "C:\\DIR\\NAME.EXT");
  EXPECT_STREQ(pathMake(out, "C", "\\DIR\\", "NAME", ".EXT"), "C:\\DIR\\NAME.EXT");
  EXPECT_STREQ(pathMake(out, nullptr, nullptr, "NAME", nullptr), "NAME");
  const std::string dir = "\\" + std::string(120, 'D');
  EXPECT_EQ(pathMake(out, "C:", dir.c_str(), "NAME", "EXT"), nullptr);
  EXPECT_STREQ(out, "");
}

TEST(Strings, CompareCopyFillFind) {
  EXPECT_LT(memCompare("\x01", "\xFF", 1), 0);  // unsigned bytes
  EXPECT_GT(memCompare("b", "a", 1), 0);
  EXPECT_EQ(memCompare("ab", "ab", 2), 0);
  EXPECT_EQ(memCompareFold("Hello", "hELLO", 5), 0);
  EXPECT_LT(memCompareFold("apple", "BANANA", 5), 0);
  EXPECT_NE(memCompareFold("a[", "A{", 2), 0);  // only letters fold
  char buffer[8] = "abcdef";
  memCopy(buffer + 1, buffer, 4);  // overlapping copy
  EXPECT_STREQ(buffer, "aabcdf");
  memFill(buffer, 'z', 3);
  EXPECT_STREQ(buffer, "zzzcdf");
  EXPECT_EQ(memFind(buffer, 'c', 6), buffer + 3);
  EXPECT_EQ(memFind(buffer, 'c', 3), nullptr);
  char upper[16];
  EXPECT_STREQ(strUpperCopy(upper, "MiXed 1!"), "MIXED 1!");
}

TEST(Strings, TrimAndDecimalConversions) {
  char text[] = "   padded  ";
  EXPECT_STREQ(strRTrim(text), "   padded");
  EXPECT_STREQ(strLTrim(text), "padded");
  char blank[] = "    ";
  EXPECT_STREQ(strTrim(blank), "");
  const std::pair<const char*, int32_t> numbers[] = {{"  42", 42},
                                                     {"-17", -17},
                                                     {"+7x", 7},
                                                     {"", 0},
                                                     {"abc", 0},
                                                     {"-2147483648", INT32_MIN},
                                                     {"2147483647", INT32_MAX}};
  for (auto [input, value] : numbers) EXPECT_EQ(atoi32(input), value) << input;
  EXPECT_EQ(atoi16("-32768"), INT16_MIN);
  EXPECT_EQ(atoi16("40000"), static_cast<int16_t>(40000));  // wraps as a 16-bit number
  char out[12];
  EXPECT_STREQ(itoa32(INT32_MIN, out), "-2147483648");
  EXPECT_STREQ(itoa16(INT16_MIN, out), "-32768");
  EXPECT_STREQ(itoa16(0, out), "0");
}
