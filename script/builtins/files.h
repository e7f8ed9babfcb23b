// File built-ins: DOS file access by handle, line reading, the file tests, and DIR.
#pragma once

#include "script/registry.h"

namespace script {

extern const BuiltinRow kFileBuiltins[17];

}  // namespace script
