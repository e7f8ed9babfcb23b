// Variables and values: the global/static table and its limit, STATIC release with the
// owner, assignment sharing and copying (literals copied into persistent cells), field
// binding of locals, references, inert locals and argument cells.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "script/engine.h"

namespace script {
namespace {

// Builds a local-name block: header, offsets, {kind, name, NUL} entries.
std::vector<std::byte> localNames(const std::vector<std::string>& names) {
  size_t entries = 0;
  for (const auto& n : names) entries += n.size() + 2;
  size_t total = 8 + 2 * names.size() + entries;
  std::vector<std::byte> block(total);
  base::Bytes b(block);
  base::putU16(b, 0, static_cast<uint16_t>(names.size()));
  base::putU16(b, 2, static_cast<uint16_t>(entries));
  base::putU16(b, 6, static_cast<uint16_t>(total));
  size_t at = 8 + 2 * names.size();
  for (size_t i = 0; i < names.size(); ++i) {
    base::putU16(b, 8 + 2 * i, static_cast<uint16_t>(at));
    base::putU8(b, at, kLocalDeclared);
    std::memcpy(block.data() + at + 1, names[i].c_str(), names[i].size() + 1);
    at += names[i].size() + 2;
  }
  return block;
}

// A work area with named long fields.
class FakeFields : public FieldAccess {
 public:
  std::map<std::string, int32_t> fields;
  bool open = true;
  int reads = 0;
  bool FieldOfCurrentArea(Engine&, const char* name) override { return open && fields.count(name); }
  bool ReadFieldValue(Engine&, const char* name, ValueCell& out) override {
    ++reads;
    if (!open || !fields.count(name)) return false;
    out = LongValue(fields[name]);
    return true;
  }
  bool AssignField(Engine&, const char* name, const ValueCell& value) override {
    if (!open || !fields.count(name) || BaseType(value) != kTypeLong) return false;
    fields[name] = value.payload.integer;
    return true;
  }
};

struct VariablesTest : ::testing::Test {
  Engine engine;
  void SetUp() override { ASSERT_EQ(InitEngine(engine, 64), 1); }
  void TearDown() override { FreeEngine(engine); }
};

TEST_F(VariablesTest, GlobalAndStaticLookup) {
  ValueCell* g = LookupGlobalVar(engine, "COUNT", kLocalGlobal);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->type, kTypeNil);
  EXPECT_EQ(g->binding, kBindingPlain);
  EXPECT_EQ(LookupGlobalVar(engine, "COUNT", kLocalGlobal), g);
  EXPECT_NE(LookupGlobalVar(engine, "count", kLocalGlobal), g);  // names compare exactly
  engine.runningTaskId = 3;
  ValueCell* s = LookupGlobalVar(engine, "TOTAL", kLocalModuleStatic);
  engine.runningTaskId = 4;
  ValueCell* s4 = LookupGlobalVar(engine, "TOTAL", kLocalModuleStatic);
  EXPECT_NE(s, s4);                                                    // each task has its own STATIC
  EXPECT_EQ(LookupGlobalVar(engine, "COUNT", kLocalModuleStatic), g);  // a GLOBAL is seen
  engine.runningTaskId = 3;
  EXPECT_EQ(LookupGlobalVar(engine, "TOTAL", kLocalModuleStatic), s);
}

TEST_F(VariablesTest, TableLimitAndReleaseOfStaticsWithTheirOwner) {
  engine.runningTaskId = 9;
  for (int i = 0; i < 28; ++i)
    ASSERT_NE(LookupGlobalVar(engine, "S" + std::to_string(i), kLocalModuleStatic), nullptr);
  for (int i = 0; i < 100; ++i)
    ASSERT_NE(LookupGlobalVar(engine, "G" + std::to_string(i), kLocalGlobal), nullptr) << i;
  engine.errorCode = 0;
  EXPECT_EQ(LookupGlobalVar(engine, "ONEMORE", kLocalGlobal), nullptr);
  EXPECT_EQ(engine.errorCode, 23);
  EXPECT_NE(LookupGlobalVar(engine, "G57", kLocalGlobal), nullptr);  // existing still found
  EXPECT_EQ(ReleaseOwnerVariables(engine, 0), 0);                    // GLOBALs are kept
  EXPECT_EQ(ReleaseOwnerVariables(engine, 9), 28);
  EXPECT_NE(LookupGlobalVar(engine, "ONEMORE", kLocalGlobal), nullptr);
  EXPECT_NE(LookupGlobalVar(engine, "G99", kLocalGlobal), nullptr);
  EXPECT_EQ(LookupGlobalVar(engine, std::string(70000, 'N'), kLocalGlobal), nullptr);
  EXPECT_EQ(engine.errorCode, 53);  // a name size that would wrap is refused
  EXPECT_EQ(OMCOLLECT(engine), 1);
  EXPECT_EQ(CheckObjectMemory(engine), 1);
}

TEST_F(VariablesTest, LiteralStoredInPersistentCellIsCopiedButStackCellShares) {
  char literal[] = "compiled text";  // stands for a constant inside compiled code
  ValueCell constant = ConstStringValue(literal);
  ValueCell* global = LookupGlobalVar(engine, "MSG", kLocalGlobal);
  ASSERT_EQ(StoreValue(engine, global, &constant), 1);
  EXPECT_EQ(global->type, kTypeString);  // owned now
  EXPECT_NE(global->payload.text, literal);
  EXPECT_TRUE(InObjectSpace(engine, global->payload.text));
  literal[0] = 'X';  // the compiled code goes away
  EXPECT_STREQ(global->payload.text, "compiled text");

  ASSERT_EQ(PushValue(engine, NilValue()), 1);
  ASSERT_EQ(StoreValue(engine, &engine.stack[0], &constant), 1);
  EXPECT_EQ(engine.stack[0].payload.text, literal);  // a local shares the constant
}

TEST_F(VariablesTest, LiteralCodeBlockGetsItsOwnCodeAndCaptures) {
  // An ExprCode with one local and two code bytes: header, one offset, entry "X".
  std::vector<std::byte> code(8 + 2 + 3 + 2);
  base::Bytes b(code);
  base::putU16(b, 0, 1);
  base::putU16(b, 2, 3);
  base::putU16(b, 4, 2);
  base::putU16(b, 6, 13);
  base::putU16(b, 8, 10);
  base::putU8(b, 11, 'X');
  base::putU8(b, 14, 9);
  ValueCell* capturedCell = AllocObjectCell(engine);
  ValueCell** captures = reinterpret_cast<ValueCell**>(AllocObject(engine, sizeof(ValueCell*)));
  captures[0] = capturedCell;
  ValueCell block;
  block.type = kTypeCodeBlock | kNotOwned;
  block.payload.bytes = code.data();
  block.aux.captures = captures;
  ValueCell* global = LookupGlobalVar(engine, "BLK", kLocalGlobal);
  ASSERT_EQ(StoreValue(engine, global, &block), 1);
  EXPECT_EQ(global->type, kTypeCodeBlock);
  EXPECT_NE(global->payload.bytes, code.data());
  EXPECT_EQ(std::memcmp(global->payload.bytes, code.data(), code.size()), 0);
  EXPECT_NE(global->aux.captures, captures);
  EXPECT_EQ(global->aux.captures[0], capturedCell);
  ASSERT_EQ(OMCOLLECT(engine), 1);
  global = LookupGlobalVar(engine, "BLK", kLocalGlobal);
  EXPECT_EQ(std::memcmp(global->payload.bytes, code.data(), code.size()), 0);
  EXPECT_TRUE(InObjectSpace(engine, global->aux.captures[0]));
}

TEST_F(VariablesTest, ArraysAreSharedStringsAreCopied) {
  auto names = localNames({"A", "B"});
  for (int i = 0; i < 2; ++i) ASSERT_EQ(PushValue(engine, NilValue()), 1);
  ValueCell* array = AllocObjectCell(engine);
  array->type = kTypeArray;
  ValueCell ref = ReferenceValue(array);
  ASSERT_EQ(WriteLocalSlot(engine, names.data(), 0, 0, &ref), 1);
  ASSERT_EQ(WriteLocalSlot(engine, names.data(), 1, 0, ReadLocalSlot(engine, names.data(), 0, 0, false)), 1);
  EXPECT_EQ(engine.stack[1].payload.cell, array);  // both name the same array

  ValueCell text;
  text.type = kTypeString;
  text.payload.text = DupObjectString(engine, "abc");
  text.length = 3;
  ASSERT_EQ(WriteLocalSlot(engine, names.data(), 0, 0, &text), 1);
  ASSERT_EQ(WriteLocalSlot(engine, names.data(), 1, 0, &engine.stack[0]), 1);
  EXPECT_NE(engine.stack[1].payload.text, engine.stack[0].payload.text);
  EXPECT_STREQ(engine.stack[1].payload.text, "abc");
}

TEST_F(VariablesTest, WritingThroughAReferenceChangesTheTarget) {
  auto names = localNames({"R"});
  ValueCell* target = LookupGlobalVar(engine, "T", kLocalGlobal);
  ASSERT_EQ(PushValue(engine, ReferenceValue(target)), 1);
  ValueCell five = LongValue(5);
  ASSERT_EQ(WriteLocalSlot(engine, names.data(), 0, 0, &five), 1);
  EXPECT_EQ(LookupGlobalVar(engine, "T", kLocalGlobal)->payload.integer, 5);
  EXPECT_EQ(ReadLocalSlot(engine, names.data(), 0, 0, true), target);
}

TEST_F(VariablesTest, LocalNamedLikeAFieldReadsAndWritesTheField) {
  FakeFields fields;
  fields.fields["NAME"] = 7;
  engine.fields = &fields;
  auto names = localNames({"NAME", "OTHER"});
  ASSERT_EQ(PushValue(engine, ValueCell{.binding = kBindingUnknown}), 1);
  ASSERT_EQ(PushValue(engine, ValueCell{.binding = kBindingUnknown}), 1);
  ValueCell* read = ReadLocalSlot(engine, names.data(), 0, 0, false);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->payload.integer, 7);
  EXPECT_EQ(engine.stack[0].binding, kBindingField);
  fields.fields["NAME"] = 8;  // every read reads the field anew
  EXPECT_EQ(ReadLocalSlot(engine, names.data(), 0, 0, false)->payload.integer, 8);
  ValueCell v = LongValue(42);
  ASSERT_EQ(WriteLocalSlot(engine, names.data(), 0, 0, &v), 1);
  EXPECT_EQ(fields.fields["NAME"], 42);
  EXPECT_EQ(engine.stack[0].type, kTypeNil);  // the local itself holds nothing

