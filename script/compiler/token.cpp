// Reading one QSC token: blanks, string literals with their backslash rules, hexadecimal
// and decimal numbers, identifiers, the literal words .T. and .F., and operators.
#include "script/compiler/token.h"

#include <array>
#include <cstdio>

namespace script {
namespace {

constexpr std::array<uint8_t, 128> makeClasses() {
  std::array<uint8_t, 128> classes{};
  for (int c = 0; c < 128; ++c) {
    uint8_t bits = 0;
    const bool upper = c >= 'A' && c <= 'Z';
    const bool lower = c >= 'a' && c <= 'z';
    const bool digit = c >= '0' && c <= '9';
    if (digit || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) bits |= kCharHexDigit;
    if (upper || lower) bits |= kCharLetter | kCharIdentStart | kCharIdentChar;
    if (c == '_') bits |= kCharIdentStart | kCharIdentChar;
    if (digit || c == '$') bits |= kCharIdentChar;
    if (digit) bits |= kCharDigit;
    if (digit || c == '+' || c == '-' || c == '.') bits |= kCharNumber;
    if (c == ' ' || c == '\t') bits |= kCharBlank;
    if (c == '\r' || c == '\n') bits |= kCharLineEnd;
    classes[static_cast<size_t>(c)] = bits;
  }
  return classes;
}

constexpr std::array<uint8_t, 128> kCharClasses = makeClasses();

uint8_t classOf(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 128 ? kCharClasses[byte] : 0;
}

bool endsStatement(char c) {
  return c == '\0' || c == ';' || c == '\r' || c == '\n';
}

// Copies `length` characters from `from` into the token buffer.
ScriptError setToken(TokenBuffer& token, const char* from, size_t length) {
  if (length >= kTokenBufferSize) return ScriptError::OutOfMemory;
  for (size_t i = 0; i < length; ++i) token.text[i] = from[i];
  token.text[length] = '\0';
  token.length = length;
  return ScriptError::None;
}

ScriptError readString(const char*& cursor, TokenBuffer& token) {
  const char quote = *cursor;
  const char* at = cursor + 1;
  size_t length = 0;
  while (*at != quote) {
    if (*at == '\0') return ScriptError::UnterminatedString;
    char c = *at;
    if (c == '\\' && (at[1] == '\\' || at[1] == '"' || at[1] == '\'')) {
      c = at[1];
      ++at;
    }
    if (length + 1 >= kTokenBufferSize) return ScriptError::OutOfMemory;
    token.text[length++] = c;
    ++at;
  }
  token.text[length] = '\0';
  token.length = length;
  token.isString = true;
  cursor = at + 1;
  return ScriptError::None;
}

// 0x / 0X: every hexadecimal digit shifts into a 32-bit value, so only the last eight count.
ScriptError readHex(const char*& cursor, TokenBuffer& token) {
  const char* at = cursor + 2;
  uint32_t value = 0;
  while (CharIs(*at, kCharHexDigit)) {
    const char c = *at++;
    const uint32_t digit =
        (c <= '9') ? static_cast<uint32_t>(c - '0') : static_cast<uint32_t>((c | 0x20) - 'a' + 10);
    value = (value << 4) | digit;
  }
  cursor = at;
  char text[16];
  const int length = std::snprintf(text, sizeof text, "%d", static_cast<int32_t>(value));
  return setToken(token, text, static_cast<size_t>(length));
}

ScriptError readNumber(const char*& cursor, TokenBuffer& token) {
  const char* start = cursor;
  const char* at = cursor;
  bool seenPoint = false;
  while (CharIs(*at, kCharNumber)) {
    if (*at == '+' || *at == '-') {
      if (at != start) break;
    } else if (*at == '.') {
      if (seenPoint) break;
      seenPoint = true;
    }
    ++at;
  }
  cursor = at;
  return setToken(token, start, static_cast<size_t>(at - start));
}

}  // namespace

bool CharIs(char c, uint8_t classes) {
  return (classOf(c) & classes) == classes;
}

ScriptError tokenize(const char*& cursor, TokenBuffer& token, ExpectOperand expecting, CommaMode comma,
                     OperatorTableId table) {
  token.isString = false;
  token.length = 0;
  token.text[0] = '\0';
  const bool operandExpected = expecting == ExpectOperand::Yes;
  const uint8_t skipped = operandExpected ? (kCharBlank | kCharLineEnd) : kCharBlank;
  while (*cursor != '\0' && (classOf(*cursor) & skipped) != 0) ++cursor;

  const char c = *cursor;
  if (endsStatement(c)) return ScriptError::None;
  if (c == '"' || c == '\'') return readString(cursor, token);
  if (c == '0' && (cursor[1] == 'x' || cursor[1] == 'X')) return readHex(cursor, token);

  const char next = cursor[1];
  if (CharIs(c, kCharNumber) && (next == '\0' || CharIs(next, kCharNumber)) &&
      ((c != '+' && c != '-') || operandExpected)) {
    if ((c == '+' || c == '-') && next == c) {
      ScriptError error = setToken(token, cursor, 2);
      cursor += 2;
      return error;
    }
    return readNumber(cursor, token);
  }

  if (CharIs(c, kCharIdentStart)) {
    const char* at = cursor + 1;
    while (CharIs(*at, kCharIdentChar)) ++at;
    const char* start = cursor;
    cursor = at;
    return setToken(token, start, static_cast<size_t>(at - start));
  }

  if (c == '{') {
    ++cursor;
    return setToken(token, "{", 1);
  }

  const std::string_view rest(cursor);
  if (rest.starts_with(".T.") || rest.starts_with(".F.")) {
    cursor += 3;
    return setToken(token, c == '.' && rest[1] == 'T' ? "1" : "0", 1);
  }

  const OperatorMatch match = MatchOperatorText(table, rest);
  if (match.length > 0 && match.code == kOpSequence && comma == CommaMode::EndsExpression) {
    return ScriptError::None;  // cursor stays on the comma: it ends the expression
  }
  const size_t length = match.length > 0 ? match.length : 1;
  const char* start = cursor;
  cursor += length;
  return setToken(token, start, length);
}

int IsIdentifier(std::string_view text) {
  if (text.empty() || !CharIs(text[0], kCharIdentStart)) return 0;
  for (char c : text.substr(1)) {
    if (!CharIs(c, kCharIdentChar)) return 0;
  }
  return 1;
}

}  // namespace script
