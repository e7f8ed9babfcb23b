// Calls, code blocks, references and `->` in the VM: argument counts, capture by name,
// by-reference arguments, short-circuit evaluation, collections in the middle of an
// expression, stack exhaustion, and work-area selection undone on every exit.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "script/tests/expr_corpus.h"
#include "script/tests/vm_fixture.h"
#include "script/units.h"
#include "script/variables.h"
#include "script/vm/run.h"

namespace script {
namespace {

using testing::Case;
using testing::VmFixture;

using VmCalls = VmFixture;

TEST_F(VmCalls, CodeBlocksAndArguments) {
  const auto& cases = script::testing::kCallCases;
  check(cases);
}

TEST_F(VmCalls, RunawayRecursionExhaustsTheStackCleanly) {
  EXPECT_EQ(run("f := {|n| (f)(n + 1)}, (f)(1)"), "E1");
  EXPECT_EQ(engine.depth, 0);
  // The engine is still usable afterwards.
  EXPECT_EQ(run("f := {|n| n < 20 ? (f)(n + 1) : n}, (f)(1)"), "20");
}

TEST_F(VmCalls, EvaluatorTextUsesTemporaryLocals) {
  EXPECT_EQ(EvalExpressionText(engine, "x := 3, x * 2"), 1);
  EXPECT_EQ(testing::renderValue(&engine.result), "6");
  EXPECT_EQ(EvalExpressionText(engine, "   "), 1);
  EXPECT_EQ(BaseType(engine.result), kTypeNil);
  EXPECT_EQ(EvalExpressionText(engine, "1 +"), 0);
  EXPECT_EQ(engine.errorCode, static_cast<uint16_t>(ScriptError::MissingSymbol));
  EXPECT_EQ(EvalExpressionText(engine, "1 % 0"), 0);
  EXPECT_EQ(engine.errorCode, static_cast<uint16_t>(ScriptError::DivideByZero));
  EXPECT_EQ(engine.depth, 0);
}

TEST_F(VmCalls, DamagedCodeIsAnInternalError) {
  // {flag, op 2 code 3} with no operands, an unknown op, a truncated integer, a local
  // outside the frame.
  const std::vector<std::vector<uint8_t>> streams = {
      {0, 2, 3}, {0, 42}, {0, 1, 5, 0}, {0, 0, 9, 0}, {0, 9, 2, 77, 0x40, 0x00},
  };
  const uint16_t expected[] = {39, 40, 40, 40, 40};
  for (size_t i = 0; i < streams.size(); ++i) {
    ClearScriptError(engine);
    const auto* code = reinterpret_cast<const std::byte*>(streams[i].data());
    EXPECT_EQ(runPcode(engine, nullptr, code, streams[i].size(), 0), 0) << i;
    EXPECT_EQ(engine.errorCode, expected[i]) << i;
    EXPECT_EQ(engine.depth, 0) << i;
  }
}

// Compiled code from a damaged image: every byte of valid blocks mutated at random must give a
// result or a clean error, never a crash or read out of bounds, and leave the stack balanced.
TEST_F(VmCalls, MutatedCodeFailsCleanly) {
  const char* sources[] = {
      "x := {1, \"ab\", {2, {|| 3}}, y + 1}, x[3, 2]",
      "a := 1, b := {|p, q| p + q + a}, (b)(@a, 2.5) $ \"x\"",
      "s := \"abc\", s[1] + (1 > 2 ? \"t\" : \"f\") + ARGC(1, , 3)",
      "n := 5, n += 2, n++ && --n || !n, ~n << 3",
      "f := {|k| k < 3 ? (f)(k + 1) : k}, (f)(0), AMAXI({4, 5})",
  };
  std::mt19937 random(11);
  for (const char* source : sources) {
    const char* cursor = source;
    CompiledExpr compiled = compileExpression(engine, cursor, AssignMode::Allowed, 0);
    ASSERT_TRUE(compiled.ok()) << source;
    for (int round = 0; round < 1500; ++round) {
      std::vector<std::byte> block = compiled.block;
      int changes = 1 + static_cast<int>(random() % 3);
      for (int i = 0; i < changes; ++i)
        block[random() % block.size()] = static_cast<std::byte>(random() % 256);
      uint16_t locals = ExprCodeLocalCount(block.data());
      if (locals > 64) continue;
      for (uint16_t i = 0; i < locals; ++i) engine.stack[i] = NilValue();
      engine.depth = locals;
      ClearScriptError(engine);
      int ok = RunExprCode(engine, block.data(), block.size(), 0);
      ASSERT_EQ(engine.depth, locals) << source << " round " << round;
      if (!ok) {
        ASSERT_NE(engine.errorCode, 0) << source << " round " << round;
      }
      engine.depth = 0;
      ASSERT_EQ(CheckObjectMemory(engine), 1);
    }
  }
}

// Two work areas with one field each; records every selection so tests can check that
// each one is undone.
class FakeAreas : public WorkAreaSelector, public FieldAccess {
 public:
  std::vector<std::string> aliases = {"CUST", "ORD"};
  std::map<std::string, std::string> fields = {{"CUST.NAME", "Ann"}, {"ORD.NAME", "Ord1"}};
  int current = 0;
  std::vector<int> saved;