  {
    // With every grip taken the field's value cannot be held while its cell is allocated.
    std::vector<std::unique_ptr<GripGuard>> all;
    for (int i = 0; i < kGripCount; ++i) all.push_back(std::make_unique<GripGuard>(engine));
    engine.errorCode = 0;
    EXPECT_EQ(ReadLocalSlot(engine, names.data(), 0, 0, false), nullptr);
    EXPECT_EQ(engine.errorCode, 61);
  }
  fields.open = false;  // the table was closed
  engine.errorCode = 0;
  EXPECT_EQ(ReadLocalSlot(engine, names.data(), 0, 0, false), nullptr);
  EXPECT_EQ(engine.errorCode, 46);
  EXPECT_EQ(WriteLocalSlot(engine, names.data(), 0, 0, &v), 0);
  // OTHER is first used with no table open: plain for good, even once one opens.
  ASSERT_NE(ReadLocalSlot(engine, names.data(), 1, 0, false), nullptr);
  fields.open = true;
  fields.fields["OTHER"] = 1;
  ASSERT_EQ(WriteLocalSlot(engine, names.data(), 1, 0, &v), 1);
  EXPECT_EQ(engine.stack[1].payload.integer, 42);
  EXPECT_EQ(fields.fields["OTHER"], 1);
}

