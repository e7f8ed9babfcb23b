// Error texts: exact system wording (misspellings kept), unknown codes, continuable bit.
#include "script/errors.h"

#include <gtest/gtest.h>

#include <cstring>

#include "script/engine.h"

namespace script {
namespace {

TEST(ScriptErrors, TextsAreKeptAsWritten) {
  struct Case {
    uint16_t code;
    const char* text;
  };
  const Case cases[] = {
      {1, "Out of memory"},
      {3, "To many nested control statements"},
      {8, "No coresponding SWITCH statement"},
      {10, "Switch must have at leas one CASE/DEFAULT statement"},
      {25, "Attept to assign an array element to a non-array"},
      {30, "Unbalanced perentheses"},
      {42, "Invalid parameter"},
      {56, "Illegal parameter decleration in code block"},
      {61, "Internal error: to many grips"},
      {62, "Internal error: attempting to free bad grip"},
      {63, "Attempting to create a circular refference"},
      {130, "Missing '('"},
      {196, "Missing comman in IF/IIF inline expression"},
  };
  for (const Case& c : cases) EXPECT_STREQ(ScriptErrorText(c.code), c.text) << c.code;
  EXPECT_STREQ(ScriptErrorText(ScriptError::TooManyGlobals), "To many global/static variables");
}

TEST(ScriptErrors, CodesOutsideTheTableAreUnknown) {
  for (uint16_t code : {0, 2, 4, 28, 31, 48, 67, 128, 194, 197, 65535})
    EXPECT_STREQ(ScriptErrorText(code), "Unknown error") << code;
}

TEST(ScriptErrors, EveryEnumeratorHasItsOwnText) {
  // Each named code must be in the text table (a typo in a code would show "Unknown error").
  for (uint16_t code = 1; code < 256; ++code) {
    const char* text = ScriptErrorText(code);
    if (std::strcmp(text, "Unknown error") == 0) continue;
    for (uint16_t other = static_cast<uint16_t>(code + 1); other < 256; ++other)
      EXPECT_STRNE(text, ScriptErrorText(other)) << code << " and " << other;
  }
  EXPECT_STRNE(ScriptErrorText(ScriptError::MissingSymbol), "Unknown error");
  EXPECT_STRNE(ScriptErrorText(ScriptError::StaticAfterCode), "Unknown error");
}

TEST(ScriptErrors, ContinuableCodesHaveBit80) {
  for (uint16_t code : {130, 132, 134, 156, 159, 195, 196}) EXPECT_TRUE(IsContinuableError(code));
  for (uint16_t code : {1, 5, 20, 49, 66}) EXPECT_FALSE(IsContinuableError(code));
}

TEST(ScriptErrors, EngineRecordsCodeLineAndStatus) {
  Engine engine;
  SetScriptError(engine, ScriptError::DivideByZero, 12);
  EXPECT_EQ(engine.errorCode, 35);
  EXPECT_EQ(engine.errorLine, 12);
  EXPECT_EQ(engine.lastStatus, 35);
}

}  // namespace
}  // namespace script
