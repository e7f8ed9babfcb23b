// Calls, decided in one place: what a call op or a built-in names (a script unit, a
// built-in, a code block) is looked up here and handed to the executor, the registry or
// the VM's code-block runner.
#pragma once

#include <cstdint>

#include "script/value.h"

namespace script {

struct Engine;

// Calls the symbol of `slot` with the top `argumentCount` stack cells as arguments
// (argument 1 on top): script units through CallScriptFunction, built-ins through
// CallBuiltin; any other kind is error 43. 1 with the result in engine.result, or 0 with
// the error set. Arguments are not popped.
[[nodiscard]] int CallFunctionSymbol(Engine& engine, uint16_t slot, uint16_t argumentCount);

// Calls what a call op found in its callee cell: the code block it holds, else the symbol
// `slot` the op names. 1 / 0 as CallFunctionSymbol.
[[nodiscard]] int CallCallee(Engine& engine, const ValueCell& callee, uint16_t slot, uint16_t argumentCount);

}  // namespace script
