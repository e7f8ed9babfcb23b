// String built-ins: cutting, repeating, case, character classes, padding, searching,
// translating and stuffing (the program's own), and the rows bound to the function
// library's text routines. Negative counts and widths give "" rather than an error.
#include "script/builtins/strings.h"

#include <string>

#include "funcky/text.h"
#include "script/builtins/support.h"
#include "script/objmem.h"
#include "script/variables.h"

namespace script {
namespace {

using namespace builtins;

constexpr size_t kReplLimit = 65520;  // longest REPL result before it fails with error 1

size_t countOf(int32_t n) {
  return n < 0 ? 0 : static_cast<size_t>(n);
}

char fillOf(const MachineArg& arg) {
  const std::string_view fill = ArgText(arg);
  return fill.empty() ? ' ' : fill[0];
}

// s repeated n times; null (error 1) when longer than `limit`.
RoutineResult repeat(std::string_view text, int32_t n, size_t limit) {
  const size_t times = countOf(n);
  if (!text.empty() && times > limit / text.size()) return {};
  std::string out;
  out.reserve(text.size() * times);
  for (size_t i = 0; i < times; ++i) out.append(text);
  return TextResult(out);
}

// 1 when each of the first n bytes (at least the first, stopping at the end) is in [low, high].
RoutineResult inRange(const BuiltinFrame& f, unsigned char low, unsigned char high) {
  const std::string_view text = ArgText(f.args[0]);
  const int32_t n = f.args[1].integer;
  if (n <= 0) return IntegerResult(1);
  for (size_t i = 0; i == 0 || (i < static_cast<size_t>(n) && i < text.size()); ++i) {
    const auto c = static_cast<unsigned char>(i < text.size() ? text[i] : '\0');
    if (c < low || c > high) return IntegerResult(0);
  }
  return IntegerResult(1);
}

RoutineResult Left(BuiltinFrame& f) {  // "CCI" (s, n)
  return TextResult(ArgText(f.args[0]).substr(0, countOf(f.args[1].integer)));
}

RoutineResult Right(BuiltinFrame& f) {  // "CCI" (s, n)
  const std::string_view text = ArgText(f.args[0]);
  const size_t n = countOf(f.args[1].integer);
  return TextResult(n >= text.size() ? text : text.substr(text.size() - n));
}

RoutineResult Mid(BuiltinFrame& f) {  // "CCII" (s, start from 0, length)
  const std::string_view text = ArgText(f.args[0]);
  const int32_t start = f.args[1].integer;
  if (start < 0 || static_cast<size_t>(start) >= text.size()) return TextResult("");
  return TextResult(text.substr(static_cast<size_t>(start), countOf(f.args[2].integer)));
}

// "CCII" and "CCI*": (s, start from 1 [, length]). The length is read from the third
// argument itself, so that both signatures share the routine; a third argument that is
// not a number means "to the end".
RoutineResult Substring(BuiltinFrame& f) {
  const std::string_view text = ArgText(f.args[0]);
  const size_t start = f.args[1].integer < 1 ? 0 : static_cast<size_t>(f.args[1].integer) - 1;
  if (start >= text.size()) return TextResult("");
  size_t length = std::string_view::npos;
  if (f.argumentCount >= 3) {
    const ValueCell& third = *GetArgument(f.engine, 3);
    if (BaseType(third) == kTypeLong) length = countOf(third.payload.integer);
    if (BaseType(third) == kTypeDouble)
      length = third.payload.real < 0
                   ? 0
                   : static_cast<size_t>(third.payload.real < 1e9 ? third.payload.real : 1e9);
  }
  return TextResult(text.substr(start, length));
}

RoutineResult Spaces(BuiltinFrame& f) {  // "CI"
  return TextResult(std::string(countOf(f.args[0].integer), ' '));
}

// "CIV": (n, c) n copies of a character given by code, by its first character or truncated.
RoutineResult Repeated(BuiltinFrame& f) {
  const ValueCell& c = *GetArgument(f.engine, 2);
  char ch = ' ';
  if (BaseType(c) == kTypeLong) ch = static_cast<char>(c.payload.integer);
  if (BaseType(c) == kTypeString && c.length > 0) ch = c.payload.text[0];
  if (BaseType(c) == kTypeDouble && c.payload.real > -1e9 && c.payload.real < 1e9)
    ch = static_cast<char>(static_cast<int32_t>(c.payload.real));
  return TextResult(std::string(countOf(f.args[0].integer), ch));
}

RoutineResult Replicate(BuiltinFrame& f) {  // "CCI": longer than object memory holds: error 1
  return repeat(ArgText(f.args[0]), f.args[1].integer, kHalfSpaceBytes - 1);
}
RoutineResult ReplicateLimited(BuiltinFrame& f) {  // "CCI": longer than 65520: error 1
  return repeat(ArgText(f.args[0]), f.args[1].integer, kReplLimit);
}

// "%b2C%b1": the result is the buffer sized by the argument.
RoutineResult Lower(BuiltinFrame& f) {
  return BufferResult(f.args[1], funcky::textLower(ArgText(f.args[0])));
}
RoutineResult Upper(BuiltinFrame& f) {
  return BufferResult(f.args[1], funcky::textUpper(ArgText(f.args[0])));
}
RoutineResult HardReturns(BuiltinFrame& f) {
  std::string text(ArgText(f.args[0]));
  for (char& c : text)
    if (static_cast<unsigned char>(c) == 0x8D) c = '\r';
  return BufferResult(f.args[1], text);
}

RoutineResult IsAlpha(BuiltinFrame& f) {  // "ICI" (s, n)
  return inRange(f, 65, 122);
}
RoutineResult IsDigit(BuiltinFrame& f) {
  return inRange(f, 48, 57);
}
RoutineResult IsLower(BuiltinFrame& f) {
  return inRange(f, 97, 122);
}
RoutineResult IsUpper(BuiltinFrame& f) {
  return inRange(f, 65, 90);
}

// "%bS4CIC%b2": (s, width, fill) into a buffer of `width` bytes.
RoutineResult PadRight(BuiltinFrame& f) {
  return BufferResult(f.args[3],
                      funcky::padRight(ArgText(f.args[0]), countOf(f.args[1].integer), fillOf(f.args[2])));
}
RoutineResult PadLeft(BuiltinFrame& f) {
  return BufferResult(f.args[3],
                      funcky::padLeft(ArgText(f.args[0]), countOf(f.args[1].integer), fillOf(f.args[2])));
}
RoutineResult PadCenter(BuiltinFrame& f) {
  return BufferResult(f.args[3],
                      funcky::padCenter(ArgText(f.args[0]), countOf(f.args[1].integer), fillOf(f.args[2])));
}

RoutineResult LastAt(BuiltinFrame& f) {  // "ICC" (sub, s): from 1; "" gives length + 1
  const std::string_view sub = ArgText(f.args[0]);
  const std::string_view text = ArgText(f.args[1]);
  if (sub.empty()) return IntegerResult(static_cast<int32_t>(text.size()) + 1);
  const size_t at = text.rfind(sub);
  return IntegerResult(at == std::string_view::npos ? 0 : static_cast<int32_t>(at) + 1);
}

RoutineResult At(BuiltinFrame& f) {  // "ICC" (sub, s): from 1, 0 when absent or sub is ""
  const int offset = funcky::findText(ArgText(f.args[0]), ArgText(f.args[1]), funcky::CaseRule::Exact);
  return IntegerResult(offset + 1);
}

// "IICC" (n, s, sub): offset from 0 of the n-th occurrence (occurrences do not overlap); 0
// when there is none.
RoutineResult InString(BuiltinFrame& f) {
  const int32_t n = f.args[0].integer;
  const std::string_view text = ArgText(f.args[1]);
  const std::string_view sub = ArgText(f.args[2]);
  if (n < 1 || sub.empty()) return IntegerResult(0);
  size_t at = 0;
  for (int32_t k = 1;; ++k) {
    at = text.find(sub, at);
    if (at == std::string_view::npos) return IntegerResult(0);
    if (k == n) return IntegerResult(static_cast<int32_t>(at));
    at += sub.size();
  }
}

// "CCCCII" (s, find, replace, count, start): the occurrences of find from position start
// on replaced (at most count of them when count is not 0; a negative count replaces none).
RoutineResult Translate(BuiltinFrame& f) {
  const std::string_view text = ArgText(f.args[0]);
  const std::string_view find = ArgText(f.args[1]);
  const std::string_view replace = ArgText(f.args[2]);
  const int32_t count = f.args[3].integer;
  const int32_t start = f.args[4].integer;
  if (find.empty() || count < 0) return TextResult(text);
  size_t at = start > 1 ? static_cast<size_t>(start) - 1 : 0;
  if (at >= text.size()) return TextResult(text);
  std::string out(text.substr(0, at));
  for (int32_t done = 0; count == 0 || done < count; ++done) {
    const size_t hit = text.find(find, at);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(at, hit - at)).append(replace);
    if (out.size() >= kHalfSpaceBytes) return {};
    at = hit + find.size();
  }
  out.append(text.substr(at));
  return TextResult(out);
}

// "CCIIC" (s, start, delete, insert).
RoutineResult Stuff(BuiltinFrame& f) {
  const std::string_view text = ArgText(f.args[0]);
  const size_t start = f.args[1].integer < 1 ? 0 : static_cast<size_t>(f.args[1].integer) - 1;
  const size_t removed = countOf(f.args[2].integer);
  std::string out(text.substr(0, start));
  out.append(ArgText(f.args[3]));
  if (start < text.size() && removed < text.size() - start) out.append(text.substr(start + removed));
  return TextResult(out);
}

// Rows of the function library's text routines.
RoutineResult TrimLeft(BuiltinFrame& f) {  // "%bS2C%b1"
  return BufferResult(f.args[1], funcky::trimLeft(ArgText(f.args[0])));
}
RoutineResult TrimRight(BuiltinFrame& f) {
  return BufferResult(f.args[1], funcky::trimRight(ArgText(f.args[0])));
}
RoutineResult TrimBoth(BuiltinFrame& f) {
  return BufferResult(f.args[1], funcky::trimBoth(ArgText(f.args[0])));
}
RoutineResult JustifyLeft(BuiltinFrame& f) {
  return BufferResult(f.args[1], funcky::justifyLeft(ArgText(f.args[0])));
}
RoutineResult JustifyRight(BuiltinFrame& f) {
  return BufferResult(f.args[1], funcky::justifyRight(ArgText(f.args[0])));
}
RoutineResult TrimPunct(BuiltinFrame& f) {
  return BufferResult(f.args[1], funcky::trimPunct(ArgText(f.args[0])));
}
RoutineResult Untrim(BuiltinFrame& f) {  // "%bS3CI%b2" (s, n)
  return BufferResult(f.args[2], funcky::untrim(ArgText(f.args[0]), countOf(f.args[1].integer)));
}

RoutineResult AtIgnoringCase(BuiltinFrame& f) {  // "ICC" (sub, s): from 0, -1 absent
  return IntegerResult(funcky::findText(ArgText(f.args[0]), ArgText(f.args[1]), funcky::CaseRule::Ignore));
}

RoutineResult lastByte(const BuiltinFrame& f, funcky::CaseRule rule) {
  const std::string_view c = ArgText(f.args[0]);
  return IntegerResult(c.empty() ? -1 : funcky::findLastByte(c[0], ArgText(f.args[1]), rule));
}
RoutineResult nthByte(const BuiltinFrame& f, funcky::CaseRule rule) {
  const std::string_view c = ArgText(f.args[0]);
  return IntegerResult(c.empty() ? -1
                                 : funcky::findNthByte(c[0], ArgText(f.args[1]), f.args[2].integer, rule));
}

RoutineResult AtLast(BuiltinFrame& f) {  // "ICC" (c, s)
  return lastByte(f, funcky::CaseRule::Exact);
}
RoutineResult AtLastIgnoringCase(BuiltinFrame& f) {
  return lastByte(f, funcky::CaseRule::Ignore);
}
RoutineResult AtNext(BuiltinFrame& f) {  // "ICCI" (c, s, n)
  return nthByte(f, funcky::CaseRule::Exact);
}
RoutineResult AtNextIgnoringCase(BuiltinFrame& f) {
  return nthByte(f, funcky::CaseRule::Ignore);
}
RoutineResult AtDifference(BuiltinFrame& f) {  // "UCC" (a, b)
  return IntegerResult(funcky::firstDifference(ArgText(f.args[0]), ArgText(f.args[1])));
}
RoutineResult Token(BuiltinFrame& f) {  // "%bS4CCI%b1" (s, delimiters, n)
  return BufferResult(f.args[3], funcky::token(ArgText(f.args[0]), ArgText(f.args[1]), f.args[2].integer));
}
RoutineResult AtToken(BuiltinFrame& f) {  // "ICCI" (s, delimiters, n)
  return IntegerResult(funcky::tokenOffset(ArgText(f.args[0]), ArgText(f.args[1]), f.args[2].integer));
}

}  // namespace

