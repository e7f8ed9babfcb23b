// Differential test of the decoded form: every program runs twice, on fresh engines, once
// from the units' decoded forms and once from their bytes (Engine::referencePath), and both
// runs must agree on the output, the status, the error code and line, the last status, the
// position registers, the result register and the switch points taken. The corpus is the
// executor's statement corpus, the VM's expression corpus placed in statements, programs at
// the edges of the quick shapes, and generated programs of random integer expressions.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "script/builtins/array.h"
#include "script/builtins/memory.h"
#include "script/builtins/output.h"
#include "script/compiler/compile.h"
#include "script/procode.h"
#include "script/tests/expr_corpus.h"
#include "script/tests/vm_fixture.h"
#include "script/units.h"
#include "script/vm/decoded.h"
#include "script/vm/exec.h"
#include "script/vm/run.h"
#include "statement_corpus.h"

namespace script::testing {
namespace {

constexpr uint32_t kOwner = 1;

struct Outcome {
  std::string output;
  int status = 0;
  uint16_t errorCode = 0;
  uint16_t errorLine = 0;
  uint16_t lastStatus = 0;
  uint16_t positionLine = 0;
  uint16_t positionOffset = 0;
  std::string result;
  int switchPoints = 0;
  int decodedUnits = 0;  // units that ran from a decoded form

