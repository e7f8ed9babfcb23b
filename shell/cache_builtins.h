// The picture caches' script built-ins: GFXFLUSHIMAGE and GFXFLUSHALL, from one table.
#pragma once

#include <span>

#include "script/registry.h"

namespace shell {

[[nodiscard]] std::span<const script::BuiltinRow> CacheBuiltinTable();
// 1 when every row was registered.
int RegisterCacheBuiltins(script::Engine& engine);

}  // namespace shell
