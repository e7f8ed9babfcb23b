// Shared helpers of the statement compiler and executor tests: a bare engine with the
// output built-ins installed, compiling a text, reading back a unit's
// ProcCode, and running a text as MAIN into a transcript.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "script/builtins/output.h"
#include "script/compiler/compile.h"
#include "script/procode.h"
#include "script/units.h"
#include "script/vm/exec.h"
#include "script/vm/run.h"

namespace script::testing {

class ScriptFixture : public ::testing::Test {
 protected:
  static constexpr uint32_t kOwner = 1;

  void SetUp() override {
    ASSERT_EQ(InitEngine(engine), 1);
    ASSERT_EQ(RegisterOutputBuiltins(engine, &ScriptFixture::collect, &out), 1);
    engine.runningTaskId = kOwner;
  }
  void TearDown() override {
    FreeScriptUnits(engine);
    FreeEngine(engine);
  }

  static void collect(void* context, std::string_view text) {
    static_cast<std::string*>(context)->append(text);
  }

  // Compiles `text` under module "TEST"; every unit defined must pass the ProcCode checker.
  int compile(const std::string& text, const char* unit = "MAIN", uint32_t owner = kOwner,
              bool privateByDefault = false) {
    source_ = text;
    const int result =
        CompileScript(engine, "TEST", source_.data(), unit, kCompileLineMarkers, privateByDefault, owner);
    for (int n = 1; const std::byte* code = FindModuleFunction(engine, owner, "TEST", n); ++n) {
      std::string why;
      EXPECT_TRUE(CheckProcCode(procCodeBytes(code), &why)) << why << " in unit " << n << " of:\n" << text;
    }
    return result;
  }

  static base::ConstBytes procCodeBytes(const std::byte* code) {
    return {code, base::getU16(base::ConstBytes(code, proccode::kHeaderSize), proccode::kSize)};
  }

  // The slot of the unit `name` of `owner` (0 when none).
  uint16_t unitSlot(const char* name, uint32_t owner = kOwner) { return FindOwnUnit(engine, name, owner); }
  FunctionRecord* unit(const char* name, uint32_t owner = kOwner) {
    const uint16_t slot = unitSlot(name, owner);
    return slot ? static_cast<FunctionRecord*>(GetSymbolData(engine.names, slot)) : nullptr;
  }
  std::vector<uint8_t> unitBytes(const char* name) {
    FunctionRecord* record = unit(name);
    if (record == nullptr) return {};
    base::ConstBytes bytes = procCodeBytes(record->procCode.get());
    std::vector<uint8_t> out;
    for (std::byte b : bytes) out.push_back(static_cast<uint8_t>(b));
    return out;
  }
  // Source lines of the line markers of a unit, in code order (return points as -line).
  std::vector<int> markerLines(const char* name) {
    std::vector<int> lines;
    FunctionRecord* record = unit(name);
    if (record == nullptr) return lines;
    base::ConstBytes code = procCodeBytes(record->procCode.get());
    for (size_t at = proccode::kHeaderSize; at < code.size();) {
      DecodedProcOp op;
      if (!DecodeProcOp(code, at, code.size(), op)) break;
      if (op.op == kProcLine) lines.push_back((op.flags & kMarkerReturnPoint) ? -op.value : op.value);
      at = op.end;
    }
    return lines;
  }

  // Compiles and runs `text` as MAIN: the transcript, or the transcript followed by the
  // error as "(line) error Ecode: text.". The value stack must be empty afterwards.
  std::string run(const std::string& text) {
    out.clear();
    source_ = text;
    const int result = CompileAndRunMain(engine, "TEST", source_.data());
    EXPECT_EQ(engine.depth, 0) << "stack not balanced after:\n" << text;
    if (result == 1) return out;
    return out + FormatScriptError(engine.errorLine, engine.errorCode);
  }

  Engine engine;
  std::string out;

 private:
  std::string source_;
};

inline std::string hex(const std::vector<uint8_t>& bytes) {
  std::string text;
  char two[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(two, sizeof two, i == 0 ? "%02X" : " %02X", bytes[i]);
    text += two;
  }
  return text;
}

}  // namespace script::testing
