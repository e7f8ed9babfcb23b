// Picks the decoder by the file's signature and holds the error helpers the decoders share.
#include "platform/p3/decode.h"

#include <cstring>
#include <initializer_list>

namespace p3 {

namespace {

using Decoder = base::ErrorOr<gdi::Surface> (*)(base::ConstBytes);
struct FormatRow {
  Format format;
  const char* name;
  Decoder decode;
};
constexpr FormatRow kFormats[] = {
    {Format::Bmp, "BMP", decodeBmp}, {Format::Dib, "DIB", decodeDib}, {Format::Ico, "ICO", decodeIco},
    {Format::Pcx, "PCX", decodePcx}, {Format::Dcx, "DCX", decodeDcx}, {Format::Jpeg, "JPEG", decodeJpeg},
    {Format::Gif, "GIF", decodeGif}, {Format::Png, "PNG", decodePng}, {Format::Tiff, "TIFF", decodeTiff},
};

const FormatRow* formatRow(Format format) {
  for (const FormatRow& row : kFormats)
    if (row.format == format) return &row;
  return nullptr;  // Format::Unknown
}

}  // namespace

const char* formatName(Format format) {
  const FormatRow* row = formatRow(format);
  return row ? row->name : "image";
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
  auto starts = [&](std::initializer_list<uint8_t> magic) {
    if (file.size() < magic.size()) return false;
    size_t at = 0;
    for (uint8_t byte : magic)
      if (base::getU8(file, at++) != byte) return false;
    return true;
  };
  if (starts({'B', 'M'})) return Format::Bmp;
  if (starts({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) return Format::Png;
  if (starts({'G', 'I', 'F', '8', '7', 'a'}) || starts({'G', 'I', 'F', '8', '9', 'a'})) return Format::Gif;
  if (starts({0xFF, 0xD8, 0xFF})) return Format::Jpeg;
  if (starts({'I', 'I', '*', 0}) || starts({'M', 'M', 0, '*'})) return Format::Tiff;
  if (starts({0xB1, 0x68, 0xDE, 0x3A})) return Format::Dcx;
  if (starts({0, 0, 1, 0})) return Format::Ico;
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
  if (const FormatRow* row = formatRow(sniffFormat(file))) return row->decode(file);
  return cannotRead(Format::Unknown, "not a picture format this library reads");
}

}  // namespace p3
