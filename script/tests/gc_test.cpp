// Object memory and the collector: allocation limits, grips, poisoning of stale halves,
// the overflow path, and a randomized stress test checked against a shadow model.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "script/engine.h"
#include "script/units.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace script {
namespace {

struct EngineFixture : ::testing::Test {
  Engine engine;
  void SetUp() override { ASSERT_EQ(InitEngine(engine, 64), 1); }
  void TearDown() override { FreeEngine(engine); }

  ValueCell ownedString(const std::string& text) {
    ValueCell c;
    c.type = kTypeString;
    c.payload.text = DupObjectString(engine, text.c_str());
    c.length = static_cast<uint16_t>(text.size());
    return c;
  }
};

using ObjectMemoryTest = EngineFixture;

TEST_F(ObjectMemoryTest, RegionSizeBoundsEveryRequest) {
  EXPECT_NE(AllocObject(engine, 8), nullptr);  // region 0 is no longer empty
  std::byte* whole = AllocObject(engine, kHalfSpaceBytes);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(engine.memory.halves[1][0].base, whole);  // went to the first empty region
  engine.errorCode = 0;
  EXPECT_EQ(AllocObject(engine, kHalfSpaceBytes + 1), nullptr);
  EXPECT_EQ(engine.errorCode, 1);
  engine.errorCode = 0;
  EXPECT_EQ(AllocObject(engine, size_t{1} << 32), nullptr);  // never wrapped to a small size
  EXPECT_EQ(engine.errorCode, 1);
}

// Each request takes the first region with room for it, however full the regions before
// it are: a small request after a large one has passed a region by still lands there, and
// after a collection the first region serves again.
TEST_F(ObjectMemoryTest, FirstRegionWithRoomServesEveryRequest) {
  const std::byte* region0 = engine.memory.halves[0][0].base;
  std::byte* p = nullptr;
  do p = AllocObject(engine, 48);
  while (p != nullptr && p >= region0 && p < region0 + kHalfSpaceBytes);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p, engine.memory.halves[1][0].base);  // region 0 is left with 65000 % 48 bytes
  ASSERT_EQ(engine.memory.halves[0][0].freeBytes, kHalfSpaceBytes % 48);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(AllocObject(engine, 48), p + 48 * (i + 1));  // region 1
  EXPECT_EQ(AllocObject(engine, 8), region0 + kHalfSpaceBytes - 8);                  // the tail of region 0
  EXPECT_EQ(engine.memory.halves[0][0].freeBytes, 0u);
  EXPECT_EQ(AllocObject(engine, 8), p + 4 * 48);
  EXPECT_EQ(AllocObjectWithoutCollecting(engine, 48), p + 4 * 48 + 8);
  EXPECT_EQ(AllocObjectWithoutCollecting(engine, kHalfSpaceBytes + 1), nullptr);
  ASSERT_EQ(OMCOLLECT(engine), 1);
  EXPECT_EQ(AllocObject(engine, 48), engine.memory.halves[0][1].base);
  // With every allocation collecting, the variant that must not collect gives nothing.
  engine.memory.collectOnEveryAllocation = true;
  const uint32_t collections = engine.memory.collections;
  engine.errorCode = 0;
  EXPECT_EQ(AllocObjectWithoutCollecting(engine, 8), nullptr);
  EXPECT_EQ(engine.memory.collections, collections);
  EXPECT_EQ(engine.errorCode, 0);
  engine.memory.collectOnEveryAllocation = false;
}

// With every region full, the variant that must not collect gives nothing and leaves the
// memory as it is; AllocObject collects.
TEST_F(ObjectMemoryTest, AllocationWithoutCollectingNeverCollects) {
  for (int i = 0; i < kObjectRegions; ++i) ASSERT_NE(AllocObject(engine, kHalfSpaceBytes), nullptr);
  engine.errorCode = 0;
  EXPECT_EQ(AllocObjectWithoutCollecting(engine, 8), nullptr);
  EXPECT_EQ(engine.memory.collections, 0u);
  EXPECT_EQ(engine.errorCode, 0);
  EXPECT_NE(AllocObject(engine, 8), nullptr);
  EXPECT_EQ(engine.memory.collections, 1u);
}

