#include "base/codecs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

using namespace base;

namespace {

std::vector<uint8_t> bytesOf(Bytes b) {
  std::vector<uint8_t> out;
  for (std::byte x : b) out.push_back(static_cast<uint8_t>(x));
  return out;
}

}  // namespace

TEST(Codecs, LogFontGoldenBytesAndRoundTrip) {
  w16::LOGFONT font;
  font.lfHeight = -13;
  font.lfWidth = 7;
  font.lfEscapement = 900;
  font.lfOrientation = -900;
  font.lfWeight = 700;
  font.lfItalic = 1;
  font.lfUnderline = 0;
  font.lfStrikeOut = 1;
  font.lfCharSet = 0xFF;
  font.lfOutPrecision = 3;
  font.lfClipPrecision = 2;
  font.lfQuality = 1;
  font.lfPitchAndFamily = 0x22;
  std::strcpy(font.lfFaceName, "Arial");
  font.lfFaceName[10] = 'X';  // garbage after the NUL is not stored
  std::array<std::byte, 60> buffer{};
  buffer.fill(std::byte{0xEE});
  ASSERT_TRUE(encodeLogFont(font, buffer));
  const uint8_t head[] = {0xF3, 0xFF, 0x07, 0x00, 0x84, 0x03, 0x7C, 0xFC, 0xBC, 0x02, 0x01, 0x00,
                          0x01, 0xFF, 0x03, 0x02, 0x01, 0x22, 'A',  'r',  'i',  'a',  'l'};
  std::vector<uint8_t> expected(60, 0xEE);  // nothing written past 50 bytes
  std::fill(expected.begin(), expected.begin() + 50, 0x00);
  std::copy(std::begin(head), std::end(head), expected.begin());
  EXPECT_EQ(bytesOf(buffer), expected);

  auto decoded = decodeLogFont(buffer);
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded->lfHeight, -13);
  EXPECT_EQ(decoded->lfOrientation, -900);
  EXPECT_EQ(decoded->lfWeight, 700);
  EXPECT_EQ(decoded->lfCharSet, 0xFF);
  EXPECT_EQ(decoded->lfPitchAndFamily, 0x22);
  EXPECT_STREQ(decoded->lfFaceName, "Arial");
}

TEST(Codecs, LogFontFaceWithoutNulIsCut) {
  std::array<std::byte, 50> buffer{};
  for (size_t i = kLfFaceName; i < 50; ++i) buffer[i] = std::byte{'Z'};
  auto decoded = decodeLogFont(buffer);
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(std::strlen(decoded->lfFaceName), 31u);
}

TEST(Codecs, WindowPlacementRectPointColorGoldenBytes) {
  w16::WINDOWPLACEMENT wp;
  wp.flags = 2;
  wp.showCmd = 3;
  wp.ptMinPosition = {-1, -1};
  wp.ptMaxPosition = {10, 20};
  wp.rcNormalPosition = {100, 200, 740, -32768};
  std::array<std::byte, 22> buffer{};
  ASSERT_TRUE(encodeWindowPlacement(wp, buffer));
  EXPECT_EQ(bytesOf(buffer), (std::vector<uint8_t>{0x16, 0, 0x02, 0, 0x03, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x0A, 0,
                                                   0x14, 0, 0x64, 0, 0xC8, 0, 0xE4, 0x02, 0x00, 0x80}));
  auto back = decodeWindowPlacement(buffer);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->length, 22);
  EXPECT_EQ(back->ptMinPosition.x, -1);
  EXPECT_EQ(back->ptMaxPosition.y, 20);
  EXPECT_EQ(back->rcNormalPosition.right, 740);
  EXPECT_EQ(back->rcNormalPosition.bottom, -32768);

  std::array<std::byte, 8> rect{};
  ASSERT_TRUE(encodeRect({1, -2, 0x1234, 0x7FFF}, rect));
  EXPECT_EQ(bytesOf(rect), (std::vector<uint8_t>{1, 0, 0xFE, 0xFF, 0x34, 0x12, 0xFF, 0x7F}));
  std::array<std::byte, 4> point{};
  ASSERT_TRUE(encodePoint({-300, 5}, point));
  EXPECT_EQ(bytesOf(point), (std::vector<uint8_t>{0xD4, 0xFE, 5, 0}));
  EXPECT_EQ(decodePoint(point)->x, -300);
  std::array<std::byte, 4> color{};
  ASSERT_TRUE(encodeColorRef(w16::RGB(0x11, 0x22, 0x33), color));
  EXPECT_EQ(bytesOf(color), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x00}));
  EXPECT_EQ(*decodeColorRef(color), 0x00332211u);
}

TEST(Codecs, ShortBuffersAreRefused) {
  std::array<std::byte, 49> small{};
  w16::LOGFONT font;
  EXPECT_FALSE(encodeLogFont(font, small));
  auto lf = decodeLogFont(small);
  ASSERT_FALSE(lf.ok());
  EXPECT_EQ(lf.error().message, "LOGFONT needs 50 bytes, got 49");
  EXPECT_FALSE(encodeWindowPlacement({}, std::span(small).first(21)));
  EXPECT_FALSE(decodeWindowPlacement(std::span<const std::byte>(small).first(21)).ok());
  EXPECT_FALSE(decodeRect(std::span<const std::byte>(small).first(7)).ok());
  EXPECT_FALSE(decodePoint(std::span<const std::byte>(small).first(3)).ok());
  EXPECT_FALSE(encodeColorRef(0, std::span(small).first(3)));
}
