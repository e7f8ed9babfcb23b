// Picks the decoder by the file's signature and holds the error helpers the decoders share.
#include "platform/p3/decode.h"

#include <cstring>

namespace p3 {

const char* formatName(Format format) {
  switch (format) {
    case Format::Unknown:
      return "image";
    case Format::Bmp:
      return "BMP";
    case Format::Dib:
      return "DIB";
    case Format::Ico:
      return "ICO";
    case Format::Pcx:
      return "PCX";
    case Format::Dcx:
      return "DCX";
    case Format::Jpeg:
      return "JPEG";
    case Format::Gif:
      return "GIF";
    case Format::Png:
      return "PNG";
    case Format::Tiff:
      return "TIFF";
  }
  return "image";
}

base::Error damaged(Format format, const std::string& what) {
  return base::Error{kDamaged, std::string("damaged ") + formatName(format) + " file: " + what};
}

base::Error cannotRead(Format format, const std::string& what) {
  return base::Error{kCannotRead, std::string("cannot read this ") + formatName(format) + " file: " + what};
}

base::ErrorOr<void> checkSize(Format format, int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) return damaged(format, "the image has no pixels");
  if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels)
    return base::Error{kTooLarge, std::string(formatName(format)) + " image too large to hold (" +
                                      std::to_string(width) + " x " + std::to_string(height) + ")"};
  return {};
}

Format sniffFormat(base::ConstBytes file) {
  auto starts = [&](const char* magic, size_t length) {
    return file.size() >= length && std::memcmp(file.data(), magic, length) == 0;
  };
  if (starts("BM", 2)) return Format::Bmp;
  if (starts("\x89PNG\r\n\x1A\n", 8)) return Format::Png;
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return Format::Gif;
  if (starts("\xFF\xD8\xFF", 3)) return Format::Jpeg;
  if (starts("II*\0", 4) || starts("MM\0*", 4)) return Format::Tiff;
  if (starts("\xB1\x68\xDE\x3A", 4)) return Format::Dcx;
  if (starts("\0\0\1\0", 4)) return Format::Ico;
  // PCX: manufacturer 10, a known version, run-length encoding 1.
  if (file.size() >= 3 && base::getU8(file, 0) == 0x0A && base::getU8(file, 1) <= 5 &&
      base::getU8(file, 2) == 1)
    return Format::Pcx;
  // A packed DIB starts with the size of its info header (40, 108 or 124 bytes).
  if (file.size() >= 4) {
    uint32_t header = base::getU32(file, 0);
    if (header == 40 || header == 108 || header == 124) return Format::Dib;
  }
  return Format::Unknown;
}

base::ErrorOr<gdi::Surface> decodeImage(base::ConstBytes file) {
  switch (sniffFormat(file)) {
    case Format::Bmp:
      return decodeBmp(file);
    case Format::Dib:
      return decodeDib(file);
    case Format::Ico:
      return decodeIco(file);
    case Format::Pcx:
      return decodePcx(file);
    case Format::Dcx:
      return decodeDcx(file);
    case Format::Jpeg:
      return decodeJpeg(file);
    case Format::Gif:
      return decodeGif(file);
    case Format::Png:
      return decodePng(file);
    case Format::Tiff:
      return decodeTiff(file);
    case Format::Unknown:
      break;
  }
  return cannotRead(Format::Unknown, "not a picture format this library reads");
}

}  // namespace p3
