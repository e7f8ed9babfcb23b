// Registration of the task built-ins TASKADD, SPAWN, TASKKILL and TASKLIST.
#pragma once

#include "script/engine.h"
#include "script/registry.h"

namespace script {

// TASKADD, SPAWN (the same routine), TASKKILL and TASKLIST, rows of the core table.
extern const BuiltinRow kTaskBuiltins[4];

// Registers kTaskBuiltins alone; 1 when all are registered.
int RegisterTaskBuiltins(Engine& engine);

}  // namespace script
