// The array built-ins: AMAXI and AMINI ("*V") give the highest and lowest element index of
// the array argument (0 for an empty array, NIL for anything else).
#pragma once

#include "script/registry.h"

namespace script {

struct Engine;

extern const BuiltinRow kArrayBuiltins[2];

// Registers kArrayBuiltins. 1 when both are registered.
int RegisterArrayBuiltins(Engine& engine);

}  // namespace script
