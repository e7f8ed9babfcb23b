// The engine context: the script engine's own state (the error code and line, the name
// table, object memory, variables and the running task's registers), so the engine builds
// and runs without the shell. Every engine routine takes it by reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/errors.h"
#include "script/objmem.h"
#include "script/optable.h"
#include "script/registry.h"
#include "script/symbols.h"
#include "script/value.h"
#include "script/variables.h"

namespace script {

class WorkAreaSelector;  // vm.h

// The collector's view of a task that is not running: its stack and saved registers.
// The task table keeps one per suspended task in Engine::suspendedTasks.
struct TaskRoots {
  ValueCell* stack = nullptr;  // kValueStackCells cells
  uint16_t depth = 0;
  ValueCell savedResult;
  ValueCell savedSwitch;
};

// Receives every piece of text the output built-ins write (PRINT and the like), byte for
// byte as a task's text window would: standard output for qsc, a string in tests.
using OutputSink = void (*)(void* context, std::string_view text);

struct Engine {
  // Last script error raised and the source line it was raised on (0 = none).
  uint16_t errorCode = 0;
  uint16_t errorLine = 0;
  // The running task's copy of its last status (the task table keeps it per task).
  uint16_t lastStatus = 0;
  // Id of the running task: the owner of the symbols and STATIC variables it defines.
  uint32_t runningTaskId = 0;

  // Operator table selected by the last compilation or #TABLE (program-wide; 1 at start-up).
  OperatorTableId operatorTable = OperatorTableId::CLike;

  NameTable names;
  GlobalVarTable globals;
  ObjectMemory memory;

  // Registers of the running task: its value stack, depth, result and switch value.
  ValueCell* stack = nullptr;
  uint16_t depth = 0;
  ValueCell result;
  ValueCell switchValue;
  // Every other live task; the collector finds their roots here.
  std::vector<TaskRoots*> suspendedTasks;

  // Position registers of the running task, set by the statement executor at every line
  // marker, and its count of script calls in progress.
  const char* positionModule = nullptr;
  const std::byte* positionCode = nullptr;
  uint16_t positionOffset = 0;
  uint16_t positionLine = 0;
  uint16_t callDepth = 0;
  // Owner of the code running now (the unit's, or the task that made the code block): a
  // call from it reaches only units of this owner or global ones, so a block that outlived
  // its task never calls another task's unit through a reused slot.
  uint32_t codeOwner = 0;
  // Set while the running task is being ended: a built-in that returns then fails its call,
  // so nothing more of the statement runs.
  bool taskEnding = false;
  // Called at every switch point of running statements (line markers, backward jumps): the
  // task scheduler's SwitchTask. 0 means the running task is ending and must stop. Null: no
  // other task runs.
  int (*switchTask)(Engine& engine) = nullptr;

  // Runs every unit from its ProcCode bytes, never from a decoded form (the reference path
  // that the differential tests compare the decoded one with).
  bool referencePath = false;

  // Records of every registered built-in (never freed before exit).
  std::vector<std::unique_ptr<BuiltinRecord>> builtins;

  // Work-area fields for locals bound by name; null when no database layer is present.
  FieldAccess* fields = nullptr;
  // Work-area selection for `->` and field references (vm.h); null when absent.
  WorkAreaSelector* areas = nullptr;
  // The database layer behind `fields` and `areas` when one is installed (script/db), and
  // its closing routine: FreeEngine calls it first, while the layer and the rest of the
  // engine are whole, since closing tables may still evaluate index keys.
  std::shared_ptr<void> database;
  void (*closeDatabase)(Engine& engine) = nullptr;

  // Where output built-ins write; null drops the text.
  OutputSink output = nullptr;
  void* outputContext = nullptr;
  // Module names of texts run through the run entry (run.h); units point at them.
  std::deque<std::string> moduleNames;

  // Scratch cells handed out where a cell must be returned but none exists (an inert local,
  // a missing argument); reset to NIL at each use.
  ValueCell scratch;
  // The stack used when no task table has installed one (task 0 of a bare engine).
  std::unique_ptr<ValueCell[]> ownStack;
};

// Records `code` as the current script error (and as the running task's last status).
inline void SetScriptError(Engine& engine, ScriptError code) {
  engine.errorCode = static_cast<uint16_t>(code);
  engine.lastStatus = engine.errorCode;
}
// As SetScriptError, with the source line the error belongs to.
inline void SetScriptError(Engine& engine, ScriptError code, uint16_t line) {
  SetScriptError(engine, code);
  engine.errorLine = line;
}
inline void ClearScriptError(Engine& engine) {
  engine.errorCode = 0;
  engine.errorLine = 0;
}

// Hands `text` to the engine's output sink.
inline void WriteOutput(Engine& engine, std::string_view text) {
  if (engine.output != nullptr) engine.output(engine.outputContext, text);
}

// Brings up a bare engine: name table of `nameCapacity` slots, variables, object memory and
// a value stack of its own for the running task. 1, or 0 (everything freed) when memory is short.
[[nodiscard]] int InitEngine(Engine& engine, uint16_t nameCapacity = 4000);
// Frees what InitEngine made, in the exit order: variables, object memory, name table.
void FreeEngine(Engine& engine);

// Pushes a copy of the 24 bytes of `value` on the running stack; 0 with error 1 when full.
int PushValue(Engine& engine, const ValueCell& value);

}  // namespace script
