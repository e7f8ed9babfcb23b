// CP1252 and CP437 tables, the DOS upper-case table for CP437, and the best-fit
// byte conversion between the two code pages behind AnsiToOem and OemToAnsi.
#include "base/codepage.h"

namespace base {
namespace {

// CP1252 0x80-0x9F; 0 marks an unassigned byte. 0xA0-0xFF equal Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// CP437 0x80-0xFF.
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// DOS capitalisation of CP437 0x80-0xAF (the rest of the upper half is unchanged).
constexpr uint8_t kCp437UpperHigh[48] = {
    0x80, 0x9A, 0x45, 0x41, 0x8E, 0x41, 0x8F, 0x80, 0x45, 0x45, 0x45, 0x49, 0x49, 0x49, 0x8E, 0x8F,
    0x90, 0x92, 0x92, 0x4F, 0x99, 0x4F, 0x55, 0x55, 0x59, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,
    0x41, 0x49, 0x4F, 0x55, 0xA5, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,
};

// Plain letters of Latin-1 0xC0-0xFF, for the best fit of accented letters.
constexpr char kLatin1Base[65] =
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTs"
    "aaaaaaaceeeeiiiidnooooo/ouuuuyty";

// Best fit of code points that neither exact table covers.
char bestFitAscii(char32_t c) {
  if (c >= 0xC0 && c <= 0xFF) return kLatin1Base[c - 0xC0];
  switch (c) {
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x2039:
    case 0x203A:
      return '\'';
    case 0x201C:
    case 0x201D:
    case 0x201E:
      return '"';
    case 0x2013:
    case 0x2014:
    case 0x2500:
    case 0x2550:
      return '-';
    case 0x2502:
    case 0x2551:
    case 0x2320:
    case 0x2321:
    case 0x00A6:
      return '|';
    case 0x2022:
    case 0x2219:
      return '.';
    case 0x0160:
      return 'S';
    case 0x0161:
      return 's';
    case 0x017D:
      return 'Z';
    case 0x017E:
      return 'z';
    case 0x0152:
      return 'O';
    case 0x0153:
      return 'o';
    case 0x0178:
      return 'Y';
    case 0x02C6:
      return '^';
    case 0x02DC:
      return '~';
    case 0x03B1:
      return 'a';
    case 0x0393:
      return 'G';
    case 0x03C0:
      return 'p';
    case 0x03A3:
      return 'S';
    case 0x03C3:
      return 's';
    case 0x03C4:
      return 't';
    case 0x03A6:
      return 'F';
    case 0x0398:
      return 'T';
    case 0x03A9:
      return 'O';
    case 0x03B4:
      return 'd';
    case 0x03C6:
      return 'f';
    case 0x03B5:
      return 'e';
    case 0x2261:
      return '=';
    case 0x2265:
      return '>';
    case 0x2264:
      return '<';
    case 0x2248:
      return '~';
    case 0x221A:
      return 'v';
    case 0x207F:
      return 'n';
    case 0x20A7:
      return 'P';
    case 0x221E:
      return '8';
    case 0x2229:
      return 'n';
    case 0x00A9:
      return 'c';
    case 0x00AE:
      return 'r';
    case 0x00AD:
      return '-';
    case 0x00D7:
      return 'x';
    default:
      break;
  }
  if (c >= 0x2500 && c <= 0x257F) return '+';  // box corners and junctions
  if (c >= 0x2580 && c <= 0x25A0) return '#';  // shades and blocks
  return '?';
}

}  // namespace

std::optional<char32_t> cp1252ToUnicode(uint8_t byte) {
  if (byte < 0x80 || byte >= 0xA0) return char32_t{byte};
  char16_t c = kCp1252High[byte - 0x80];
  if (c == 0) return std::nullopt;
  return char32_t{c};
}

std::optional<uint8_t> unicodeToCp1252(char32_t codePoint) {
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return static_cast<uint8_t>(codePoint);
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] != 0 && kCp1252High[i] == codePoint) return static_cast<uint8_t>(0x80 + i);
  return std::nullopt;
}

char32_t cp437ToUnicode(uint8_t byte) {
  if (byte < 0x80) return byte;
  return kCp437High[byte - 0x80];
}

std::optional<uint8_t> unicodeToCp437(char32_t codePoint) {
  if (codePoint < 0x80) return static_cast<uint8_t>(codePoint);
  for (int i = 0; i < 128; ++i)
    if (kCp437High[i] == codePoint) return static_cast<uint8_t>(0x80 + i);
  return std::nullopt;
}

const std::array<uint8_t, 256>& cp437UpperTable() {
  static const std::array<uint8_t, 256> table = [] {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
    for (int i = 'a'; i <= 'z'; ++i) t[i] = static_cast<uint8_t>(i - 0x20);
    for (int i = 0; i < 48; ++i) t[0x80 + i] = kCp437UpperHigh[i];
    return t;
  }();
  return table;
}

uint8_t cp1252Upper(uint8_t b) {
  if (b >= 'a' && b <= 'z') return static_cast<uint8_t>(b - 0x20);
  if (b == 0x9A || b == 0x9C || b == 0x9E) return static_cast<uint8_t>(b - 0x10);
  if (b == 0xFF) return 0x9F;
  if (b >= 0xE0 && b != 0xF7) return static_cast<uint8_t>(b - 0x20);
  return b;
}

uint8_t cp1252Lower(uint8_t b) {
  if (b >= 'A' && b <= 'Z') return static_cast<uint8_t>(b + 0x20);
  if (b == 0x8A || b == 0x8C || b == 0x8E) return static_cast<uint8_t>(b + 0x10);
  if (b == 0x9F) return 0xFF;
  if (b >= 0xC0 && b <= 0xDE && b != 0xD7) return static_cast<uint8_t>(b + 0x20);
  return b;
}

uint8_t ansiToOemByte(uint8_t byte) {
  if (byte < 0x80) return byte;
  std::optional<char32_t> c = cp1252ToUnicode(byte);
  if (!c) return '?';
  if (std::optional<uint8_t> oem = unicodeToCp437(*c)) return *oem;
  return static_cast<uint8_t>(bestFitAscii(*c));
}

uint8_t oemToAnsiByte(uint8_t byte) {
  if (byte < 0x80) return byte;
  char32_t c = cp437ToUnicode(byte);
  if (std::optional<uint8_t> ansi = unicodeToCp1252(c)) return *ansi;
  return static_cast<uint8_t>(bestFitAscii(c));
}

}  // namespace base
