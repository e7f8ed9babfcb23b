// Picture files the menus tests write: a bottom-up 24-bit bitmap of one colour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.h"

namespace corvane::menus::testing {

// A 24-bit BMP of width x height, every pixel `colour` (0xRRGGBB).
inline std::string BmpFile(int width, int height, uint32_t colour = 0) {
  const int stride = (width * 3 + 3) & ~3;
  std::vector<std::byte> b(54 + size_t(stride) * size_t(height));
  const auto s = std::span(b);
  base::putU8(s, 0, 'B');
  base::putU8(s, 1, 'M');
  base::putU32(s, 2, uint32_t(b.size()));
  base::putU32(s, 10, 54);
  base::putU32(s, 14, 40);
  base::putU32(s, 18, uint32_t(width));
  base::putU32(s, 22, uint32_t(height));
  base::putU16(s, 26, 1);
  base::putU16(s, 28, 24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const size_t at = 54 + size_t(y) * size_t(stride) + size_t(x) * 3;
      base::putU8(s, at, uint8_t(colour));
      base::putU8(s, at + 1, uint8_t(colour >> 8));
      base::putU8(s, at + 2, uint8_t(colour >> 16));
    }
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

}  // namespace corvane::menus::testing
