// Icons read from .ICO files: the directory entry of the display's icon size closest to its
// colour count is chosen and its bitmap made into an icon. Every count, offset and length
// read from the file is checked before use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "win16/types.h"

namespace shell {

// Largest icon image read (header, colour table, colour and mask bits).
inline constexpr uint32_t kIconImageLimit = 4712;

// The icon size and colour count a file's entries are chosen for.
struct IconTarget {
  int width = 32;
  int height = 32;
  int colours = 16;  // the display's colour count; counted as 255 when larger
};

// Reads `length` bytes at `offset` into `into`; false on a short read or an error.
using IconFileReader = std::function<bool(uint32_t offset, size_t length, uint8_t* into)>;

// A new icon from an icon file read through `read`, or 0 when the file is not an icon file,
// has no entry of the target's size, or is damaged or short.
[[nodiscard]] w16::HICON IconFromFile(const IconFileReader& read, const IconTarget& target);
// The same over bytes in memory.
[[nodiscard]] w16::HICON IconFromBytes(std::span<const uint8_t> file, const IconTarget& target);

// The target of the display record (its icon size and colour count).
[[nodiscard]] IconTarget DisplayIconTarget();

// A new icon from the .ICO file at the DOS path, for the display's icon size and colours;
// 0 on failure (a file that cannot be opened is logged). Not cached: the caller owns it.
[[nodiscard]] w16::HICON ReadIconFile(const char* path);

}  // namespace shell
