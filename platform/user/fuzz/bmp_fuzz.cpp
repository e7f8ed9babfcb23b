// Fuzz target of the wallpaper's BMP reader: any bytes give a picture or an error.
#include <cstddef>
#include <cstdint>

#include "platform/user/wm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto image = user::decodeBmp(std::span<const uint8_t>(data, size));
  if (image) return image->width > 0 ? 0 : 1;
  return 0;
}
