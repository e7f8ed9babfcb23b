// Database built-ins: opening, creating and indexing tables, moving and seeking, reading
// and storing fields, relations, locks and delete marks, on the running task's work areas.
#pragma once

#include "script/registry.h"

namespace script {

extern const BuiltinRow kDatabaseBuiltins[44];

}  // namespace script
