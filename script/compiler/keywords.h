// The statement keywords of QSC and their statement codes, matched at the start of a
// statement by the statement compiler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace script {

enum StatementCode : uint8_t {
  kStmtExpression = 0,  // no keyword matched
  kStmtIf = 1,
  kStmtElseIf = 2,
  kStmtEnd = 3,
  kStmtLabel = 4,
  kStmtGoto = 5,
  kStmtElse = 6,
  kStmtReturn = 7,
  kStmtFor = 8,
  kStmtWhile = 9,
  kStmtRepeat = 10,
  kStmtUntil = 11,
  kStmtSwitch = 12,
  kStmtCase = 13,
  kStmtBreak = 14,
  kStmtContinue = 15,
  kStmtDefault = 16,
  kStmtProcedure = 17,
  kStmtFunction = 18,
  kStmtPrivate = 19,
  kStmtPublic = 20,
  kStmtLineNumber = 21,  // `#`
  kStmtLocal = 22,
  kStmtGlobal = 23,
  kStmtField = 24,
  kStmtStatic = 25,
  kStmtTable = 26,  // `#TABLE`
  kStmtClass = 27,
  kStmtMethod = 28,
  kStmtInstance = 29,
  kStmtAssign = 31,
};

struct KeywordRow {
  std::string_view text;
  uint8_t code;
};

// The rows in search order (ELSEIF before ELSE, #TABLE before #).
[[nodiscard]] std::span<const KeywordRow> KeywordRows();

struct KeywordMatch {
  uint8_t code;     // kStmtExpression when no keyword matched
  size_t consumed;  // keyword length plus the blanks after it (0 when none matched)
};

// Matches the start of `statement` against the keyword rows, ignoring case. A keyword
// must be followed by NUL, `;`, CR, LF, a space or `(`, except the ones beginning with `#`.
[[nodiscard]] KeywordMatch MatchKeyword(std::string_view statement);

}  // namespace script
