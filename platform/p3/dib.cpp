// The old platform's own bitmap formats: BMP files, packed DIBs and the first image of an
// ICO file. The header, colour table and pixel rows are checked here; the rows are then
// turned into pixels by the drawing module's DIB code (CreateDIBitmap), so every picture
// decodes the way the display draws DIBs. Run-length and 16-bit rows are expanded first.
//
// Layouts read (little-endian):
//   BMP file header  @0 "BM"; @10 u32 offset of the pixel rows from the file start
//   info header      @0 u32 size (12: core header, 40/108/124: info header)
//                    core: @4 u16 width, @6 u16 height, @8 u16 planes, @10 u16 bits; colour
//                      table of 3-byte (B, G, R) entries
//                    info: @4 i32 width, @8 i32 height (negative: rows top-down), @12 u16
//                      planes, @14 u16 bits, @16 u32 compression (0 RGB, 1 RLE8, 2 RLE4,
//                      3 bit fields), @32 u32 colours used; masks of 3 after a 40-byte header
//                      (inside the larger ones, @40); colour table of 4-byte (B, G, R, 0)
//   rows             bottom-up unless the height is negative, each padded to 4 bytes
//   ICO              @0 u16 0, @2 u16 1, @4 u16 count; 16-byte entries from @6: @8 u32
//                    bytes, @12 u32 offset of the image: a DIB of twice the icon's height
//                    (colour rows, then the 1-bit mask rows, 1 = transparent) or a PNG
#include <algorithm>
#include <bit>
#include <vector>

#include "platform/p3/decode.h"
#include "win16/gdi.h"

