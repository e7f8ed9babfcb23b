// Registration of the task built-ins TASKADD, SPAWN, TASKKILL and TASKLIST.
#pragma once

#include "script/engine.h"

namespace script {

// Registers the four rows; 1 when all are registered.
int RegisterTaskBuiltins(Engine& engine);

}  // namespace script
