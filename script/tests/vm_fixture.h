// Shared helpers of the VM and array tests: a bare engine with the array built-ins and a
// few probe built-ins, compiling a text and running it with fresh locals, and a compact
// rendering of the result ("E33" for error 33) that every table compares against.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "script/builtins/array.h"
#include "script/compiler/expr.h"
#include "script/engine.h"
#include "script/exprcode.h"
#include "script/registry.h"
#include "script/vm/array.h"
#include "script/vm/vm.h"

namespace script::testing {

// A rendering of a value: NIL, 5, D3.5, "text", {1:5,2:NIL} (arrays, references followed),
// B (code block), Y (symbol), R->... for a reference that is not to an array.
inline std::string renderValue(const ValueCell* cell, int depth = 0) {
  if (!cell) return "null";
  if (depth > 8) return "...";
  switch (BaseType(*cell)) {
    case kTypeNil:
      return "NIL";
    case kTypeLong:
      return std::to_string(cell->payload.integer);
    case kTypeDouble: {
      char text[64];
      std::snprintf(text, sizeof text, "D%.17g", cell->payload.real);
      return text;
    }
    case kTypeString:
      return "\"" + std::string(cell->payload.text, cell->length) + "\"";
    case kTypeArray: {
      std::string out = "{";
      for (const ValueCell* node = cell->payload.cell; node; node = node->aux.cell) {
        if (out.size() > 1) out += ",";
        out += std::to_string(static_cast<int16_t>(node->length)) + ":" +
               renderValue(node->payload.cell, depth + 1);
      }
      return out + "}";
    }
    case kTypeCodeBlock:
      return "B";
    case kTypeSymbol:
      return "Y";
    case kTypeReference:
      if (cell->payload.cell && BaseType(*cell->payload.cell) == kTypeArray)
        return renderValue(cell->payload.cell, depth + 1);
      return "R->" + renderValue(cell->payload.cell, depth + 1);
    default:
      return "T" + std::to_string(BaseType(*cell));
  }
}

// COLLECT() runs the collector in the middle of an expression.
inline RoutineResult collectRoutine(BuiltinFrame& frame) {
  RoutineResult r;
  r.integer = OMCOLLECT(frame.engine);
  return r;
}
// ARGC(...) answers the number of arguments it was called with.
inline RoutineResult argcRoutine(BuiltinFrame& frame) {
  RoutineResult r;
  r.integer = frame.args[0].integer;
  return r;
}
// SECOND(a, b) answers its second argument as it arrived (NIL when it was missing).
inline RoutineResult secondRoutine(BuiltinFrame& frame) {
  frame.engine.result = *GetArgument(frame.engine, 2);
  return {};
}

struct Case {
  const char* text;
  const char* expected;
};

struct VmFixture : ::testing::Test {
  Engine engine;

  VmFixture() {
    EXPECT_EQ(InitEngine(engine), 1);
    EXPECT_EQ(RegisterArrayBuiltins(engine), 1);
    EXPECT_EQ(RegisterBuiltin(engine, collectRoutine, "COLLECT", "I"), 1);
    EXPECT_EQ(RegisterBuiltin(engine, argcRoutine, "ARGC", "I*"), 1);
    EXPECT_EQ(RegisterBuiltin(engine, secondRoutine, "SECOND", "*VV"), 1);
  }
  ~VmFixture() override { FreeEngine(engine); }

  // Compiles `text` (C-like table unless told otherwise), runs it with one fresh local cell
  // per name, and renders the result or "E<code>". The value stack must be balanced and
  // object memory sound afterwards, whatever the outcome.
  std::string run(const std::string& text, OperatorTableId table = OperatorTableId::CLike) {
    engine.operatorTable = table;
    const char* cursor = text.c_str();
    CompiledExpr compiled = compileExpression(engine, cursor, AssignMode::Allowed, 0);
    if (!compiled.ok()) return "compile error " + std::to_string(static_cast<int>(compiled.error));
    ClearScriptError(engine);
    uint16_t before = engine.depth;
    uint16_t locals = ExprCodeLocalCount(compiled.block.data());
    for (uint16_t i = 0; i < locals; ++i) engine.stack[engine.depth++] = NilValue();
    int ok = RunExprCode(engine, compiled.block.data(), compiled.block.size(), before);
    EXPECT_EQ(engine.depth, before + locals) << "unbalanced stack after: " << text;
    std::string out = ok ? renderValue(&engine.result) : "E" + std::to_string(engine.errorCode);
    if (ok) {
      EXPECT_EQ(engine.errorCode, 0) << text;
    }
    engine.depth = before;
    EXPECT_EQ(CheckObjectMemory(engine), 1) << text;
    return out;
  }

  // Runs every case twice: as it is, and with a collection at every allocation (which
  // catches a native pointer into object memory that is not reloaded after an allocation).
  template <size_t N>
  void check(const Case (&cases)[N], OperatorTableId table = OperatorTableId::CLike) {
    for (bool stress : {false, true}) {
      engine.memory.collectOnEveryAllocation = stress;
      for (const Case& c : cases)
        EXPECT_EQ(run(c.text, table), c.expected) << c.text << (stress ? " (stress)" : "");
    }
    engine.memory.collectOnEveryAllocation = false;
  }
};

}  // namespace script::testing
