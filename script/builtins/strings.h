// String built-ins: cutting, repeating, case, character classes, padding, searching,
// translating, stuffing, trimming and tokens.
#pragma once

#include "script/registry.h"

namespace script {

extern const BuiltinRow kStringBuiltins[40];

}  // namespace script
