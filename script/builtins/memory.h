// The object-memory built-ins: OMCOLLECT ("I") runs a collection and gives its count;
// MEMORY ("LI") gives the free bytes of object memory (mode 0 or 1; any other mode is
// given back as it is).
#pragma once

#include "script/registry.h"

namespace script {

struct Engine;

extern const BuiltinRow kObjectMemoryBuiltins[2];

// Registers kObjectMemoryBuiltins. 1 when both are registered.
int RegisterObjectMemoryBuiltins(Engine& engine);

}  // namespace script