  bool operator==(const Outcome& other) const {
    return output == other.output && status == other.status && errorCode == other.errorCode &&
           errorLine == other.errorLine && lastStatus == other.lastStatus &&
           positionLine == other.positionLine && positionOffset == other.positionOffset &&
           result == other.result && switchPoints == other.switchPoints;
  }
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << "output \"" << o.output << "\" status " << o.status << " error " << o.errorCode << " line "
             << o.errorLine << " last " << o.lastStatus << " position " << o.positionLine << "@"
             << o.positionOffset << " result " << o.result << " switches " << o.switchPoints;
}

// The switch-point hook counts, and ends the task at the switch point numbered `endAt`.
struct SwitchCount {
  int taken = 0;
  int endAt = 0;  // 0: never
};
SwitchCount gSwitches;

int countSwitch(Engine&) {
  ++gSwitches.taken;
  return gSwitches.endAt == 0 || gSwitches.taken < gSwitches.endAt;
}

// WHERE() answers the position registers and the last status as a built-in reads them.
RoutineResult whereRoutine(BuiltinFrame& frame) {
  RoutineResult r;
  r.integer = frame.engine.positionLine * 1000000 + frame.engine.positionOffset * 100 +
              frame.engine.lastStatus % 100 + (frame.engine.positionCode != nullptr ? 50 : 0);
  return r;
}

void collect(void* context, std::string_view text) {
  static_cast<std::string*>(context)->append(text);
}

// Whether a switch hook is installed (with none, no switch point hands over: the registers
// are read only by built-ins, errors and the run's end).
enum class SwitchHook : uint8_t { Counting, None };

// Compiles and runs `text` as MAIN of a fresh engine, from decoded forms or from the bytes.
Outcome runOnce(const std::string& text, bool reference, int endAt = 0,
                SwitchHook hook = SwitchHook::Counting) {
  Outcome o;
  Engine engine;
  EXPECT_EQ(InitEngine(engine), 1);
  EXPECT_EQ(RegisterOutputBuiltins(engine, &collect, &o.output), 1);
  EXPECT_EQ(RegisterObjectMemoryBuiltins(engine), 1);
  EXPECT_EQ(RegisterArrayBuiltins(engine), 1);
  EXPECT_EQ(RegisterBuiltin(engine, collectRoutine, "COLLECT", "I"), 1);
  EXPECT_EQ(RegisterBuiltin(engine, argcRoutine, "ARGC", "I*"), 1);
  EXPECT_EQ(RegisterBuiltin(engine, secondRoutine, "SECOND", "*VV"), 1);
  EXPECT_EQ(RegisterBuiltin(engine, whereRoutine, "WHERE", "I"), 1);
  engine.runningTaskId = kOwner;
  engine.referencePath = reference;
  engine.switchTask = hook == SwitchHook::Counting ? &countSwitch : nullptr;
  gSwitches = SwitchCount{0, endAt};
  std::string source = text;
  o.status = CompileAndRunMain(engine, "TEST", source.data());
  o.switchPoints = gSwitches.taken;
  o.errorCode = engine.errorCode;
  o.errorLine = engine.errorLine;
  o.lastStatus = engine.lastStatus;
  o.positionLine = engine.positionLine;
  o.positionOffset = engine.positionOffset;
  o.result = renderValue(&engine.result);
  EXPECT_EQ(engine.depth, 0) << text;
  EXPECT_EQ(CheckObjectMemory(engine), 1) << text;
  for (uint32_t slot = 1; slot <= engine.names.capacity; ++slot) {
    const uint8_t kind = GetSymbolKind(engine.names, static_cast<uint16_t>(slot));
    if (kind != kSymbolPublicFunction && kind != kSymbolPrivateFunction) continue;
    const auto* record =
        static_cast<FunctionRecord*>(GetSymbolData(engine.names, static_cast<uint16_t>(slot)));
    if (record != nullptr && record->decoded) ++o.decodedUnits;
  }
  FreeScriptUnits(engine);
  FreeEngine(engine);
  return o;
}

// Runs `text` both ways; the decoded run must have used a decoded form when it compiled.
void expectSame(const std::string& text, int endAt = 0) {
  const Outcome decoded = runOnce(text, false, endAt);
  const Outcome reference = runOnce(text, true, endAt);
  EXPECT_EQ(decoded, reference) << "program:\n" << text;
  EXPECT_EQ(reference.decodedUnits, 0);
  if (decoded.status != -1) {
    EXPECT_GT(decoded.decodedUnits, 0) << "program:\n" << text;
  }
  if (endAt == 0) {
    EXPECT_EQ(runOnce(text, false, 0, SwitchHook::None), runOnce(text, true, 0, SwitchHook::None))
        << "program without a switch hook:\n"
        << text;
  }
}

TEST(DecodedDiff, StatementCorpus) {
  for (const TranscriptCase& c : kStatementCorpus) {
    SCOPED_TRACE(c.name);
    expectSame(c.source);
  }
}

// Each expression of the VM's corpus as a statement, a condition and a returned value of a
// unit, so its locals are the unit's frame.
TEST(DecodedDiff, ExpressionCorpusInStatements) {
  for (std::span<const Case> table :
       {std::span<const Case>(kIntegerLocalCases), std::span<const Case>(kOperatorCases),
        std::span<const Case>(kArrayCases), std::span<const Case>(kArrayConstantCases),
        std::span<const Case>(kCallCases)}) {
    for (const Case& c : table) {
      // One form per program, each with a fresh frame.
      const std::string e = c.text;
      expectSame("f()\nPRINTLN(y)\nFUNCTION f\n" + e + "\nEND");
      expectSame("PRINTLN(f())\nFUNCTION f\nIF (" + e + ")\nRETURN 't'\nEND\nEND");
      expectSame("PRINTLN(f())\nFUNCTION f\nRETURN (" + e + ")\nEND");
    }
  }
}

// The quick shapes at their edges, and what the decoded form must keep: STATIC and GLOBAL
// locals, references, SWITCH values across calls, the stack near full, tasks ending.
const char* const kEdges[] = {
    "i = 2147483647\ni++\nPRINTLN(i)\ni--\n--i\nPRINTLN(i, i < 2147483647)",
    "i = 7\nj = 0\nPRINTLN(i % -1)\nPRINTLN(i % j)",
    "i = -2147483647 - 1\nPRINTLN(i % -1, i * -1, i - 1)",
    "i = 'abc'\ni++\nPRINTLN(i)",
    "i = 2.5\nIF (i < 3)\nPRINTLN('less')\nEND\ni += 1\nPRINTLN(i)",
    "IF (x < 3)\nPRINTLN('nil')\nEND",
    "i = 5\ni = 'text'\nPRINTLN(i)\ni = 4\ni = i * 2 + 1\nPRINTLN(i)",
    // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one program over two lines.
    "GLOBAL g\ng = 1\nFOR (k = 0; k < 3; k++)\ng++\ng += 2\nEND\nPRINTLN(g, f())\n"
    "FUNCTION f\nGLOBAL g\ng *= 10\nRETURN g + 1\nEND",
    "PRINTLN(c(), c(), c())\nFUNCTION c\nSTATIC n := 0\nSTATIC m := n + 10\nn++\nm += n\nRETURN m\nEND",
    "n = 5\ninc(@n)\ninc(@n)\nPRINTLN(n)\nFUNCTION inc(v)\nv++\nv = v + 0\nIF (v > 6)\nv -= 1\nEND\nEND",
    "a[1] = 1\nb = a\nb[1]++\nPRINTLN(a[1])\nx = a\nx = 3\nPRINTLN(a[1], x)",
    "PRINTLN(r(0))\nFUNCTION r(n)\nPRINT(n % 10)\nRETURN r(n + 1)\nEND",
    "PRINTLN(r(0))\nFUNCTION r(n, a, b, c, d, e)\nIF (n < 40)\nRETURN r(n + 1, n, n, n, n, n) + 1\nEND\n"
    "x = n\nx++\nRETURN x\nEND",
    "SWITCH ('sw' + 'itch')\nCASE g(1)\nPRINTLN('no')\nCASE 'switch'\nPRINTLN('yes')\nEND\n"
    "FUNCTION g(n)\nSWITCH (n)\nCASE 1\nOMCOLLECT()\nEND\nRETURN 'x' + n\nEND",
    "SWITCH (3)\nCASE h()\nPRINTLN('three')\nEND\nFUNCTION h\ns = 'a' + 'b'\nOMCOLLECT()\nRETURN 3\nEND",
    "FOR (i = 0; i < 4; i++)\nIF (i == 2)\nCONTINUE\nEND\nPRINT(i)\nEND\nPRINTLN(i)",
    "i = 0\nLABEL back\ni += 1\nIF (i < 5)\nGOTO back\nEND\nPRINTLN(i)",
    "PRINTLN(f(1), f(2))\nFUNCTION f(a)\nIF (a == 2)\nRETURN\nEND\nRETURN a + 1\nEND",
    "x = {|a| a + 1}\nPRINTLN((x)(2))",
    "PRINTLN(f(3))\nFUNCTION f(n)\nLOCAL t := n * 2, u := t + 1\nu++\nRETURN u * t\nEND",
    "i = 1\nWHILE (i < 100)\ni *= 3\nEND\nPRINTLN(i)\nx = 1 / 0",
    "PRINTLN('a')\nFUNCTION f\nRETURN 1\nEND\nPRINTLN(f() + nosuch())",
    "v[1] = 1\nj = 0\nPRINTLN(v[j + 1], v[j % 0])",
    "i = 0\nIF (i++)\nPRINTLN('post')\nEND\nIF (++i)\nPRINTLN('pre', i)\nEND\nj = 2\nWHILE "
    "(j--)\nPRINT(j)\nEND\n"
    "PRINTLN(f(5), g(5))\nFUNCTION f(n)\nRETURN n++\nEND\nFUNCTION g(n)\nRETURN --n\nEND",
    "PRINTLN(f(3))\nFUNCTION f(n)\nRETURN g(n, n % 0)\nEND\nFUNCTION g(a, b)\nRETURN a\nEND",
    "PRINTLN(f(2, 3), f(2, 2.5), f(-2147483647 - 1, -1))\nPRINTLN(f(1, 0))\nFUNCTION f(a, b)\nRETURN (a * 3 "
    "+ b - 7) % b + a % -1\nEND",
    "PRINTLN(f(2, 'x'))\nFUNCTION f(a, b)\nRETURN a * 3 + b\nEND",
    // Calls that pad missing parameters with NIL, down to stack overflow; locals after the
    // parameters made fresh in every frame.
    "PRINTLN(r(0))\nFUNCTION r(n, a, b)\nRETURN a == NIL && b == NIL ? r(n + 1) + 1 : 'set'\nEND",
    "PRINTLN(f(1), f(2, 3))\nFUNCTION f(n, m)\nLOCAL t, u := 2\nx = t\nt = n\nu += m == NIL ? 0 : m\n"
    "RETURN n > 3 ? x : f(n + 2) * 10 + u + (x == NIL ? 1 : 0)\nEND",
};

TEST(DecodedDiff, QuickShapeEdgesAndUnitState) {
  for (const char* text : kEdges) expectSame(text);
}

// The decoded streams of general expressions: `&&` and `||` jumping within a stream,
// sub-blocks nested beyond the decoded depth, calls of every callee kind with missing and
// extra arguments, indexes and arguments that fail or overflow the stack, and ops that run
// from the bytes in the middle of a decoded stream.
const char* const kStreams[] = {
    "a = 1\nb = 0\nPRINTLN(a && b, a || b, b && f(), a || f(), b || f(), (a > 0 && b == 0) || f())\n"
    "FUNCTION f\nPRINTLN('called')\nRETURN 1\nEND",
    "v[1] = 2\nv[2] = 1\nPRINTLN(v[v[v[v[v[v[v[v[v[v[v[v[v[v[v[v[v[v[v[v[1]]]]]]]]]]]]]]]]]]]])",
    "PRINTLN(g(1), g(1, 2, 3), g())\nFUNCTION g(a, b)\nRETURN (a == NIL ? 'nil' : a) + '/' + (b == NIL ? "
    "'nil' : b)\nEND",
    "x = {|a, b| a * 10 + b}\nn = 'G'\nPRINTLN((x)(4, 2), (n)(5), ('g')(6))\nFUNCTION g(a)\nRETURN a + "
    "1\nEND",
    "n = 3\nPRINTLN((n)(1))",
    "a[1][2] = 5\ni = 1\nPRINTLN(a[i][i + 1], a[f(i)][2], a[i, 2])\nFUNCTION f(k)\nRETURN k\nEND",
    "a[1] = 4\na[1] += f(2)\na[f(1)] *= 3\nPRINTLN(a[1])\nFUNCTION f(k)\nRETURN k\nEND",
    "s = 'hello'\ni = 1\nPRINTLN(s[i], s[i + 3], s[9], s['2'], s[1.7])",
    "x = 1, y = x + 1\nPRINTLN(x, y, (x++, y++, x + y))",
    "a = 5\nb = @a\nb = 7\nPRINTLN(a, -a, !a)",
    "PRINTLN(r(0))\nFUNCTION r(n)\nv[n + 1] = n\nRETURN v[r(n + 1)]\nEND",
    "PRINTLN(d(0))\nFUNCTION d(n)\nRETURN n < 300 ? d(n + 1) : n\nEND",
    "a[1] = 1\nPRINTLN(a[0], a[nosuch()], 1)",
    "x = 3\nPRINTLN(x[1])",
    "PRINTLN(1 -> 2)",
    "GLOBAL g\ng[2] = 5\nPRINTLN(f(@g), g[1], h(), h())\nFUNCTION f(r)\nr[1] = 3\nRETURN r[1] + r[2]\nEND\n"
    "FUNCTION h\nSTATIC t := 0\nt++\nu[t] = t\nRETURN u[t] * 10 + t\nEND",
    "v[1] = 1\nv[2] = 2.5\nj = '2'\nk = 1.9\nm = 65537\nPRINTLN(v[j], v[k], v[k + 1], v[m], v[m + "
    "1])\n"
    "v[m] = NIL\nv[2] += 1\nv[3] = 'x'\nv[4] = v[3]\nv[3] = 7\nPRINTLN(v[1], v[2], v[3], v[4])",
    "i = 0\nWHILE (i < 3 && (i == 0 || i < 10))\ni++\nEND\nPRINTLN(i, 2.5 * i, 'i' + i, i / 2)",
};

TEST(DecodedDiff, DecodedExpressionStreams) {
  for (const char* text : kStreams) expectSame(text);
}

// Statements that call a unit with simple arguments (`x = f(...)`, `f(...)`, `f(...) op
// g(...)`), run without the general loop while they fit it: arguments of every simple
// shape, with missing and extra ones; results that are not numbers; targets that are not
// plain locals; arguments that do not compute in place; callees that fail, are built-ins,
// unknown or have a SWITCH; stack overflow with and without padding; a collection while a
// first call's result is held; the position registers the callee and the caller see.
const char* const kCallForms[] = {
    "a = 5\nx = 0\nFOR (i = 0; i < 6; i++)\nx = m(x, i, 7, i % 4, a - 2)\nEND\nPRINTLN(x)\ny = m(1)\n"
    "z = m(1, 2, 3, 4, 5, 6, 7)\nPRINTLN(y, z, m(2) + m(3, 1), m(a + 1, a * 2) - m(-1))\n"
    "FUNCTION m(a, b, c, d, e)\nRETURN (a * 3 + (b == NIL ? 0 : b) - (c == NIL ? 1 : c) + (d == NIL ? 2 : d) "
    "+ "
    "(e == NIL ? 5 : e)) % 1000\nEND",
    "s = t(1)\nt(2)\nPRINTLN(s, t(3) + t(4), u(), t(5) + 1)\nx = 5\nx = none(1)\nPRINTLN(x == NIL)\n"
    "d = half(3)\nPRINTLN(d, half(1) + half(2), half(1) < t(1))\na = mk(2)\nPRINTLN(a[1])\nmk(3)\n"
    "FUNCTION t(n)\nRETURN 'x' + n\nEND\nFUNCTION u\nRETURN t(6) + t(7)\nEND\nFUNCTION none(n)\nRETURN\nEND\n"
    "FUNCTION half(n)\nRETURN n / 2\nEND\nFUNCTION mk(n)\nv[1] = n\nRETURN v\nEND",
    "GLOBAL g\ng = f(2)\nn = 1\nset(@n)\nPRINTLN(g, n, c(), c())\na[1] = 1\nb = a\na = f(1)\nPRINTLN(a, "
    "b[1])\n"
    "FUNCTION set(v)\nv = f(3)\nEND\nFUNCTION c\nSTATIC s := 0\ns = f(s)\nRETURN s\nEND\n"
    "FUNCTION f(k)\nRETURN k * 2\nEND",
    "s = 'ab'\nd = 1.5\nPRINTLN(f(s), f(d), f(s + 1), f(1) + f(s), f(s) + f(1))\nx = f(s)\n"
    "i = 2147483647\nx = f(i + 1)\nPRINTLN(x, f(i * 2))\nx += f(2)\nPRINTLN(x)\nPRINTLN(f(nothing))\n"
    "FUNCTION f(k)\nRETURN k + k\nEND",
    "i = 3\nj = 0\nx = 1\nx = f(i % j)\nPRINTLN(x)\nFUNCTION f(k)\nRETURN k\nEND",
    "i = 3\nPRINTLN(f(1) + f(i % 0))\nFUNCTION f(k)\nRETURN k\nEND",
    "PRINTLN(g(3))\nFUNCTION g(i)\nRETURN f(i % 0) + f(1)\nEND\nFUNCTION f(k)\nRETURN k\nEND",
    "x = 1\nx = bad(1)\nPRINTLN(x)\nFUNCTION bad(n)\nRETURN n / 0 + 'a'\nEND",
    "PRINTLN(ok(1) + bad(2))\nFUNCTION ok(n)\nRETURN n\nEND\nFUNCTION bad(n)\nRETURN 'a' - n\nEND",
    "PRINTLN(two())\nFUNCTION two\nRETURN bad(1) + ok(2)\nEND\nFUNCTION ok(n)\nRETURN n\nEND\n"
    "FUNCTION bad(n)\nRETURN 'a' - n\nEND",
    "ok(1)\nbad(3)\nFUNCTION ok(n)\nRETURN n\nEND\nFUNCTION bad(n)\nRETURN 'a' - n\nEND",
    "x = ARGC(1, 2)\nPRINTLN(x, ARGC(1) + ARGC(2, 3), f(1) + ARGC(4), ARGC(5) + f(1))\nARGC(9)\n"
    "FUNCTION f(k)\nRETURN k\nEND",
    "s = 'x'\nPRINTLN(p(1) + ARGC(2), p(3) + p(s))\nFUNCTION p(n)\nPRINT(n)\nRETURN n\nEND",
    "PRINTLN(f(1) + nosuch(2))\nFUNCTION f(k)\nRETURN k\nEND",
    "x = nosuch(1)",
    "nosuch(1)",
    "x = sw(2)\nPRINTLN(x, sw(1) + sw(2))\nsw(3)\nFUNCTION sw(n)\nSWITCH (n)\nCASE 1\nRETURN 10\nCASE 2\n"
    "RETURN 20\nEND\nRETURN 0\nEND",
    "PRINTLN(f(1) < f(2), f(2) == f(2), f(3) * f(4), f(-2147483647 - 1) - f(1))\n"
    "PRINTLN(f(9) % f(0))\n"
    "FUNCTION f(k)\nRETURN k\nEND",
    "PRINTLN(f(f(f(1))))\nx = f(f(2))\nPRINTLN(x)\nFUNCTION f(k)\nRETURN k + 1\nEND",
    "x = r(0)\nFUNCTION r(n)\nx = r(n + 1)\nRETURN x\nEND",
    "PRINTLN(r(0))\nFUNCTION r(n)\nPRINT(n, ' ')\nRETURN r(n + 1) + r(n)\nEND",
    "r(0)\nFUNCTION r(n, a, b, c, d, e, f, g, h, i, j)\nPRINT(n, ' ')\nr(n + 1)\nEND",
    "PRINTLN(r(0))\nFUNCTION r(n)\nPRINT(n, ' ')\nRETURN ARGC(n) + r(n + 1, 1, 2)\nEND",
    "PRINTLN(r(0))\nFUNCTION r(n)\nIF (n > 20)\nRETURN 1\nEND\nRETURN r(n + 1) + OMCOLLECT()\nEND",
    "PRINTLN(f())\nx = s(1)\nh(1)\nPRINTLN(x)\nFUNCTION f\nRETURN s(1) + h(2)\nEND\nFUNCTION s(n)\n"
    "RETURN 'str' + n\nEND\nFUNCTION h(n)\nt = 'a' + n\nOMCOLLECT()\nRETURN t\nEND",
    "x = w(1)\nPRINTLN(x)\nw(2)\nPRINTLN(WHERE())\nPRINTLN(w(3) + w(4))\nPRINTLN(WHERE())\nx = w(5)\n"
    "FUNCTION w(n)\nRETURN WHERE() + n\nEND",
    "PRINTLN(f(2))\nFUNCTION f(n)\nIF (n < 1)\nRETURN WHERE()\nEND\nRETURN f(n - 1) + f(n - 2)\nEND",
    "x = f(1)\nFUNCTION f(k)\nRETURN k + 1\nEND",
    "f(1)\nFUNCTION f(k)\nRETURN 'r' + k\nEND",
};

TEST(DecodedDiff, CallStatementForms) {
  for (const char* text : kCallForms) expectSame(text);
}

// Array elements read and written near their array's cursor and through the list index of
// a long array: descending and scattered reads, a new lowest element while the list is
// indexed, a collection between lookups, arrays shared by two cells and passed by
// reference, a local that is NIL, a number or a text, and two-level arrays.
const char* const kArrayElements[] = {
    "FOR (k = 1; k <= 200; k++)\nv[k * 2] = k\nEND\nPRINTLN(f(v), v[0], v[401], v[3] == NIL)\n"
    "FUNCTION f(a)\ns = 0\nFOR (k = 200; k >= 1; k--)\ns += a[k * 2] - a[k * 2 - 1 + 1] + a[k + 1]\nEND\n"
    "a[0] = 'low'\na[401] = 7\nOMCOLLECT()\nFOR (k = 0; k < 402; k++)\ns += a[k] == NIL ? 1 : 0\nEND\n"
    "RETURN s\nEND",
    "a[1] = 1\na[2] = 2\nb = a\nPRINTLN(a[2], b[1], a[1], b[2])\nb[0] = 0\nPRINTLN(a[0], a[1], b[2], a[3] == "
    "NIL)",
    "PRINTLN(f(5))\nFUNCTION f(x)\nRETURN x[1]\nEND",
    "PRINTLN(f())\nFUNCTION f\nx[3] = 4\nRETURN x[3] * 10 + x[2]\nEND",
    "PRINTLN(f('abc'))\nFUNCTION f(s)\nRETURN s[1] + s[0] + s[5]\nEND",
    "v[1] = 1\ng(@v)\nPRINTLN(v[1], v[2])\nFUNCTION g(r)\nr[2] = r[1] + 1\nr[1]++\nEND",
    "n = 3\nFOR (i = 1; i <= n; i++)\nFOR (j = 1; j <= n; j++)\nm[i][j] = i * j\nEND\nEND\nPRINTLN(t(m, n))\n"
    "FUNCTION t(m, n)\ns = 0\nFOR (i = n; i >= 1; i--)\nFOR (j = 1; j <= n; j++)\ns += m[j][i] * "
    "m[i][j]\nEND\n"
    "END\nRETURN s + m[n + 1][1]\nEND",
    "PRINTLN(f())\nFUNCTION f\na[1] = 'xyz'\na[2] = 5\ni = 2\nPRINTLN(a[1][i], a[1][i + 5], a[3][i] == NIL, "
    "a[3][1])\nRETURN a[2][1]\nEND",
    // Scattered inserts (new lowest and highest elements among them) with collections between
    // them, so the list index is built, dropped and built again, then read back both ways.
    "FOR (i = 0; i < 400; i++)\nk = (i * 7919) % 600 - 300\nIF (i % 9 == 4)\nk = -1000 - i\nELSEIF (i % 9 == "
    "7)\n"
    "k = 1000 + i\nEND\na[k] = i\nIF (i % 97 == 50)\nOMCOLLECT()\nEND\nEND\nPRINTLN(f(a))\n"
    "FUNCTION f(a)\ns = 0\nFOR (i = 1500; i >= -1500; i -= 3)\ns += a[i] == NIL ? 1 : "
    "a[i]\nEND\nOMCOLLECT()\n"
    "FOR (i = -1500; i <= 1500; i += 7)\ns += a[i] == NIL ? 2 : a[i]\nEND\nRETURN s\nEND",
};

TEST(DecodedDiff, ArrayElementsNearTheCursor) {
  for (const char* text : kArrayElements) expectSame(text);
}

// Integer expressions over locals and elements run in native integers, and every case
// they hand back to the general loop: missing elements made on read and on write, a NIL
// local indexed, texts, doubles and arrays where an integer is computed with, an element
// holding a reference to another array, a text indexed, constants of an array constant,
// indexes that are texts, doubles or wrap past 16 bits, locals bound by reference, GLOBAL
// and STATIC, `%` by zero, collections between and during look-ups, a whole cell copied
// by a plain assignment, and compound assignment of elements that hold no integer.
const char* const kFastItems[] = {
    "PRINTLN(f())\nFUNCTION f\nt = a[1] + a[2]\na[3] = a[4]\nPRINTLN(t, a[1], a[3] == NIL)\n"
    "IF (b[5] > 0)\nPRINTLN('no')\nEND\nRETURN b[5] == NIL\nEND",
    "PRINTLN(f())\nFUNCTION f\nx = NIL\nx[2] = 7\ny[1][2] = x[2] * 3\nRETURN y[1][2] + x[2]\nEND",
    "PRINTLN(f())\nFUNCTION f\na[1] = 'x'\na[2] = 2.5\na[3] = 3\nt = a[3] * 2\nu = a[1] + a[3]\n"
    "v = a[2] * a[3]\na[3] += a[2]\na[1] += 1\nPRINTLN(t, u, v, a[3], a[1])\nRETURN a[3] > a[2]\nEND",
    "PRINTLN(f())\nFUNCTION f\nb[1] = 4\na[1] = b\na[1][2] = a[1][1] + 1\nb[3] = a[1][2] * 2\n"
    "RETURN b[1] + b[2] * 10 + b[3] * 100\nEND",
    "PRINTLN(f('hello'))\nFUNCTION f(s)\ni = 1\nt = s[i]\nu = s[i + 1] + s[9]\nRETURN t + u\nEND",
    "PRINTLN(f({3, 4, 5}))\nFUNCTION f(a)\nt = a[1]\na[2] = a[3]\na[3] += a[1] * 2\nRETURN t + a[2] * 10 + "
    "a[3] * 100\nEND",
    "PRINTLN(f())\nFUNCTION f\na[2] = 5\na[65538] = 6\ni = '2'\nk = 2.9\nPRINTLN(a[i] + 1, a[k] * 2, "
    "a[65538] "
    "+ a[2])\nRETURN a[-1] == NIL\nEND",
    "GLOBAL g\ng[1] = 2\nv[1] = 3\nPRINTLN(f(@v), h(), h(), g[1])\nFUNCTION f(r)\nr[1] = r[1] * 5\n"
    "RETURN r[1] + 1\nEND\nFUNCTION h\nSTATIC s\ns[1] += 0\ns[1] = g[1] + 1\ng[1] = s[1] * 2\n"
    "RETURN g[1] + s[1]\nEND",
    "PRINTLN(f())\nFUNCTION f\na[1] = 7\nz = 0\nt = a[1] % z\nRETURN t\nEND",
    "PRINTLN(f())\nFUNCTION f\nFOR (k = 1; k <= 300; k++)\na[k] = k\nEND\ns = 0\nFOR (k = 300; k >= 1; k--)\n"
    "OMCOLLECT()\ns += a[k] * 2 - a[k - 1 + 1]\nb[k][k % 7] = a[k] + s\nEND\nRETURN s + b[300][6]\nEND",
    "PRINTLN(f())\nFUNCTION f\nFOR (k = 1; k <= 3000; k++)\nc[k][1] = k\nt = c[k][1] + c[k - 1][1]\nEND\n"
    "RETURN t\nEND",
    "PRINTLN(f())\nFUNCTION f\na[1] = 2147483647\na[2] = a[1] + 1\na[3] = a[1] * a[1]\n"
    "RETURN a[2] - a[3]\nEND",
    "PRINTLN(f())\nFUNCTION f\na[1] = 1\na[1] = a[1]\nt = a[1]\nt = t\nb[a[1]][a[1] + 1] = t + a[a[1]]\n"
    "RETURN b[1][2] + a[b[1][2] - 1]\nEND",
};

TEST(DecodedDiff, FastIntegerItems) {
  for (const char* text : kFastItems) expectSame(text);
}

// Consecutive statements of fast items run as one run (an IF's test with them), a FOR
// loop's end, step and test (a WHILE loop's end and test) as one step, while no switch hook
// is installed: a bubble sort; an IF's test that does not fit, or its statements after it;
// a statement of a run that hands back (a text stored, `%` by zero, a missing element read,
// an error) after the statements before it are done, the error naming its line; look-ups
// whose checks are made once for the run, failing them (an array local that is NIL, a text,
// assigned an integer within the run; an index that is NIL, a double, assigned within the
// run; a local indexed by itself); loop steps and tests that do not fit (a counter past
// 2147483647, made a text or a double, a bound that is a text or a double); a run that ends
// the program.
const char* const kJoinedStatements[] = {
    "FOR (k = 1; k <= 30; k++)\nv[k] = (k * 7919) % 101\nEND\nPRINTLN(f(v, 30), v[1], v[15], v[30])\n"
    "FUNCTION f(a, n)\nFOR (i = n; i > 1; i--)\nFOR (j = 1; j < i; j++)\nIF (a[j] > a[j + 1])\nt = a[j]\n"
    "a[j] = a[j + 1]\na[j + 1] = t\nEND\nEND\nEND\nRETURN t\nEND",
    "PRINTLN(f())\nFUNCTION f\na[1] = 3\na[2] = 4\nt = a[1]\na[1] = 'x'\na[2] = t + a[2]\n"
    "RETURN a[2]\nEND",
    "PRINTLN(f(0))\nFUNCTION f(z)\na[1] = 3\nt = a[1] * 2\nu = t % z\nv = 1\nRETURN v\nEND",
    "PRINTLN(f(0))\nFUNCTION f(z)\na[1] = 3\nt = a[1] * 2\nu = t + 1\nv = a[1] % z\nRETURN v\nEND",
    "PRINTLN(f())\nFUNCTION f\na[1] = 3\nt = a[1]\nu = a[5] + t\nRETURN u\nEND",
    "PRINTLN(f())\nFUNCTION f\nt = 1\ns = 'q'\nt = s[1] + 2\nRETURN t\nEND",
    "PRINTLN(f(NIL, 'ab', 2))\nFUNCTION f(a, b, k)\na[k] = a[k - 1] + 0\nc[k] = 4\nc[k + 1] = c[k] + c[k]\n"
    "t = b[k] + b[k]\nRETURN t\nEND",
    "PRINTLN(f())\nFUNCTION f\na[1] = 1\na[2] = 2\nt = a[1] + a[2]\na = 5\nu = a[1] + a[2]\n"
    "RETURN u\nEND",
    "v[0] = 9\nv[1] = 5\nv[2] = 6\nv[3] = 7\nPRINTLN(f(v, 1), f(v, 2.0000000000000004))\nPRINTLN(f(v, NIL))\n"
    "FUNCTION f(a, k)\nt = 0\nu = 0\nt = a[k] + a[k + 1]\nk = 1\nu = a[k] + a[k + 1]\nRETURN t + u\nEND",
    "PRINTLN(f('abc'), f(NIL))\nFUNCTION f(s)\nk = 1\nt = s[k] + s[k + 1]\nRETURN t\nEND",
    "PRINTLN(f())\nFUNCTION f\na[1] = 2\na[2] = 3\nk = 1\nt = a[k] + a[k + 1]\nk = a[2]\n"
    "a[k] = a[k - 1] * a[k - 2]\nRETURN a[3]\nEND",
    "PRINTLN(f())\nFUNCTION f\na = 1\na[a] = 2\nt = a[a] + a[a]\nRETURN t\nEND",
    "PRINTLN(f())\nFUNCTION f\ns = 0\nFOR (i = 2147483645; i > 0; i++)\ns++\nEND\nRETURN s * 10 + i\nEND",
    "PRINTLN(f())\nFUNCTION f\nFOR (i = 1; i < 5; i++)\nIF (i == 3)\ni = 'x'\nEND\nEND\nRETURN i\nEND",
    "PRINTLN(f())\nFUNCTION f\nFOR (i = 1; i < 5; i++)\nIF (i == 2)\ni = 2.5\nEND\nEND\nRETURN i\nEND",
    "PRINTLN(f(3), f('9'))\nFUNCTION f(n)\ns = 0\nFOR (i = 0; i < n; i++)\ns += i\nEND\nRETURN s\nEND",
    "PRINTLN(f())\nFUNCTION f\nFOR (i = 1; i <= 3; i++)\nFOR (j = 5; j >= i; j -= 2)\nk = j\nEND\nEND\n"
    "RETURN k * 100 + j * 10 + i\nEND",
    "a[1] = 3\nb = 7\nt = a[1] + b\na[2] = t * 2",
    "PRINTLN(f())\nFUNCTION f\na[1] = 1\na[2] = 'x'\nt = 0\nFOR (i = 1; i <= 3; i++)\nIF (a[1] < i)\n"
    "t = a[1] + i\na[1] = a[2]\nEND\nEND\nRETURN t\nEND",
    "PRINTLN(f())\nFUNCTION f\na[1] = 1\nt = 0\nu = 0\nFOR (i = 1; i <= 3; i++)\nIF (a[1] * i > 1)\n"
    "t = a[i] + t\nu = t * 2\nEND\nEND\nRETURN t + u\nEND",
    "PRINTLN(f())\nFUNCTION f\na[1] = 1\na[2] = 2\nt = 0\nu = 0\nFOR (i = 1; i <= 3; i++)\n"
    "IF (a[1] < a[2])\nt = a[i] + t\nu = a[1] + t\nEND\nIF (a[1])\nu = a[1] * 3\nt = a[u] + 1\nEND\nEND\n"
    "RETURN t * 100 + u\nEND",
    "PRINTLN(f(0))\nFUNCTION f(z)\na[1] = 4\nt = 0\nFOR (i = 1; i <= 3; i++)\nIF (a[1] % (z + i - 1) > 0)\n"
    "t = a[1] + t\nEND\nEND\nRETURN t\nEND",
    "PRINTLN(f(5, 2), f(5, 2.5), f('5', 2))\nFUNCTION f(n, m)\ni = 0\nWHILE (i < n)\ni++\nEND\n"
    "WHILE (i >= m)\ni -= 2\nIF (i == 1)\ni = 'x'\nEND\nEND\nRETURN i\nEND",
    "PRINTLN(f(2147483646))\nFUNCTION f(i)\nk = 0\nWHILE (i > 0)\ni++\nk++\nEND\nWHILE (k != 0)\n"
    "k--\nEND\nRETURN i\nEND",
};

TEST(DecodedDiff, JoinedStatementsAndLoops) {
  for (const char* text : kJoinedStatements) expectSame(text);
}

// The same programs end at every switch point alike.
TEST(DecodedDiff, JoinedStatementsEndAtTheSameSwitchPoint) {
  for (const char* text : {kJoinedStatements[0], kJoinedStatements[15]}) {
    const int all = runOnce(text, true).switchPoints;
    ASSERT_GT(all, 10);
    for (int endAt = 1; endAt <= all; endAt += 7) {
      SCOPED_TRACE(endAt);
      expectSame(text, endAt);
    }
  }
}

// Units of one RETURN, or of `IF (local op constant) RETURN x END RETURN y`, which run
// without the statement loop while no switch hook is installed: each way of the body, and
// each reason to hand the run to the loop (a test or a returned local that is no plain
// integer, fast items that fail, other returned shapes, errors, the stack near full).
const char* const kShortBodies[] = {
    "PRINTLN(f(12), WHERE())\nFUNCTION f(n)\nIF (n < 2)\nRETURN n\nEND\nRETURN f(n - 1) + f(n - 2)\nEND",
    "PRINTLN(f(1.5), f(NIL), f(-3), WHERE())\nFUNCTION f(n)\nIF (n < 2)\nRETURN n\nEND\nRETURN 0\nEND",
    "a = 1\nPRINTLN(f(@a), a)\nFUNCTION f(n)\nIF (n < 2)\nRETURN n\nEND\nRETURN 0\nEND",
    "PRINTLN(f('x'))\nFUNCTION f(n)\nIF (n < 2)\nRETURN n\nEND\nRETURN 0\nEND",
    ("PRINTLN(f(1, 5), f(3, 'x'), f(1, 'y'), f(1, 2.5), f(1), WHERE())\nFUNCTION f(n, m)\nIF (n < 2)\n"
     "RETURN m\nEND\nRETURN n\nEND"),
    ("PRINTLN(f(1), f(5), g(), h(0), h(9), WHERE())\nFUNCTION f(n)\nIF (n == 1)\nRETURN 7\nEND\nRETURN\n"
     "END\nFUNCTION g\nEND\nFUNCTION h(k)\nIF (k > 3)\nRETURN -1\nEND\nEND"),
    ("PRINTLN(f(4), f(5), f(-1), g(3), WHERE())\nFUNCTION f(n)\nIF (n % 2)\nRETURN 'odd'\nEND\n"
     "RETURN n + 1\nEND\nFUNCTION g(n)\nIF (n < 5)\nRETURN n * 2 + WHERE()\nELSE\nRETURN 2\nEND\nEND"),
    "PRINTLN(g(3))\nFUNCTION g(n)\nIF (n % 0)\nRETURN 1\nEND\nRETURN 2\nEND",
    ("PRINTLN(mix(1, 2, 3, 4), mix(2147483647, 1, 0, 0), mix(2.5, 1, 2, 3), mix('a', 'b', 'c', 'd'))\n"
     "PRINTLN(mix(1, 2, 3), WHERE())\nFUNCTION mix(a, b, c, d)\nRETURN (a * 3 + b - c + d) % 1000\nEND"),
    "PRINTLN(f(3, 0))\nFUNCTION f(a, b)\nRETURN (a * 3 + a) % b\nEND",
    "PRINTLN(f(5))\nFUNCTION f(n)\nIF (n < 2)\nRETURN n\nEND\nRETURN f(n - 1) + nosuch(n)\nEND",
    // RETURN of a call form: alone, of two calls, failing, reading the registers.
    ("PRINTLN(g(3), WHERE(), k(4), WHERE())\nFUNCTION g(n)\nRETURN h(n)\nEND\nFUNCTION h(n)\nRETURN n * 2 + "
     "WHERE()\nEND\nFUNCTION k(n)\nIF (n > 3)\nRETURN h(n) - g(n)\nEND\nRETURN 0\nEND"),
    "PRINTLN(g(3))\nFUNCTION g(n)\nIF (n == 3)\nRETURN nosuch(n)\nEND\nRETURN h(n) + h(n)\nEND",
    "PRINTLN(g(2))\nFUNCTION g(n)\nRETURN g(n) + 1\nEND",
    ("x = f(1)\nPRINTLN(WHERE(), x)\ny = g(2) + WHERE()\nPRINTLN(y)\nFUNCTION f(n)\nRETURN 5\nEND\n"
     "FUNCTION g(n)\n\nRETURN n\nEND"),
    // The stack filling up call by call: the returned local's checks and the test's at the edge.
    ("FOR (k = 40; k < 200; k++)\nPRINT(d(k), ' ')\nEND\nFUNCTION d(n)\nIF (n < 1)\nRETURN n\nEND\n"
     "RETURN d(n - 1)\nEND"),
    ("FOR (k = 40; k < 200; k++)\nPRINT(d(k, k), ' ')\nEND\nFUNCTION d(n, m)\nIF (n < 1)\nRETURN m\nEND\n"
     "RETURN d(n - 1, m)\nEND"),
    ("FOR (k = 40; k < 200; k++)\nPRINT(c(k), ' ')\nEND\nFUNCTION c(n)\nIF (n > 0)\nRETURN c(n - 1)\nEND\n"
     "RETURN 3\nEND"),
    // Frames built local by local, STATIC initialisers (no short body), a test that is not
    // the body's first statement.
    "g = 4\nPRINTLN(f(1), f(2))\nFUNCTION f(n)\nGLOBAL g\nRETURN g + n\nEND",
    "PRINTLN(h(), h())\nFUNCTION h\nSTATIC t := 5\nRETURN t\nEND",
    "PRINTLN(f(1), f(3))\nFUNCTION f(n)\nx = 2\nIF (n < 2)\nRETURN x\nEND\nRETURN n\nEND",
    "PRINTLN(f(1), f(3))\nFUNCTION f(n)\nIF (n < 2)\nx = 1\nEND\nRETURN x\nEND",
};

TEST(DecodedDiff, ShortBodies) {
  for (const char* text : kShortBodies) expectSame(text);
}

// A fresh engine of task kOwner, on the decoded path or the reference path.
void startEngine(Engine& engine, bool reference) {
  EXPECT_EQ(InitEngine(engine), 1);
  engine.runningTaskId = kOwner;
  engine.referencePath = reference;
}

// A short body called from outside any unit, as the first call after a failed one: the
// registers, the result and the error line (reset by an outermost call) as the loop leaves
// them, whichever way of the body ends the call.
TEST(DecodedDiff, ShortBodiesCalledFromOutside) {
  std::vector<std::string> seen[2];
  for (bool reference : {false, true}) {
    SCOPED_TRACE(reference);
    Engine engine;
    startEngine(engine, reference);
    std::string text =
        "FUNCTION f(n)\nIF (n < 2)\nRETURN n\nEND\nRETURN f(n - 1) + g(n)\nEND\n"
        "FUNCTION g(n)\nIF (n == 3)\nRETURN 1 / 0\nEND\nRETURN n\nEND";
    ASSERT_EQ(CompileScript(engine, "TEST", text.data(), nullptr, kCompileLineMarkers, false, kOwner), 1);
    for (const int32_t n : {3, 1, 3, 2, 0, 5}) {
      EXPECT_EQ(PushValue(engine, LongValue(n)), 1);
      const int ok = CallScriptFunction(engine, FindOwnUnit(engine, "F", kOwner), 1);
      seen[reference ? 1 : 0].push_back(
          std::to_string(ok) + " " + renderValue(&engine.result) + " line " +
          std::to_string(engine.errorLine) + " at " + std::to_string(engine.positionLine) + "@" +
          std::to_string(engine.positionOffset) + " depth " + std::to_string(engine.depth) + " calls " +
          std::to_string(engine.callDepth));
      engine.depth = 0;
    }
    FreeScriptUnits(engine);
    FreeEngine(engine);
  }
  EXPECT_EQ(seen[0], seen[1]);
}

// Which bodies the decoder reads as short ones.
TEST(DecodedDiff, ShortBodiesAreRecognised) {
  const struct {
    const char* body;
    bool isShort;
  } cases[] = {
      {"IF (n < 2)\nRETURN n\nEND\nRETURN f(n - 1) + f(n - 2)", true},
      {"RETURN (n * 3 + 1) % 7", true},
      {"IF (n == 0)\nRETURN\nEND", true},
      {"", true},
      {"STATIC t := 1\nRETURN t", false},
      {"x = n\nRETURN x", false},
      {"IF (n < 2)\nx = 1\nEND\nRETURN n", false},
      {"WHILE (n > 0)\nn--\nEND\nRETURN n", false},
      {"IF (n < m)\nRETURN n\nEND\nRETURN m", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    Engine engine;
    ASSERT_EQ(InitEngine(engine), 1);
    engine.runningTaskId = kOwner;
    std::string text = std::string("FUNCTION f(n, m)\n") + c.body + "\nEND";
    ASSERT_EQ(CompileScript(engine, "TEST", text.data(), "MAIN", kCompileLineMarkers, false, kOwner), 1);
    auto* record =
        static_cast<FunctionRecord*>(GetSymbolData(engine.names, FindOwnUnit(engine, "F", kOwner)));
    ASSERT_NE(record, nullptr);
    const DecodedUnit* unit = DecodedUnitOf(*record);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->shortBody.present, c.isShort);
    FreeScriptUnits(engine);
    FreeEngine(engine);
  }
}

// A task that the scheduler ends stops at the same switch point either way.
TEST(DecodedDiff, TaskEndsAtTheSameSwitchPoint) {
  const std::string text =
      "FOR (i = 0; i < 5; i++)\nPRINT(i)\nEND\nPRINTLN(f(3))\nFUNCTION f(n)\nWHILE (n > 0)\nn--\nEND\n"
      "RETURN n\nEND";
  const int all = runOnce(text, true).switchPoints;
  ASSERT_GT(all, 10);
  for (int endAt = 1; endAt <= all; ++endAt) {
    SCOPED_TRACE(endAt);
    expectSame(text, endAt);
  }
}

// A unit's calls redirected after it has run: the decoded form built before must not be used.
TEST(DecodedDiff, UnitRedirectedAfterItRan) {
  for (bool reference : {false, true}) {
    SCOPED_TRACE(reference);
    Engine engine;
    std::string out;
    ASSERT_EQ(InitEngine(engine), 1);
    ASSERT_EQ(RegisterOutputBuiltins(engine, &collect, &out), 1);
    ASSERT_EQ(RegisterObjectMemoryBuiltins(engine), 1);
    engine.runningTaskId = kOwner;
    engine.referencePath = reference;
    std::string first = "PRINTLN(g())\nFUNCTION g\nRETURN MEMORY(0)\nEND";
    ASSERT_EQ(CompileAndRunMain(engine, "TEST", first.data()), 1);
    FunctionRecord* g =
        static_cast<FunctionRecord*>(GetSymbolData(engine.names, FindOwnUnit(engine, "G", kOwner)));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->decoded != nullptr, !reference);
    // A unit of the same task named like the built-in: calls of the task now reach it.
    std::string second = "FUNCTION memory(n)\nRETURN 'own'\nEND";
    ASSERT_EQ(CompileScript(engine, "TEST2", second.data(), "MAIN2", kCompileLineMarkers, false, kOwner), 1);
    (void)RedirectOwnerCalls(engine, kOwner);
    EXPECT_EQ(g->decoded, nullptr);
    ASSERT_EQ(CallScriptFunction(engine, FindOwnUnit(engine, "G", kOwner), 0), 1);
    EXPECT_EQ(renderValue(&engine.result), "\"own\"");
    FreeScriptUnits(engine);
    FreeEngine(engine);
  }
}

// The position registers and the last status as built-ins read them: after quick
// statements, after an inner unit returned (its last marker's), after an error, inside
// arguments and conditions, and at the end of a run that ends in a quick statement.
const char* const kPositions[] = {
    "i = 0\nj = 1\ni++\nPRINTLN(WHERE())\nIF (i < 3)\nPRINTLN(WHERE())\nEND",
    ("PRINTLN(f(2), WHERE())\nPRINTLN(WHERE(), f(0))\nFUNCTION f(n)\nIF (n < 1)\nRETURN WHERE()\nEND\n"
     "RETURN n\nEND"),
    "x = f(3) + WHERE()\nPRINTLN(x)\nFUNCTION f(n)\nk = n\nk++\nRETURN k\nEND",
    "PRINTLN(g(1 / 0), WHERE())\nFUNCTION g(n)\nRETURN n\nEND",
    "i = 0\nWHILE (i < 3)\ni++\nEND\nIF (WHERE() > 0 && i == 3)\nPRINTLN('ok', WHERE())\nEND",
    "PRINTLN(f(f(1)))\nFUNCTION f(n)\nm = n\nRETURN WHERE() + m\nEND",
    "f(1)\nFUNCTION f(n)\nIF (n < 2)\nRETURN n\nEND\nRETURN 0\nEND",
    "PRINTLN(h())\nFUNCTION h\nn = 1\nn++\nEND",
};

TEST(DecodedDiff, PositionRegistersAsBuiltinsSeeThem) {
  for (const char* text : kPositions) expectSame(text);
}

// One call site meeting a unit, a code block and a built-in in turn, through a name.
TEST(DecodedDiff, OneCallSiteReachesEveryKindOfCallee) {
  expectSame(
      "FOR (k = 0; k < 4; k++)\nPRINTLN(t(k == 1 ? {|x| x * 10} : k == 2 ? 'argc' : 'g'))\nEND\n"
      "FUNCTION t(f)\nRETURN (f)(3)\nEND\nFUNCTION g(n)\nRETURN n + 1\nEND");
}

// The units that a call site reached are shared (owner 0) and change between its calls and
// while its arguments run: released, defined again in the same slot, replaced there by a
// built-in. Every call must reach what the slot holds at that moment.
constexpr uint32_t kShared = 0;

RoutineResult sevenRoutine(BuiltinFrame&) {
  RoutineResult r;
  r.integer = 7;
  return r;
}
// DROP() releases the shared units; REPLACE() also makes G a built-in answering 7.
RoutineResult dropRoutine(BuiltinFrame& frame) {
  RoutineResult r;
  r.integer = ReleaseOwnerSymbols(frame.engine, kShared);
  return r;
}
RoutineResult replaceRoutine(BuiltinFrame& frame) {
  RoutineResult r;
  r.integer =
      ReleaseOwnerSymbols(frame.engine, kShared) + RegisterBuiltin(frame.engine, sevenRoutine, "G", "I*");
  return r;
}

TEST(DecodedDiff, CallSitesFollowUnitsChangedUnderThem) {
  std::vector<std::string> seen[2];
  for (bool reference : {false, true}) {
    SCOPED_TRACE(reference);
    std::vector<std::string>& out = seen[reference ? 1 : 0];
    Engine engine;
    ASSERT_EQ(InitEngine(engine), 1);
    ASSERT_EQ(RegisterBuiltin(engine, dropRoutine, "DROP", "I"), 1);
    ASSERT_EQ(RegisterBuiltin(engine, replaceRoutine, "REPLACE", "I"), 1);
    engine.runningTaskId = kOwner;
    engine.referencePath = reference;
    auto defineG = [&](const char* body) {
      std::string text = std::string("FUNCTION g(n)\nRETURN ") + body + "\nEND";
      EXPECT_EQ(CompileScript(engine, "SHARED", text.data(), nullptr, kCompileLineMarkers, false, kShared),
                1);
      return FindOwnUnit(engine, "G", kShared);
    };
    auto call = [&](const char* unit, int32_t n) {
      EXPECT_EQ(PushValue(engine, LongValue(n)), 1);
      const int ok = CallScriptFunction(engine, FindOwnUnit(engine, unit, kOwner), 1);
      engine.depth = 0;
      out.push_back(ok ? renderValue(&engine.result) : "E" + std::to_string(engine.errorCode));
      ClearScriptError(engine);
      return out.back();
    };
    const uint16_t slot = defineG("n + 1");
    ASSERT_NE(slot, 0);
    std::string callers =
        "FUNCTION caller(n)\nRETURN g(n) * 10 + g(n)\nEND\n"
        "FUNCTION dropper(n)\nRETURN g(DROP())\nEND\n"
        "FUNCTION replacer(n)\nRETURN g(REPLACE()) * 10 + g(n)\nEND\n"
        "FUNCTION forms(n)\nx = g(n)\ng(n)\nRETURN g(n) + x\nEND\n"
        "FUNCTION dropping(n)\nRETURN h(n) + g(n)\nEND\nFUNCTION h(n)\nRETURN DROP()\nEND";
    ASSERT_EQ(CompileScript(engine, "TEST", callers.data(), nullptr, kCompileLineMarkers, false, kOwner), 1);
    EXPECT_EQ(call("CALLER", 1), "22");
    EXPECT_EQ(call("CALLER", 2), "33");
    // Released: the slot is a tombstone, and the call finds no function.
    EXPECT_GT(ReleaseOwnerSymbols(engine, kShared), 0);
    EXPECT_EQ(call("CALLER", 1), "E43");
    // Defined again: the same slot, another record.
    ASSERT_EQ(defineG("n + 2"), slot);
    EXPECT_EQ(call("CALLER", 1), "33");
    // A built-in in the unit's slot.
    EXPECT_GT(ReleaseOwnerSymbols(engine, kShared), 0);
    ASSERT_EQ(RegisterBuiltin(engine, sevenRoutine, "G", "I*"), 1);
    ASSERT_EQ(LookupSymbol(engine.names, "G", kOwner), slot);
    EXPECT_EQ(call("CALLER", 1), "77");
    // A unit again, released while the arguments of a call of it run.
    ASSERT_EQ(ReleaseSymbol(engine.names, slot), 1);
    ASSERT_EQ(defineG("n + 3"), slot);
    EXPECT_EQ(call("CALLER", 1), "44");
    EXPECT_EQ(call("DROPPER", 1), "E43");
    // Replaced by a built-in while the arguments run: the first call and the second reach it.
    ASSERT_EQ(defineG("n + 4"), slot);
    EXPECT_EQ(call("REPLACER", 1), "77");
    // Statements that call it with simple arguments; then released by the first call of a
    // statement whose second call names it.
    ASSERT_EQ(ReleaseSymbol(engine.names, slot), 1);
    ASSERT_EQ(defineG("n + 5"), slot);
    EXPECT_EQ(call("FORMS", 1), "12");
    EXPECT_EQ(call("FORMS", 2), "14");
    EXPECT_EQ(call("DROPPING", 1), "E43");
    ASSERT_EQ(defineG("n + 6"), slot);
    EXPECT_EQ(call("FORMS", 3), "18");
    FreeScriptUnits(engine);
    FreeEngine(engine);
  }
  EXPECT_EQ(seen[0], seen[1]);
}

// Damaged expression code that leaves two values (`n * 3`, then `(50462720 - 1) % 1000`):
// the VM gives the top one, and the decoded form must not read it as a quick shape that
// gives the first.
TEST(DecodedDiff, ExpressionLeavingTwoValues) {
  const uint8_t block[] = {47, 0, 1, 0, 8, 0, 8, 0, kProcLine, 1, 0, kProcReturn, 30, 0,
                           // has-symbols; n, 3, *; 50462720, 1, -; 1000, %
                           0, 0, 0, 0, 1, 3, 0, 0, 0, 2, kOpMultiply, 1, 0, 0, 2, 3, 1, 1, 0, 0, 0, 2,
                           kOpSubtract, 1, 0xE8, 3, 0, 0, 2, kOpRemainder, kProcReturn, 0, 0};
  std::string results[2];
  for (bool reference : {false, true}) {
    SCOPED_TRACE(reference);
    Engine engine;
    startEngine(engine, reference);
    const LocalList locals = {{kLocalDeclared, "N", false, true}};
    ASSERT_EQ(
        DefineScriptFunction(engine, "TEST", "F", {reinterpret_cast<const std::byte*>(block), sizeof block},
                             1, false, 1, kOwner, locals),
        1);
    ASSERT_EQ(PushValue(engine, LongValue(7)), 1);
    EXPECT_EQ(CallScriptFunction(engine, FindOwnUnit(engine, "F", kOwner), 1), 1);
    results[reference ? 1 : 0] = renderValue(&engine.result);
    engine.depth = 0;
    FreeScriptUnits(engine);
    FreeEngine(engine);
  }
  EXPECT_EQ(results[1], "719");
  EXPECT_EQ(results[0], results[1]);
}

// A block that fails the check gets no decoded form and runs from its bytes.
TEST(DecodedDiff, DamagedBlockIsNotDecoded) {
  FunctionRecord record;
  const uint8_t bytes[] = {12, 0, 1, 0, 8, 0, 8, 0, kProcJump, 0x7F, 0x00, 0};
  record.procCode.reset(new std::byte[sizeof bytes]);
  std::memcpy(record.procCode.get(), bytes, sizeof bytes);
  const uint8_t names[] = {0, 0, 0, 0, 0, 0, 8, 0};
  record.localNames.reset(new std::byte[sizeof names]);
  std::memcpy(record.localNames.get(), names, sizeof names);
  EXPECT_EQ(DecodedUnitOf(record), nullptr);
  EXPECT_TRUE(record.decodeTried);
}

// A block whose size field does not cover its own header is refused, not written past.
TEST(DecodedDiff, UnitShorterThanItsHeaderIsRefused) {
  Engine engine;
  ASSERT_EQ(InitEngine(engine), 1);
  const uint8_t bytes[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10};
  EXPECT_EQ(
      DefineScriptFunction(engine, "FUZZ", "UNIT", {reinterpret_cast<const std::byte*>(bytes), sizeof bytes},
                           0, false, 1, kOwner, {}),
      0);
  EXPECT_EQ(engine.errorCode, static_cast<uint16_t>(ScriptError::InternalError));
  EXPECT_EQ(FindOwnUnit(engine, "UNIT", kOwner), 0);
  FreeEngine(engine);
}

// Random programs of integer expressions over three locals of a unit (integers at the edges,
// sometimes a text or a double): the quick shapes, the general path and their fallbacks.
class ExpressionGenerator {
 public:
  // With `arrays`, operands and targets are also elements of an array `v` and of a
  // two-level array `w` (integers mostly, a text, a double, missing elements).
  explicit ExpressionGenerator(uint32_t seed, bool arrays = false) : random_(seed), arrays_(arrays) {}

