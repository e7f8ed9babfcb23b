// The engine context: the script engine's own state (the error code and line, the name
// table, and as later pieces arrive object memory, variables and the task table), so the
// engine builds and runs without the shell. Every engine routine takes it by reference.
#pragma once

#include <cstdint>

#include "script/errors.h"
#include "script/symbols.h"

namespace script {

struct Engine {
  // Last script error raised and the source line it was raised on (0 = none).
  uint16_t errorCode = 0;
  uint16_t errorLine = 0;
  // The running task's copy of its last status (the task table keeps it per task).
  uint16_t lastStatus = 0;
  // Id of the running task: the owner of the symbols and STATIC variables it defines.
  uint32_t runningTaskId = 0;

  NameTable names;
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

}  // namespace script
