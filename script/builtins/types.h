// Type inspection and conversion built-ins: TYPE, EMPTY, LEN, VAL, STR and DESCEND.
#pragma once

#include "script/registry.h"

namespace script {

extern const BuiltinRow kTypeBuiltins[6];

}  // namespace script
