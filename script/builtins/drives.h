// Directory and drive built-ins: change, make, remove and rename directories, the current
// directory and drive, drive facts, size and free space.
#pragma once

#include "script/registry.h"

namespace script {

extern const BuiltinRow kDriveBuiltins[17];

}  // namespace script
