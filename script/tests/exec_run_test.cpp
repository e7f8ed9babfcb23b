// Statement executor tests: a table of source -> PRINTLN transcript over every statement
// form and over calls with missing, extra and by-reference arguments; run-time errors with
// their line; STATIC and GLOBAL variables; switch points; units of a task released and
// defined again; a unit named like a built-in. Every run must leave the value stack empty.
#include <gtest/gtest.h>

#include "script/builtins/memory.h"
#include "script/registry.h"
#include "statement_corpus.h"
#include "stmt_fixture.h"

namespace script::testing {
namespace {

using ExecTest = ScriptFixture;

std::string crlf(const char* transcript) {
  std::string out;
  for (const char* p = transcript; *p; ++p) {
    if (*p == '|') {
      out += "\r\n";
    } else {
      out += *p;
    }
  }
  return out;
}

TEST_F(ExecTest, TranscriptsOfEveryStatementForm) {
  ASSERT_EQ(RegisterObjectMemoryBuiltins(engine), 1);
  for (const TranscriptCase& c : kStatementCorpus) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.source), crlf(c.transcript)) << c.source;
    ReleaseOwnerSymbols(engine, kOwner);
    ReleaseOwnerVariables(engine, kOwner);
  }
}

TEST_F(ExecTest, SameScriptRunsAgainAfterItsUnitsAreReleased) {
  const char* text = "PRINTLN(f(2))\nFUNCTION f(x)\nRETURN x * x\nEND";
  EXPECT_EQ(run(text), "4\r\n");
  // Still defined: the same task cannot define them twice.
  EXPECT_EQ(run(text), "(2) error E21: Duplicate Procedure/Function.");
  ReleaseOwnerSymbols(engine, kOwner);
  EXPECT_EQ(run(text), "4\r\n");
  EXPECT_EQ(CheckNameTable(engine.names), 1);
  // The released slots are taken again rather than new ones.
  const uint16_t before = unitSlot("F");
  ReleaseOwnerSymbols(engine, kOwner);
  EXPECT_EQ(run(text), "4\r\n");
  EXPECT_EQ(unitSlot("F"), before);
}

TEST_F(ExecTest, EachFailedCallReportsItsOwnLine) {
  // Units called one after the other without clearing the error in between (as event
  // scripts are): each failure names the line where it happened, not an earlier one.
  ASSERT_EQ(compile("FUNCTION f(d)\nIF (d)\nRETURN 1 / 0\nEND\nRETURN g()\nEND\n"
                    "FUNCTION g\nRETURN 1 % 0\nEND",
                    nullptr),
            1);
  const struct {
    int32_t argument;
    uint16_t line;
  } calls[] = {{1, 3}, {0, 8}, {1, 3}};
  for (const auto& c : calls) {
    ASSERT_EQ(PushValue(engine, LongValue(c.argument)), 1);
    EXPECT_EQ(CallScriptFunction(engine, unitSlot("F"), 1), 0);
    engine.depth = 0;
    EXPECT_EQ(engine.errorCode, 35);
    EXPECT_EQ(engine.errorLine, c.line) << "f(" << c.argument << ")";
  }
}

TEST_F(ExecTest, TasksHaveTheirOwnUnitsAndStatics) {
  const char* text = "PRINT(c())\nFUNCTION c\nSTATIC n := 0\nn++\nRETURN n\nEND";
  EXPECT_EQ(run(text), "1");
  engine.runningTaskId = 2;
  EXPECT_EQ(run(text), "1");  // a unit of its own, with its own STATIC
  engine.runningTaskId = 1;
  ASSERT_NE(unitSlot("C", 1), 0);
  EXPECT_NE(unitSlot("C", 1), unitSlot("C", 2));
  EXPECT_EQ(CallScriptFunction(engine, unitSlot("C", 1), 0), 1);
  EXPECT_EQ(engine.result.payload.integer, 2);
  ReleaseOwnerSymbols(engine, 2);
}

