// Script arrays: element order and auto-creation, sharing, array constants (built anew each
// time, element expressions bound by name), the existence test, damaged constants, and
// AMAXI / AMINI as a call -> expected table.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "script/tests/expr_corpus.h"
#include "script/tests/vm_fixture.h"
#include "script/variables.h"

namespace script {
namespace {

using testing::Case;
using testing::VmFixture;

using Arrays = VmFixture;

TEST_F(Arrays, OrderCreationAndSharing) {
  const auto& cases = script::testing::kArrayCases;
  check(cases);
}

TEST_F(Arrays, Constants) {
  const auto& cases = script::testing::kArrayConstantCases;
  check(cases);
}

TEST_F(Arrays, Builtins) {
  const Case cases[] = {
      {"a[5] := 1, a[2] := 2, a[9] := 3, AMINI(a) * 100 + AMAXI(a)", "209"},
      {"AMAXI({})", "0"},
      {"AMINI({})", "0"},
      {"AMAXI(\"abc\")", "NIL"},
      {"AMINI(5)", "NIL"},
      {"AMAXI()", "E42"},
      {"AMAXI(NIL)", "NIL"},
      {"a[-1] := 1, AMAXI(a)", "65535"},
      {"AMAXI({1, 2, 3})", "3"},
  };
  check(cases);
}

TEST_F(Arrays, PathsAndExistence) {
  engine.stack[0] = NilValue();
  engine.depth = 1;
  ValueCell* root = &engine.stack[0];
  const int16_t path[] = {1, 2};
  ValueCell* element = ArrayElementPath(engine, root, 2, path);
  ASSERT_NE(element, nullptr);
  *element = LongValue(7);
  EXPECT_EQ(testing::renderValue(root), "{1:{2:7}}");
  EXPECT_EQ(CheckArray(root), 1);
  const int16_t second[] = {2};
  const int16_t inner[] = {1, 3};
  EXPECT_EQ(ArrayElementExists(engine, root, 2, path), 1);
  EXPECT_EQ(ArrayElementExists(engine, root, 1, second), 0);
  EXPECT_EQ(ArrayElementExists(engine, root, 2, inner), 0);
  // The second index is looked up inside the first element, not in the outer array.
  const int16_t swapped[] = {2, 1};
  EXPECT_EQ(ArrayElementExists(engine, root, 2, swapped), 0);
  *element = LongValue(7);
  const int16_t through[] = {1, 2, 1};
  ClearScriptError(engine);
  EXPECT_EQ(ArrayElementExists(engine, root, 3, through), 0);
  EXPECT_EQ(engine.errorCode, static_cast<uint16_t>(ScriptError::ElementOfNonArray));
  ClearScriptError(engine);
  EXPECT_EQ(ArrayElementPath(engine, root, 3, through), nullptr);
  EXPECT_EQ(engine.errorCode, static_cast<uint16_t>(ScriptError::ElementOfNonArray));
  engine.stack[0] = NilValue();
  EXPECT_EQ(ArrayElementExists(engine, root, 1, second), 0);
  ValueCell* empty = NewArrayCell(engine);
  ASSERT_NE(empty, nullptr);
  engine.stack[0] = ReferenceValue(empty);
  EXPECT_EQ(ArrayElementExists(engine, root, 1, second), 0);
  engine.depth = 0;
}

// Random element creation and updates against a std::map, with collections in between
// (which stale the lookup cursor) and runs in ascending and descending order, looked up
// by turns in full and near the cursor, through cells sharing the array and a reference.
TEST_F(Arrays, MatchesAMapModel) {
  std::mt19937 random(7);
  std::map<int16_t, int32_t> model;
  engine.stack[0] = NilValue();
  engine.stack[1] = NilValue();
  engine.stack[2] = NilValue();
  engine.depth = 3;
  for (int step = 0; step < 3000; ++step) {
    int16_t index = 0;
    switch (step / 500) {
      case 0:
        index = static_cast<int16_t>(step);  // ascending
        break;
      case 1:
        index = static_cast<int16_t>(-step);  // descending, each new lowest in front
        break;
      default:
        index = static_cast<int16_t>(static_cast<int>(random() % 2001) - 1000);
        break;
    }
    // By turns: the full lookup, the one near the cursor, and the latter through a second
    // cell sharing the array (a cursor of its own) and through a reference to the first.
    ValueCell* element = nullptr;
    switch (step % 4) {
      case 0:
        element = ArrayElementAt(engine, &engine.stack[0], index);
        break;
      case 1:
        element = ArrayElementNear(engine, &engine.stack[0], index);
        break;
      case 2:
        element = ArrayElementNear(engine, &engine.stack[1], index);
        break;
      default:
        element = ArrayElementNear(engine, &engine.stack[2], index);
        break;
    }
    if (step == 0) {
      engine.stack[1] = engine.stack[0];
      engine.stack[2] = ReferenceValue(&engine.stack[0]);
    }
    ASSERT_NE(element, nullptr);
    int32_t value = static_cast<int32_t>(random());
    *element = LongValue(value);
    model[index] = value;
    if (random() % 97 == 0) {
      ASSERT_EQ(OMCOLLECT(engine), 1);
    }
    if (step % 250 == 0) {
      ASSERT_EQ(CheckArray(&engine.stack[0]), 1);
      std::map<int16_t, int32_t> seen;
      for (const ValueCell* node = engine.stack[0].payload.cell; node; node = node->aux.cell)
        seen[static_cast<int16_t>(node->length)] = node->payload.cell->payload.integer;
      ASSERT_EQ(seen, model) << step;
    }
  }
  for (const auto& [index, value] : model) {
    const int16_t path[] = {index};
    ASSERT_EQ(ArrayElementExists(engine, &engine.stack[0], 1, path), 1);
    EXPECT_EQ(ArrayElementAt(engine, &engine.stack[0], index)->payload.integer, value) << index;
    EXPECT_EQ(ArrayElementNear(engine, &engine.stack[1], index)->payload.integer, value) << index;
  }
  engine.depth = 0;
  EXPECT_EQ(CheckObjectMemory(engine), 1);
}

// Two large arrays filled in scattered order, alternately, with a new lowest element at
// every other step (long walks index a list; the index must follow the list it belongs to
// through the first node's exchange and a collection), then read back; the same once more
// after the engine's memory is made anew (an index of the old memory is void).
TEST_F(Arrays, ScatteredAccessToTwoLargeArrays) {
  for (int round = 0; round < 2; ++round) {
    std::map<int16_t, int32_t> model[2];
    engine.stack[0] = NilValue();
    engine.stack[1] = NilValue();
    engine.depth = 2;
    for (int i = 0; i < 3000; ++i) {
      for (int a = 0; a < 2; ++a) {
        const auto index = static_cast<int16_t>(i % 2 == 0 ? (i * 1699 + a) % 3000 : -i - a);
        ValueCell* element = ArrayElementAt(engine, &engine.stack[a], index);
        ASSERT_NE(element, nullptr);
        const int32_t value = i * 4 + a + round * 100000;
        *element = LongValue(value);
        model[a][index] = value;
      }
      if (i == 2000) {
        ASSERT_EQ(OMCOLLECT(engine), 1);
      }
    }
    for (int a = 0; a < 2; ++a) {
      ASSERT_EQ(CheckArray(&engine.stack[a]), 1);
      std::map<int16_t, int32_t> seen;
      for (const ValueCell* node = engine.stack[a].payload.cell; node; node = node->aux.cell)
        seen[static_cast<int16_t>(node->length)] = node->payload.cell->payload.integer;
      EXPECT_EQ(seen, model[a]) << a;
      for (const auto& [index, value] : model[a])
        EXPECT_EQ(ArrayElementAt(engine, &engine.stack[a], index)->payload.integer, value) << index;
    }
    engine.depth = 0;
    EXPECT_EQ(CheckObjectMemory(engine), 1);
    FreeEngine(engine);
    ASSERT_EQ(InitEngine(engine), 1);
  }
}

// Scattered inserts, each new element checked against a std::map and its cursor (the node
// that holds it, which ArrayElementNear relies on): new lowest and highest elements, an index
// built by a long walk and rebuilt after a collection, collections between inserts, and the
// same with every allocation collecting (so each insert's array cell moves under it).
TEST_F(Arrays, ScatteredInsertsMatchAMapAcrossCollections) {
  for (bool collectAlways : {false, true}) {
    SCOPED_TRACE(collectAlways);
    engine.memory.collectOnEveryAllocation = collectAlways;
    std::map<int16_t, int32_t> model;
    engine.stack[0] = NilValue();
    engine.depth = 1;
    const int count = collectAlways ? 400 : 3000;
    for (int i = 0; i < count; ++i) {
      int16_t index = 0;
      if (i % 7 == 3) {
        index = static_cast<int16_t>(-7000 - i);  // below every element
      } else if (i % 7 == 5) {
        index = static_cast<int16_t>(20000 + i);  // above every element
      } else {
        index = static_cast<int16_t>((i * 7919) % 12000 - 6000);
      }
      ValueCell* element = ArrayElementAt(engine, &engine.stack[0], index);
      ASSERT_NE(element, nullptr) << i;
      const ValueCell* cursor = engine.stack[0].aux.cell;
      ASSERT_NE(cursor, nullptr);
      EXPECT_EQ(static_cast<int16_t>(cursor->length), index) << i;
      EXPECT_EQ(cursor->payload.cell, element) << i;
      *element = LongValue(i);
      model[index] = i;
      if (i % 500 == 250) {
        ASSERT_EQ(OMCOLLECT(engine), 1);
      }
    }
    ASSERT_EQ(CheckArray(&engine.stack[0]), 1);
    std::map<int16_t, int32_t> seen;
    for (const ValueCell* node = engine.stack[0].payload.cell; node; node = node->aux.cell)
      seen[static_cast<int16_t>(node->length)] = node->payload.cell->payload.integer;
    EXPECT_EQ(seen, model);
    // Read back in descending order (each a walk from the start until the index is built).
    for (auto it = model.rbegin(); it != model.rend(); ++it)
      ASSERT_EQ(ArrayElementNear(engine, &engine.stack[0], it->first)->payload.integer, it->second)
          << it->first;
    engine.memory.collectOnEveryAllocation = false;
    engine.depth = 0;
    EXPECT_EQ(CheckObjectMemory(engine), 1);
  }
}

// A new element is refused with error 61 while every grip is taken, as the array cell's
// grip across the allocation requires, and the array is left as it was; an existing element
// is still found.
TEST_F(Arrays, NewElementNeedsAGrip) {
  engine.stack[0] = NilValue();
  engine.depth = 1;
  ASSERT_NE(ArrayElementAt(engine, &engine.stack[0], 5), nullptr);
  std::vector<ValueCell*> grips;
  while (ValueCell* grip = AllocGrip(engine)) grips.push_back(grip);
  ClearScriptError(engine);
  EXPECT_EQ(ArrayElementAt(engine, &engine.stack[0], 9), nullptr);
  EXPECT_EQ(engine.errorCode, static_cast<uint16_t>(ScriptError::TooManyGrips));
  EXPECT_EQ(testing::renderValue(&engine.stack[0]), "{5:NIL}");
  EXPECT_NE(ArrayElementNear(engine, &engine.stack[0], 5), nullptr);
  for (ValueCell* grip : grips) ASSERT_EQ(FreeGrip(engine, grip), 1);
  EXPECT_NE(ArrayElementAt(engine, &engine.stack[0], 9), nullptr);
  EXPECT_EQ(testing::renderValue(&engine.stack[0]), "{5:NIL,9:NIL}");
  engine.depth = 0;
}

// A local that refers to a GLOBAL's cell stores an array into the global, not over itself.
TEST_F(Arrays, ArrayAssignedToAGlobal) {
  ValueCell* global = LookupGlobalVar(engine, "G", kLocalGlobal);
  ASSERT_NE(global, nullptr);
  for (const char* text : {"g := {1, 2}", "g := 5", "g := {3}, g[2] := 4"}) {
    const char* cursor = text;
    CompiledExpr compiled = compileExpression(engine, cursor, AssignMode::Allowed, 0);
    ASSERT_TRUE(compiled.ok());
    engine.stack[0] = ReferenceValue(LookupGlobalVar(engine, "G", kLocalGlobal));
    engine.depth = 1;
    ASSERT_EQ(RunExprCode(engine, compiled.block.data(), compiled.block.size(), 0), 1) << text;
    engine.depth = 0;
    ASSERT_EQ(OMCOLLECT(engine), 1);
  }
  EXPECT_EQ(testing::renderValue(LookupGlobalVar(engine, "G", kLocalGlobal)), "{1:3,2:4}");
}

// Constants in the stored form: types the compiler does not write (1, 2, 3) are read, and a
// damaged constant is refused with error 40 without touching anything outside it.
TEST_F(Arrays, StoredConstants) {
  const std::vector<uint8_t> good = {
      28, 0,                                  // total size
      1,  0, 1, 7, 0, 0,   0,                 // [1] integer 7
      2,  0, 2, 3, 0, 'h', 'i', 0,            // [2] "hi"
      3,  0, 3, 0, 0, 0,   0,   0, 0, 4, 64,  // [3] double 2.5
  };
  engine.stack[0] = NilValue();
  engine.depth = 1;
  auto bytes = [](const std::vector<uint8_t>& v) {
    return base::ConstBytes(reinterpret_cast<const std::byte*>(v.data()), v.size());
  };
  ASSERT_EQ(BuildArrayConstant(engine, &engine.stack[0], bytes(good), nullptr, 0), 1);
  EXPECT_EQ(testing::renderValue(&engine.stack[0]), "{1:7,2:\"hi\",3:D2.5}");
  // An element read in an expression gives a plain number in the result register.
  const char* read = "a[1]";
  CompiledExpr readCode = compileExpression(engine, read, AssignMode::Allowed, 0);
  ASSERT_TRUE(readCode.ok());
  ASSERT_EQ(RunExprCode(engine, readCode.block.data(), readCode.block.size(), 0), 1);
  EXPECT_EQ(engine.result.type, kTypeLong);
  EXPECT_EQ(engine.result.payload.integer, 7);
  ValueCell* array = FollowReferences(&engine.stack[0]);
  const ValueCell* text = array->payload.cell->aux.cell->payload.cell;
  EXPECT_TRUE(InObjectSpace(engine, text->payload.text)) << "the text must not point into the constant";
  const std::vector<std::vector<uint8_t>> damaged = {
      {10, 0, 1, 0, 1, 7, 0, 0, 0},     // size word larger than the bytes
      {6, 0, 1, 0, 99, 0},              // unknown element type
      {9, 0, 1, 0, 2, 3, 0, 'h', 'i'},  // string without its NUL
      {7, 0, 1, 0, 1, 7, 0},            // truncated integer
      {7, 0, 1, 0, 6, 9, 0},            // nested constant longer than its room
  };
  for (size_t i = 0; i < damaged.size(); ++i) {
    ClearScriptError(engine);
    engine.stack[0] = NilValue();
    EXPECT_EQ(BuildArrayConstant(engine, &engine.stack[0], bytes(damaged[i]), nullptr, 0), 0) << i;
    EXPECT_EQ(engine.errorCode, static_cast<uint16_t>(ScriptError::InternalError)) << i;
  }
  engine.depth = 0;
  EXPECT_EQ(CheckObjectMemory(engine), 1);
}

}  // namespace
}  // namespace script