const BuiltinRow kStringBuiltins[40] = {
    {"LTRIM", "%bS2C%b1", TrimLeft},
    {"RTRIM", "%bS2C%b1", TrimRight},
    {"ALLTRIM", "%bS2C%b1", TrimBoth},
    {"UNTRIM", "%bS3CI%b2", Untrim},
    {"RJUST", "%bS2C%b1", JustifyRight},
    {"LJUST", "%bS2C%b1", JustifyLeft},
    {"LEFT", "CCI", Left},
    {"RIGHT", "CCI", Right},
    {"MID", "CCII", Mid},
    {"SPACE", "CI", Spaces},
    {"STRING", "CIV", Repeated},
    {"INSTR", "IICC", InString},
    {"AT", "ICC", At},
    {"ATDIFF", "UCC", AtDifference},
    {"ATI", "ICC", AtIgnoringCase},
    {"ATLAST", "ICC", AtLast},
    {"ATLASTI", "ICC", AtLastIgnoringCase},
    {"ATNEXT", "ICCI", AtNext},
    {"ATNEXTI", "ICCI", AtNextIgnoringCase},
    {"ATTOKEN", "ICCI", AtToken},
    {"TOKEN", "%bS4CCI%b1", Token},
    {"TRIMPUNCT", "%bS2C%b1", TrimPunct},
    {"UPPER", "%b2C%b1", Upper},
    {"HARDCR", "%b2C%b1", HardReturns},
    {"ISALPHA", "ICI", IsAlpha},
    {"ISDIGIT", "ICI", IsDigit},
    {"ISLOWER", "ICI", IsLower},
    {"ISUPPER", "ICI", IsUpper},
    {"LOWER", "%b2C%b1", Lower},
    {"PADC", "%bS4CIC%b2", PadCenter},
    {"PADR", "%bS4CIC%b2", PadRight},
    {"PAD", "%bS4CIC%b2", PadRight},
    {"PADL", "%bS4CIC%b2", PadLeft},
    {"RAT", "ICC", LastAt},
    {"REPLICATE", "CCI", Replicate},
    {"STRTRAN", "CCCCII", Translate},
    {"STUFF", "CCIIC", Stuff},
    {"SUBSTR", "CCII", Substring},
    {"SUBS", "CCI*", Substring},
    {"REPL", "CCI", ReplicateLimited},
};

}  // namespace script
