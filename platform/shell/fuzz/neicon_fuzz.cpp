// Icon resources of new-format executables from arbitrary bytes: never a crash, and a
// decoded icon always has the pixels and mask its size says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/shell/neicon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  base::ConstBytes bytes(reinterpret_cast<const std::byte*>(data), size);
  for (int index : {-1, 0, 1}) {
    shell::NeIcon icon = shell::readNeIcon(bytes, index);
    if (icon.kind == shell::NeIcon::Kind::Icon &&
        (icon.pixels.size() != size_t(icon.width) * size_t(icon.height) ||
         icon.mask.size() != icon.pixels.size()))
      std::abort();
  }
  return 0;
}
