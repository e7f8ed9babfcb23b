// Readers of the image files the compiler accepts besides .pxa: .bmp (uncompressed, 1, 4, 8,
// 24 or 32 bits) and .ico/.cur (the first image, with its AND mask). Every size, count and
// offset is checked against the file before it is used.
#include <cstring>

#include "base/bytes.h"
#include "platform/res/rcc/rcc.h"

namespace rcc {
namespace {

using base::ConstBytes;

base::Error bad(const std::string& file, const std::string& what) {
  return base::makeError(1, file + ": " + what);
}

// The colour rows of a DIB (header at `at`), into image.pixels; `rows` = the image's height.
base::ErrorOr<size_t> readDib(ConstBytes b, size_t at, int rows, bool halfHeight, const std::string& file,
                              res::ImageData& image) {
  if (!base::spanFits(b.size(), at, 40)) return bad(file, "the bitmap header is cut short");
  uint32_t headerSize = base::getU32(b, at);
  int32_t width = base::getI32(b, at + 4);
  int32_t height = base::getI32(b, at + 8);
  uint16_t planes = base::getU16(b, at + 12);
  uint16_t bits = base::getU16(b, at + 14);
  uint32_t compression = base::getU32(b, at + 16);
  uint32_t used = base::getU32(b, at + 32);
  if (headerSize < 40 || headerSize > 1024) return bad(file, "unknown bitmap header size");
  if (planes != 1 || compression != 0) return bad(file, "only uncompressed single-plane bitmaps are read");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
    return bad(file, "unsupported bits per pixel");
  bool topDown = height < 0;
  int64_t h = topDown ? -int64_t(height) : int64_t(height);
  if (halfHeight) h /= 2;
  if (width <= 0 || h <= 0 || size_t(width) > res::kMaxImageSide || size_t(h) > res::kMaxImageSide)
    return bad(file, "bad image size");
  if (rows >= 0 && h != rows) return bad(file, "the image height does not match its directory entry");
  size_t colours = bits <= 8 ? (used ? used : (1u << bits)) : 0;
  if (colours > (bits <= 8 ? (1u << bits) : 0)) return bad(file, "too many palette colours");
  size_t palette = at + headerSize;
  if (!base::spanFits(b.size(), palette, colours * 4)) return bad(file, "the palette runs past the end");
  size_t rowBytes = ((size_t(width) * bits + 31) / 32) * 4;
  size_t pixels = palette + colours * 4;
  if (!base::spanFits(b.size(), pixels, rowBytes * size_t(h)))
    return bad(file, "the pixel rows run past the end");
  image.width = width;
  image.height = int(h);
  image.pixels.assign(size_t(width) * size_t(h), 0);
  for (int64_t r = 0; r < h; ++r) {
    int64_t y = topDown ? r : h - 1 - r;
    size_t row = pixels + size_t(r) * rowBytes;
    for (int32_t x = 0; x < width; ++x) {
      uint32_t p;
      if (bits >= 24) {
        size_t q = row + size_t(x) * (bits / 8);
        p = uint32_t(base::getU8(b, q)) | (uint32_t(base::getU8(b, q + 1)) << 8) |
            (uint32_t(base::getU8(b, q + 2)) << 16);
      } else {
        size_t index;
        if (bits == 8)
          index = base::getU8(b, row + size_t(x));
        else if (bits == 4)
          index = (base::getU8(b, row + size_t(x) / 2) >> ((x & 1) ? 0 : 4)) & 15;
        else
          index = (base::getU8(b, row + size_t(x) / 8) >> (7 - (x & 7))) & 1;
        if (index >= colours) return bad(file, "a pixel names a colour the palette lacks");
        size_t c = palette + index * 4;
        p = uint32_t(base::getU8(b, c)) | (uint32_t(base::getU8(b, c + 1)) << 8) |
            (uint32_t(base::getU8(b, c + 2)) << 16);
      }
      image.pixels[size_t(y) * size_t(width) + size_t(x)] = p;
    }
  }
  return pixels + rowBytes * size_t(h);
}

}  // namespace

base::ErrorOr<res::ImageData> readBmpFile(ConstBytes b, const std::string& file) {
  if (b.size() < 14 || base::getU8(b, 0) != 'B' || base::getU8(b, 1) != 'M')
    return bad(file, "not a BMP file");
  res::ImageData image;
  image.kind = res::ResType::Bitmap;
  auto end = readDib(b, 14, -1, false, file, image);
  if (!end) return end.error();
  return image;
}

base::ErrorOr<res::ImageData> readIconFile(ConstBytes b, const std::string& file) {
  if (b.size() < 6 || base::getU16(b, 0) != 0) return bad(file, "not an icon or cursor file");
  uint16_t type = base::getU16(b, 2), count = base::getU16(b, 4);
  if ((type != 1 && type != 2) || count == 0) return bad(file, "not an icon or cursor file");
  if (!base::spanFits(b.size(), 6, 16)) return bad(file, "the directory is cut short");
  res::ImageData image;
  image.kind = type == 2 ? res::ResType::Cursor : res::ResType::Icon;
  int w = base::getU8(b, 6) ? base::getU8(b, 6) : 256, h = base::getU8(b, 7) ? base::getU8(b, 7) : 256;
  if (type == 2) {
    image.hotX = base::getU16(b, 10);
    image.hotY = base::getU16(b, 12);
  }
  uint32_t size = base::getU32(b, 14), offset = base::getU32(b, 18);
  if (!base::spanFits(b.size(), offset, size)) return bad(file, "the image runs past the end");
  ConstBytes entry = b.subspan(offset, size);
  if (entry.size() >= 4 && base::getU8(entry, 0) == 0x89) return bad(file, "PNG icons are not read");
  auto end = readDib(entry, 0, h, true, file, image);
  if (!end) return end.error();
  if (image.width != w) return bad(file, "the image width does not match its directory entry");
  size_t maskRow = ((size_t(w) + 31) / 32) * 4;
  if (!base::spanFits(entry.size(), end.value(), maskRow * size_t(h)))
    return bad(file, "the AND mask runs past the end");
  image.andMask.assign(size_t(w) * size_t(h), 0);
  for (int r = 0; r < h; ++r)
    for (int x = 0; x < w; ++x)
      image.andMask[size_t(h - 1 - r) * size_t(w) + size_t(x)] =
          (base::getU8(entry, end.value() + size_t(r) * maskRow + size_t(x) / 8) >> (7 - (x & 7))) & 1;
  if (image.hotX >= image.width || image.hotY >= image.height)
    return bad(file, "the hot spot lies outside the image");
  return image;
}

}  // namespace rcc
