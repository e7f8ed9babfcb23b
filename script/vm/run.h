// The run entry: compiling and running a whole text or file as the unit MAIN with arguments,
// and evaluating one expression. qsc, the statement tests and later the shell start scripts
// through here.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "script/engine.h"

namespace script {

// How a run ended. The script's own error (code and line) is in the engine.
enum class RunStatus : int8_t {
  Done = 1,               // compiled, and MAIN (if any) returned
  Failed = 0,             // MAIN ended with a script error
  CompileFailed = -1,     // the text did not compile (units before the error stay defined)
  TooManyArguments = -2,  // more arguments than half the value stack
  Unreadable = -3,        // the file could not be read (nothing compiled)
};

// Compiles `text` (modified in place; NUL bytes inside it are refused) under `moduleName`
// (kept: it must outlive the units) with unit MAIN, line markers on, private by default,
// owned by the running task, then calls MAIN with `arguments` as strings (argument 1 first).
// A text that defines no MAIN compiles and runs nothing. The stack depth is restored.
[[nodiscard]] RunStatus RunScriptText(Engine& engine, const char* moduleName, std::string& text,
                                      std::span<const char* const> arguments = {});

// The whole host file `path` into `bytes`; false for a directory or a file that cannot be
// opened or read. Plain stdio: a stream would pull the C++ locale machinery into qsc.
[[nodiscard]] bool ReadHostFile(const std::string& path, std::string& bytes);

// Reads the host file `path` and runs it as RunScriptText does, under its file name as the
// module name (kept in Engine::moduleNames).
[[nodiscard]] RunStatus RunScriptFile(Engine& engine, const std::string& path,
                                      std::span<const char* const> arguments = {});

// RunScriptText without arguments on a NUL-terminated text: 1, 0 or -1 as Done, Failed and
// CompileFailed.
int CompileAndRunMain(Engine& engine, const char* moduleName, char* text);

// Compiles and runs a text typed into the expression window: assignment allowed, symbols
// owned by the running task, each local a fresh temporary of this evaluation (a name that is
// a field of the current work area reads that field). An empty text gives NIL and 1.
[[nodiscard]] int EvalExpressionText(Engine& engine, std::string_view text);

// Runs a compiled ExprCode block with each of its locals a fresh temporary whose binding is
// decided at first use (a name of a field of the current work area reads that field), as
// code of `codeOwner` (whose units it may call beside the global ones). 1 with the value in
// engine.result, or 0 with the error set; the stack depth is restored.
[[nodiscard]] int RunWithFreshLocals(Engine& engine, const std::byte* block, size_t size, uint32_t codeOwner);

}  // namespace script
