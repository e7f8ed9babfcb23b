// Small picture files made in the tests: our own writers of the bitmap, icon and PCX
// formats (with the options the decoders must handle) and the Debian libraries' encoders
// for JPEG, GIF, PNG and TIFF, all from one 5 x 3 test pattern.
#pragma once

#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gdi/surface.h"

// Tests name only the options they change; GCC's -Wextra would flag every omitted member.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

// After our headers: the JPEG library defines TRUE and FALSE as macros.
#include <jpeglib.h>

namespace p3test {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kBlack = 0,
                   kGrey = 0x808080, kMagenta = 0xFF00FF;

inline gdi::Surface picture(int width, int height, std::vector<uint32_t> pixels) {
  gdi::Surface s(width, height);
  s.pixels = std::move(pixels);
  return s;
}
// Six colours over an odd width, so rows need padding and nibbles split across bytes.
inline gdi::Surface pattern() {
  return picture(5, 3,
                 {kRed, kGreen, kBlue, kWhite, kBlack,  //
                  kBlack, kWhite, kRed, kGreen, kBlue,  //
                  kGrey, kRed, kBlack, kWhite, kGreen});
}
// Colours whose channels are 0 or 255 only (for 16-bit rows).
inline gdi::Surface purePattern() {
  gdi::Surface s = pattern();
  for (auto& p : s.pixels)
    if (p == kGrey) p = kMagenta;
  return s;
}
inline gdi::Surface blackWhite() {
  return picture(10, 2, {kBlack, kWhite, kWhite, kBlack, kBlack, kBlack, kWhite, kBlack, kWhite, kWhite,  //
                         kWhite, kBlack, kBlack, kBlack, kWhite, kWhite, kWhite, kWhite, kBlack, kBlack});
}

struct Out {
  Bytes b;
  void u8(unsigned v) { b.push_back(uint8_t(v)); }
  void u16(unsigned v) { u8(v & 0xFF), u8((v >> 8) & 0xFF); }
  void u32(uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); }
  void put32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
  }
  void append(const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
  void pad(size_t multiple) {
    while (b.size() % multiple) u8(0);
  }
};

inline std::vector<uint32_t> paletteOf(const gdi::Surface& s) {
  std::vector<uint32_t> colours;
  for (uint32_t p : s.pixels)
    if (std::find(colours.begin(), colours.end(), p) == colours.end()) colours.push_back(p);
  return colours;
}
inline unsigned indexOf(const std::vector<uint32_t>& palette, uint32_t p) {
  return unsigned(std::find(palette.begin(), palette.end(), p) - palette.begin());
}

// ---- DIBs ----------------------------------------------------------------------------

enum class Rows { Plain, TopDown, Rle };

struct DibOptions {
  int bits = 24;
  Rows rows = Rows::Plain;
  bool core = false;     // the 12-byte header of the oldest bitmaps
  int heightFactor = 1;  // 2 for icon images
};

// One row of pixels at `bits` per pixel (1, 4, 8, 16 as 5-5-5, 24, 32), padded to 4 bytes.
inline Bytes dibRow(const gdi::Surface& s, int y, int bits, const std::vector<uint32_t>& palette) {
  Out o;
  unsigned acc = 0;
  int filled = 0;
  for (int x = 0; x < s.width; ++x) {
    uint32_t p = s.at(x, y);
    if (bits <= 8) {
      acc = (acc << bits) | indexOf(palette, p);
      filled += bits;
      if (filled == 8) o.u8(acc), acc = 0, filled = 0;
    } else if (bits == 16) {
      o.u16(((p >> 19) & 31) << 10 | ((p >> 11) & 31) << 5 | ((p >> 3) & 31));
    } else {
      o.u8(p & 0xFF), o.u8((p >> 8) & 0xFF), o.u8(p >> 16);
      if (bits == 32) o.u8(0);
    }
  }
  if (filled) o.u8(acc << (8 - filled));
  o.pad(4);
  return o.b;
}

