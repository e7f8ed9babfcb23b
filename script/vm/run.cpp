// The run entry: compile, find MAIN, push the arguments and call it.
#include "script/vm/run.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "script/compiler/compile.h"
#include "script/compiler/expr.h"
#include "script/units.h"
#include "script/vm/exec.h"
#include "script/vm/vm.h"

namespace script {
namespace {

RunStatus compileAndCall(Engine& engine, const char* moduleName, char* text, size_t length,
                         std::span<const char* const> arguments) {
  ClearScriptError(engine);
  const uint32_t owner = engine.runningTaskId;
  if (CompileScript(engine, moduleName, text, length, "MAIN", kCompileLineMarkers, true, owner) < 0)
    return RunStatus::CompileFailed;
  const uint16_t slot = FindOwnUnit(engine, "MAIN", owner);
  if (slot == 0) {
    engine.result = NilValue();
    return RunStatus::Done;
  }
  if (arguments.size() > kValueStackCells / 2) return RunStatus::TooManyArguments;
  const uint16_t depth = engine.depth;
  // Pushed last first, so that argument 1 is on top.
  for (size_t i = arguments.size(); i-- > 0;) (void)PushValue(engine, ConstStringValue(arguments[i]));
  const int ok = CallScriptFunction(engine, slot, static_cast<uint16_t>(arguments.size()));
  engine.depth = depth;
  return ok ? RunStatus::Done : RunStatus::Failed;
}

}  // namespace

RunStatus RunScriptText(Engine& engine, const char* moduleName, std::string& text,
                        std::span<const char* const> arguments) {
  return compileAndCall(engine, moduleName, text.data(), text.size(), arguments);
}

bool ReadHostFile(const std::string& path, std::string& bytes) {
  // A directory opens as a file on Linux, but reading it fails: it is refused first.
  std::error_code kind;
  if (std::filesystem::is_directory(path, kind)) return false;
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return false;
  bytes.clear();
  char chunk[8192];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) bytes.append(chunk, got);
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  return !failed;
}

RunStatus RunScriptFile(Engine& engine, const std::string& path, std::span<const char* const> arguments) {
  std::string text;
  if (!ReadHostFile(path, text)) return RunStatus::Unreadable;
  engine.moduleNames.push_back(std::filesystem::path(path).filename().string());
  return RunScriptText(engine, engine.moduleNames.back().c_str(), text, arguments);
}

int CompileAndRunMain(Engine& engine, const char* moduleName, char* text) {
  const RunStatus status = compileAndCall(engine, moduleName, text, std::strlen(text), {});
  return status == RunStatus::Done ? 1 : status == RunStatus::Failed ? 0 : -1;
}

int RunWithFreshLocals(Engine& engine, const std::byte* block, size_t size, uint32_t codeOwner) {
  uint16_t base = engine.depth;
  uint16_t locals = ExprCodeLocalCount(block);
  if (base + locals > kValueStackCells) {
    SetScriptError(engine, ScriptError::OutOfMemory);
    return 0;
  }
  // Each name is a temporary of this evaluation; binding is decided on first use, so a
  // name of a field of the current work area reads that field.
  for (uint16_t i = 0; i < locals; ++i) {
    ValueCell local;
    local.binding = kBindingUnknown;
    engine.stack[engine.depth++] = local;
  }
  const uint32_t callerOwner = engine.codeOwner;
  engine.codeOwner = codeOwner;
  int ok = RunExprCode(engine, block, size, base);
  engine.codeOwner = callerOwner;
  engine.depth = base;
  return ok;
}

int EvalExpressionText(Engine& engine, std::string_view text) {
  std::string source(text);
  const char* cursor = source.c_str();
  while (*cursor == ' ' || *cursor == '\t') ++cursor;
  if (*cursor == '\0') {
    engine.result = NilValue();
    return 1;
  }
  CompiledExpr compiled = compileExpression(engine, cursor, AssignMode::Allowed, engine.runningTaskId);
  if (!compiled.ok()) return 0;
  return RunWithFreshLocals(engine, compiled.block.data(), compiled.block.size(), engine.runningTaskId);
}

}  // namespace script
