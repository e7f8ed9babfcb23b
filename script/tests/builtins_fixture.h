// Shared pieces of the core built-in tests: the statement fixture's engine with the core
// table registered, script values written as short literals, and calls by name through
// the registry.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "script/builtins/core.h"
#include "script/engine.h"
#include "script/vm/calls.h"
#include "stmt_fixture.h"

namespace script::testing {

// A script value as a test writes it; also the expected outcome of a call (Fail: the call
// fails with `error`).
struct Val {
  enum Kind { Nil, Long, Double, Str, Fail } kind = Nil;
  int32_t integer = 0;
  double real = 0;
  std::string text;
  uint16_t error = 0;
};
inline Val N() {
  return {};
}
inline Val L(int32_t v) {
  return {Val::Long, v, 0, {}, 0};
}
inline Val D(double v) {
  return {Val::Double, 0, v, {}, 0};
}
inline Val S(std::string v) {
  return {Val::Str, 0, 0, std::move(v), 0};
}
inline Val Fail(uint16_t error) {
  return {Val::Fail, 0, 0, {}, error};
}

inline std::string Describe(const Val& v) {
  switch (v.kind) {
    case Val::Nil:
      return "NIL";
    case Val::Long:
      return "L" + std::to_string(v.integer);
    case Val::Double:
      return "D" + std::to_string(v.real);
    case Val::Str:
      return "'" + v.text + "'";
    case Val::Fail:
      return "error " + std::to_string(v.error);
  }
  return "?";
}

// One row of a table: the built-in, its arguments, the outcome.
struct Call {
  const char* name;
  std::vector<Val> args;
  Val expected;
};

class BuiltinsTest : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    ASSERT_EQ(RegisterCoreBuiltins(engine), 1);
  }

  ValueCell cellOf(const Val& v) {
    switch (v.kind) {
      case Val::Long:
        return LongValue(v.integer);
      case Val::Double:
        return DoubleValue(v.real);
      case Val::Str: {
        ValueCell c;
        c.type = kTypeString;
        auto* bytes = reinterpret_cast<char*>(AllocObject(engine, v.text.size() + 1));
        std::memcpy(bytes, v.text.c_str(), v.text.size() + 1);
        c.payload.text = bytes;
        c.length = static_cast<uint16_t>(v.text.size());
        return c;
      }
      default:
        return NilValue();
    }
  }

  // Calls `name` with the arguments through the registry; the outcome as a Val.
  Val call(const char* name, const std::vector<Val>& args) {
    const uint16_t depth = engine.depth;
    for (auto it = args.rbegin(); it != args.rend(); ++it) EXPECT_EQ(PushValue(engine, cellOf(*it)), 1);
    const uint16_t slot = LookupSymbol(engine.names, name, kOwner);
    EXPECT_NE(slot, 0) << name << " is not registered";
    engine.errorCode = 0;
    const int ok = CallFunctionSymbol(engine, slot, static_cast<uint16_t>(args.size()));
    engine.depth = depth;
    if (!ok) return Fail(engine.errorCode);
    const ValueCell* r = FollowReferences(&engine.result);
    switch (BaseType(*r)) {
      case kTypeLong:
        return L(r->payload.integer);
      case kTypeDouble:
        return D(r->payload.real);
      case kTypeString:
        return S(std::string(r->payload.text, r->length));
      case kTypeNil:
        return N();
      default:
        return S("<type " + std::to_string(BaseType(*r)) + ">");
    }
  }

  void expectCall(const Call& c) {
    std::string args;
    for (const Val& a : c.args) args += (args.empty() ? "" : ", ") + Describe(a);
    SCOPED_TRACE(std::string(c.name) + "(" + args + ")");
    const Val got = call(c.name, c.args);
    ASSERT_EQ(got.kind, c.expected.kind) << "got " << Describe(got) << ", want " << Describe(c.expected);
    switch (got.kind) {
      case Val::Long:
        EXPECT_EQ(got.integer, c.expected.integer);
        break;
      case Val::Double:
        if (std::isnan(c.expected.real))
          EXPECT_TRUE(std::isnan(got.real));
        else
          EXPECT_DOUBLE_EQ(got.real, c.expected.real);
        break;
      case Val::Str:
        EXPECT_EQ(got.text, c.expected.text);
        break;
      case Val::Fail:
        EXPECT_EQ(got.error, c.expected.error);
        break;
      case Val::Nil:
        break;
    }
  }
  void expectCalls(const std::vector<Call>& calls) {
    for (const Call& c : calls) expectCall(c);
  }

  // Runs `text` as MAIN with the functions of earlier runs forgotten.
  std::string runAlone(const std::string& text) {
    (void)ReleaseOwnerSymbols(engine, kOwner);
    return run(text);
  }
};
}  // namespace script::testing