TEST_F(ObjectMemoryTest, FullMemoryCollectsThenFailsWithOutOfMemory) {
  std::vector<std::unique_ptr<GripGuard>> keep;
  for (int i = 0; i < kObjectRegions; ++i) {
    keep.push_back(std::make_unique<GripGuard>(engine, ownedString(std::string(64000, 'a' + i))));
    ASSERT_NE(keep.back()->cell()->payload.text, nullptr);
  }
  engine.errorCode = 0;
  EXPECT_EQ(AllocObject(engine, 2000), nullptr);  // a collection ran and freed nothing
  EXPECT_EQ(engine.errorCode, 1);
  EXPECT_GE(engine.memory.collections, 1u);
  for (int i = 0; i < kObjectRegions; ++i) {
    const ValueCell* c = keep[i]->cell();
    EXPECT_EQ(std::string(c->payload.text, c->length), std::string(64000, 'a' + i));
  }
  keep.pop_back();  // one region's worth becomes garbage
  EXPECT_NE(AllocObject(engine, 2000), nullptr);
  EXPECT_EQ(CheckObjectMemory(engine), 1);
}

TEST_F(ObjectMemoryTest, GripTableLimitsAndBadFrees) {
  std::vector<ValueCell*> grips;
  for (int i = 0; i < kGripCount; ++i) {
    ValueCell* g = AllocGrip(engine);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->type, kTypeReference);
    EXPECT_EQ(g->payload.cell, nullptr);
    grips.push_back(g);
  }
  EXPECT_EQ(AllocGrip(engine), nullptr);
  EXPECT_EQ(engine.errorCode, 61);
  GripGuard guard(engine);
  EXPECT_FALSE(guard.ok());

  ValueCell notAGrip;
  engine.errorCode = 0;
  EXPECT_EQ(FreeGrip(engine, &notAGrip), 0);
  EXPECT_EQ(engine.errorCode, 62);
  EXPECT_EQ(FreeGrip(engine, grips[37]), 1);
  engine.errorCode = 0;
  EXPECT_EQ(FreeGrip(engine, grips[37]), 0);  // twice
  EXPECT_EQ(engine.errorCode, 62);
  EXPECT_EQ(AllocGrip(engine), grips[37]);  // the freed entry is found again
  for (ValueCell* g : grips) EXPECT_EQ(FreeGrip(engine, g), 1);
}

TEST_F(ObjectMemoryTest, GlobalStringSurvivesCollectionsAndUngrippedPointerGoesStale) {
  ValueCell* global = LookupGlobalVar(engine, "KEEP", kLocalGlobal);
  ASSERT_NE(global, nullptr);
  *global = ownedString("kept in a global");
  char* loose = DupObjectString(engine, "referenced by nothing");
  ASSERT_NE(loose, nullptr);
  ASSERT_EQ(OMCOLLECT(engine), 1);
  EXPECT_TRUE(IsStaleObjectPointer(engine, loose));
#if defined(CORVANE_TEST_BUILD) && defined(__SANITIZE_ADDRESS__)
  EXPECT_TRUE(__asan_address_is_poisoned(loose));
#endif
  for (int i = 0; i < 4; ++i) ASSERT_EQ(OMCOLLECT(engine), 1);
  global = LookupGlobalVar(engine, "KEEP", kLocalGlobal);  // the variable's cell has moved
  EXPECT_STREQ(global->payload.text, "kept in a global");
  EXPECT_TRUE(InObjectSpace(engine, global->payload.text));
  EXPECT_EQ(CheckObjectMemory(engine), 1);
}

TEST_F(ObjectMemoryTest, SharedArrayStaysSharedAfterCollection) {
  ValueCell* array = AllocObjectCell(engine);
  ASSERT_NE(array, nullptr);
  array->type = kTypeArray;
  ValueCell* a = LookupGlobalVar(engine, "A", kLocalGlobal);
  ValueCell* b = LookupGlobalVar(engine, "B", kLocalGlobal);
  *a = ReferenceValue(array);
  *b = ReferenceValue(array);
  ASSERT_EQ(OMCOLLECT(engine), 1);
  a = LookupGlobalVar(engine, "A", kLocalGlobal);
  b = LookupGlobalVar(engine, "B", kLocalGlobal);
  EXPECT_NE(a->payload.cell, array);
  EXPECT_EQ(a->payload.cell, b->payload.cell);
  EXPECT_EQ(a->payload.cell->type, kTypeArray);
}

