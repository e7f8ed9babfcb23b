// Inside the imaging library: the decoders that turn the bytes of a picture file into
// pixels. Every decoder treats its input as untrusted: each length, offset and count is
// checked before use, and a file it cannot vouch for is refused, never shown half-read.
// Only the library, its tests and its fuzz targets include this header.
#pragma once

#include <cstdint>
#include <string>

#include "base/bytes.h"
#include "base/error.h"
#include "platform/gdi/surface.h"

namespace p3 {

// Error codes of a refused file.
enum : int {
  kDamaged = 1,     // a format we read, but the file breaks its rules or is cut short
  kCannotRead = 2,  // not a format we read (TGA, FAX, EPS, ...), or a variant of one we do not
  kTooLarge = 3,    // more pixels than an image may hold
};

// The largest image: the sides and pixel count a GDI bitmap may have (64 MiB of pixels).
constexpr int kMaxSide = 0x7FFF;
constexpr int64_t kMaxPixels = int64_t(1) << 24;

enum class Format { Unknown, Bmp, Dib, Ico, Pcx, Dcx, Jpeg, Gif, Png, Tiff };
const char* formatName(Format format);

// The format by the file's first bytes (never by its name).
Format sniffFormat(base::ConstBytes file);

// Decodes the file's first image into 0x00RRGGBB pixels; transparent pixels are white.
base::ErrorOr<gdi::Surface> decodeImage(base::ConstBytes file);

// One decoder per format; each assumes its format was sniffed but checks everything else.
base::ErrorOr<gdi::Surface> decodeBmp(base::ConstBytes file);  // "BM" file header
base::ErrorOr<gdi::Surface> decodeDib(base::ConstBytes file);  // packed DIB: info header first
base::ErrorOr<gdi::Surface> decodeIco(base::ConstBytes file);  // the first image of the directory
base::ErrorOr<gdi::Surface> decodePcx(base::ConstBytes file);
base::ErrorOr<gdi::Surface> decodeDcx(base::ConstBytes file);  // the first page
base::ErrorOr<gdi::Surface> decodeJpeg(base::ConstBytes file);
base::ErrorOr<gdi::Surface> decodeGif(base::ConstBytes file);  // the first frame on its screen
base::ErrorOr<gdi::Surface> decodePng(base::ConstBytes file);
base::ErrorOr<gdi::Surface> decodeTiff(base::ConstBytes file);  // the first page

// Helpers the decoders share.
base::Error damaged(Format format, const std::string& what);
base::Error cannotRead(Format format, const std::string& what);
// Ok when width x height is a size an image may have; else the error to return.
base::ErrorOr<void> checkSize(Format format, int64_t width, int64_t height);

}  // namespace p3
