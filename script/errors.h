// Script error codes and the texts the user sees for them ("(%-d) error E%-d: %-s.").
// Every part of the engine reports failures through these codes; texts are kept exactly
// as the system has always shown them.
#pragma once

#include <cstdint>

namespace script {

enum class ScriptError : uint16_t {
  None = 0,
  OutOfMemory = 1,
  MissingOpenParen = 130,
  TooManyNestedControls = 3,
  MissingCloseParen = 132,
  ExtraTextOnLine = 5,
  MissingMatchingIf = 134,
  MissingSemicolonInFor = 7,
  NoSwitch = 8,
  NoControlStructure = 9,
  SwitchWithoutCase = 10,
  NestingError = 11,
  IllegalLabel = 12,
  DuplicateLabel = 13,
  TooManyLabels = 14,
  LabelNotFound = 15,
  ProcedureReturnsValue = 16,
  UnsupportedFeature = 17,
  IllegalFunctionName = 18,
  DirectStatementInLibrary = 19,
  MissingEnd = 20,
  DuplicateFunction = 21,
  TooManyFunctions = 22,
  TooManyGlobals = 23,
  IllegalStringExpansion = 24,
  AssignElementToNonArray = 25,
  ExpandThroughNonArray = 26,
  ElementOfNonArray = 27,
  ArrayEnumeration = 156,
  VariableAsArrayConstant = 29,
  UnbalancedParentheses = 30,
  MissingCloseBracket = 159,
  InvalidOperator = 32,
  InvalidOperationForType = 33,
  InvalidArrayIndex = 34,
  DivideByZero = 35,
  IllegalOperand = 36,
  VariableNotFound = 37,
  IllegalAssignment = 38,
  IllegalExpression = 39,
  InternalError = 40,
  MissingParameter = 41,
  InvalidParameter = 42,
  UnknownFunction = 43,
  InvalidAlias = 44,
  InvalidField = 45,
  FieldNotInTable = 46,
  AliasNotFound = 47,
  UnterminatedString = 49,
  NestedFunction = 50,
  TooManyTasks = 51,
  DuplicateFunctionName = 52,
  IllegalIdentifier = 53,
  RedefinedIdentifier = 54,
  DeclarationAfterStatement = 55,
  IllegalBlockParameter = 56,
  ReferenceToNonVariable = 57,
  InvalidIndirectCall = 58,
  RecipientNotObject = 59,
  InvalidMessage = 60,
  TooManyGrips = 61,
  BadGrip = 62,
  CircularReference = 63,
  NotAFunction = 64,
  MissingIdentifier = 65,
  StaticAfterCode = 66,
  MissingSymbol = 195,
  MissingCommaInIif = 196,
};

// The text shown for a code; "Unknown error" for any code not in the table.
[[nodiscard]] const char* ScriptErrorText(uint16_t code);
[[nodiscard]] inline const char* ScriptErrorText(ScriptError code) {
  return ScriptErrorText(static_cast<uint16_t>(code));
}

// Errors with bit 0x80 are the ones a continuation line can resolve.
[[nodiscard]] constexpr bool IsContinuableError(uint16_t code) {
  return (code & 0x80) != 0;
}

}  // namespace script
