// The shell's two registration tables: every built-in the shell adds to the engine's own
// vocabulary (table 2, then table 1), by name and signature, with the routine that
// implements it and its calling convention. A row whose routine is not part of the program
// yet is registered all the same, on one shared routine that raises a script error naming
// the built-in, so a script never reaches a missing routine and never reads a silent 0.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "script/registry.h"

namespace shell {

struct ShellBuiltinRow {
  std::string_view name;
  std::string_view signature;
  script::BuiltinRoutine routine = nullptr;
  // Set for a bound routine: checks its C++ types against the signature (RoutineRow).
  bool (*fits)(std::string_view signature) = nullptr;
  script::CallConvention convention = script::CallConvention::Program;
  // False while the row runs the shared not-available routine.
  bool bound = false;
};

// The rows in registration order.
[[nodiscard]] std::span<const ShellBuiltinRow> BuiltinTable1();
[[nodiscard]] std::span<const ShellBuiltinRow> BuiltinTable2();

// Registers table 1. 1 when every row was registered (a row that fails is left out and
// the others still registered).
int RegisterBuiltins1(script::Engine& engine);
// Registers table 2 and then table 1, after the engine's own built-ins. 1 when every row
// of both was registered.
int RegisterBuiltins2(script::Engine& engine);

// The shared routine of every row not bound yet: error 17 (unsupported feature) on the
// current line, and NotAvailableText(name) written to the script's output and to the
// audit log as an error. The result is 0, or an empty text for a "C" result.
script::RoutineResult BuiltinNotAvailable(script::Engine& engine, std::string_view name, char resultLetter);
[[nodiscard]] std::string NotAvailableText(std::string_view name);

}  // namespace shell