  std::string program() {
    if (arrays_) return arrayProgram();
    std::string text = "PRINTLN(f(" + value() + ", " + value() + ", " + value() + "))\nFUNCTION f(a, b, c)\n";
    text += "FOR (i = 0; i < 3; i++)\n";
    for (int n = pick(4) + 1; n > 0; --n) text += statement() + "\n";
    text += "PRINTLN(a, ' ', b, ' ', c)\nEND\nRETURN " + expression(2) + "\nEND";
    return text;
  }

 private:
  int pick(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }
  // Locals read; the loop counter i is never assigned (the loop must end).
  std::string local() { return std::string(1, "abci"[pick(4)]); }
  std::string target() {
    if (arrays_ && pick(3) == 0) return element(0);
    return std::string(1, "abc"[pick(3)]);
  }
  std::string constant() {
    static const char* const kConstants[] = {
        "0", "1", "-1", "2", "7", "13", "2147483647", "(-2147483647 - 1)", "65536", "3"};
    return kConstants[pick(10)];
  }
  std::string value() {
    switch (pick(12)) {
      case 0:
        return "'t'";
      case 1:
        return "1.5";
      case 2:
        return "NIL";
      default:
        return constant();
    }
  }
  std::string operand(int depth) {
    if (arrays_ && pick(4) == 0) return element(depth);
    if (depth > 0 && pick(3) == 0) return "(" + expression(depth - 1) + ")";
    return pick(2) ? local() : constant();
  }
  std::string expression(int depth) {
    static const char* const kOperators[] = {
        " + ", " - ", " * ", " % ", " < ", " <= ", " > ", " >= ", " == ", " != ", " / "};
    std::string text = operand(depth);
    for (int n = pick(3); n > 0; --n) text += kOperators[pick(11)] + operand(depth);
    return text;
  }
  std::string statement() {
    static const char* const kAssignments[] = {" = ", " += ", " -= ", " *= ", " %= "};
    switch (pick(6)) {
      case 0:
        return target() + (pick(2) ? "++" : "--");
      case 1:
        return (pick(2) ? "++" : "--") + target();
      case 2:
        return "IF (" + expression(1) + ")\nPRINT('y')\nEND";
      case 3:
        return target() + " = " + constant();
      default:
        return target() + kAssignments[pick(5)] + expression(2);
    }
  }