// Run-length rows (bottom-up): even rows in absolute mode, odd rows as runs.
inline Bytes rleRows(const gdi::Surface& s, int bits, const std::vector<uint32_t>& palette) {
  Out o;
  for (int y = s.height - 1; y >= 0; --y) {
    bool absolute = (s.height - 1 - y) % 2 == 0 && s.width >= 3;
    if (absolute) {
      o.u8(0), o.u8(s.width);
      Out run;
      for (int x = 0; x < s.width; ++x) {
        unsigned index = indexOf(palette, s.at(x, y));
        if (bits == 8)
          run.u8(index);
        else if (x % 2 == 0)
          run.u8(index << 4);
        else
          run.b.back() |= uint8_t(index);
      }
      run.pad(2);
      o.append(run.b);
    } else {
      // 8 bits: runs of equal pixels; 4 bits: runs of two that alternate between a pair.
      for (int x = 0; x < s.width;) {
        unsigned index = indexOf(palette, s.at(x, y));
        int n = 1;
        if (bits == 8) {
          while (x + n < s.width && s.at(x + n, y) == s.at(x, y)) ++n;
          o.u8(n), o.u8(index);
        } else {
          n = x + 1 < s.width ? 2 : 1;
          o.u8(n), o.u8(index << 4 | (n == 2 ? indexOf(palette, s.at(x + 1, y)) : 0));
        }
        x += n;
      }
    }
    o.u8(0), o.u8(0);
  }
  o.u8(0), o.u8(1);
  return o.b;
}

// The info header, colour table and rows of a DIB (no file header); `rowsAt` receives
// the offset of the rows.
inline Bytes packedDib(const gdi::Surface& s, const DibOptions& opt, const Bytes& extraRows = {},
                       size_t* rowsAt = nullptr) {
  std::vector<uint32_t> palette = opt.bits <= 8 ? paletteOf(s) : std::vector<uint32_t>{};
  if (opt.core && opt.bits <= 8) palette.resize(size_t(1) << opt.bits, 0);  // core tables are always full
  Out o;
  int height = s.height * opt.heightFactor;
  if (opt.core) {
    o.u32(12), o.u16(s.width), o.u16(height), o.u16(1), o.u16(opt.bits);
  } else {
    unsigned compression = opt.rows == Rows::Rle ? (opt.bits == 8 ? 1 : 2) : 0;
    o.u32(40), o.u32(s.width), o.u32(opt.rows == Rows::TopDown ? uint32_t(-height) : uint32_t(height));
    o.u16(1), o.u16(opt.bits), o.u32(compression), o.u32(0), o.u32(0), o.u32(0);
    o.u32(uint32_t(palette.size())), o.u32(0);
  }
  for (uint32_t c : palette) {
    o.u8(c & 0xFF), o.u8((c >> 8) & 0xFF), o.u8(c >> 16);
    if (!opt.core) o.u8(0);
  }
  if (rowsAt) *rowsAt = o.b.size();
  if (opt.rows == Rows::Rle) {
    o.append(rleRows(s, opt.bits, palette));
  } else {
    for (int r = 0; r < s.height; ++r)
      o.append(dibRow(s, opt.rows == Rows::TopDown ? r : s.height - 1 - r, opt.bits, palette));
  }
  o.append(extraRows);
  return o.b;
}

inline Bytes bmpFile(const gdi::Surface& s, const DibOptions& opt) {
  size_t rowsAt = 0;
  Bytes dib = packedDib(s, opt, {}, &rowsAt);
  Out o;
  o.u8('B'), o.u8('M'), o.u32(uint32_t(14 + dib.size())), o.u32(0), o.u32(uint32_t(14 + rowsAt));
  o.append(dib);
  return o.b;
}

// An ICO file of one image: a 4-bit DIB whose mask makes the pixels in `transparent` show through.
inline Bytes icoFile(const gdi::Surface& s, const std::vector<std::pair<int, int>>& transparent) {
  gdi::Surface mask(s.width, s.height, kBlack);
  for (auto [x, y] : transparent) mask.at(x, y) = kWhite;
  Bytes maskRows;
  for (int y = s.height - 1; y >= 0; --y) {
    Bytes row = dibRow(mask, y, 1, {kBlack, kWhite});
    maskRows.insert(maskRows.end(), row.begin(), row.end());
  }
  Bytes image = packedDib(s, {.bits = 4, .heightFactor = 2}, maskRows);
  Out o;
  o.u16(0), o.u16(1), o.u16(1);
  o.u8(s.width), o.u8(s.height), o.u8(16), o.u8(0), o.u16(1), o.u16(4), o.u32(uint32_t(image.size())),
      o.u32(22);
  o.append(image);
  return o.b;
}