  int PushAreaByNumber(Engine& engine, int32_t number) override {
    if (number < 0 || number > static_cast<int32_t>(aliases.size())) {
      SetScriptError(engine, ScriptError::AliasNotFound);
      return 0;
    }
    saved.push_back(current);
    if (number > 0) current = number - 1;
    return 1;
  }
  int PushAreaByAlias(Engine& engine, const char* alias) override {
    for (size_t i = 0; i < aliases.size(); ++i)
      if (strcasecmp(aliases[i].c_str(), alias) == 0)
        return PushAreaByNumber(engine, static_cast<int32_t>(i + 1));
    SetScriptError(engine, ScriptError::AliasNotFound);
    return 0;
  }
  void PopArea(Engine&) override {
    ASSERT_FALSE(saved.empty());
    current = saved.back();
    saved.pop_back();
  }
  const char* CurrentAlias(Engine&) override { return aliases[current].c_str(); }

  bool FieldOfCurrentArea(Engine&, const char* name) override { return fields.count(key(name)) != 0; }
  bool ReadFieldValue(Engine& engine, const char* name, ValueCell& out) override {
    auto it = fields.find(key(name));
    if (it == fields.end()) return false;
    char* text = DupObjectString(engine, it->second.c_str());
    if (!text) return false;
    out = ConstStringValue(text);
    out.type = kTypeString;
    return true;
  }
  bool AssignField(Engine&, const char* name, const ValueCell& value) override {
    auto it = fields.find(key(name));
    if (it == fields.end() || BaseType(value) != kTypeString) return false;
    it->second.assign(value.payload.text, value.length);
    return true;
  }

 private:
  std::string key(const char* name) { return aliases[current] + "." + name; }
};

TEST_F(VmCalls, SelectAreaAndFieldReferences) {
  FakeAreas areas;
  engine.areas = &areas;
  engine.fields = &areas;
  const Case cases[] = {
      {"CUST->NAME", "\"Ann\""},  {"ORD->NAME", "\"Ord1\""},
      {"2->NAME", "\"Ord1\""},    {"\"ord\"->NAME", "\"Ord1\""},
      {"FIELD->NAME", "\"Ann\""}, {"ORD->NAME + \"/\" + CUST->NAME", "\"Ord1/Ann\""},
      {"NOPE->NAME", "E47"},      {"9->NAME", "E47"},
      {"(1.5)->NAME", "E44"},     {"ORD->(NAME + 1 / 0)", "E35"},
      {"ORD->NOFIELD", "E46"},    {"ORD->NAME := \"Ord2\", ORD->NAME", "\"Ord2\""},
      {"ORD->NAME := 5", "E46"},
  };
  for (bool stress : {false, true}) {
    engine.memory.collectOnEveryAllocation = stress;
    areas.fields["ORD.NAME"] = "Ord1";
    for (const Case& c : cases) {
      EXPECT_EQ(run(c.text), c.expected) << c.text;
      EXPECT_TRUE(areas.saved.empty()) << c.text;
      EXPECT_EQ(areas.current, 0) << c.text;
    }
  }
  engine.memory.collectOnEveryAllocation = false;
  // A name typed into the evaluator that is a field of the current work area reads it.
  EXPECT_EQ(EvalExpressionText(engine, "NAME + \"!\""), 1);
  EXPECT_EQ(testing::renderValue(&engine.result), "\"Ann!\"");
  engine.areas = nullptr;
  engine.fields = nullptr;
  EXPECT_EQ(run("ORD->NAME"), "E47");
}

// A block made where no enclosing code is known (by a built-in) binds to the locals of the
// script unit whose call-frame marker is nearest the top of the stack.
TEST_F(VmCalls, BlockBindsToTheCallersLocals) {
  const char* unitText = "w + x";  // an ExprCode's header has the shape of a local-name block
  CompiledExpr unitNames = compileExpression(engine, unitText, AssignMode::Allowed, 0);
  ASSERT_TRUE(unitNames.ok());
  FunctionRecord record;
  record.localNames.reset(new std::byte[unitNames.block.size()]);
  std::copy(unitNames.block.begin(), unitNames.block.end(), record.localNames.get());
  uint16_t slot = DefineSymbol(engine.names, "UNIT", kSymbolPublicFunction, 0, &record, 0);
  ASSERT_NE(slot, 0);
  const char* blockText = "{|| x * 2}";
  CompiledExpr blockCode = compileExpression(engine, blockText, AssignMode::Allowed, 0);
  ASSERT_TRUE(blockCode.ok());
  ASSERT_EQ(RunExprCode(engine, blockCode.block.data(), blockCode.block.size(), 0), 1);
  ASSERT_EQ(BaseType(engine.result), kTypeCodeBlock);
  // Stack: the unit's locals W and X, its marker, then the block.
  engine.stack[0] = LongValue(1);
  engine.stack[1] = LongValue(21);
  ValueCell marker;
  marker.type = kTypeFrameMarker;
  marker.length = 0;
  marker.payload.integer = slot;
  engine.stack[2] = marker;
  engine.stack[3] = engine.result;
  engine.depth = 4;
  ASSERT_EQ(BindCodeBlockToCaller(engine, &engine.stack[3]), 1);
  ASSERT_EQ(OMCOLLECT(engine), 1);
  engine.stack[1].payload.cell->payload.integer = 30;  // X now lives in a cell of object memory
  ASSERT_EQ(RunCodeBlock(engine, engine.stack[3]), 1);
  EXPECT_EQ(testing::renderValue(&engine.result), "60");
  EXPECT_EQ(engine.depth, 4);
  // Without a marker nothing is bound.
  engine.stack[2] = engine.stack[3];
  engine.stack[2].aux.captures[0] = nullptr;
  engine.depth = 3;
  ASSERT_EQ(BindCodeBlockToCaller(engine, &engine.stack[2]), 1);
  EXPECT_EQ(engine.stack[2].aux.captures[0], nullptr);
  engine.depth = 0;
}

}  // namespace
}  // namespace script
