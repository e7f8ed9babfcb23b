// Shared pieces of the core built-ins: result helpers, argument texts and the drive
// argument rule.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "script/engine.h"
#include "script/registry.h"

namespace script::builtins {

inline RoutineResult IntegerResult(int32_t value) {
  RoutineResult r;
  r.integer = value;
  return r;
}
inline RoutineResult RealResult(double value) {
  RoutineResult r;
  r.real = value;
  return r;
}
// A `C` result: a heap copy of the text (null, which the registry reports as error 1, when
// memory is short).
RoutineResult TextResult(std::string_view text);
// Writes `text` (cut to the buffer's size) and a NUL into a buffer argument; for results
// read from a buffer item.
RoutineResult BufferResult(const MachineArg& buffer, std::string_view text);
// For `*` results: a string in object memory as the result register. 0 with error 1.
int SetStringResult(Engine& engine, std::string text);

// The text of a C or O argument with its length.
inline std::string_view ArgText(const MachineArg& arg) {
  return arg.text ? std::string_view(arg.text, arg.size) : std::string_view();
}
// The text of a value cell when it is a string, else "".
std::string_view CellText(const ValueCell& cell);

// A drive argument: a number n (long or double, truncated) is drive A + n, a string a
// drive specification; no argument the current drive. False for any other value or for
// more than one argument.
bool DriveArgument(Engine& engine, uint16_t argumentCount, int& drive);

}  // namespace script::builtins
