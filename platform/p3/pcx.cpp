// PCX pictures and the first page of DCX multi-page files (fax and scanner output).
//
// PCX header (128 bytes, little-endian):
//   @0 u8 10; @1 u8 version (0-5; 3 = no palette); @2 u8 encoding (1 = run-length);
//   @3 u8 bits per pixel and plane; @4 u16 xmin, @6 ymin, @8 xmax, @10 ymax (inclusive);
//   @16 48 bytes: 16 colours (R, G, B); @65 u8 planes; @66 u16 bytes per line and plane.
// Rows follow from @128, run-length coded: a byte 0xC0 | n repeats the next byte n times,
// any other byte stands for itself. Each row holds the planes one after the other. An
// 8-bit image ends with 0x0C and 256 colours (R, G, B).
// DCX: @0 u32 987654321, then up to 1023 u32 page offsets ended by 0.
#include <vector>

#include "platform/p3/decode.h"

namespace p3 {
namespace {

constexpr size_t kHeader = 128;
constexpr size_t kVersion = 1, kBits = 3, kXMin = 4, kYMin = 6, kXMax = 8, kYMax = 10, kColours = 16,
                 kPlanes = 65, kLineBytes = 66;
constexpr size_t kPalette256 = 769;  // 0x0C and 256 x (R, G, B)
constexpr size_t kMaxPages = 1023;

// The 16 colours of a file without a palette (the EGA defaults).
constexpr gdi::Pixel kDefault16[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                       0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                       0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

gdi::Pixel rgbAt(base::ConstBytes b, size_t at) {
  return gdi::Pixel(base::getU8(b, at)) << 16 | gdi::Pixel(base::getU8(b, at + 1)) << 8 |
         base::getU8(b, at + 2);
}

}  // namespace

base::ErrorOr<gdi::Surface> decodePcx(base::ConstBytes file) {
  constexpr Format pcx = Format::Pcx;
  if (file.size() < kHeader) return damaged(pcx, "cut short in the header");
  unsigned version = base::getU8(file, kVersion), bits = base::getU8(file, kBits);
  unsigned planes = base::getU8(file, kPlanes);
  size_t lineBytes = base::getU16(file, kLineBytes);
  int64_t width = int64_t(base::getU16(file, kXMax)) - base::getU16(file, kXMin) + 1;
  int64_t height = int64_t(base::getU16(file, kYMax)) - base::getU16(file, kYMin) + 1;
  if (auto fits = checkSize(pcx, width, height); !fits) return fits.error();
  bool mono = bits == 1 && planes == 1, planar16 = bits == 1 && planes == 4,
       packed16 = bits == 4 && planes == 1;
  bool indexed256 = bits == 8 && planes == 1, rgb = bits == 8 && (planes == 3 || planes == 4);
  if (!mono && !planar16 && !packed16 && !indexed256 && !rgb)
    return cannotRead(pcx, std::to_string(planes) + " planes of " + std::to_string(bits) + " bits");
  if (lineBytes * 8 < size_t(width) * bits) return damaged(pcx, "lines shorter than the image is wide");

  size_t end = file.size();
  std::vector<gdi::Pixel> palette;
  if (indexed256) {
    if (file.size() < kHeader + kPalette256 || base::getU8(file, file.size() - kPalette256) != 0x0C)
      return damaged(pcx, "the 256-colour palette is missing");
    end = file.size() - kPalette256;
    for (size_t i = 0; i < 256; ++i) palette.push_back(rgbAt(file, end + 1 + i * 3));
  } else if (planar16 || packed16) {
    for (size_t i = 0; i < 16; ++i)
      palette.push_back(version == 3 ? kDefault16[i] : rgbAt(file, kColours + i * 3));
  }

  // The run-length stream is decoded one row (all its planes) at a time, so memory follows
  // the pixels the file really holds; a run may carry over into the next row.
  size_t rowBytes = lineBytes * planes;
  // Two bytes code a run of 63 at the most: a file too short for its rows is refused before
  // any pixel is allocated.
  if ((end - kHeader) / 2 * 63 + 63 < rowBytes * size_t(height)) return damaged(pcx, "pixel rows cut short");
  std::vector<uint8_t> row(rowBytes);
  size_t pos = kHeader, carried = 0;
  uint8_t runByte = 0;
  gdi::Surface image(static_cast<int>(width), static_cast<int>(height));
  for (int y = 0; y < height; ++y) {
    for (size_t out = 0; out < rowBytes;) {
      if (carried == 0) {
        if (pos >= end) return damaged(pcx, "pixel rows cut short");
        runByte = base::getU8(file, pos++);
        carried = 1;
        if ((runByte & 0xC0) == 0xC0) {
          if (pos >= end) return damaged(pcx, "pixel rows cut short");
          carried = runByte & 0x3F;
          runByte = base::getU8(file, pos++);
        }
      }
      for (; carried > 0 && out < rowBytes; --carried) row[out++] = runByte;
    }
    for (int x = 0; x < width; ++x) {
      gdi::Pixel p;
      if (mono) {
        p = (row[size_t(x / 8)] >> (7 - x % 8)) & 1 ? 0xFFFFFF : 0x000000;
      } else if (planar16) {
        unsigned index = 0;
        for (unsigned plane = 0; plane < 4; ++plane)
          index |= ((row[plane * lineBytes + size_t(x / 8)] >> (7 - x % 8)) & 1u) << plane;
        p = palette[index];
      } else if (packed16) {
        p = palette[(row[size_t(x / 2)] >> (x % 2 ? 0 : 4)) & 15];
      } else if (indexed256) {
        p = palette[row[size_t(x)]];
      } else {
        p = gdi::Pixel(row[size_t(x)]) << 16 | gdi::Pixel(row[lineBytes + size_t(x)]) << 8 |
            row[2 * lineBytes + size_t(x)];
      }
      image.at(x, y) = p;
    }
  }
  return image;
}

base::ErrorOr<gdi::Surface> decodeDcx(base::ConstBytes file) {
  constexpr Format dcx = Format::Dcx;
  if (file.size() < 8) return damaged(dcx, "cut short in the page table");
  size_t first = base::getU32(file, 4);
  if (first == 0) return damaged(dcx, "no pages");
  if (first < 8 || first >= file.size()) return damaged(dcx, "first page outside the file");
  size_t end = file.size();
  // The first page ends where the next one starts, when the table names one after it.
  for (size_t i = 1; i < kMaxPages && base::spanFits(file.size(), 4 + 4 * i, 4); ++i) {
    size_t next = base::getU32(file, 4 + 4 * i);
    if (next == 0) break;
    if (next > first && next < end) end = next;
  }
  base::ConstBytes page = file.subspan(first, end - first);
  if (sniffFormat(page) != Format::Pcx) return damaged(dcx, "the first page is not a PCX picture");
  return decodePcx(page);
}

}  // namespace p3
