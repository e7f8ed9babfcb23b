// JPEG pictures through Debian's libjpeg-turbo. The library reports fatal errors by a long
// jump out of its calls: the jump target is set in `decompress`, whose frame holds only
// plain data, and the caller's pixels are sized before any call that may jump. A file
// the library only warns about (a truncated scan filled with grey) is refused as damaged.
#include <csetjmp>
#include <cstdio>

// clang-format off
#include "platform/p3/decode.h"
#include <jpeglib.h>  // after our headers: it defines TRUE and FALSE as macros
// clang-format on

namespace p3 {
namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  int warnings;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void onError(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  info->err->format_message(info, errors->message);
  std::longjmp(errors->jump, 1);
}

void onMessage(j_common_ptr info, int level) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  if (level < 0 && errors->warnings++ == 0) info->err->format_message(info, errors->message);
}

enum class Step { Header, Rows };

struct Header {
  JDIMENSION width = 0;
  JDIMENSION height = 0;
  bool fourChannel = false;  // CMYK or YCCK: print colours with no conversion to RGB
};

// Reads the header (Step::Header) or the rows into `pixels` (Step::Rows, sized by the
// caller from the header). Returns false with errors->message set on failure.
bool decompress(base::ConstBytes file, Step step, Header* header, gdi::Pixel* pixels, ErrorManager* errors) {
  jpeg_decompress_struct info;
  info.err = jpeg_std_error(&errors->base);
  errors->base.error_exit = onError;
  errors->base.emit_message = onMessage;
  errors->warnings = 0;
  errors->message[0] = 0;
  jpeg_create_decompress(&info);
  if (setjmp(errors->jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(file.data()),
               static_cast<unsigned long>(file.size()));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  if (step == Step::Header) {
    header->width = info.image_width;
    header->height = info.image_height;
    header->fourChannel = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    jpeg_destroy_decompress(&info);
    return true;
  }
  jpeg_start_decompress(&info);
  JDIMENSION width = header->width;
  if (info.output_width != width || info.output_height != header->height || info.output_components != 3) {
    jpeg_destroy_decompress(&info);
    std::snprintf(errors->message, sizeof errors->message, "unexpected output layout");
    return false;
  }
  // One row of (R, G, B) bytes from the library's pool, freed with the decompressor.
  JSAMPARRAY row =
      (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, width * 3, 1);
  while (info.output_scanline < info.output_height) {
    JDIMENSION y = info.output_scanline;
    if (jpeg_read_scanlines(&info, row, 1) != 1) break;
    gdi::Pixel* out = pixels + size_t(y) * width;
    for (JDIMENSION x = 0; x < width; ++x)
      out[x] = gdi::Pixel(row[0][3 * x]) << 16 | gdi::Pixel(row[0][3 * x + 1]) << 8 | row[0][3 * x + 2];
  }
  bool complete = info.output_scanline == info.output_height;
  if (complete) jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  if (!complete) std::snprintf(errors->message, sizeof errors->message, "rows cut short");
  return complete && errors->warnings == 0;
}

}  // namespace

base::ErrorOr<gdi::Surface> decodeJpeg(base::ConstBytes file) {
  ErrorManager errors;
  Header header;
  if (!decompress(file, Step::Header, &header, nullptr, &errors))
    return damaged(Format::Jpeg, errors.message);
  if (header.fourChannel) return cannotRead(Format::Jpeg, "four-channel (print) colours");
  if (auto fits = checkSize(Format::Jpeg, header.width, header.height); !fits) return fits.error();
  gdi::Surface image(static_cast<int>(header.width), static_cast<int>(header.height));
  if (!decompress(file, Step::Rows, &header, image.pixels.data(), &errors))
    return damaged(Format::Jpeg, errors.message);
  return image;
}

}  // namespace p3
