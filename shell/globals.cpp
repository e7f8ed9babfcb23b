// The one GlobalState and the program-wide flags, and the SYSTEM block's field access.
#include "shell/globals.h"

#include <algorithm>
#include <cstring>

#include "base/bytes.h"

namespace shell {

uint16_t SystemParams::word(size_t at) const {
  return base::getU16(base::asBytes(bytes.data(), bytes.size()), at);
}

void SystemParams::setWord(size_t at, uint16_t value) {
  base::putU16(base::asBytes(bytes.data(), bytes.size()), at, value);
}

uint32_t SystemParams::colour(size_t at) const {
  return base::getU32(base::asBytes(bytes.data(), bytes.size()), at);
}

std::string SystemParams::text(size_t at, size_t size) const {
  const char* start = reinterpret_cast<const char*>(bytes.data() + at);
  return std::string(start, strnlen(start, size));
}

void SystemParams::setText(size_t at, size_t size, std::string_view value) {
  std::fill_n(bytes.data() + at, size, uint8_t{0});
  std::memcpy(bytes.data() + at, value.data(), std::min(value.size(), size - 1));
}

namespace {

GlobalState& state() {
  static GlobalState instance;
  return instance;
}

ShellFlags& flagState() {
  static ShellFlags instance;
  return instance;
}

}  // namespace

GlobalState& globals() {
  return state();
}

ShellFlags& flags() {
  return flagState();
}

void resetGlobals() {
  state() = GlobalState{};
  flagState() = ShellFlags{};
}

}  // namespace shell