TEST_F(VariablesTest, InertLocalsReadNilAndDropWrites) {
  auto names = localNames({"E"});
  ValueCell inert = LongValue(3);
  inert.binding = kBindingInert;
  ASSERT_EQ(PushValue(engine, inert), 1);
  ValueCell* read = ReadLocalSlot(engine, names.data(), 0, 0, false);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->type, kTypeNil);
  ValueCell v = LongValue(9);
  EXPECT_EQ(WriteLocalSlot(engine, names.data(), 0, 0, &v), 1);
  EXPECT_EQ(engine.stack[0].payload.integer, 3);
}

TEST_F(VariablesTest, BadFrameSlotsAndNamesAreErrorsNotCrashes) {
  auto names = localNames({"A"});
  engine.errorCode = 0;
  EXPECT_EQ(ReadLocalSlot(engine, names.data(), 10, 250, false), nullptr);
  EXPECT_NE(engine.errorCode, 0);
  EXPECT_STREQ(LocalName(names.data(), 1), "");
  names[8] = std::byte{0xFF};  // entry offset beyond the block
  EXPECT_STREQ(LocalName(names.data(), 0), "");
}

TEST_F(VariablesTest, ArgumentsCountFromTheTopAndFollowReferences) {
  ValueCell* g = LookupGlobalVar(engine, "V", kLocalGlobal);
  *g = LongValue(11);
  ASSERT_EQ(PushValue(engine, LongValue(2)), 1);
  ASSERT_EQ(PushValue(engine, ReferenceValue(g)), 1);  // argument 1
  EXPECT_EQ(GetArgument(engine, 1), g);
  EXPECT_EQ(GetArgument(engine, 2)->payload.integer, 2);
  EXPECT_EQ(GetArgument(engine, 3)->type, kTypeNil);
  EXPECT_EQ(GetArgument(engine, 0)->type, kTypeNil);
}

}  // namespace
}  // namespace script