  // Mostly indexes of elements that exist; now and then any expression.
  std::string index(int depth) {
    switch (pick(8)) {
      case 0:
      case 1:
        return std::to_string(pick(7) - 1);
      case 2:
      case 3:
        return "i";
      case 4:
        return "i + 1";
      case 5:
        return "v[i] % 3";
      case 6:
        return "2 - i";
      default:
        return depth > 0 ? expression(depth - 1) : local();
    }
  }
  std::string element(int depth) {
    if (pick(3) == 0) return "w[" + index(depth) + "][" + index(depth) + "]";
    return "v[" + index(depth) + "]";
  }
  std::string arrayProgram() {
    std::string text = "v[0] = 4\nv[1] = " + value() + "\nv[2] = 2147483647\nv[4] = -3\n";
    text += "w[1][1] = 2\nw[1][2] = " + value() + "\nw[2][1] = 'q'\nw[3] = 5\n";
    text += "PRINTLN(f(v, w, " + value() + ", " + value() + ", " + value() + "))\n";
    text += "FUNCTION f(v, w, a, b, c)\nFOR (i = 0; i < 3; i++)\n";
    for (int n = pick(4) + 1; n > 0; --n) text += statement() + "\n";
    text += "PRINTLN(a, ' ', b, ' ', c, ' ', v[0], ' ', v[1], ' ', v[2], ' ', w[1][1], ' ', w[1][2])\nEND\n";
    return text + "RETURN " + expression(2) + "\nEND";
  }

  std::mt19937 random_;
  bool arrays_ = false;
};

TEST(DecodedDiff, GeneratedExpressions) {
  ExpressionGenerator generator(20261227);
  for (int n = 0; n < 400; ++n) expectSame(generator.program());
}

TEST(DecodedDiff, GeneratedArrayExpressions) {
  ExpressionGenerator generator(20261228, true);
  for (int n = 0; n < 400; ++n) expectSame(generator.program());
}

}  // namespace
}  // namespace script::testing
