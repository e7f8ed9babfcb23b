// The statement executor and script functions: defining compiled units as symbols with a
// FunctionRecord, merging compiled expressions into a unit's code, calling a unit with its
// arguments on the value stack, running its ProcCode, and releasing a task's units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "script/engine.h"

namespace script {

// One entry of a unit's local-name list (kinds: LocalKind of variables.h).
struct LocalEntry {
  uint8_t kind = kLocalUndeclared;
  std::string name;        // upper case
  bool inherited = false;  // copied from the module-level list
  bool used = false;
};
using LocalList = std::vector<LocalEntry>;
inline constexpr size_t kMaxUnitLocals = 256;

// Installs the executor as the engine's way of calling script units. Result 1.
int InitCompilerBuffers(Engine& engine);
// Frees the record of every script unit and releases its slot (at exit, before FreeEngine).
void FreeSymbolsAndBuffers(Engine& engine);

// Defines a compiled unit: `code` is the finished ProcCode, `locals` its local-name list.
// 1, or 0 with error 21 (a visible unit of that name exists) or 1 (no memory or no slot).
// A forward reference of the same owner becomes the unit in place; any other visible symbol
// of the name (a built-in, an alias) stays as it is and the unit gets a slot of its own,
// which calls compiled by the same owner are redirected to (RedirectOwnerCalls).
[[nodiscard]] int DefineScriptFunction(Engine& engine, const char* moduleName, std::string_view name,
                                       base::ConstBytes code, uint8_t parameterCount, bool isPrivate,
                                       uint16_t line, uint32_t owner, const LocalList& locals);

// Points every symbol reference in the units of `owner` that names a built-in or alias which
// a unit of that owner shadows at the unit instead. Returns how many references changed.
int RedirectOwnerCalls(Engine& engine, uint32_t owner);

// Merges one compiled expression (a whole ExprCode block) into the unit's code: its locals
// are mapped to the unit's list (appended as undeclared when new) and renumbered, then
// {u16 length, code} is appended. 1, or 0 with error 1 (too many locals, code too long).
[[nodiscard]] int AppendCodeBlock(Engine& engine, std::vector<std::byte>& code, LocalList& locals,
                                  base::ConstBytes exprBlock);
// Renumbers the op-0 locals of an op stream (has-symbols byte first) through `remap`.
// False when the stream does not decode or an index lies beyond the table.
[[nodiscard]] bool RemapLocalRefs(base::Bytes code, std::span<const uint16_t> remap);

// Calls unit `slot` with `argumentCount` arguments on the stack (argument 1 on top, NIL
// pushed for missing parameters). 1 with the result in engine.result, or 0 with the error
// set. The stack top is the same on return as on entry.
[[nodiscard]] int CallScriptFunction(Engine& engine, uint16_t slot, uint16_t argumentCount);
// Runs a unit's statements on a frame already built. 1 after a RETURN, 0 on error or when
// the task is ending.
[[nodiscard]] int RunStatements(Engine& engine, const char* moduleName, uint16_t slot, std::byte* procCode,
                                const std::byte* localNames, uint16_t frameBase);

// Compiles `text` (modified in place) under `moduleName` with unit MAIN, markers on,
// private by default, owner = the running task, and calls MAIN with no arguments. The result
// of the call (1, or 0 with the error set), or -1 when compilation failed. A text that
// defines no MAIN succeeds without running anything.
int CompileAndRunMain(Engine& engine, const char* moduleName, char* text);

// Every in-use slot named `name` (ignoring case) that `owner` sees, in slot order.
[[nodiscard]] std::vector<uint16_t> VisibleSymbols(const Engine& engine, std::string_view name,
                                                   uint32_t owner);

// The slot of the unit `name` defined by exactly `owner` (not a shared one), or 0.
[[nodiscard]] uint16_t FindOwnUnit(Engine& engine, std::string_view name, uint32_t owner);

// The ProcCode of the n-th (from 1, in slot order) unit of `owner` whose module name equals
// `moduleName` ignoring case, or null.
[[nodiscard]] const std::byte* FindModuleFunction(Engine& engine, uint32_t owner, const char* moduleName,
                                                  int n);

// Releases every non-built-in symbol of exactly `owner` (units, forward references) and the
// records of its units. Returns how many slots were released.
int ReleaseOwnerSymbols(Engine& engine, uint32_t owner);

// Whether a CASE value matches the switch value (same type; equal integers, doubles or bytes).
[[nodiscard]] bool CaseMatches(const ValueCell& caseValue, const ValueCell& switchValue);

}  // namespace script
