// Shared by the imaging library's fuzz targets: a decoder given any bytes either refuses
// them or returns an image whose pixels match its size and stay within the limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/p3/decode.h"

namespace p3fuzz {

inline base::ConstBytes bytesOf(const uint8_t* data, size_t size) {
  return base::ConstBytes(reinterpret_cast<const std::byte*>(data), size);
}

inline void check(const base::ErrorOr<gdi::Surface>& image) {
  if (!image) {
    if (image.error().message.empty()) std::abort();  // every refusal says why
    return;
  }
  if (image->width <= 0 || image->height <= 0 || image->width > p3::kMaxSide ||
      image->height > p3::kMaxSide || image->pixels.size() != size_t(image->width) * size_t(image->height))
    std::abort();
}

}  // namespace p3fuzz
