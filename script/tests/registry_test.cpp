// Built-in registry: signature parsing, the argument conversion matrix (letter x value
// type), result conversion, buffer items, error codes, and argument texts and buffers that
// stay valid while the routine collects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "script/builtins/memory.h"
#include "script/engine.h"
#include "script/vm/calls.h"

namespace script {
namespace {

MachineArg gCaptured;
std::string gCapturedText;  // the text lives in the call's own storage, gone after the call
size_t gCapturedSize;
uint16_t gCapturedCount;
RoutineResult gReturn;

RoutineResult captureRoutine(BuiltinFrame& frame) {
  gCaptured = frame.args[0];
  gCapturedText = frame.args[0].text ? frame.args[0].text : "";
  gCapturedSize = frame.size;
  gCapturedCount = frame.argumentCount;
  return gReturn;
}

struct RegistryTest : ::testing::Test {
  Engine engine;
  void SetUp() override {
    ASSERT_EQ(InitEngine(engine, 512), 1);
    gReturn = RoutineResult{};
    gCaptured = MachineArg{};
    gCapturedSize = 99;
  }
  void TearDown() override { FreeEngine(engine); }

  ValueCell text(const char* s) {
    ValueCell c;
    c.type = kTypeString;
    c.payload.text = DupObjectString(engine, s);
    c.length = static_cast<uint16_t>(std::strlen(s));
    return c;
  }
  // Pushes arguments last to first, calls, pops.
  int call(const char* name, std::vector<ValueCell> args) {
    for (auto it = args.rbegin(); it != args.rend(); ++it) EXPECT_EQ(PushValue(engine, *it), 1);
    uint16_t slot = LookupSymbol(engine.names, name, 0);
    engine.errorCode = 0;
    int ok = CallFunctionSymbol(engine, slot, static_cast<uint16_t>(args.size()));
    engine.depth = static_cast<uint16_t>(engine.depth - args.size());
    return ok;
  }
};

TEST_F(RegistryTest, ArgumentConversionMatrix) {
  struct Expect {
    std::variant<int32_t, double, std::string> value;  // what the routine receives
    bool invalid = false;                              // error 42, routine not called
  };
  auto bad = Expect{0, true};
  ValueCell array;
  array.type = kTypeArray;
  std::vector<std::pair<const char*, ValueCell>> inputs = {
      {"NIL", NilValue()},
      {"70000", LongValue(70000)},
      {"-1", LongValue(-1)},
      {"'  -12abc'", text("  -12abc")},
      {"'70000'", text("70000")},
      {"3.9", DoubleValue(3.9)},
      {"-3.9", DoubleValue(-3.9)},
      {"5e9", DoubleValue(5e9)},
      {"array", array},
  };
  struct Row {
    const char* signature;
    std::vector<Expect> expected;  // one per input, in order
  };
  // 5e9 truncates to 5000000000, which wraps to 705032704 (0x2A05F200) in 32 bits.
  const std::vector<Row> rows = {
      {"LI", {{0}, {4464}, {-1}, {-12}, {4464}, {3}, {-3}, {-3584}, bad}},
      {"LU", {{0}, {4464}, {65535}, {65524}, {4464}, {3}, {65533}, {61952}, bad}},
      {"LL", {{0}, {70000}, {-1}, {-12}, {70000}, {3}, {-3}, {705032704}, bad}},
      {"LD", {bad, {70000.0}, {-1.0}, {-12.0}, {70000.0}, {3.9}, {-3.9}, {5e9}, bad}},
      {"LC", {{std::string()}, bad, bad, {"  -12abc"}, {"70000"}, bad, bad, bad, bad}},
      {"LO", {{std::string()}, bad, bad, {"  -12abc"}, {"70000"}, bad, bad, bad, bad}},
  };
  for (const Row& row : rows) {
    std::string name = std::string("CONV") + row.signature;
    ASSERT_EQ(RegisterBuiltin(engine, captureRoutine, name, row.signature), 1);
    for (size_t i = 0; i < inputs.size(); ++i) {
      SCOPED_TRACE(std::string(row.signature) + " with " + inputs[i].first);
      const Expect& e = row.expected[i];
      gCapturedSize = 99;
      gReturn.integer = 1;
      int ok = call(name.c_str(), {inputs[i].second});
      if (e.invalid) {
        EXPECT_EQ(ok, 0);
        EXPECT_EQ(engine.errorCode, 42);
        EXPECT_EQ(engine.result.type, kTypeNil);
        EXPECT_EQ(gCapturedSize, 99u);  // not called
        continue;
      }
      ASSERT_EQ(ok, 1);
      ASSERT_EQ(gCapturedSize, 1u);
      if (auto* v = std::get_if<int32_t>(&e.value)) {
        EXPECT_EQ(gCaptured.integer, *v);
      }
      if (auto* d = std::get_if<double>(&e.value)) {
        EXPECT_DOUBLE_EQ(gCaptured.real, *d);
      }
      if (auto* s = std::get_if<std::string>(&e.value)) {
        ASSERT_NE(gCaptured.text, nullptr);
        EXPECT_EQ(gCapturedText, *s);
      }
    }
  }
}

TEST_F(RegistryTest, ResultConversion) {
  struct Row {
    const char* signature;
    RoutineResult returned;
    uint8_t type;
    double value;  // long or double value expected
  };
  const Row rows[] = {
      {"I", {.integer = 0x18000}, kTypeLong, -32768},
      {"U", {.integer = 0x18000}, kTypeLong, 32768},
      {"L", {.integer = 98304}, kTypeLong, 98304},
      {"D", {.real = 3.0}, kTypeLong, 3},
      {"D", {.real = 3.5}, kTypeDouble, 3.5},
      {"D", {.real = 3e9}, kTypeDouble, 3e9},
      {"D", {.real = -3e9}, kTypeDouble, -3e9},
      {"D", {.real = 2147483647.0}, kTypeDouble, 2147483647.0},  // bounds are exclusive
      {"D", {.real = -2147483648.0}, kTypeDouble, -2147483648.0},
      {"D", {.real = -2147483647.0}, kTypeLong, -2147483647.0},
      {"V", {.integer = 5}, kTypeNil, 0},
  };
  int n = 0;
  for (const Row& row : rows) {
    std::string name = "RES" + std::to_string(n++);
    ASSERT_EQ(RegisterBuiltin(engine, captureRoutine, name, row.signature), 1);
    gReturn = row.returned;
    engine.result = LongValue(777);
    ASSERT_EQ(call(name.c_str(), {}), 1) << name;
    EXPECT_EQ(engine.result.type, row.type) << name;
    EXPECT_EQ(engine.result.binding, kBindingPlain);
    if (row.type == kTypeLong) {
      EXPECT_EQ(engine.result.payload.integer, static_cast<int32_t>(row.value)) << name;
    }
    if (row.type == kTypeDouble) {
      EXPECT_EQ(engine.result.payload.real, row.value) << name;
    }
  }
}

TEST_F(RegistryTest, StringResults) {
  ASSERT_EQ(RegisterBuiltin(engine, captureRoutine, "HEAPSTR", "C"), 1);
  gReturn.text = static_cast<char*>(std::malloc(6));
  std::memcpy(gReturn.text, "hello", 6);
  ASSERT_EQ(call("HEAPSTR", {}), 1);  // the heap string is freed by the registry (ASan checks)
  EXPECT_EQ(engine.result.type, kTypeString);
  EXPECT_EQ(engine.result.length, 5);
  EXPECT_TRUE(InObjectSpace(engine, engine.result.payload.text));
  EXPECT_STREQ(engine.result.payload.text, "hello");
  gReturn.text = nullptr;
  EXPECT_EQ(call("HEAPSTR", {}), 0);
  EXPECT_EQ(engine.errorCode, 1);
  EXPECT_EQ(engine.result.type, kTypeNil);

  ASSERT_EQ(RegisterBuiltin(engine, captureRoutine, "OBJSTR", "O"), 1);
  gReturn.text = nullptr;
  EXPECT_EQ(call("OBJSTR", {}), 1);
  EXPECT_EQ(engine.errorCode, 0);
  EXPECT_EQ(engine.result.type, kTypeNil);
  gReturn.text = DupObjectString(engine, "in memory");
  ASSERT_EQ(call("OBJSTR", {}), 1);
  EXPECT_EQ(engine.result.payload.text, gReturn.text);  // not copied
  EXPECT_EQ(engine.result.length, 9);
  static char staticText[] = "static";
  gReturn.text = staticText;
  ASSERT_EQ(call("OBJSTR", {}), 1);
  EXPECT_NE(engine.result.payload.text, staticText);  // outside object memory: copied
  EXPECT_STREQ(engine.result.payload.text, "static");

  ASSERT_EQ(RegisterBuiltin(engine, captureRoutine, "RETTEXT", "%bS0"), 1);
  gReturn.text = staticText;
  ASSERT_EQ(call("RETTEXT", {}), 1);
  EXPECT_STREQ(engine.result.payload.text, "static");
  gReturn.text = nullptr;
  EXPECT_EQ(call("RETTEXT", {}), 0);
  EXPECT_EQ(engine.errorCode, 1);

  // A C result longer than a string can be is refused, not wrapped to 16 bits.
  gReturn.text = static_cast<char*>(std::malloc(70001));
  std::memset(gReturn.text, 'x', 70000);
  gReturn.text[70000] = '\0';
  EXPECT_EQ(call("HEAPSTR", {}), 0);
  EXPECT_EQ(engine.errorCode, 1);
}

char* upperIntoBuffer(const char* source, char* buffer) {  // "%b2C%b1": result = item 2
  for (size_t i = 0; source[i]; ++i) buffer[i] = static_cast<char>(std::toupper(source[i]));
  return buffer;
}
int16_t joinRoutine(const char* a, int16_t count, const char* b, char* out) {  // "%bS4CIC%b2"
  std::snprintf(out, static_cast<size_t>(count) + 1, "%s%s", a, b);
  return 0;
}
int16_t fixedRoutine(char* out) {  // "%bS1%b*3"
  std::strcpy(out, "abc");
  return 0;
}
int16_t copyArgRoutine(char* copy) {  // "I%BC1"
  return static_cast<int16_t>(std::strlen(copy));
}

TEST_F(RegistryTest, BufferItems) {
  ASSERT_EQ(RegisterBuiltin(engine, Routine<&upperIntoBuffer>, "UPPERB", "%b2C%b1"), 1);
  ASSERT_EQ(call("UPPERB", {text("shout")}), 1);
  EXPECT_EQ(engine.result.length, 5);
  EXPECT_STREQ(engine.result.payload.text, "SHOUT");

  ASSERT_EQ(RegisterBuiltin(engine, Routine<&joinRoutine>, "JOIN", "%bS4CIC%b2"), 1);
  ASSERT_EQ(call("JOIN", {text("abc"), LongValue(4), text("defgh")}), 1);
  EXPECT_STREQ(engine.result.payload.text, "abcd");  // buffer sized by argument 2
  EXPECT_EQ(engine.result.length, 4);

  ASSERT_EQ(RegisterBuiltin(engine, Routine<&fixedRoutine>, "FIXED", "%bS1%b*3"), 1);
  ASSERT_EQ(call("FIXED", {}), 1);
  EXPECT_STREQ(engine.result.payload.text, "abc");

  ASSERT_EQ(RegisterBuiltin(engine, Routine<&copyArgRoutine>, "COPYARG", "I%BC1"), 1);
  ASSERT_EQ(call("COPYARG", {text("four")}), 1);
  EXPECT_EQ(engine.result.payload.integer, 4);

  // A buffer sized beyond object memory is refused with error 1.
  EXPECT_EQ(call("JOIN", {text("a"), LongValue(70000), text("b")}), 0);
  EXPECT_EQ(engine.errorCode, 1);
}

TEST_F(RegistryTest, PositionsBeyondTheCallsArgumentsReadNil) {
  // "I%BC2": the buffer copies argument 2. Called with one argument, the cell below it on
  // the stack belongs to the caller and must not be taken for argument 2.
  ASSERT_EQ(RegisterBuiltin(engine, Routine<&copyArgRoutine>, "COPY2", "I%BC2"), 1);
  ASSERT_EQ(PushValue(engine, text("caller's local")), 1);
  ASSERT_EQ(call("COPY2", {LongValue(1)}), 1);
  EXPECT_EQ(engine.result.payload.integer, 0);
  ASSERT_EQ(call("COPY2", {LongValue(1), text("own")}), 1);
  EXPECT_EQ(engine.result.payload.integer, 3);
}

TEST_F(RegistryTest, ArgumentCountsAndErrors) {
  ASSERT_EQ(RegisterBuiltin(engine, captureRoutine, "LEFT", "CCI"), 1);
  gReturn.text = nullptr;
  EXPECT_EQ(call("LEFT", {text("abc")}), 0);
  EXPECT_EQ(engine.errorCode, 42);
  EXPECT_EQ(engine.result.type, kTypeNil);
  gReturn.text = static_cast<char*>(std::malloc(2));
  std::strcpy(gReturn.text, "a");
  EXPECT_EQ(call("LEFT", {text("abc"), LongValue(1), LongValue(9)}), 1);  // third ignored
  EXPECT_EQ(gCapturedSize, 2u);

  ASSERT_EQ(RegisterBuiltin(engine, captureRoutine, "COUNTED", "IL*"), 1);
  ASSERT_EQ(call("COUNTED", {LongValue(1), LongValue(2), LongValue(3)}), 1);
  EXPECT_EQ(gCapturedSize, 2u);
  ASSERT_EQ(RegisterBuiltin(engine, captureRoutine, "ALLCOUNT", "I*"), 1);
  ASSERT_EQ(call("ALLCOUNT", {LongValue(1), LongValue(2)}), 1);
  EXPECT_EQ(gCaptured.integer, 2);
  ASSERT_EQ(call("ALLCOUNT", {}), 1);  // a `*` needs no argument
  EXPECT_EQ(gCaptured.integer, 0);
  ASSERT_EQ(RegisterBuiltin(engine, captureRoutine, "STARFIRST", "I*I"), 1);
  EXPECT_EQ(call("STARFIRST", {LongValue(1), LongValue(2)}), 0);
  EXPECT_EQ(engine.errorCode, 41);

  ASSERT_EQ(RegisterBuiltin(engine, captureRoutine, "DBGOTO", "LL"), 1);
  ASSERT_EQ(call("DBGOTO", {NilValue()}), 1);
  EXPECT_EQ(gCaptured.integer, 0);

  ASSERT_EQ(RegisterBuiltin(engine, captureRoutine, "NEEDSV", "IV"), 1);
  EXPECT_EQ(call("NEEDSV", {}), 0);  // V is not passed, but still needs its argument
  EXPECT_EQ(engine.errorCode, 42);

  EXPECT_EQ(call("NOSUCH", {}), 0);  // slot 0
  EXPECT_EQ(engine.errorCode, 43);
  uint16_t unit = AddSymbol(engine.names, "SCRIPTED", kSymbolPublicFunction, 0, nullptr, 0);
  engine.errorCode = 0;
  EXPECT_EQ(CallFunctionSymbol(engine, unit, 0), 0);  // no executor installed
  EXPECT_EQ(engine.errorCode, 43);
}

RoutineResult typeRoutine(BuiltinFrame& frame) {
  frame.engine.result = ConstStringValue("NC");
  frame.engine.result.length = 1;
  return {};
}

TEST_F(RegistryTest, StarResultIsLeftAsTheRoutineSetIt) {
  ASSERT_EQ(RegisterBuiltin(engine, typeRoutine, "TYPE", "*V"), 1);
  ASSERT_EQ(call("TYPE", {LongValue(1)}), 1);
  EXPECT_EQ(engine.result.length, 1);
  EXPECT_EQ(engine.result.payload.text[0], 'N');
}

int16_t firstRoutine() {
  return 1;
}
int16_t secondRoutine() {
  return 2;
}

TEST_F(RegistryTest, RegistrationRules) {
  EXPECT_EQ(RegisterBuiltin(engine, Routine<&firstRoutine>, "twice", "I"), 1);
  EXPECT_EQ(RegisterBuiltin(engine, Routine<&secondRoutine>, "TWICE", "I"), 1);
  ASSERT_EQ(call("TWICE", {}), 1);
  EXPECT_EQ(engine.result.payload.integer, 1);  // the first registration wins

  uint16_t forward = AddSymbol(engine.names, "LATER", kSymbolForward, 0, nullptr, 0);
  ASSERT_EQ(RegisterBuiltin(engine, captureRoutine, "LATER", "ICCV%b*4"), 1);
  EXPECT_EQ(LookupSymbol(engine.names, "LATER", 0), forward);  // bound in place
  EXPECT_EQ(GetSymbolKind(engine.names, forward), kSymbolBuiltin);
  EXPECT_EQ(GetSymbolValue(engine.names, forward), 3);  // C, C, V
  auto* record = static_cast<BuiltinRecord*>(GetSymbolData(engine.names, forward));
  EXPECT_STREQ(record->letters.data(), "ICCV%");
  EXPECT_EQ(record->flags[4], kItemBuffer | kItemLowerCase | kItemKindStar);
  EXPECT_EQ(record->numbers[4], 4);

  for (const char* bad : {"", "IX", "I%", "I%q1", "I%b99999"})
    EXPECT_EQ(RegisterBuiltin(engine, captureRoutine, "BAD", bad), 0) << bad;
  EXPECT_EQ(LookupSymbol(engine.names, "BAD", 0), 0);
  ASSERT_EQ(RegisterBuiltin(engine, captureRoutine, "LENGTHS", "I%L1%l2"), 1);
  record = static_cast<BuiltinRecord*>(GetSymbolData(engine.names, LookupSymbol(engine.names, "LENGTHS", 0)));
  EXPECT_EQ(record->flags[1], kItemLength);
  EXPECT_EQ(record->flags[2], kItemLength | kItemLowerCase);
}

// A routine that collects while it still uses its argument text and its buffer.
char* collectingRoutine(Engine& engine, const char* source, char* buffer) {  // "%b2C%b1"
  std::strcpy(buffer, source);
  EXPECT_EQ(OMCOLLECT(engine), 1);  // one: after two, the text could be back at its old address
  for (size_t i = 0; buffer[i]; ++i) buffer[i] = static_cast<char>(buffer[i] + 1);
  EXPECT_STREQ(source, "hal");  // still readable and unchanged
  return buffer;
}

TEST_F(RegistryTest, ArgumentsAndBuffersSurviveACollectionInsideTheRoutine) {
  ASSERT_EQ(RegisterBuiltin(engine, Routine<&collectingRoutine>, "SHIFT", "%b2C%b1"), 1);
  ASSERT_EQ(call("SHIFT", {text("hal")}), 1);
  EXPECT_STREQ(engine.result.payload.text, "ibm");
  EXPECT_EQ(CheckObjectMemory(engine), 1);
}

double half(double v) {
  return v / 2;
}
void nothing() {}

TEST_F(RegistryTest, TypedRegistrationChecksTheSignature) {
  struct Row {
    bool registered;
    int (*reg)(Engine&, std::string_view, std::string_view, CallConvention);
    const char* signature;
  };
  const Row rows[] = {
      {true, RegisterRoutine<&joinRoutine>, "%bS4CIC%b2"},
      {false, RegisterRoutine<&joinRoutine>, "ICIC"},        // one argument short
      {false, RegisterRoutine<&joinRoutine>, "%bS4ICC%b2"},  // text and number swapped
      {true, RegisterRoutine<&upperIntoBuffer>, "%b2C%b1"},
      {true, RegisterRoutine<&upperIntoBuffer>, "OC%bC1"},
      {false, RegisterRoutine<&upperIntoBuffer>, "IC%b1"},  // text result read as a number
      {true, RegisterRoutine<&half>, "DD"},
      {false, RegisterRoutine<&half>, "DL"},
      {true, RegisterRoutine<&nothing>, "V"},
      {true, RegisterRoutine<&collectingRoutine>, "%b2C%b1"},  // Engine& is not an item
      {true, RegisterRoutine<&fixedRoutine>, "I%L2%b*3"},
  };
  int n = 0;
  for (const Row& row : rows) {
    std::string name = "TYPED" + std::to_string(n++);
    EXPECT_EQ(row.reg(engine, name, row.signature, CallConvention::Program), row.registered ? 1 : 0)
        << row.signature;
    EXPECT_EQ(LookupSymbol(engine.names, name, 0) != 0, row.registered) << row.signature;
  }
}

TEST_F(RegistryTest, ObjectMemoryBuiltins) {
  ASSERT_EQ(RegisterObjectMemoryBuiltins(engine), 1);
  ASSERT_EQ(call("OMCOLLECT", {}), 1);
  EXPECT_EQ(engine.result.payload.integer, 1);
  ASSERT_EQ(call("MEMORY", {LongValue(0)}), 1);
  EXPECT_EQ(engine.result.payload.integer, static_cast<int32_t>(kObjectRegions * kHalfSpaceBytes));
  ASSERT_EQ(call("MEMORY", {LongValue(7)}), 1);
  EXPECT_EQ(engine.result.payload.integer, 7);
}

}  // namespace
}  // namespace script