TEST_F(ObjectMemoryTest, MemoryModeZeroCollectsFirst) {
  {
    GripGuard big(engine, ownedString(std::string(50000, 'z')));
    ASSERT_NE(big.cell()->payload.text, nullptr);
  }  // released: garbage now
  uint32_t withoutCollect = ObjectMemoryFree(engine, 1);
  uint32_t withCollect = ObjectMemoryFree(engine, 0);
  EXPECT_GT(withCollect, withoutCollect);
  EXPECT_EQ(withCollect, kObjectRegions * kHalfSpaceBytes);
}

TEST_F(ObjectMemoryTest, StackResultAndSuspendedTaskRootsAreKept) {
  ASSERT_EQ(PushValue(engine, ownedString("on the stack")), 1);
  engine.result = ownedString("in the result");
  ValueCell otherStack[kValueStackCells];
  TaskRoots other{otherStack, 1, ownedString("saved result"), NilValue()};
  otherStack[0] = ownedString("another task");
  engine.suspendedTasks.push_back(&other);
  ASSERT_EQ(OMCOLLECT(engine), 1);
  ASSERT_EQ(OMCOLLECT(engine), 1);
  EXPECT_STREQ(engine.stack[0].payload.text, "on the stack");
  EXPECT_STREQ(engine.result.payload.text, "in the result");
  EXPECT_STREQ(otherStack[0].payload.text, "another task");
  EXPECT_STREQ(other.savedResult.payload.text, "saved result");
  EXPECT_EQ(CheckObjectMemory(engine), 1);
  engine.suspendedTasks.clear();
}

TEST_F(ObjectMemoryTest, LiveDataThatPacksBadlySpillsIntoOverflowAndStaysIntact) {
  // Each region holds one 32000- and one 33000-byte string. The collector copies the
  // 32000-byte ones first (two per region), so half of the others no longer fit.
  std::vector<std::unique_ptr<GripGuard>> small, large;
  for (int i = 0; i < kObjectRegions; ++i) small.push_back(std::make_unique<GripGuard>(engine));
  for (int i = 0; i < kObjectRegions; ++i) large.push_back(std::make_unique<GripGuard>(engine));
  for (int i = 0; i < kObjectRegions; ++i) {
    *small[i]->cell() = ownedString(std::string(31999, 'a' + i));
    *large[i]->cell() = ownedString(std::string(32999, 'A' + i));
  }
  EXPECT_EQ(OMCOLLECT(engine), 0);
  EXPECT_EQ(CheckObjectMemory(engine), 1);
  for (int i = 0; i < kObjectRegions; ++i) {
    EXPECT_EQ(std::string(small[i]->cell()->payload.text), std::string(31999, 'a' + i));
    EXPECT_EQ(std::string(large[i]->cell()->payload.text), std::string(32999, 'A' + i));
  }
  small.clear();
  EXPECT_EQ(OMCOLLECT(engine), 1);
  EXPECT_EQ(CheckObjectMemory(engine), 1);
  for (int i = 0; i < kObjectRegions; ++i)
    EXPECT_EQ(std::string(large[i]->cell()->payload.text), std::string(32999, 'A' + i));
}