TEST_F(ExecTest, ModuleStaticIsPerTaskAndGlobalIsShared) {
  const char* text = "GLOBAL g\nSTATIC m\nm = 'x' + m\ng = g + 1\nPRINT(m, g)";
  EXPECT_EQ(run("GLOBAL g\ng = 0"), "");
  ReleaseOwnerSymbols(engine, 1);
  EXPECT_EQ(run(text), "x1");
  ReleaseOwnerSymbols(engine, 1);
  EXPECT_EQ(run(text), "xx2");  // the task's STATIC outlives its units
  engine.runningTaskId = 2;
  EXPECT_EQ(run(text), "x3");  // another task: its own STATIC, the same GLOBAL
  ReleaseOwnerSymbols(engine, 2);
  ReleaseOwnerVariables(engine, 2);
  engine.runningTaskId = 1;
}

TEST_F(ExecTest, UnitNamedLikeABuiltinShadowsItOnlyForItsTask) {
  // Calls compiled before and after the definition both reach the task's own unit.
  EXPECT_EQ(run("PRINTLN(1)\nFUNCTION println(x)\nPRINT('mine ', x)\nEND"), "mine 1");
  ReleaseOwnerSymbols(engine, 1);
  EXPECT_EQ(run("FUNCTION println(x)\nPRINT('mine ', x)\nEND\nPRINTLN(2)"), "mine 2");
  ReleaseOwnerSymbols(engine, 1);
  // A call through the name as text reaches the same unit.
  EXPECT_EQ(run("'println'(4)\nFUNCTION println(x)\nPRINT('mine ', x)\nEND"), "mine 4");
  engine.runningTaskId = 2;
  EXPECT_EQ(run("PRINTLN(5)"), "5\r\n");
  ReleaseOwnerSymbols(engine, 2);
  EXPECT_EQ(run("'println'(6)"), "6\r\n");
  engine.runningTaskId = 1;
  ReleaseOwnerSymbols(engine, 1);
  EXPECT_EQ(run("PRINTLN(3)"), "3\r\n");
  ReleaseOwnerSymbols(engine, 2);
}

int gSwitches = 0;
int gStopAt = 0;
int countSwitch(Engine&) {
  ++gSwitches;
  return gStopAt == 0 || gSwitches < gStopAt ? 1 : 0;
}

TEST_F(ExecTest, BackwardJumpsAreSwitchPoints) {
  engine.switchTask = countSwitch;
  gSwitches = 0;
  gStopAt = 0;
  // Only the first statement has a marker: the loop body's are suppressed by `;`.
  EXPECT_EQ(run("i = 0; WHILE (i < 1000); i++; END; PRINTLN(i)"), "1000\r\n");
  EXPECT_GE(gSwitches, 1000);
  const int loopSwitches = gSwitches;
  gSwitches = 0;
  ReleaseOwnerSymbols(engine, kOwner);
  EXPECT_EQ(run("i = 0\nREPEAT\ni++\nUNTIL (i == 10)"), "");
  EXPECT_GE(gSwitches, 20);  // a marker and a backward jump per pass
  EXPECT_LT(loopSwitches, 2000);
  engine.switchTask = nullptr;
}

TEST_F(ExecTest, EndingTaskStopsAtItsSwitchPoint) {
  engine.switchTask = countSwitch;
  gSwitches = 0;
  gStopAt = 3;
  out.clear();
  std::string text = "PRINT('a')\nPRINT('b')\nPRINT('c')\nPRINT('d')";
  EXPECT_EQ(CompileAndRunMain(engine, "TEST", text.data()), 0);
  EXPECT_EQ(out, "ab");
  EXPECT_EQ(engine.depth, 0);
  engine.switchTask = nullptr;
  gStopAt = 0;
}

