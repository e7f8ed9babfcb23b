#include "base/codepage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "win16/ansi.h"

using namespace base;

TEST(CodePage, EveryCp437ByteThatAnsiHasRoundTrips) {
  int mapped = 0;
  for (int b = 0; b < 256; ++b) {
    uint8_t oem = static_cast<uint8_t>(b);
    char32_t u = cp437ToUnicode(oem);
    EXPECT_EQ(unicodeToCp437(u), oem) << b;
    std::optional<uint8_t> ansi = unicodeToCp1252(u);
    if (!ansi) continue;
    ++mapped;
    EXPECT_EQ(oemToAnsiByte(oem), *ansi);
    EXPECT_EQ(ansiToOemByte(*ansi), oem) << b;
  }
  EXPECT_GT(mapped, 128 + 50);  // letters, currency and punctuation of the upper half
}

TEST(CodePage, Cp1252AssignedBytesRoundTripAndGapsAreUnassigned) {
  for (int b = 0; b < 256; ++b) {
    auto u = cp1252ToUnicode(static_cast<uint8_t>(b));
    bool gap = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
    ASSERT_EQ(u.has_value(), !gap) << b;
    if (u) {
      EXPECT_EQ(unicodeToCp1252(*u), b);
    }
  }
  EXPECT_EQ(cp1252ToUnicode(0x80), U'\u20AC');
  EXPECT_EQ(cp437ToUnicode(0xE1), U'\u00DF');
  EXPECT_EQ(cp437ToUnicode(0xC4), U'\u2500');
}

TEST(CodePage, DosUpperCaseTable) {
  struct Case {
    uint8_t in, out;
  } cases[] = {
      // 0x81 u-umlaut -> U-umlaut, 0x82 e-acute -> E
      {'a', 'A'},   {'z', 'Z'},   {'A', 'A'},   {'1', '1'},   {'~', '~'},   {0x81, 0x9A}, {0x82, 'E'},
      {0x84, 0x8E}, {0x86, 0x8F}, {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}, {0x85, 'A'},
      {0x98, 'Y'},  {0xA0, 'A'},  {0xA3, 'U'},  {0x9A, 0x9A}, {0xE1, 0xE1}, {0xB3, 0xB3}, {0xFF, 0xFF},
  };
  for (const Case& c : cases) EXPECT_EQ(cp437Upper(c.in), c.out) << int(c.in);
  for (int b = 0; b < 256; ++b)
    EXPECT_EQ(cp437Upper(cp437Upper(static_cast<uint8_t>(b))), cp437Upper(static_cast<uint8_t>(b)));
}

TEST(CodePage, AnsiCaseAndConversionSurface) {
  char text[] = "abc\xE9\xFF\xDF\xF7 \x9A!";
  w16::AnsiUpper(text);
  EXPECT_STREQ(text, "ABC\xC9\x9F\xDF\xF7 \x8A!");
  w16::AnsiLower(text);
  EXPECT_STREQ(text, "abc\xE9\xFF\xDF\xF7 \x9A!");
  EXPECT_EQ(w16::AnsiUpper(nullptr), nullptr);

  char oem[32];
  ASSERT_TRUE(w16::AnsiToOem("Caf\xE9 \xC0 \x93q\x94 \x80", oem));
  EXPECT_STREQ(oem, "Caf\x82 A \"q\" ?");  // exact, best fit, quotes, no euro in CP437
  char ansi[32];
  ASSERT_TRUE(w16::OemToAnsi("\x82\xC9\xCD\xBB\xB3\xDB\xE0", ansi));
  EXPECT_STREQ(ansi, "\xE9+-+|#a");
  char inPlace[] =
      "\x81"
      "ber";
  ASSERT_TRUE(w16::OemToAnsi(inPlace, inPlace));
  EXPECT_STREQ(inPlace,
               "\xFC"
               "ber");
  EXPECT_FALSE(w16::AnsiToOem(nullptr, oem));
}