TEST_F(ObjectMemoryTest, CodeBlockCodeAndCapturesFollowTheirCells) {
  // ExprCode with two locals (A, B) and one op byte; owned, so it lives in object memory.
  const unsigned char bytes[] = {2, 0, 6, 0, 2, 0, 18, 0, 12, 0, 15, 0, 0, 'A', 0, 0, 'B', 0, 1, 9};
  ValueCell* global = LookupGlobalVar(engine, "BLOCK", kLocalGlobal);
  ValueCell* captured = LookupGlobalVar(engine, "CAPTURED", kLocalGlobal);
  *captured = LongValue(99);
  ASSERT_EQ(PushValue(engine, LongValue(5)), 1);  // a captured local of a running frame
  std::byte* code = AllocObject(engine, sizeof bytes);
  std::memcpy(code, bytes, sizeof bytes);
  auto** captures = reinterpret_cast<ValueCell**>(AllocObject(engine, 2 * sizeof(ValueCell*)));
  captures[0] = captured;
  captures[1] = &engine.stack[0];
  global->type = kTypeCodeBlock;
  global->length = 0;
  global->payload.bytes = code;
  global->aux.captures = captures;
  ASSERT_EQ(ExprCodeSize(code), sizeof bytes);
  ASSERT_EQ(OMCOLLECT(engine), 1);
  global = LookupGlobalVar(engine, "BLOCK", kLocalGlobal);
  captured = LookupGlobalVar(engine, "CAPTURED", kLocalGlobal);
  EXPECT_NE(global->payload.bytes, code);
  EXPECT_EQ(std::memcmp(global->payload.bytes, bytes, sizeof bytes), 0);
  EXPECT_EQ(global->aux.captures[0], captured);          // the variable's moved cell, shared
  EXPECT_EQ(global->aux.captures[1], &engine.stack[0]);  // stack cells never move
  EXPECT_EQ(captured->payload.integer, 99);
  EXPECT_EQ(CheckObjectMemory(engine), 1);
}

TEST_F(ObjectMemoryTest, StaticCellsOfScriptFunctionsAreRootsAndFollowed) {
  // A unit with two locals; the second is a STATIC whose cell lives in object memory.
  const unsigned char names[] = {2, 0, 6, 0, 0, 0, 18, 0, 12, 0, 15, 0, 1, 'X', 0, 5, 'S', 0};
  FunctionRecord record;
  record.localNames.reset(new std::byte[sizeof names]);
  std::memcpy(record.localNames.get(), names, sizeof names);
  record.persistentCells.reset(new ValueCell* [2] { nullptr, AllocObjectCell(engine) });
  *record.persistentCells[1] = ownedString("static text");
  ValueCell* before = record.persistentCells[1];
  ASSERT_NE(AddSymbol(engine.names, "UNIT", kSymbolPrivateFunction, 0, &record, 0), 0);
  ASSERT_EQ(OMCOLLECT(engine), 1);
  EXPECT_EQ(record.persistentCells[0], nullptr);
  EXPECT_NE(record.persistentCells[1], before);
  EXPECT_TRUE(InObjectSpace(engine, record.persistentCells[1]));
  EXPECT_STREQ(record.persistentCells[1]->payload.text, "static text");
  EXPECT_EQ(CheckObjectMemory(engine), 1);
}

// ---- Randomized stress test against a shadow model ----

struct ModelArray;
struct ModelField {
  std::string alias, name;
};
using ModelValue = std::variant<std::monostate, int32_t, std::string, ModelArray*, ModelField>;
struct ModelArray {
  std::map<int16_t, ModelValue> elements;
};

class GcStress : public EngineFixture {
 protected:
  static constexpr int kGlobals = 12;
  static constexpr int kGrips = 6;

  std::vector<std::unique_ptr<ModelArray>> arena_;
  ModelValue roots_[kGlobals + kGrips];
  std::vector<std::unique_ptr<GripGuard>> grips_;
  std::mt19937 random_{12345};

  int pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

  ValueCell* rootCell(int r) {
    if (r < kGlobals) return LookupGlobalVar(engine, "G" + std::to_string(r), kLocalGlobal);
    return grips_[r - kGlobals]->cell();
  }

