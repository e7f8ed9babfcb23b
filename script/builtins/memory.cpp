// OMCOLLECT and MEMORY: the object-memory collector and its free space, for scripts.
#include "script/builtins/memory.h"

#include "script/engine.h"
#include "script/objmem.h"

namespace script {
namespace {

int16_t omCollectRoutine(Engine& engine) {
  return static_cast<int16_t>(OMCOLLECT(engine));
}

int32_t memoryRoutine(Engine& engine, int16_t mode) {
  if (mode != 0 && mode != 1) return mode;
  return static_cast<int32_t>(ObjectMemoryFree(engine, mode));
}

}  // namespace

const BuiltinRow kObjectMemoryBuiltins[2] = {
    RoutineRow<&omCollectRoutine>("OMCOLLECT", "I"),
    RoutineRow<&memoryRoutine>("MEMORY", "LI"),
};

int RegisterObjectMemoryBuiltins(Engine& engine) {
  return RegisterBuiltinTable(engine, kObjectMemoryBuiltins);
}

}  // namespace script
