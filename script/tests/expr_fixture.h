// Shared helpers of the expression compiler tests: a fresh name table, compiling a text
// under a chosen operator table, and hex text to bytes for golden blocks.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "script/compiler/expr.h"
#include "script/exprcode.h"
#include "script/symbols.h"

namespace script::testing {

struct ExprFixture {
  NameTable names;
  ExprFixture() { EXPECT_EQ(InitNameTable(names, 4000), 1); }
  ~ExprFixture() { FreeNameTable(names); }

  CompiledExpr compile(const std::string& text, OperatorTableId table = OperatorTableId::CLike,
                       AssignMode assign = AssignMode::Allowed, uint32_t owner = 0,
                       CommaMode comma = CommaMode::Allowed) {
    const char* cursor = text.c_str();
    return CompileExpressionText(ExprContext{names, table, owner}, cursor, comma, assign);
  }
  // The listing of a compiled text, or "error N".
  std::string listing(const std::string& text, OperatorTableId table = OperatorTableId::CLike,
                      AssignMode assign = AssignMode::Allowed) {
    CompiledExpr result = compile(text, table, assign);
    if (!result.ok()) return "error " + std::to_string(static_cast<int>(result.error));
    return DisassembleExprCode(result.block, &names);
  }
};

inline std::vector<std::byte> hexBytes(const std::string& hex) {
  std::vector<std::byte> out;
  unsigned value = 0;
  int digits = 0;
  for (char c : hex) {
    int nibble = -1;
    if (c >= '0' && c <= '9') nibble = c - '0';
    if (c >= 'A' && c <= 'F') nibble = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') nibble = c - 'a' + 10;
    if (nibble < 0) continue;
    value = value * 16 + static_cast<unsigned>(nibble);
    if (++digits == 2) {
      out.push_back(static_cast<std::byte>(value));
      value = 0;
      digits = 0;
    }
  }
  return out;
}

inline std::string toHex(const std::vector<std::byte>& bytes) {
  std::string out;
  char text[4];
  for (std::byte b : bytes) {
    std::snprintf(text, sizeof text, "%02X ", static_cast<unsigned>(b));
    out += text;
  }
  return out;
}

}  // namespace script::testing
