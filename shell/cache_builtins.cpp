// Script built-ins of the icon and image caches.
#include "shell/cache_builtins.h"

#include "shell/caches.h"

namespace shell {

namespace {

int16_t flushImage(const char* file) {
  return static_cast<int16_t>(GFXFLUSHIMAGE(file));
}
int16_t flushAll() {
  return static_cast<int16_t>(GFXFLUSHALL());
}

constexpr script::BuiltinRow kRows[] = {
    {"GFXFLUSHIMAGE", "IC", script::Routine<flushImage>},
    {"GFXFLUSHALL", "I", script::Routine<flushAll>},
};

}  // namespace

std::span<const script::BuiltinRow> CacheBuiltinTable() {
  return kRows;
}

int RegisterCacheBuiltins(script::Engine& engine) {
  return script::RegisterBuiltinTable(engine, kRows);
}

}  // namespace shell
