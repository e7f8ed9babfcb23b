// Code pages of the old platform: CP1252 ("ANSI", window text) and CP437 ("OEM",
// DOS names and console text), each mapped to and from Unicode, plus the CP437
// upper-case table that DOS applies to file names.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace base {

// Unicode code point of a CP1252 byte; nullopt for the five unassigned bytes
// (0x81, 0x8D, 0x8F, 0x90, 0x9D).
std::optional<char32_t> cp1252ToUnicode(uint8_t byte);
// CP1252 byte of a code point; nullopt when CP1252 has no such character.
std::optional<uint8_t> unicodeToCp1252(char32_t codePoint);

// Unicode code point of a CP437 byte (0x00-0x7F are ASCII; every byte is assigned).
char32_t cp437ToUnicode(uint8_t byte);
// CP437 byte of a code point; nullopt when CP437 has no such character.
std::optional<uint8_t> unicodeToCp437(char32_t codePoint);

// The DOS upper-case table for CP437: a-z to A-Z, accented letters to their CP437
// capitals where one exists and to the plain capital otherwise (0x82 e-acute -> 'E',
// 0x81 u-umlaut -> 0x9A). Every other byte maps to itself.
const std::array<uint8_t, 256>& cp437UpperTable();
inline uint8_t cp437Upper(uint8_t byte) {
  return cp437UpperTable()[byte];
}

// CP1252 case mapping used by AnsiUpper and AnsiLower and by case-insensitive
// comparisons of window text and profile names.
uint8_t cp1252Upper(uint8_t byte);
uint8_t cp1252Lower(uint8_t byte);

// Converts one byte between the code pages: the same character when the target has
// it, else a best-fit letter (accents dropped), else '?'. Bytes below 0x80 are kept.
uint8_t ansiToOemByte(uint8_t byte);
uint8_t oemToAnsiByte(uint8_t byte);

}  // namespace base
