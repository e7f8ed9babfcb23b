// Bringing a bare engine up and down, and the running stack's push.
#include "script/engine.h"

#include <new>

namespace script {

int InitEngine(Engine& engine, uint16_t nameCapacity) {
  engine.ownStack.reset(new (std::nothrow) ValueCell[kValueStackCells]);
  if (!engine.ownStack || !InitNameTable(engine.names, nameCapacity) || !InitGlobalVars(engine) ||
      !InitObjectMemory(engine)) {
    FreeEngine(engine);
    return 0;
  }
  engine.stack = engine.ownStack.get();
  engine.depth = 0;
  engine.result = NilValue();
  engine.switchValue = NilValue();
  return 1;
}

void FreeEngine(Engine& engine) {
  if (engine.closeDatabase) engine.closeDatabase(engine);
  engine.closeDatabase = nullptr;
  engine.database.reset();
  engine.fields = nullptr;
  engine.areas = nullptr;
  FreeGlobalVars(engine);
  FreeObjectMemory(engine);
  FreeNameTable(engine.names);
  engine.stack = nullptr;
  engine.depth = 0;
  engine.ownStack.reset();
  engine.suspendedTasks.clear();
  engine.builtins.clear();
}

int PushValue(Engine& engine, const ValueCell& value) {
  if (!engine.stack || engine.depth >= kValueStackCells) {
    SetScriptError(engine, ScriptError::OutOfMemory);
    return 0;
  }
  engine.stack[engine.depth++] = value;
  return 1;
}

}  // namespace script