namespace script {
namespace {

char* heapText(const char* s) {
  char* p = static_cast<char*>(std::malloc(std::strlen(s) + 1));
  std::strcpy(p, s);
  return p;
}

ValueCell* heapCell(const ValueCell& value) {
  auto* cell = static_cast<ValueCell*>(std::malloc(sizeof(ValueCell)));
  *cell = value;
  return cell;
}

// Compile-time constants live on the heap; releasing them must free every part (the leak
// checker fails the run otherwise) and must leave values it does not own alone.
TEST(ReleaseValueTest, FreesHeapConstantsAndLeavesBorrowedOnesAlone) {
  ValueCell text;
  text.type = kTypeString;
  text.payload.text = heapText("constant");
  text.length = 8;
  ReleaseValue(&text);
  EXPECT_EQ(text.type, kTypeNil);

  ValueCell field;
  field.type = kTypeFieldRef;
  field.aux.text = heapText("CUST");
  field.length = 4;
  field.payload.text = heapText("NAME");
  ReleaseValue(&field);
  EXPECT_EQ(field.type, kTypeNil);

  // An array constant {1, "two", {3}}: nodes, element cells and a nested array.
  ValueCell inner;
  inner.type = kTypeArray;
  ValueCell innerNode;
  innerNode.type = kTypeNode;
  innerNode.length = 1;
  innerNode.payload.cell = heapCell(LongValue(3));
  inner.payload.cell = heapCell(innerNode);
  ValueCell two;
  two.type = kTypeString;
  two.payload.text = heapText("two");
  two.length = 3;
  ValueCell nodes[3];
  ValueCell* elementValues[3] = {heapCell(LongValue(1)), heapCell(two), heapCell(inner)};
  ValueCell* next = nullptr;
  for (int i = 2; i >= 0; --i) {
    nodes[i].type = kTypeNode;
    nodes[i].length = static_cast<uint16_t>(i + 1);
    nodes[i].payload.cell = elementValues[i];
    nodes[i].aux.cell = next;
    next = heapCell(nodes[i]);
  }
  ValueCell array;
  array.type = kTypeArray;
  array.payload.cell = next;
  ReleaseValue(&array);
  EXPECT_EQ(array.type, kTypeNil);

  char borrowed[] = "in compiled code";
  ValueCell constant = ConstStringValue(borrowed);
  ReleaseValue(&constant);  // not owned: untouched (freeing it would be a bad free)
  EXPECT_EQ(constant.payload.text, borrowed);
  ValueCell number = LongValue(4);
  ReleaseValue(&number);
  EXPECT_EQ(number.type, kTypeLong);
}

TEST_F(VariablesTest, FieldReferenceCopyOwnsAliasAndNameAcrossCollections) {
  char alias[] = "ORDERS";
  char name[] = "TOTAL";
  ValueCell field;
  field.type = kTypeFieldRef | kNotOwned;
  field.aux.text = alias;
  field.length = 6;
  field.payload.text = name;
  ValueCell* global = LookupGlobalVar(engine, "F", kLocalGlobal);
  ASSERT_EQ(StoreValue(engine, global, &field), 1);
  EXPECT_EQ(global->type, kTypeFieldRef);
  EXPECT_TRUE(InObjectSpace(engine, global->aux.text));
  EXPECT_TRUE(InObjectSpace(engine, global->payload.text));
  alias[0] = name[0] = '?';
  for (int i = 0; i < 3; ++i) ASSERT_EQ(OMCOLLECT(engine), 1);
  global = LookupGlobalVar(engine, "F", kLocalGlobal);
  EXPECT_STREQ(global->aux.text, "ORDERS");
  EXPECT_STREQ(global->payload.text, "TOTAL");
  EXPECT_EQ(CheckObjectMemory(engine), 1);
}

TEST_F(VariablesTest, CopyFailsCleanlyWhenMemoryIsFull) {
  // Fill every region with live data, then ask for a copy that cannot fit.
  ValueCell* global = LookupGlobalVar(engine, "BIG", kLocalGlobal);
  ASSERT_NE(global, nullptr);
  std::vector<std::unique_ptr<GripGuard>> keep;
  for (int i = 0; i < kObjectRegions; ++i) {
    keep.push_back(std::make_unique<GripGuard>(engine));
    keep.back()->cell()->type = kTypeString;
    keep.back()->cell()->length = 64900;
    keep.back()->cell()->payload.text = reinterpret_cast<char*>(AllocObject(engine, 64901));
    ASSERT_NE(keep.back()->cell()->payload.text, nullptr);
    std::memset(keep.back()->cell()->payload.text, 'k', 64900);
    keep.back()->cell()->payload.text[64900] = '\0';
  }
  std::string big(1000, 'b');
  ValueCell constant = ConstStringValue(big.c_str());
  engine.errorCode = 0;
  EXPECT_EQ(StoreValue(engine, global, &constant), 0);
  EXPECT_EQ(engine.errorCode, 1);
  EXPECT_EQ(LookupGlobalVar(engine, "BIG", kLocalGlobal)->type, kTypeNil);
  EXPECT_EQ(CheckObjectMemory(engine), 1);
}

}  // namespace
}  // namespace script