  // The array cell a root's path leads to (re-walked after every allocation).
  ValueCell* arrayAt(int root, const std::vector<int16_t>& path) {
    ValueCell* cell = rootCell(root)->payload.cell;
    for (int16_t index : path) {
      ValueCell* node = cell->payload.cell;
      while (node->length != static_cast<uint16_t>(index)) node = node->aux.cell;
      cell = node->payload.cell->payload.cell;
    }
    return cell;
  }
  ModelArray* modelAt(int root, const std::vector<int16_t>& path) {
    ModelArray* a = std::get<ModelArray*>(roots_[root]);
    for (int16_t index : path) a = std::get<ModelArray*>(a->elements.at(index));
    return a;
  }
  // A random path from a random root to an array, or false when none holds one.
  bool randomArrayPath(int& root, std::vector<int16_t>& path) {
    root = pick(kGlobals + kGrips);
    if (!std::holds_alternative<ModelArray*>(roots_[root])) return false;
    path.clear();
    ModelArray* a = std::get<ModelArray*>(roots_[root]);
    while (pick(2) == 0) {
      std::vector<int16_t> nested;
      for (auto& [index, value] : a->elements)
        if (std::holds_alternative<ModelArray*>(value)) nested.push_back(index);
      if (nested.empty() || path.size() > 6) break;
      int16_t index = nested[pick(static_cast<int>(nested.size()))];
      path.push_back(index);
      a = std::get<ModelArray*>(a->elements[index]);
    }
    return true;
  }

  // Makes a new value (allocating) and its model; the real cell is returned in a grip.
  ModelValue makeValue(GripGuard& holder) {
    switch (pick(5)) {
      case 0: {
        int32_t v = static_cast<int32_t>(random_());
        *holder.cell() = LongValue(v);
        return v;
      }
      case 1: {
        std::string text(static_cast<size_t>(pick(60)), static_cast<char>('a' + pick(26)));
        *holder.cell() = ownedString(text);
        return text;
      }
      case 2: {
        ValueCell* array = AllocObjectCell(engine);
        array->type = kTypeArray;
        *holder.cell() = ReferenceValue(array);
        arena_.push_back(std::make_unique<ModelArray>());
        return arena_.back().get();
      }
      case 3: {  // a field reference: alias and name both in object memory
        ModelField field{"A" + std::to_string(pick(100)), "F" + std::to_string(pick(1000))};
        ValueCell* cell = holder.cell();
        cell->type = kTypeFieldRef;
        cell->length = static_cast<uint16_t>(field.alias.size());
        cell->aux.text = nullptr;
        cell->payload.text = nullptr;
        char* alias = DupObjectString(engine, field.alias.c_str());
        holder.cell()->aux.text = alias;  // rooted before the next allocation
        char* name = DupObjectString(engine, field.name.c_str());
        holder.cell()->payload.text = name;
        return field;
      }
      default: {  // share an existing array (may build cycles)
        int root;
        std::vector<int16_t> path;
        if (!randomArrayPath(root, path)) {
          *holder.cell() = NilValue();
          return std::monostate{};
        }
        *holder.cell() = ReferenceValue(arrayAt(root, path));
        return modelAt(root, path);
      }
    }
  }

  void setElement(int root, const std::vector<int16_t>& path, int16_t index) {
    GripGuard value(engine);
    ASSERT_TRUE(value.ok());
    ModelValue model = makeValue(value);
    ValueCell* array = arrayAt(root, path);
    ValueCell* previous = nullptr;
    ValueCell* node = array->payload.cell;
    while (node && static_cast<int16_t>(node->length) < index) previous = node, node = node->aux.cell;
    if (!node || static_cast<int16_t>(node->length) != index) {
      ValueCell* element = AllocObjectCell(engine);
      GripGuard holdElement(engine, ReferenceValue(element));
      ValueCell* fresh = AllocObjectCell(engine);
      ASSERT_NE(fresh, nullptr);
      element = holdElement.cell()->payload.cell;
      // Allocation may have moved everything: find the insertion point again.
      array = arrayAt(root, path);
      previous = nullptr;
      node = array->payload.cell;
      while (node && static_cast<int16_t>(node->length) < index) previous = node, node = node->aux.cell;
      fresh->type = kTypeNode;
      fresh->length = static_cast<uint16_t>(index);
      fresh->payload.cell = element;
      fresh->aux.cell = node;
      (previous ? previous->aux.cell : array->payload.cell) = fresh;
      node = fresh;
    }
    *node->payload.cell = *value.cell();
    modelAt(root, path)->elements[index] = model;
  }

