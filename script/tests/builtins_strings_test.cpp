// String built-ins through the registry: the cases the system fixes, NIL and wrong types,
// negative and huge counts.
#include "builtins_fixture.h"

namespace script::testing {
namespace {

class Strings : public BuiltinsTest {};

TEST_F(Strings, CuttingAndRepeating) {
  expectCalls({
      {"LEFT", {S("abcdef"), L(3)}, S("abc")},
      {"LEFT", {S("ab"), L(5)}, S("ab")},
      {"LEFT", {S("ab"), L(-1)}, S("")},
      {"LEFT", {S("abc")}, Fail(42)},
      {"LEFT", {S("abc"), L(2), L(9)}, S("ab")},  // arguments beyond the signature are ignored
      {"LEFT", {L(5), L(2)}, Fail(42)},
      {"LEFT", {N(), L(2)}, S("")},
      {"RIGHT", {S("abcdef"), L(2)}, S("ef")},
      {"RIGHT", {S("abc"), L(9)}, S("abc")},
      {"RIGHT", {S("abc"), L(-3)}, S("")},
      {"MID", {S("abcdef"), L(2), L(3)}, S("cde")},
      {"MID", {S("abcdef"), L(6), L(1)}, S("")},
      {"MID", {S("abcdef"), L(-1), L(3)}, S("")},
      {"MID", {S("abcdef"), L(1), L(-3)}, S("")},
      {"SUBSTR", {S("abcdef"), L(2), L(3)}, S("bcd")},
      {"SUBSTR", {S("abcdef"), L(0), L(2)}, S("ab")},
      {"SUBSTR", {S("abcdef"), L(7), L(2)}, S("")},
      {"SUBSTR", {S("abcdef"), L(2), D(2.9)}, S("bc")},
      {"SUBSTR", {S("abcdef"), L(2), N()}, S("bcdef")},
      {"SUBSTR", {S("abcdef"), L(2)}, Fail(42)},
      {"SUBS", {S("abcdef"), L(2)}, S("bcdef")},
      {"SUBS", {S("abcdef"), L(2), L(3)}, S("bcd")},
      {"SPACE", {L(3)}, S("   ")},
      {"SPACE", {L(-2)}, S("")},
      {"STRING", {L(3), L(65)}, S("AAA")},
      {"STRING", {L(2), S("xyz")}, S("xx")},
      {"STRING", {L(2), D(66.7)}, S("BB")},
      {"STRING", {L(2), N()}, S("  ")},
      {"STRING", {L(-4), S("x")}, S("")},
      {"REPLICATE", {S("ab"), L(3)}, S("ababab")},
      {"REPLICATE", {S("ab"), L(0)}, S("")},
      {"REPLICATE", {S("ab"), L(-3)}, S("")},
      {"REPLICATE", {S("abcdefgh"), L(32000)}, Fail(1)},  // more than object memory holds
      {"REPL", {S("x"), L(32000)}, S(std::string(32000, 'x'))},
      {"REPL", {S("abc"), L(30000)}, Fail(1)},
  });
}

TEST_F(Strings, CaseClassesAndTrimming) {
  expectCalls({
      {"UPPER", {S("abc Xyz 1")}, S("ABC XYZ 1")},
      {"UPPER", {S(std::string("a\0b", 3))}, S(std::string("A\0B", 3))},  // the whole length
      {"LOWER", {S("ABC xYZ [")}, S("abc xyz [")},
      {"LOWER", {N()}, S("")},
      {"HARDCR",
       {S("a\x8d"
          "b\x8d")},
       S("a\rb\r")},
      {"ISALPHA", {S("abc1"), L(3)}, L(1)},
      {"ISALPHA", {S("abc1"), L(4)}, L(0)},
      {"ISALPHA", {S("ab"), L(9)}, L(1)},
      {"ISALPHA", {S(""), L(1)}, L(0)},  // the first character is always examined
      {"ISALPHA", {S("1"), L(0)}, L(1)},
      {"ISALPHA", {S("_"), L(1)}, L(1)},  // 65-122 takes in the characters between Z and a
      {"ISDIGIT", {S("12a"), L(2)}, L(1)},
      {"ISDIGIT", {S("12a"), L(3)}, L(0)},
      {"ISLOWER", {S("abC"), L(2)}, L(1)},
      {"ISUPPER", {S("ABc"), L(3)}, L(0)},
      {"LTRIM", {S("  a b  ")}, S("a b  ")},
      {"RTRIM", {S("  a b  ")}, S("  a b")},
      {"ALLTRIM", {S("  a b  ")}, S("a b")},
      {"ALLTRIM", {S("   ")}, S("")},
      {"LJUST", {S("  ab")}, S("ab  ")},
      {"RJUST", {S("ab  ")}, S("  ab")},
      {"UNTRIM", {S("ab"), L(4)}, S("ab  ")},
      {"UNTRIM", {S("abcd"), L(2)}, S("ab")},
      {"UNTRIM", {S("abcd"), L(-2)}, S("")},
      {"TRIMPUNCT", {S("--Hi, there!!")}, S("Hi, there")},
  });
}

TEST_F(Strings, Padding) {
  expectCalls({
      {"PADR", {S("abc"), L(4), N()}, S("abc ")},
      {"PAD", {S("abc"), L(5), S("-")}, S("abc--")},
      {"PADR", {S("abcdef"), L(3), S("*")}, S("abc")},
      {"PADL", {S("ab"), L(4), S("0")}, S("00ab")},
      {"PADC", {S("ab"), L(5), S("*")}, S("*ab**")},
      {"PADC", {S("ab"), L(6), S("*")}, S("**ab**")},
      {"PADR", {S("ab"), L(-3), S("*")}, S("")},
      {"PADR", {S("ab"), L(0), S("*")}, S("")},
      {"PADR", {S("ab"), S("5"), S("*")}, S("a")},     // a text sizes the buffer by its length: 1
      {"PADR", {S("ab"), L(70000), S("*")}, Fail(1)},  // larger than object memory
  });
}

TEST_F(Strings, Searching) {
  expectCalls({
      {"AT", {S("cd"), S("abcdcd")}, L(3)},
      {"AT", {S("x"), S("abc")}, L(0)},
      {"AT", {S(""), S("abc")}, L(0)},
      {"RAT", {S("cd"), S("abcdcd")}, L(5)},
      {"RAT", {S("x"), S("abc")}, L(0)},
      {"RAT", {S(""), S("abc")}, L(4)},
      {"INSTR", {L(2), S("abcabc"), S("bc")}, L(4)},
      {"INSTR", {L(1), S("abcabc"), S("bc")}, L(1)},
      {"INSTR", {L(3), S("abcabc"), S("bc")}, L(0)},
      {"INSTR", {L(2), S("aaaa"), S("aa")}, L(2)},  // occurrences do not overlap
      {"INSTR", {L(-1), S("abc"), S("b")}, L(0)},
      {"ATI", {S("CD"), S("abcd")}, L(2)},
      {"ATI", {S("x"), S("abcd")}, L(-1)},
      {"ATLAST", {S("a"), S("banana")}, L(5)},
      {"ATLAST", {S("A"), S("banana")}, L(-1)},
      {"ATLASTI", {S("A"), S("banana")}, L(5)},
      {"ATLAST", {S(""), S("banana")}, L(-1)},
      {"ATNEXT", {S("a"), S("banana"), L(2)}, L(3)},
      {"ATNEXTI", {S("N"), S("banana"), L(2)}, L(4)},
      {"ATNEXT", {S("a"), S("banana"), L(9)}, L(-1)},
      {"ATDIFF", {S("abcd"), S("abxd")}, L(3)},
      {"ATDIFF", {S("abc"), S("abc")}, L(0)},
      {"ATDIFF", {S("ab"), S("abc")}, L(3)},
      {"TOKEN", {S("one, two,three"), S(", "), L(2)}, S("two")},
      {"TOKEN", {S("one two"), S(" "), L(3)}, S("")},
      {"TOKEN", {S("a b"), N(), L(2)}, S("b")},
      {"ATTOKEN", {S("one, two,three"), S(", "), L(3)}, L(9)},
      {"ATTOKEN", {S("one"), S(" "), L(2)}, L(-1)},
  });
}

TEST_F(Strings, TranslateAndStuff) {
  expectCalls({
      {"STRTRAN", {S("aaa"), S("a"), S("b"), L(1), L(0)}, S("baa")},
      {"STRTRAN", {S("abcabc"), S("b"), S("X"), L(0), L(2)}, S("aXcaXc")},
      {"STRTRAN", {S("abcabc"), S("b"), S("X"), L(0), L(3)}, S("abcaXc")},
      {"STRTRAN", {S("abcabc"), S("b"), N(), L(0), L(0)}, S("acac")},
      {"STRTRAN", {S("abc"), S(""), S("X"), L(0), L(0)}, S("abc")},
      {"STRTRAN", {S("abc"), S("b"), S("X"), L(0), L(10)}, S("abc")},
      {"STRTRAN", {S("abab"), S("ab"), S("abab"), L(0), L(1)}, S("abababab")},
      {"STRTRAN", {S("abc"), S("b"), S("X"), L(-1), L(0)}, S("abc")},
      {"STRTRAN", {S(std::string(300, 'a')), S("a"), S(std::string(300, 'b')), L(0), L(0)}, Fail(1)},
      {"STUFF", {S("abcdef"), L(3), L(2), S("XY")}, S("abXYef")},
      {"STUFF", {S("abcdef"), L(1), L(0), S("X")}, S("Xabcdef")},
      {"STUFF", {S("abcdef"), L(5), L(9), S("X")}, S("abcdX")},
      {"STUFF", {S("abc"), L(9), L(1), S("X")}, S("abcX")},
      {"STUFF", {S("abc"), L(2), L(-5), S("X")}, S("aXbc")},
  });
}

}  // namespace
}  // namespace script::testing
