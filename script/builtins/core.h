// The engine's own vocabulary of built-ins: output, type and argument inspection, tasks,
// database, files, directories and drives, numbers, dates, strings and memory, registered
// in one fixed order before the shell registers the rest.
#pragma once

#include <cstddef>
#include <span>

#include "script/registry.h"

namespace script {

struct Engine;

inline constexpr size_t kCoreBuiltinCount = 173;

// The core table in registration order (aliases included); every row has its routine.
[[nodiscard]] std::span<const BuiltinRow> CoreBuiltinTable();

// Registers every row of the core table that has a routine, in order. 1 when every
// registration succeeded, else 0 (the rows after a failure are still registered).
int RegisterCoreBuiltins(Engine& engine);

}  // namespace script
