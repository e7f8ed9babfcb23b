// Number built-ins: the C library's functions, rounding, sign, character codes and the two
// random generators.
#pragma once

#include "script/registry.h"

namespace script {

extern const BuiltinRow kNumberBuiltins[20];

}  // namespace script
