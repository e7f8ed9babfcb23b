// The lexical layer of QSC: character classes and the reading of one token under the
// current operator table. Tokens are copied into a 512-byte token buffer that the caller
// owns and that each call overwrites.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "script/errors.h"
#include "script/optable.h"

namespace script {

// Character classes, one bit per class; characters 128-255 are in no class.
enum CharClass : uint8_t {
  kCharHexDigit = 0x01,
  kCharLetter = 0x02,
  kCharIdentStart = 0x04,
  kCharIdentChar = 0x08,
  kCharDigit = 0x10,
  kCharNumber = 0x20,  // 0-9 + - .
  kCharBlank = 0x40,
  kCharLineEnd = 0x80,
};

// True when `c` belongs to every class in `classes`.
[[nodiscard]] bool CharIs(char c, uint8_t classes);

inline constexpr size_t kTokenBufferSize = 512;

struct TokenBuffer {
  char text[kTokenBufferSize] = {};
  size_t length = 0;
  bool isString = false;  // came from a string literal (quotes removed)
  [[nodiscard]] std::string_view view() const { return {text, length}; }
};

enum class ExpectOperand : bool { No = false, Yes = true };
enum class CommaMode : bool { EndsExpression = false, Allowed = true };

// Reads the next token at `cursor` (a NUL-terminated text) into `token` and advances the
// cursor past it. At NUL, `;`, CR or LF the token is empty and the cursor stays. A comma
// that is not allowed also gives an empty token, with the cursor left on the comma.
// Errors: UnterminatedString; OutOfMemory for a token longer than 511 characters.
[[nodiscard]] ScriptError tokenize(const char*& cursor, TokenBuffer& token, ExpectOperand expecting,
                                   CommaMode comma, OperatorTableId table);

// 1 when `text` is an identifier start followed only by identifier characters, else 0.
[[nodiscard]] int IsIdentifier(std::string_view text);

}  // namespace script
