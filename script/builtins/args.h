// The argument built-ins PCOUNT and PARAM: what the running script function was passed.
#pragma once

#include "script/registry.h"

namespace script {

extern const BuiltinRow kArgumentBuiltins[2];

}  // namespace script