TEST_F(ExecTest, PositionRegistersFollowLineMarkers) {
  std::string text = "x = 1\n\ny = 2";
  ASSERT_EQ(CompileAndRunMain(engine, "TEST", text.data()), 1);
  EXPECT_EQ(engine.positionLine, 3);
  EXPECT_STREQ(engine.positionModule, "TEST");
  ASSERT_NE(engine.positionCode, nullptr);
  EXPECT_EQ(static_cast<uint8_t>(engine.positionCode[engine.positionOffset]), kProcLine);
  EXPECT_EQ(engine.lastStatus, 0);
  EXPECT_EQ(FindModuleFunction(engine, kOwner, "test", 1), engine.positionCode);
  EXPECT_EQ(FindModuleFunction(engine, kOwner, "test", 2), nullptr);
}

TEST_F(ExecTest, CallFrameMarkerCarriesTheActualArgumentCount) {
  // A built-in that reports the marker of the unit calling it.
  static uint16_t seenCount;
  static int seenSlot;
  seenCount = 0xFFFF;
  auto probe = [](BuiltinFrame& frame) {
    Engine& e = frame.engine;
    for (int i = e.depth - 1; i >= 0; --i) {
      if (BaseType(e.stack[i]) == kTypeFrameMarker) {
        seenCount = e.stack[i].binding;
        seenSlot = e.stack[i].payload.integer;
        break;
      }
    }
    return RoutineResult{};
  };
  ASSERT_EQ(RegisterBuiltin(engine, probe, "PROBE", "I"), 1);
  EXPECT_EQ(run("f(1, 2, 3)\nFUNCTION f(a)\nPROBE()\nEND"), "");
  EXPECT_EQ(seenCount, 3);
  EXPECT_EQ(seenSlot, unitSlot("F"));
}

TEST_F(ExecTest, CaseMatchRules) {
  struct Case {
    ValueCell a, b;
    bool match;
  } cases[] = {
      {NilValue(), NilValue(), true},
      {LongValue(5), LongValue(5), true},
      {LongValue(5), LongValue(6), false},
      {LongValue(1), DoubleValue(1.0), false},
      {DoubleValue(2.5), DoubleValue(2.5), true},
      {ConstStringValue("abc"), ConstStringValue("abc"), true},
      {ConstStringValue("abc"), ConstStringValue("ABC"), false},
      {ConstStringValue("ab"), ConstStringValue("abc"), false},
      {ConstStringValue(""), ConstStringValue(""), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CaseMatches(c.a, c.b), c.match);
    EXPECT_EQ(CaseMatches(c.b, c.a), c.match);
  }
}

// Each engine writes to its own sink: a second engine's registration does not take the
// first one's output.
TEST_F(ExecTest, OutputGoesToTheSinkOfItsEngine) {
  Engine other;
  std::string otherOut;
  ASSERT_EQ(InitEngine(other), 1);
  ASSERT_EQ(RegisterOutputBuiltins(other, &ScriptFixture::collect, &otherOut), 1);
  other.runningTaskId = kOwner;
  std::string text = "PRINT('other')";
  EXPECT_EQ(RunScriptText(other, "OTHER", text), RunStatus::Done);
  EXPECT_EQ(run("PRINT('mine')"), "mine");
  EXPECT_EQ(otherOut, "other");
  ReleaseOwnerSymbols(other, kOwner);
  FreeScriptUnits(other);
  FreeEngine(other);
}

// The run entry refuses more arguments than half the stack before calling MAIN, and leaves
// the stack as it found it either way.
TEST_F(ExecTest, RunEntryPushesArgumentsAndRestoresTheStack) {
  std::vector<const char*> arguments(kValueStackCells / 2, "x");
  std::string text = "PRINT('ran')";
  out.clear();
  EXPECT_EQ(RunScriptText(engine, "TEST", text, arguments), RunStatus::Done);
  EXPECT_EQ(out, "ran");
  EXPECT_EQ(engine.depth, 0);
  ReleaseOwnerSymbols(engine, kOwner);
  arguments.push_back("y");
  text = "PRINT('ran')";
  out.clear();
  EXPECT_EQ(RunScriptText(engine, "TEST", text, arguments), RunStatus::TooManyArguments);
  EXPECT_EQ(out, "");
  EXPECT_EQ(engine.depth, 0);
}

}  // namespace
}  // namespace script::testing