namespace p3 {
namespace {

using w16::RGBQUAD;

constexpr size_t kFileHeader = 14, kOffBits = 10;
constexpr size_t kCoreSize = 12, kInfoSize = 40;
constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;

size_t rowBytes(int64_t width, int bits) {
  return size_t((width * bits + 31) / 32) * 4;
}

// A DIB as read from the file, before its rows become pixels.
struct Dib {
  Format format = Format::Bmp;
  int64_t width = 0;
  int64_t height = 0;  // as stored: negative for top-down rows
  int bits = 0;
  uint32_t compression = kRgb;
  uint32_t masks[3] = {0, 0, 0};
  std::vector<RGBQUAD> palette;
  base::ConstBytes rows;  // from the first row to the end of the file
  int64_t rowCount() const { return height < 0 ? -height : height; }
};

// The header and colour table at `infoAt`; rows start at `rowsAt`, or right after the
// colour table when it is 0.
base::ErrorOr<Dib> readDib(Format format, base::ConstBytes file, size_t infoAt, size_t rowsAt) {
  Dib dib;
  dib.format = format;
  if (!base::spanFits(file.size(), infoAt, 4)) return damaged(format, "cut short in the info header");
  uint32_t size = base::getU32(file, infoAt);
  bool core = size == kCoreSize;
  if (!core && size < kInfoSize) return damaged(format, "unknown info header size " + std::to_string(size));
  if (!base::spanFits(file.size(), infoAt, core ? kCoreSize : kInfoSize))
    return damaged(format, "cut short in the info header");
  uint16_t planes;
  uint32_t used = 0;
  if (core) {
    dib.width = base::getU16(file, infoAt + 4);
    dib.height = base::getU16(file, infoAt + 6);
    planes = base::getU16(file, infoAt + 8);
    dib.bits = base::getU16(file, infoAt + 10);
  } else {
    dib.width = base::getI32(file, infoAt + 4);
    dib.height = base::getI32(file, infoAt + 8);
    planes = base::getU16(file, infoAt + 12);
    dib.bits = base::getU16(file, infoAt + 14);
    dib.compression = base::getU32(file, infoAt + 16);
    used = base::getU32(file, infoAt + 32);
  }
  if (planes != 1) return damaged(format, "planes must be 1");
  if (auto fits = checkSize(format, dib.width, dib.rowCount()); !fits) return fits.error();
  switch (dib.compression) {
    case kRgb:
      if (dib.bits != 1 && dib.bits != 4 && dib.bits != 8 && dib.bits != 16 && dib.bits != 24 &&
          dib.bits != 32)
        return damaged(format, std::to_string(dib.bits) + " bits per pixel");
      break;
    case kRle8:
    case kRle4:
      if (dib.bits != (dib.compression == kRle8 ? 8 : 4))
        return damaged(format, "run-length rows of the wrong depth");
      if (dib.height < 0) return damaged(format, "run-length rows cannot be top-down");
      break;
    case kBitFields:
      if (dib.bits != 16 && dib.bits != 32) return damaged(format, "bit fields need 16 or 32 bits per pixel");
      break;
    default:
      return cannotRead(format, "compression " + std::to_string(dib.compression));
  }
  size_t at = infoAt + size;
  if (dib.compression == kBitFields) {
    size_t masksAt = size == kInfoSize ? at : infoAt + kInfoSize;
    if (!base::spanFits(file.size(), masksAt, 12)) return damaged(format, "bit-field masks past the end");
    for (int i = 0; i < 3; ++i) dib.masks[i] = base::getU32(file, masksAt + 4 * size_t(i));
    if (size == kInfoSize) at += 12;
  } else if (dib.bits == 16) {  // 5 bits each of red, green and blue
    dib.masks[0] = 0x7C00, dib.masks[1] = 0x03E0, dib.masks[2] = 0x001F;
  }
  if (dib.bits <= 8) {
    if (used > 256) return damaged(format, "colour table of " + std::to_string(used) + " entries");
    size_t count = std::min<size_t>(used ? used : 1u << dib.bits, 1u << dib.bits);
    size_t entry = core ? 3 : 4;
    if (!base::spanFits(file.size(), at, count * entry)) return damaged(format, "colour table past the end");
    for (size_t i = 0; i < count; ++i) {
      size_t e = at + i * entry;
      dib.palette.push_back(
          RGBQUAD{base::getU8(file, e), base::getU8(file, e + 1), base::getU8(file, e + 2), 0});
    }
    at += (used ? size_t(used) : count) * entry;
  }
  if (rowsAt == 0) rowsAt = at;
  if (rowsAt > file.size()) return damaged(format, "pixel rows past the end");
  dib.rows = file.subspan(rowsAt);
  return dib;
}

// Run-length rows as one byte per pixel (bottom-up, padded to 4 bytes); pixels the runs
// skip keep index 0.
base::ErrorOr<std::vector<std::byte>> expandRunLength(const Dib& dib) {
  size_t stride = rowBytes(dib.width, 8);
  size_t rows = size_t(dib.rowCount());
  std::vector<std::byte> out(stride * rows);
  base::ConstBytes in = dib.rows;
  bool four = dib.compression == kRle4;
  size_t pos = 0, x = 0, y = 0;
  auto put = [&](unsigned index) {
    if (x < size_t(dib.width) && y < rows) out[y * stride + x] = std::byte(index);
    ++x;
  };
  while (y < rows) {
    if (!base::spanFits(in.size(), pos, 2)) return damaged(dib.format, "run-length rows cut short");
    unsigned count = base::getU8(in, pos), value = base::getU8(in, pos + 1);
    pos += 2;
    if (count > 0) {
      for (unsigned i = 0; i < count; ++i) put(four ? (i % 2 ? value & 15 : value >> 4) : value);
    } else if (value == 0) {  // end of line
      x = 0, ++y;
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // move right and up
      if (!base::spanFits(in.size(), pos, 2)) return damaged(dib.format, "run-length rows cut short");
      x += base::getU8(in, pos), y += base::getU8(in, pos + 1);
      pos += 2;
    } else {  // `value` pixels stored as they are, padded to a 16-bit boundary
      size_t bytes = four ? (value + 1) / 2 : value;
      if (!base::spanFits(in.size(), pos, bytes)) return damaged(dib.format, "run-length rows cut short");
      for (unsigned i = 0; i < value; ++i) {
        unsigned byte = base::getU8(in, pos + (four ? i / 2 : i));
        put(four ? (i % 2 ? byte & 15 : byte >> 4) : byte);
      }
      pos += (bytes + 1) & ~size_t(1);
    }
  }
  return out;
}

// The value of one bit field scaled to 8 bits; 0 for an empty mask.
uint8_t fieldValue(uint32_t pixel, uint32_t mask) {
  if (!mask) return 0;
  int shift = std::countr_zero(mask);
  uint32_t top = mask >> shift, value = (pixel & mask) >> shift;
  return uint8_t(value * 255 / top);
}

// 16-bit and bit-field rows as 32-bit (B, G, R, 0) rows.
std::vector<std::byte> expandBitFields(const Dib& dib) {
  size_t inStride = rowBytes(dib.width, dib.bits), outStride = size_t(dib.width) * 4;
  size_t rows = size_t(dib.rowCount());
  std::vector<std::byte> out(outStride * rows);
  for (size_t r = 0; r < rows; ++r)
    for (size_t x = 0; x < size_t(dib.width); ++x) {
      size_t at = r * inStride + x * size_t(dib.bits / 8);
      uint32_t pixel = dib.bits == 16 ? base::getU16(dib.rows, at) : base::getU32(dib.rows, at);
      size_t o = r * outStride + x * 4;
      base::putU8(out, o, fieldValue(pixel, dib.masks[2]));
      base::putU8(out, o + 1, fieldValue(pixel, dib.masks[1]));
      base::putU8(out, o + 2, fieldValue(pixel, dib.masks[0]));
    }
  return out;
}

// Rows of `bits` per pixel (1, 4, 8, 24 or 32) to pixels through the drawing module.
base::ErrorOr<gdi::Surface> rowsToSurface(Format format, int64_t width, int64_t height, int bits,
                                          const std::vector<RGBQUAD>& palette, const void* rows) {
  std::vector<std::byte> buffer(sizeof(w16::BITMAPINFO) + 256 * sizeof(RGBQUAD));
  auto* info = new (buffer.data()) w16::BITMAPINFO;
  info->bmiHeader.biWidth = w16::LONG(width);
  info->bmiHeader.biHeight = w16::LONG(height);
  info->bmiHeader.biBitCount = w16::WORD(bits);
  info->bmiHeader.biClrUsed = w16::DWORD(palette.size());
  std::copy(palette.begin(), palette.end(), info->bmiColors);
  w16::HBITMAP bitmap =
      w16::CreateDIBitmap(w16::HDC(), &info->bmiHeader, w16::CBM_INIT, rows, info, w16::DIB_RGB_COLORS);
  const gdi::Surface* pixels = gdi::bitmapSurface(bitmap);
  if (!pixels) return base::Error{kTooLarge, std::string(formatName(format)) + " image: out of memory"};
  gdi::Surface out = *pixels;
  w16::DeleteObject(bitmap);
  return out;
}

base::ErrorOr<gdi::Surface> dibToSurface(const Dib& dib) {
  if (dib.compression == kRle8 || dib.compression == kRle4) {
    auto indices = expandRunLength(dib);
    if (!indices) return indices.error();
    return rowsToSurface(dib.format, dib.width, dib.height, 8, dib.palette, indices->data());
  }
  if (!base::spanFits(dib.rows.size(), 0, rowBytes(dib.width, dib.bits) * size_t(dib.rowCount())))
    return damaged(dib.format, "pixel rows cut short");
  if (dib.bits == 16 || dib.compression == kBitFields) {
    std::vector<std::byte> rows = expandBitFields(dib);
    return rowsToSurface(dib.format, dib.width, dib.height, 32, {}, rows.data());
  }
  return rowsToSurface(dib.format, dib.width, dib.height, dib.bits, dib.palette, dib.rows.data());
}

}  // namespace

base::ErrorOr<gdi::Surface> decodeBmp(base::ConstBytes file) {
  if (file.size() < kFileHeader) return damaged(Format::Bmp, "cut short in the file header");
  size_t rowsAt = base::getU32(file, kOffBits);
  if (rowsAt < kFileHeader) return damaged(Format::Bmp, "pixel rows inside the headers");
  auto dib = readDib(Format::Bmp, file, kFileHeader, rowsAt);
  if (!dib) return dib.error();
  return dibToSurface(*dib);
}

base::ErrorOr<gdi::Surface> decodeDib(base::ConstBytes file) {
  auto dib = readDib(Format::Dib, file, 0, 0);
  if (!dib) return dib.error();
  return dibToSurface(*dib);
}

base::ErrorOr<gdi::Surface> decodeIco(base::ConstBytes file) {
  constexpr Format ico = Format::Ico;
  if (file.size() < 6 + 16) return damaged(ico, "cut short in the icon directory");
  if (base::getU16(file, 0) != 0 || base::getU16(file, 2) != 1) return damaged(ico, "not an icon directory");
  if (base::getU16(file, 4) == 0) return damaged(ico, "no icons in the directory");
  size_t length = base::getU32(file, 6 + 8), offset = base::getU32(file, 6 + 12);
  if (!base::spanFits(file.size(), offset, length)) return damaged(ico, "icon image past the end");
  base::ConstBytes image = file.subspan(offset, length);
  if (sniffFormat(image) == Format::Png) return decodePng(image);
  auto dib = readDib(ico, image, 0, 0);
  if (!dib) return dib.error();
  if (dib->compression != kRgb || dib->height <= 0 || dib->height % 2)
    return damaged(ico, "icon image is not a plain DIB of twice its height");
  int64_t height = dib->height / 2;
  size_t colourBytes = rowBytes(dib->width, dib->bits) * size_t(height);
  size_t maskBytes = rowBytes(dib->width, 1) * size_t(height);
  if (!base::spanFits(dib->rows.size(), colourBytes, maskBytes)) return damaged(ico, "icon mask cut short");
  dib->height = height;
  auto colour = dibToSurface(*dib);
  if (!colour) return colour.error();
  const std::vector<RGBQUAD> blackWhite{RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  auto mask = rowsToSurface(ico, dib->width, height, 1, blackWhite, dib->rows.data() + colourBytes);
  if (!mask) return mask.error();
  for (size_t i = 0; i < colour->pixels.size(); ++i)
    if (mask->pixels[i] != 0) colour->pixels[i] = 0xFFFFFF;
  return colour;
}

}  // namespace p3
