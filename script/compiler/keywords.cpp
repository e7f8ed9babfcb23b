// The keyword table and keyword matching at the start of a statement.
#include "script/compiler/keywords.h"

#include <array>

namespace script {
namespace {

constexpr std::array<KeywordRow, 30> kKeywords = {{
    {"IF", kStmtIf},
    {"ELSEIF", kStmtElseIf},
    {"ELSE", kStmtElse},
    {"END", kStmtEnd},
    {"LABEL", kStmtLabel},
    {"RETURN", kStmtReturn},
    {"GOTO", kStmtGoto},
    {"FOR", kStmtFor},
    {"WHILE", kStmtWhile},
    {"REPEAT", kStmtRepeat},
    {"UNTIL", kStmtUntil},
    {"SWITCH", kStmtSwitch},
    {"CASE", kStmtCase},
    {"BREAK", kStmtBreak},
    {"CONTINUE", kStmtContinue},
    {"DEFAULT", kStmtDefault},
    {"PROCEDURE", kStmtProcedure},
    {"FUNCTION", kStmtFunction},
    {"PRIVATE", kStmtPrivate},
    {"PUBLIC", kStmtPublic},
    {"LOCAL", kStmtLocal},
    {"GLOBAL", kStmtGlobal},
    {"FIELD", kStmtField},
    {"STATIC", kStmtStatic},
    {"#TABLE", kStmtTable},
    {"#", kStmtLineNumber},
    {"CLASS", kStmtClass},
    {"METHOD", kStmtMethod},
    {"INSTANCE", kStmtInstance},
    {"ASSIGN", kStmtAssign},
}};

constexpr char foldUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool endsKeyword(char c) {
  return c == '\0' || c == ';' || c == '\r' || c == '\n' || c == ' ' || c == '(';
}

}  // namespace

std::span<const KeywordRow> KeywordRows() {
  return kKeywords;
}

KeywordMatch MatchKeyword(std::string_view statement) {
  for (const KeywordRow& row : kKeywords) {
    if (statement.size() < row.text.size()) continue;
    bool equal = true;
    for (size_t i = 0; i < row.text.size() && equal; ++i) equal = foldUpper(statement[i]) == row.text[i];
    if (!equal) continue;
    const char after = row.text.size() < statement.size() ? statement[row.text.size()] : '\0';
    if (row.text[0] != '#' && !endsKeyword(after)) continue;
    size_t consumed = row.text.size();
    while (consumed < statement.size() && (statement[consumed] == ' ' || statement[consumed] == '\t')) {
      ++consumed;
    }
    return {row.code, consumed};
  }
  return {kStmtExpression, 0};
}

}  // namespace script
