// Fuzz target of the expression compiler and the ExprCode reader. The first byte picks
// the mode: even, the rest is a stored block to read and list; odd, it is source text
// compiled under operator table (byte / 2) % 3 + 1, and every block the compiler accepts
// must pass the reader. Built with clang's libFuzzer only.
#include <cstdlib>
#include <string>
#include <vector>

#include "script/compiler/expr.h"
#include "script/exprcode.h"
#include "script/symbols.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  // A copy of exactly the input, so any read past it is caught.
  const std::vector<std::byte> rest(reinterpret_cast<const std::byte*>(data + 1),
                                    reinterpret_cast<const std::byte*>(data + size));
  if ((mode & 1) == 0) {
    script::ExprCodeView view;
    const bool valid = script::ReadExprCode(rest, view);
    const std::string listing = script::DisassembleExprCode(rest);
    if (valid == listing.starts_with("invalid")) std::abort();
    return 0;
  }
  static script::NameTable names;
  if (names.capacity == 0 && script::InitNameTable(names, 4000) != 1) std::abort();
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const char* cursor = text.c_str();
  const auto table = static_cast<script::OperatorTableId>((mode / 2) % 3 + 1);
  script::CompiledExpr result = script::CompileExpressionText(
      script::ExprContext{names, table, 1}, cursor, script::CommaMode::Allowed, script::AssignMode::Allowed);
  if (cursor < text.c_str() || cursor > text.c_str() + text.size()) std::abort();
  if (result.ok()) {
    script::ExprCodeView view;
    if (!script::ReadExprCode(result.block, view)) std::abort();
  }
  return 0;
}
