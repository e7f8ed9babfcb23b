// The QSC expression compiler: an operator-precedence parser over the tokenizer that
// builds a postfix node list, and a generator that turns it into an `ExprCode` block
// (exprcode.h). Calls create forward symbols in the name table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "script/compiler/token.h"
#include "script/engine.h"
#include "script/errors.h"
#include "script/optable.h"
#include "script/symbols.h"

namespace script {

enum class AssignMode : bool { NotAllowed = false, Allowed = true };

// What a compilation needs from the engine: the name table that calls and aliases are
// entered into, the operator table in force, and the owner of the symbols created.
struct ExprContext {
  NameTable& names;
  OperatorTableId table = OperatorTableId::CLike;
  uint32_t owner = 0;
};

struct CompiledExpr {
  std::vector<std::byte> block;  // a complete ExprCode; empty on error
  ScriptError error = ScriptError::None;
  [[nodiscard]] bool ok() const { return error == ScriptError::None; }
};

// Limits of one compilation; beyond them the expression is refused with OutOfMemory.
inline constexpr size_t kMaxExprNodes = 50;  // per node list and per operator stack
inline constexpr size_t kMaxExprNames = 32;  // locals of one expression or code block
inline constexpr int kMaxExprNesting = 40;   // nested calls, groups of sub-expressions, blocks

// Compiles the expression at `cursor`. With CommaMode::Allowed commas at the top level
// form sequences; otherwise a top-level comma ends the expression. The cursor is left
// after the expression (on success) or where the error was found.
[[nodiscard]] CompiledExpr CompileExpressionText(const ExprContext& context, const char*& cursor,
                                                 CommaMode comma, AssignMode assign);

// The engine's entry points: compile with the engine's name table and its current
// operator table; on error the script error word is set. The Item form ends at a
// top-level comma (declaration lists).
[[nodiscard]] CompiledExpr compileExpression(Engine& engine, const char*& cursor, AssignMode assign,
                                             uint32_t owner);
[[nodiscard]] CompiledExpr compileExpressionItem(Engine& engine, const char*& cursor, AssignMode assign,
                                                 uint32_t owner);

}  // namespace script
