// Statement compiler tests: golden ProcCode bytes of the control statements, compile errors
// by line and code, continuation lines, line markers and their suppression, unit kinds,
// STATIC initialisers, and re-compilation after a task's units are released.
#include <gtest/gtest.h>

#include "stmt_fixture.h"

namespace script::testing {
namespace {

using CompileTest = ScriptFixture;

struct GoldenCase {
  const char* name;
  const char* source;
  const char* bytes;  // the whole ProcCode of F
};

// Expression "x" of a one-parameter unit is 00 00 00 00 (flag, op 0, local 0); the integer
// n is 00 01 n 00 00 00. Jumps and slots are absolute offsets into the block.
const GoldenCase kGolden[] = {
    {"if_elseif_else", "FUNCTION f(a)\nIF (a)\na\nELSEIF (a)\na\nELSE\na\nEND\nEND",
     // header: size 80, END line 9, statics 8, start 8
     "50 00 09 00 08 00 08 00 "
     "04 01 00 "                                // +8  LINE 1
     "04 02 00 "                                // +11 LINE 2
     "02 04 00 00 00 00 00 24 00 "              // +14 IFFALSE a -> 36
     "04 03 00 01 04 00 00 00 00 00 "           // +23 LINE 3, EXPR a
     "00 3A 00 "                                // +33 JUMP -> 58 (exit chain)
     "04 04 00 02 04 00 00 00 00 00 3D 00 "     // +36 LINE 4, IFFALSE a -> 61
     "04 05 00 01 04 00 00 00 00 00 "           // +48 LINE 5, EXPR a
     "00 4A 00 "                                // +58 JUMP -> 74 (end of the chain)
     "04 06 00 04 07 00 01 04 00 00 00 00 00 "  // +61 LINE 6, LINE 7, EXPR a
     "44 09 00 03 00 00"},                      // +74 return point 9, RETURN
    {"for", "FUNCTION f(i)\nFOR (i; i; i)\ni\nEND\nEND",
     "44 00 05 00 08 00 08 00 "
     "04 01 00 04 02 00 "
     "00 14 00 "                       // +14 JUMP over the trampoline -> 20
     "00 3E 00 "                       // +17 trampoline -> 62
     "01 04 00 00 00 00 00 "           // +20 EXPR init
     "00 25 00 "                       // +27 JUMP -> 37 (the first pass skips the step)
     "01 04 00 00 00 00 00 "           // +30 continue point: EXPR step
     "02 04 00 00 00 00 00 3E 00 "     // +37 IFFALSE cond -> 62
     "04 03 00 01 04 00 00 00 00 00 "  // +46 body
     "04 04 00 00 1E 00 "              // +56 LINE 4, JUMP -> 30
     "44 05 00 03 00 00"},
    {"while", "FUNCTION f(w)\nWHILE (w)\nw\nEND\nEND",
     "33 00 05 00 08 00 08 00 "
     "04 01 00 "
     "00 11 00 "                    // +11 JUMP -> 17
     "00 2D 00 "                    // +14 trampoline -> 45
     "04 02 00 "                    // +17 the moved marker
     "02 04 00 00 00 00 00 2D 00 "  // +20 continue point: IFFALSE w -> 45
     "04 03 00 01 04 00 00 00 00 00 "
     "04 04 00 00 14 00 "  // +39 LINE 4, JUMP -> 20
     "44 05 00 03 00 00"},
    {"repeat", "FUNCTION f(r)\nREPEAT\nr\nUNTIL (r)\nEND",
     "2D 00 05 00 08 00 08 00 "
     "04 01 00 "
     "00 11 00 "                             // +11 JUMP -> 17
     "00 27 00 "                             // +14 trampoline -> 39
     "04 03 00 01 04 00 00 00 00 00 "        // +17 body start
     "04 04 00 02 04 00 00 00 00 00 11 00 "  // +27 LINE 4, IFFALSE r -> 17
     "44 05 00 03 00 00"},
    {"switch", "FUNCTION f(s)\nSWITCH (s)\nCASE 1\ns\nCASE 2\nDEFAULT\ns\nEND\nEND",
     "57 00 09 00 08 00 08 00 "
     "04 01 00 04 02 00 "
     "05 04 00 00 00 00 00 "                    // +14 SWITCH s
     "00 1B 00 "                                // +21 JUMP -> 27
     "00 51 00 "                                // +24 trampoline -> 81
     "06 06 00 00 01 01 00 00 00 36 00 "        // +27 CASE 1 -> 54
     "04 03 00 04 04 00 01 04 00 00 00 00 00 "  // +38 LINE 3, LINE 4, EXPR s
     "00 44 00 "                                // +51 fall-through JUMP -> 68
     "06 06 00 00 01 02 00 00 00 44 00 "        // +54 CASE 2 -> 68
     "04 05 00 "                                // +65 LINE 5
     "04 06 00 04 07 00 01 04 00 00 00 00 00 "  // +68 DEFAULT: LINE 6, LINE 7, EXPR s
     "44 09 00 03 00 00"},
};

TEST_F(CompileTest, GoldenProcCodeOfControlStatements) {
  for (const GoldenCase& c : kGolden) {
    SCOPED_TRACE(c.name);
    ScriptFixture::TearDown();
    ScriptFixture::SetUp();
    ASSERT_EQ(compile(c.source, nullptr), 1) << engine.errorCode;
    std::string expected = c.bytes;
    while (!expected.empty() && expected.back() == ' ') expected.pop_back();
    EXPECT_EQ(hex(unitBytes("F")), expected);
  }
}

struct ErrorCase {
  const char* source;
  uint16_t line;
  uint16_t code;
  const char* unit = "MAIN";  // null: library
};

const ErrorCase kErrors[] = {
    {"IF 1\nEND", 1, 130},
    {"x = 1\nIF (1", 2, 132},
    {"x = 1\nIF (1\n\n", 4, 132},  // the joined line ends are counted before the error
    {"x = 1 +", 1, 195},
    {"FOR (i = 0)\nEND", 1, 7},
    {"FOR (i = 0; i < 3; i++) // comment\nEND", 1, 5},
    {"x = 1\nELSE", 2, 134},
    {"ELSEIF (1)", 1, 134},
    {"IF (1)\nELSE\nELSE\nEND", 4, 134},  // 134 may be resolved by the next line: joined first
    {"CASE 1", 1, 8},
    {"DEFAULT", 1, 8},
    {"UNTIL (1)", 1, 8},
    {"SWITCH (1)\nDEFAULT\nCASE 2\nEND", 3, 8},
    {"SWITCH (1)\nEND", 2, 10},
    {"REPEAT\nEND", 2, 11},
    {"LABEL 1x", 1, 12},
    {"GOTO _a", 1, 12},
    {"LABEL a\nLABEL A", 2, 13},
    {"GOTO nowhere", 1, 15},
    {"GOTO later\nLABEL later", 1, 15},
    {"LABEL a b", 1, 5},
    {"PROCEDURE p\nRETURN 5\nEND", 2, 5},
    {"END x", 1, 5},
    {"CLASS c", 1, 17},
    {"FUNCTION f\nGLOBAL g\nEND", 2, 17},
    {"FUNCTION f\n#TABLE 2\nEND", 2, 17},
    {"FUNCTION f\nPUBLIC x\nEND", 2, 17},
    {"x = 1", 1, 19, nullptr},
    {"IF (1)\nx = 1", 2, 20},
    {"FUNCTION f\nx = 1", 2, 20, nullptr},
    {"FUNCTION f\nEND\nFUNCTION F\nEND", 4, 21},
    {"IF (1)\nFUNCTION f\nEND", 2, 50},
    {"FUNCTION f(1a)\nEND", 1, 53},
    {"FUNCTION f(a, a)\nEND", 1, 54},
    {"FUNCTION f(a, b\nEND", 2, 132},
    {"GLOBAL 1x", 1, 53},
    {"GLOBAL", 1, 65},
    {"GLOBAL g\nSTATIC g", 2, 54},
    {"LOCAL", 1, 65},
    {"LOCAL 1", 1, 65},
    {"LOCAL x\nLOCAL x", 2, 54},
    {"FIELD a, 1b", 1, 53},
    {"IF (1)\nLOCAL x\nEND", 2, 55},
    {"LOCAL x\nSTATIC y", 2, 66},
    {"x = 1\nSTATIC y", 2, 66},
    {"x = 'abc", 1, 49},
    {"IF (1)\nIF (1)\nIF (1)\nIF (1)\nIF (1)\nIF (1)\nIF (1)\nIF (1)\nIF (1)\nIF (1)\n"
     "IF (1)\nIF (1)\nIF (1)\nIF (1)\nIF (1)\nIF (1)\nIF (1)\nIF (1)\nIF (1)\nIF (1)\n",
     20, 3},
};

TEST_F(CompileTest, ErrorsCarryLineAndCode) {
  for (const ErrorCase& c : kErrors) {
    SCOPED_TRACE(c.source);
    ClearScriptError(engine);
    EXPECT_EQ(compile(c.source, c.unit), -1);
    EXPECT_EQ(engine.errorLine, c.line);
    EXPECT_EQ(engine.errorCode, c.code);
    EXPECT_EQ(engine.lastStatus, c.code);
    ReleaseOwnerSymbols(engine, kOwner);
  }
}

TEST_F(CompileTest, ThirtyThirdLabelIsRefused) {
  std::string text;
  for (int i = 1; i <= 33; ++i) text += "LABEL L" + std::to_string(i) + "\n";
  EXPECT_EQ(compile(text), -1);
  EXPECT_EQ(engine.errorCode, 14);
  EXPECT_EQ(engine.errorLine, 33);
}

TEST_F(CompileTest, ErrorMessageFormat) {
  EXPECT_EQ(FormatScriptError(12, 5), "(12) error E5: Extra text on line.");
  EXPECT_EQ(FormatScriptError(3, 999), "(3) error E999: Unknown error.");
}

TEST_F(CompileTest, ContinuationLinesJoinAndCountLines) {
  // An operator at the end of a line continues on the next one; so does an open parenthesis.
  // The statement is compiled again once joined, so its marker carries its last line.
  ASSERT_EQ(compile("x = 1 +\n2\ny = 3\nIF (x ==\n3)\nEND\nz = 4"), 1) << engine.errorCode;
  EXPECT_EQ(markerLines("MAIN"), (std::vector<int>{2, 3, 5, 7}));
  // A comment on the joined line is still a comment.
  ASSERT_EQ(compile("FUNCTION g\nx = 1 +  // first\n 2 // second\nEND", nullptr), 1) << engine.errorCode;
  EXPECT_EQ(markerLines("G"), (std::vector<int>{1, 3, -4}));
  // Parameter lists continue too.
  ASSERT_EQ(compile("FUNCTION h(a\n, b)\nRETURN a\nEND", nullptr), 1) << engine.errorCode;
  EXPECT_EQ(unit("H")->parameterCount, 2);
}

TEST_F(CompileTest, MarkerSuppressionAndLineNumbers) {
  struct Case {
    const char* source;
    std::vector<int> lines;
  } cases[] = {
      {"a = 1; b = 2\nc = 3", {1, 2}},      // b continues line 1
      {"a = 1;\nb = 2", {1, 2}},            // a line end ends the suppression of `;`
      {"a = 1\n#0\nb = 2\nc = 3", {1, 4}},  // #0: the next line continues the previous one
      {"a = 1\n# 100\nb = 2\nc = 3", {1, 100, 101}},
      {"FUNCTION f\nRETURN 1\nEND", {1, -2, -3}},  // return points before RETURN and at END
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    ReleaseOwnerSymbols(engine, kOwner);
    ASSERT_EQ(compile(c.source), 1) << engine.errorCode;
    EXPECT_EQ(markerLines(unitSlot("MAIN") ? "MAIN" : "F"), c.lines);
  }
}

TEST_F(CompileTest, UnitKindsFollowHeadersAndDefault) {
  ASSERT_EQ(compile("PRIVATE FUNCTION a\nEND\nPUBLIC PROCEDURE b\nEND\nFUNCTION c\nEND\nx = 1\nEND", "MAIN",
                    kOwner, true),
            1);
  EXPECT_EQ(GetSymbolKind(engine.names, unitSlot("A")), kSymbolPrivateFunction);
  EXPECT_EQ(GetSymbolKind(engine.names, unitSlot("B")), kSymbolPublicFunction);
  EXPECT_EQ(GetSymbolKind(engine.names, unitSlot("C")), kSymbolPrivateFunction);     // the default
  EXPECT_EQ(GetSymbolKind(engine.names, unitSlot("MAIN")), kSymbolPrivateFunction);  // closed by END
  ReleaseOwnerSymbols(engine, kOwner);
  // A unit left open at the end of the text is always public.
  ASSERT_EQ(compile("x = 1", "MAIN", kOwner, true), 1);
  EXPECT_EQ(GetSymbolKind(engine.names, unitSlot("MAIN")), kSymbolPublicFunction);
  // A header ends the open unit without END.
  ReleaseOwnerSymbols(engine, kOwner);
  ASSERT_EQ(compile("FUNCTION f(a, b)\nRETURN a\nFUNCTION g\nEND", nullptr), 1) << engine.errorCode;
  EXPECT_EQ(unit("F")->parameterCount, 2);
  EXPECT_NE(unit("G"), nullptr);
}

TEST_F(CompileTest, LocalNamesAndStaticInitialisers) {
  ASSERT_EQ(compile("GLOBAL g\nSTATIC m\nFUNCTION f(a, b)\nSTATIC s := 1\nSTATIC t := 2\nLOCAL l := a\n"
                    "FIELD name\nRETURN s + t + u\nEND",
                    nullptr),
            1)
      << engine.errorCode;
  FunctionRecord* f = unit("F");
  ASSERT_NE(f, nullptr);
  const std::byte* names = f->localNames.get();
  // Parameters first, the last one as local 0; then the inherited module names.
  const std::vector<std::pair<std::string, uint8_t>> expected = {
      {"B", 1}, {"A", 1}, {"G", 2}, {"M", 4}, {"S", 5}, {"T", 5}, {"L", 1}, {"NAME", 3}, {"U", 0}};
  ASSERT_EQ(LocalNameCount(names), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(LocalName(names, static_cast<uint16_t>(i)), expected[i].first);
    const size_t offset = base::getU16(base::ConstBytes(names, 8 + 2 * expected.size()), 8 + 2 * i);
    EXPECT_EQ(static_cast<uint8_t>(names[offset]), expected[i].second) << expected[i].first;
  }
  // Header field 4 points just past the second STATIC item: the LOCAL's marker.
  const base::ConstBytes code = procCodeBytes(f->procCode.get());
  const uint16_t staticsEnd = base::getU16(code, proccode::kStaticsEnd);
  DecodedProcOp op;
  ASSERT_TRUE(DecodeProcOp(code, staticsEnd, code.size(), op));
  EXPECT_EQ(op.op, kProcLine);
  EXPECT_EQ(op.value, 6);
  EXPECT_EQ(base::getU16(code, proccode::kStart), proccode::kHeaderSize);
}

TEST_F(CompileTest, ReleasedUnitsCanBeDefinedAgain) {
  const std::string text = "FUNCTION f\nRETURN g()\nEND\nx = f()";
  ASSERT_EQ(compile(text), 1);
  EXPECT_EQ(compile(text), -1);  // same owner, still defined
  EXPECT_EQ(engine.errorCode, 21);
  EXPECT_GT(ReleaseOwnerSymbols(engine, kOwner), 0);
  EXPECT_EQ(unit("F"), nullptr);
  EXPECT_EQ(LookupSymbol(engine.names, "G", kOwner), 0);  // forward references go too
  EXPECT_EQ(compile(text), 1) << engine.errorCode;
  EXPECT_EQ(CheckNameTable(engine.names), 1);
  // Another owner defines units of its own under the same names.
  EXPECT_EQ(compile(text, "MAIN", 2), 1) << engine.errorCode;
  EXPECT_NE(unitSlot("F", 2), unitSlot("F", 1));
  ReleaseOwnerSymbols(engine, 2);
}

TEST_F(CompileTest, CheckerRefusesDamagedBlocks) {
  ASSERT_EQ(compile("FUNCTION f(a)\nIF (a)\na\nEND\nEND", nullptr), 1);
  const std::vector<uint8_t> good = unitBytes("F");
  auto check = [](std::vector<uint8_t> bytes) {
    return CheckProcCode(base::ConstBytes(reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()));
  };
  EXPECT_TRUE(check(good));
  std::vector<uint8_t> bad = good;
  bad[21] = 0x25;  // IFFALSE target off an op boundary
  EXPECT_FALSE(check(bad));
  bad = good;
  bad[0] = static_cast<uint8_t>(good.size() + 1);  // size beyond the block
  EXPECT_FALSE(check(bad));
  bad = good;
  bad[14] = 0x07;  // no such op
  EXPECT_FALSE(check(bad));
  bad = good;
  bad[15] = 0x40;  // expression length beyond the block
  EXPECT_FALSE(check(bad));
  for (size_t cut = 0; cut < good.size(); ++cut) {
    std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_FALSE(check(truncated)) << cut;
  }
}

// Every prefix of every source above, and each with one byte changed, compiles to success
// or an error with a code: never a crash, never a unit the checker refuses, never a name
// table out of order.
TEST_F(CompileTest, DamagedSourcesNeverBreakTheCompiler) {
  std::vector<std::string> sources;
  for (const GoldenCase& c : kGolden) sources.emplace_back(c.source);
  for (const ErrorCase& c : kErrors) sources.emplace_back(c.source);
  const char replacements[] = {'(', ')', ';', '\n', '"', '\'', ',', '#', '\0'};
  uint32_t seed = 12345;
  for (const std::string& source : sources) {
    for (size_t cut = 0; cut <= source.size(); ++cut) {
      std::vector<std::string> variants{source.substr(0, cut)};
      if (cut < source.size()) {
        std::string changed = source;
        seed = seed * 1103515245u + 12345u;
        changed[cut] = replacements[(seed >> 16) % sizeof replacements];
        variants.push_back(changed);
      }
      for (const std::string& text : variants) {
        ClearScriptError(engine);
        const int result = compile(text, (cut % 2) ? "MAIN" : nullptr);
        ASSERT_TRUE(result == 1 || (result == -1 && engine.errorCode != 0)) << text;
        ASSERT_EQ(CheckNameTable(engine.names), 1) << text;
        ReleaseOwnerSymbols(engine, kOwner);
      }
    }
  }
}

}  // namespace
}  // namespace script::testing