  void compare(const ModelValue& model, const ValueCell* real, std::map<ModelArray*, const ValueCell*>& seen,
               std::map<const ValueCell*, ModelArray*>& reverse, const std::string& where) {
    if (std::holds_alternative<std::monostate>(model)) {
      EXPECT_EQ(real->type, kTypeNil) << where;
    } else if (auto* v = std::get_if<int32_t>(&model)) {
      ASSERT_EQ(real->type, kTypeLong) << where;
      EXPECT_EQ(real->payload.integer, *v) << where;
    } else if (auto* f = std::get_if<ModelField>(&model)) {
      ASSERT_EQ(real->type, kTypeFieldRef) << where;
      EXPECT_EQ(real->length, f->alias.size()) << where;
      EXPECT_EQ(std::string(real->aux.text), f->alias) << where;
      EXPECT_EQ(std::string(real->payload.text), f->name) << where;
    } else if (auto* s = std::get_if<std::string>(&model)) {
      ASSERT_EQ(real->type, kTypeString) << where;
      EXPECT_EQ(real->length, s->size()) << where;
      EXPECT_EQ(std::string(real->payload.text), *s) << where;
    } else {
      ModelArray* a = std::get<ModelArray*>(model);
      ASSERT_EQ(real->type, kTypeReference) << where;
      const ValueCell* array = real->payload.cell;
      ASSERT_EQ(array->type, kTypeArray) << where;
      auto [it, isNew] = seen.emplace(a, array);
      EXPECT_EQ(it->second, array) << where << ": one array became two";
      auto [rit, rNew] = reverse.emplace(array, a);
      EXPECT_EQ(rit->second, a) << where << ": two arrays became one";
      if (!isNew) return;
      const ValueCell* node = array->payload.cell;
      for (auto& [index, value] : a->elements) {
        ASSERT_NE(node, nullptr) << where;
        ASSERT_EQ(node->type, kTypeNode) << where;
        EXPECT_EQ(static_cast<int16_t>(node->length), index) << where;
        compare(value, node->payload.cell, seen, reverse, where + "[" + std::to_string(index) + "]");
        node = node->aux.cell;
      }
      EXPECT_EQ(node, nullptr) << where;
    }
  }

  void compareAll() {
    std::map<ModelArray*, const ValueCell*> seen;
    std::map<const ValueCell*, ModelArray*> reverse;
    for (int r = 0; r < kGlobals + kGrips; ++r)
      compare(roots_[r], rootCell(r), seen, reverse, "root " + std::to_string(r));
    EXPECT_EQ(CheckObjectMemory(engine), 1);
  }
};

TEST_F(GcStress, RandomGraphMatchesShadowModelAcrossCollections) {
  for (int g = 0; g < kGrips; ++g) grips_.push_back(std::make_unique<GripGuard>(engine, NilValue()));
  for (int r = 0; r < kGlobals; ++r) ASSERT_NE(rootCell(r), nullptr);
  uint32_t startCollections = engine.memory.collections;
  for (int step = 0; step < 6000 && !HasFatalFailure(); ++step) {
    int action = pick(10);
    if (action < 2) {  // replace a root
      int r = pick(kGlobals + kGrips);
      GripGuard value(engine);
      ModelValue model = makeValue(value);
      *rootCell(r) = *value.cell();
      roots_[r] = model;
    } else if (action < 7) {  // set an element
      int root;
      std::vector<int16_t> path;
      if (randomArrayPath(root, path)) setElement(root, path, static_cast<int16_t>(pick(12) - 3));
    } else if (action < 9) {  // garbage that forces collections inside allocation
      ASSERT_NE(DupObjectString(engine, std::string(static_cast<size_t>(500 + pick(3000)), 'g').c_str()),
                nullptr);
    } else {
      ASSERT_EQ(OMCOLLECT(engine), 1);
      compareAll();
    }
    if (ObjectMemoryFree(engine, 1) < 100000 && pick(4) == 0) {
      int r = pick(kGlobals + kGrips);
      *rootCell(r) = NilValue();
      roots_[r] = std::monostate{};
    }
  }
  compareAll();
  EXPECT_GT(engine.memory.collections - startCollections, 50u);
  grips_.clear();
}

}  // namespace
}  // namespace script
