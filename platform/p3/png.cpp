// PNG pictures through Debian's libpng (its simplified reading interface, which reports
// errors in the image record rather than by jumping). Transparency is composed onto white.
#include <png.h>

#include <vector>

#include "platform/p3/decode.h"

namespace p3 {

base::ErrorOr<gdi::Surface> decodePng(base::ConstBytes file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
    return damaged(Format::Png, image.message);
  if (auto fits = checkSize(Format::Png, image.width, image.height); !fits) {
    png_image_free(&image);
    return fits.error();
  }
  image.format = PNG_FORMAT_RGB;
  const png_color white{255, 255, 255};
  std::vector<png_byte> rows(size_t(PNG_IMAGE_SIZE(image)));
  if (!png_image_finish_read(&image, &white, rows.data(), 0, nullptr)) {
    png_image_free(&image);
    return damaged(Format::Png, image.message);
  }
  gdi::Surface out(int(image.width), int(image.height));
  for (size_t i = 0; i < out.pixels.size(); ++i)
    out.pixels[i] = gdi::Pixel(rows[3 * i]) << 16 | gdi::Pixel(rows[3 * i + 1]) << 8 | rows[3 * i + 2];
  png_image_free(&image);
  return out;
}

}  // namespace p3