// An ICO file whose one image is stored as a PNG.
inline Bytes icoOfPng(const Bytes& png, int width, int height) {
  Out o;
  o.u16(0), o.u16(1), o.u16(1);
  o.u8(width), o.u8(height), o.u8(0), o.u8(0), o.u16(1), o.u16(32), o.u32(uint32_t(png.size())), o.u32(22);
  o.append(png);
  return o.b;
}

// ---- PCX and DCX -----------------------------------------------------------------------

enum class PcxKind { Mono, Planar16, Packed16, Indexed256, Rgb };

inline Bytes pcxRunLength(const Bytes& line) {
  Out o;
  for (size_t i = 0; i < line.size();) {
    size_t n = 1;
    while (i + n < line.size() && line[i + n] == line[i] && n < 63) ++n;
    if (n > 1 || (line[i] & 0xC0) == 0xC0) o.u8(0xC0 | unsigned(n));
    o.u8(line[i]);
    i += n;
  }
  return o.b;
}

inline Bytes pcxFile(const gdi::Surface& s, PcxKind kind) {
  int bits = kind == PcxKind::Packed16 ? 4 : kind == PcxKind::Indexed256 || kind == PcxKind::Rgb ? 8 : 1;
  int planes = kind == PcxKind::Planar16 ? 4 : kind == PcxKind::Rgb ? 3 : 1;
  size_t lineBytes = size_t((s.width * bits + 15) / 16) * 2;
  std::vector<uint32_t> palette = paletteOf(s);
  Out o;
  o.u8(0x0A), o.u8(5), o.u8(1), o.u8(bits), o.u16(0), o.u16(0), o.u16(s.width - 1), o.u16(s.height - 1);
  o.u16(72), o.u16(72);
  for (int i = 0; i < 16; ++i) {
    uint32_t c = size_t(i) < palette.size() ? palette[size_t(i)] : 0;
    o.u8(c >> 16), o.u8((c >> 8) & 0xFF), o.u8(c & 0xFF);
  }
  o.u8(0), o.u8(planes), o.u16(unsigned(lineBytes)), o.u16(1);
  o.b.resize(128, 0);
  for (int y = 0; y < s.height; ++y) {
    Bytes line(lineBytes * size_t(planes), 0);
    for (int x = 0; x < s.width; ++x) {
      uint32_t p = s.at(x, y);
      unsigned index = indexOf(palette, p);
      switch (kind) {
        case PcxKind::Mono:
          if (p == kWhite) line[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
          break;
        case PcxKind::Planar16:
          for (int plane = 0; plane < 4; ++plane)
            if (index >> plane & 1)
              line[size_t(plane) * lineBytes + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
          break;
        case PcxKind::Packed16:
          line[size_t(x / 2)] |= uint8_t(x % 2 ? index : index << 4);
          break;
        case PcxKind::Indexed256:
          line[size_t(x)] = uint8_t(index);
          break;
        case PcxKind::Rgb:
          line[size_t(x)] = uint8_t(p >> 16), line[lineBytes + size_t(x)] = uint8_t(p >> 8);
          line[2 * lineBytes + size_t(x)] = uint8_t(p);
          break;
      }
    }
    o.append(pcxRunLength(line));
  }
  if (kind == PcxKind::Indexed256) {
    o.u8(0x0C);
    for (int i = 0; i < 256; ++i) {
      uint32_t c = size_t(i) < palette.size() ? palette[size_t(i)] : 0;
      o.u8(c >> 16), o.u8((c >> 8) & 0xFF), o.u8(c & 0xFF);
    }
  }
  return o.b;
}

inline Bytes dcxFile(const std::vector<Bytes>& pages) {
  Out o;
  o.u32(987654321);
  size_t at = 4 + 4 * (pages.size() + 1);
  for (const Bytes& p : pages) o.u32(uint32_t(at)), at += p.size();
  o.u32(0);
  for (const Bytes& p : pages) o.append(p);
  return o.b;
}

// ---- through the libraries --------------------------------------------------------------

enum class JpegColours { Rgb, Cmyk };

inline Bytes jpegFile(const gdi::Surface& s, JpegColours colours = JpegColours::Rgb) {
  bool cmyk = colours == JpegColours::Cmyk;
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* memory = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &memory, &size);
  info.image_width = JDIMENSION(s.width);
  info.image_height = JDIMENSION(s.height);
  info.input_components = cmyk ? 4 : 3;
  info.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;  // full-size colour

  jpeg_start_compress(&info, TRUE);
  size_t channels = cmyk ? 4 : 3;
  std::vector<unsigned char> row(size_t(s.width) * channels);
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      uint32_t p = s.at(x, y);
      unsigned char* q = row.data() + size_t(x) * channels;
      q[0] = uint8_t(p >> 16), q[1] = uint8_t(p >> 8), q[2] = uint8_t(p);
      if (cmyk) q[3] = 0;
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  Bytes out(memory, memory + size);
  jpeg_destroy_compress(&info);
  std::free(memory);
  return out;
}

struct GifFrame {
  int left = 0, top = 0;
  bool interlace = false;
  int transparent = -1;  // index, or -1
};

inline int gifWrite(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// A GIF of one frame (the picture) on a screen of screenWidth x screenHeight.
inline Bytes gifFile(const gdi::Surface& s, int screenWidth, int screenHeight, GifFrame frame) {
  std::vector<uint32_t> palette = paletteOf(s);
  palette.resize(8, 0);
  GifColorType colours[8];
  for (int i = 0; i < 8; ++i)
    colours[i] = GifColorType{GifByteType(palette[size_t(i)] >> 16), GifByteType(palette[size_t(i)] >> 8),
                              GifByteType(palette[size_t(i)])};
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, gifWrite, &error);
  EGifSetGifVersion(gif, true);
  ColorMapObject* map = GifMakeMapObject(8, colours);
  EGifPutScreenDesc(gif, screenWidth, screenHeight, 8, 0, map);
  if (frame.transparent >= 0) {
    GraphicsControlBlock control{};
    control.TransparentColor = frame.transparent;
    GifByteType block[4];
    size_t length = EGifGCBToExtension(&control, block);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), block);
  }
  EGifPutImageDesc(gif, frame.left, frame.top, s.width, s.height, frame.interlace, nullptr);
  std::vector<int> order;
  if (frame.interlace) {
    for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
      for (int y = start; y < s.height; y += step) order.push_back(y);
  } else {
    for (int y = 0; y < s.height; ++y) order.push_back(y);
  }
  for (int y : order) {
    std::vector<GifPixelType> line(size_t(s.width));
    for (int x = 0; x < s.width; ++x) line[size_t(x)] = GifPixelType(indexOf(palette, s.at(x, y)));
    EGifPutLine(gif, line.data(), s.width);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// A PNG of the picture; pixels equal to `clear` get alpha 0.
inline Bytes pngFile(const gdi::Surface& s, uint32_t clear = 0x1000000) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(s.width);
  image.height = png_uint_32(s.height);
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> rgba;
  for (uint32_t p : s.pixels)
    rgba.insert(rgba.end(),
                {png_byte(p >> 16), png_byte(p >> 8), png_byte(p), png_byte(p == clear ? 0 : 255)});
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
  Bytes out(size);
  png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr);
  out.resize(size);
  return out;
}

// A TIFF of one RGB page per picture.
inline Bytes tiffFile(const std::vector<gdi::Surface>& pages) {
  std::string path = (std::filesystem::temp_directory_path() /
                      ("p3test-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()) + ".tif"))
                         .string();
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  for (const gdi::Surface& s : pages) {
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(s.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(s.height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1);
    std::vector<uint8_t> row(size_t(s.width) * 3);
    for (int y = 0; y < s.height; ++y) {
      for (int x = 0; x < s.width; ++x) {
        uint32_t p = s.at(x, y);
        row[size_t(x) * 3] = uint8_t(p >> 16), row[size_t(x) * 3 + 1] = uint8_t(p >> 8),
                        row[size_t(x) * 3 + 2] = uint8_t(p);
      }
      TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0);
    }
    TIFFWriteDirectory(tiff);
  }
  TIFFClose(tiff);
  std::ifstream in(path, std::ios::binary);
  Bytes out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  return out;
}

}  // namespace p3test
