// Bitmaps and block transfers: BitBlt and StretchBlt through ternary raster operations with
// monochrome/colour conversion, device-compatible and monochrome bitmaps, DIB conversion,
// GetBitmapBits/SetBitmapBits rows, and icons (AND mask, then XOR image).
#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/gdi/gdi_internal.h"

using namespace w16;

namespace gdi {
namespace {

bool isMonoTarget(DcObject& dc) {
  if (dc.kind != DcKind::Memory) return false;
  BitmapObject* b = bitmapObject(dc.state.bitmap);
  return b && b->mono;
}

// A source pixel as the destination sees it: monochrome sources take the destination's
// text (0 bits) and background (1 bits) colours; colour sources into a monochrome
// destination become 1 where they equal the source's background colour.
Pixel convertSource(Pixel p, bool sourceMono, DcObject& source, bool destMono, DcObject& dest) {
  if (sourceMono && !destMono)
    return monoBit(p) ? pixelFromColor(dest.state.bkColor) : pixelFromColor(dest.state.textColor);
  if (!sourceMono && destMono) return p == pixelFromColor(source.state.bkColor) ? 0xFFFFFF : 0;
  if (sourceMono && destMono) return monoBit(p) ? 0xFFFFFF : 0;
  return p;
}

bool ropUsesSource(uint8_t rop) {
  return ((rop >> 2) & 0x33) != (rop & 0x33);
}

bool blit(HDC destHandle, int x, int y, int width, int height, HDC sourceHandle, int sx, int sy, int sw,
          int sh, DWORD rop, const char* op) {
  DcObject* dest = dcObject(destHandle);
  if (!dest) return false;
  for (int extent : {width, height, sw, sh})
    if (extent == INT_MIN) return false;  // no magnitude
  uint8_t code = uint8_t((rop >> 16) & 0xFF);
  DcObject* source = dcObject(sourceHandle);
  bool needSource = ropUsesSource(code);
  if (needSource && !source) return false;
  std::vector<int> args{x, y, width, height, sx, sy};
  if (std::strcmp(op, "StretchBlt") == 0) args.insert(args.end(), {sw, sh});
  args.push_back(int(rop));
  record(*dest, destHandle, op, args, {}, true);
  Surface* d = targetSurface(*dest);
  if (!d || width == 0 || height == 0) return true;
  Surface* s = source ? targetSurface(*source) : nullptr;
  if (needSource && !s) return false;
  // A copy of the source when it is the destination's own surface (overlapping blits).
  Surface copy;
  if (s && s == d) {
    copy = *s;
    s = &copy;
  }
  bool destMono = isMonoTarget(*dest);
  bool sourceMono = source && isMonoTarget(*source);
  BrushObject* brush = brushObject(dest->state.brush);
  int dox = deviceOriginX(*dest), doy = deviceOriginY(*dest);
  int sox = source ? deviceOriginX(*source) : 0, soy = source ? deviceOriginY(*source) : 0;
  // Negative extents mirror.
  int dx0 = width < 0 ? x + width : x, dy0 = height < 0 ? y + height : y;
  int aw = std::abs(width), ah = std::abs(height);
  int asw = std::abs(sw), ash = std::abs(sh);
  bool mirrorX = (width < 0) != (sw < 0), mirrorY = (height < 0) != (sh < 0);
  int sx0 = sw < 0 ? sx + sw : sx, sy0 = sh < 0 ? sy + sh : sy;
  Rect box = Rect{dx0, dy0, dx0 + aw, dy0 + ah}.offset(dox, doy);
  for (const Rect& clip : deviceClip(*dest).rects()) {
    Rect r = box.intersect(clip);
    for (int py = r.top; py < r.bottom; ++py) {
      int j = py - box.top;
      int64_t srow = int64_t(mirrorY ? ah - 1 - j : j) * ash / ah;  // 64 bits: extents are any int
      for (int px = r.left; px < r.right; ++px) {
        int i = px - box.left;
        Pixel src = 0;
        if (needSource) {
          int64_t scol = int64_t(mirrorX ? aw - 1 - i : i) * asw / aw;
          int64_t qx = int64_t(sx0) + scol + sox, qy = int64_t(sy0) + srow + soy;
          if (qx < 0 || qy < 0 || qx >= s->width || qy >= s->height) continue;
          src = convertSource(s->at(int(qx), int(qy)), sourceMono, *source, destMono, *dest);
        }
        Pixel pat = brush && brush->kind != BrushKind::Null ? brushPixel(*dest, *brush, px, py) : 0;
        Pixel& out = d->at(px, py);
        out = applyRop3(code, pat, src, out);
        if (destMono) out = monoBit(out) ? 0xFFFFFF : 0;
      }
    }
  }
  return true;
}

int rowBytesMono(int width) {
  return ((width + 15) / 16) * 2;
}

}  // namespace

bool drawSurface(HDC handle, int x, int y, const Surface& source, int srcX, int srcY, int width, int height) {
  DcObject* dc = dcObject(handle);
  if (!dc) return false;
  Surface* d = targetSurface(*dc);
  if (!d) return true;
  bool mono = isMonoTarget(*dc);
  int ox = x + deviceOriginX(*dc), oy = y + deviceOriginY(*dc);
  // Only the part of the source that exists is drawn.
  Rect part = Rect{srcX, srcY, srcX + width, srcY + height}.intersect({0, 0, source.width, source.height});
  Rect box = part.offset(ox - srcX, oy - srcY);
  for (const Rect& clip : deviceClip(*dc).rects()) {
    Rect r = box.intersect(clip);
    for (int py = r.top; py < r.bottom; ++py)
      for (int px = r.left; px < r.right; ++px) {
        Pixel p = source.at(px - ox + srcX, py - oy + srcY);
        d->at(px, py) = mono ? (monoBit(p) ? 0xFFFFFF : 0) : p;
      }
  }
  return true;
}

}  // namespace gdi

namespace w16 {
using namespace gdi;

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
  return blit(dest, x, y, width, height, source, sx, sy, width, height, rop, "BitBlt") ? TRUE : FALSE;
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh,
                DWORD rop) {
  if (sw == 0 || sh == 0) return FALSE;
  return blit(dest, x, y, width, height, source, sx, sy, sw, sh, rop, "StretchBlt") ? TRUE : FALSE;
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32)) return HBITMAP();
  HBITMAP h = newBitmap(width, height, bitsPerPixel == 1);
  if (h && bits) {
    LONG bytes = bitsPerPixel == 1 ? LONG(rowBytesMono(width)) * height : LONG(width) * 4 * height;
    SetBitmapBits(h, DWORD(bytes), bits);
  }
  return h;
}

HBITMAP CreateCompatibleBitmap(HDC handle, int width, int height) {
  DcObject* dc = dcObject(handle);
  if (!dc) return HBITMAP();
  bool mono = false;
  if (dc->kind == DcKind::Memory)
    if (BitmapObject* b = bitmapObject(dc->state.bitmap)) mono = b->mono;
  return newBitmap(width, height, mono);
}

LONG GetBitmapBits(HBITMAP bitmap, LONG count, void* bits) {
  BitmapObject* b = bitmapObject(bitmap);
  if (!b || !bits || count <= 0) return 0;
  auto* out = static_cast<uint8_t*>(bits);
  const Surface& s = b->surface;
  LONG n = 0;
  if (b->mono) {
    int rb = rowBytesMono(s.width);
    for (int y = 0; y < s.height; ++y)
      for (int i = 0; i < rb; ++i) {
        if (n >= count) return n;
        uint8_t byte = 0;
        for (int k = 0; k < 8; ++k) {
          int x = i * 8 + k;
          if (x < s.width && monoBit(s.at(x, y))) byte |= uint8_t(0x80 >> k);
        }
        out[n++] = byte;
      }
    return n;
  }
  for (Pixel p : s.pixels)
    for (int k = 0; k < 4; ++k) {  // B, G, R, 0: the 32-bit pixel little-endian
      if (n >= count) return n;
      out[n++] = uint8_t(p >> (8 * k));
    }
  return n;
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD count, const void* bits) {
  BitmapObject* b = bitmapObject(bitmap);
  if (!b || !bits) return 0;
  const auto* in = static_cast<const uint8_t*>(bits);
  Surface& s = b->surface;
  DWORD n = 0;
  if (b->mono) {
    int rb = rowBytesMono(s.width);
    for (int y = 0; y < s.height; ++y)
      for (int i = 0; i < rb; ++i) {
        if (n >= count) return LONG(n);
        uint8_t byte = in[n++];
        for (int k = 0; k < 8; ++k) {
          int x = i * 8 + k;
          if (x < s.width) s.at(x, y) = (byte & (0x80 >> k)) ? 0xFFFFFF : 0;
        }
      }
    return LONG(n);
  }
  for (Pixel& p : s.pixels) {
    if (n + 4 > count) return LONG(n);
    p = Pixel(in[n]) | (Pixel(in[n + 1]) << 8) | (Pixel(in[n + 2]) << 16);
    n += 4;
  }
  return LONG(n);
}

// ---- DIBs ---------------------------------------------------------------------------
namespace {
int dibRowBytes(int width, int bits) {
  return ((width * bits + 31) / 32) * 4;
}
int paletteSize(const BITMAPINFOHEADER& h) {
  if (h.biBitCount > 8) return 0;
  return h.biClrUsed ? int(h.biClrUsed) : (1 << h.biBitCount);
}
bool dibSupported(const BITMAPINFOHEADER& h) {
  return h.biCompression == BI_RGB && h.biWidth > 0 && h.biWidth <= 0x7FFF && h.biHeight != 0 &&
         h.biHeight >= -0x7FFF && h.biHeight <= 0x7FFF &&
         (h.biBitCount == 1 || h.biBitCount == 4 || h.biBitCount == 8 || h.biBitCount == 24 ||
          h.biBitCount == 32) &&
         (h.biBitCount > 8 || paletteSize(h) <= (1 << h.biBitCount));
}
}  // namespace

int SetDIBits(HDC, HBITMAP bitmap, UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info,
              UINT) {
  BitmapObject* b = bitmapObject(bitmap);
  if (!b || !bits || !info || !dibSupported(info->bmiHeader)) return 0;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  int width = std::min<int>(h.biWidth, b->surface.width);
  int rows = std::abs(h.biHeight);
  bool bottomUp = h.biHeight > 0;
  int rb = dibRowBytes(h.biWidth, h.biBitCount);
  const auto* in = static_cast<const uint8_t*>(bits);
  int done = 0;
  for (UINT line = 0; line < scanLines; ++line) {
    int dibRow = int(startScan + line);  // scan 0 is the first row stored
    if (dibRow >= rows) break;
    int y = bottomUp ? rows - 1 - dibRow : dibRow;
    if (y < 0 || y >= b->surface.height) continue;
    const uint8_t* row = in + size_t(line) * size_t(rb);
    for (int x = 0; x < width; ++x) {
      Pixel p = 0;
      if (h.biBitCount >= 24) {
        const uint8_t* q = row + x * (h.biBitCount / 8);
        p = Pixel(q[0]) | (Pixel(q[1]) << 8) | (Pixel(q[2]) << 16);
      } else {
        int index;
        if (h.biBitCount == 8)
          index = row[x];
        else if (h.biBitCount == 4)
          index = (row[x / 2] >> ((x & 1) ? 0 : 4)) & 15;
        else
          index = (row[x / 8] >> (7 - (x & 7))) & 1;
        if (index >= paletteSize(h)) index = 0;
        const RGBQUAD& c = info->bmiColors[index];
        p = (Pixel(c.rgbRed) << 16) | (Pixel(c.rgbGreen) << 8) | c.rgbBlue;
      }
      b->surface.at(x, y) = b->mono ? (monoBit(p) ? 0xFFFFFF : 0) : p;
    }
    ++done;
  }
  return done;
}

int GetDIBits(HDC, HBITMAP bitmap, UINT startScan, UINT scanLines, void* bits, BITMAPINFO* info, UINT) {
  BitmapObject* b = bitmapObject(bitmap);
  if (!b || !info) return 0;
  BITMAPINFOHEADER& h = info->bmiHeader;
  if (!bits) {  // report the format: 32 bits per pixel, bottom-up
    h.biWidth = b->surface.width;
    h.biHeight = b->surface.height;
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    h.biSizeImage = DWORD(dibRowBytes(b->surface.width, 32) * b->surface.height);
    return b->surface.height;
  }
  int bitCount = h.biBitCount;
  if (h.biCompression != BI_RGB ||
      (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) ||
      h.biWidth <= 0 || h.biHeight == 0 || h.biHeight < -0x7FFF || h.biHeight > 0x7FFF)
    return 0;
  // Paletted rows: black and white for 1 bit; the 16 standard colours for 4 and 8 bits
  // (the display reports 16 colours), each pixel taking the nearest.
  static constexpr Pixel kStandard[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                          0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                          0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  int paletteSize = bitCount == 1 ? 2 : bitCount <= 8 ? 16 : 0;
  for (int i = 0; i < paletteSize; ++i) {
    Pixel c = bitCount == 1 ? (i ? 0xFFFFFF : 0) : kStandard[i];
    info->bmiColors[i] = RGBQUAD{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0};
  }
  if (paletteSize) h.biClrUsed = DWORD(paletteSize);
  auto nearest = [&](Pixel p) {
    if (bitCount == 1) return monoBit(p) ? 1 : 0;
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < 16; ++i) {
      long dr = long((p >> 16) & 0xFF) - long((kStandard[i] >> 16) & 0xFF);
      long dg = long((p >> 8) & 0xFF) - long((kStandard[i] >> 8) & 0xFF);
      long db = long(p & 0xFF) - long(kStandard[i] & 0xFF);
      long d = dr * dr + dg * dg + db * db;
      if (bestDistance < 0 || d < bestDistance) best = i, bestDistance = d;
    }
    return best;
  };
  int rows = std::abs(h.biHeight);
  bool bottomUp = h.biHeight > 0;
  int rb = dibRowBytes(h.biWidth, bitCount);
  auto* out = static_cast<uint8_t*>(bits);
  int done = 0;
  for (UINT line = 0; line < scanLines; ++line) {
    int dibRow = int(startScan + line);
    if (dibRow >= rows) break;
    int y = bottomUp ? rows - 1 - dibRow : dibRow;
    uint8_t* row = out + size_t(line) * size_t(rb);
    std::memset(row, 0, size_t(rb));
    for (int x = 0; x < h.biWidth && x < b->surface.width; ++x) {
      Pixel p = y < b->surface.height ? b->surface.at(x, y) : 0;
      if (b->mono) p = monoBit(p) ? 0xFFFFFF : 0;  // whatever colour was drawn into it
      if (bitCount >= 24) {
        uint8_t* q = row + x * (bitCount / 8);
        q[0] = uint8_t(p);
        q[1] = uint8_t(p >> 8);
        q[2] = uint8_t(p >> 16);
      } else if (bitCount == 8) {
        row[x] = uint8_t(nearest(p));
      } else if (bitCount == 4) {
        row[x / 2] |= uint8_t(nearest(p) << ((x & 1) ? 0 : 4));
      } else if (nearest(p)) {
        row[x / 8] |= uint8_t(0x80 >> (x & 7));
      }
    }
    ++done;
  }
  return done;
}

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
  // Headers come from icon and image files: a height no bitmap can have is refused before use.
  if (!header || header->biWidth <= 0 || header->biHeight == 0 || header->biHeight < -0x7FFF ||
      header->biHeight > 0x7FFF)
    return HBITMAP();
  HBITMAP h = newBitmap(int(header->biWidth), std::abs(int(header->biHeight)), false);
  if (h && (init & CBM_INIT) && bits && info) {
    if (SetDIBits(dc, h, 0, UINT(std::abs(int(header->biHeight))), bits, info, usage) == 0) {
      DeleteObject(h);
      return HBITMAP();
    }
  }
  return h;
}

// ---- icons --------------------------------------------------------------------------
HICON CreateIcon(HINSTANCE, int width, int height, BYTE planes, BYTE bitsPerPixel, const void* andBits,
                 const void* xorBits) {
  if (width <= 0 || height <= 0 || width > 256 || height > 256 || planes != 1 || !andBits || !xorBits ||
      (bitsPerPixel != 1 && bitsPerPixel != 32))
    return HICON();
  IconImage image;
  image.width = width;
  image.height = height;
  image.andMask.resize(size_t(width) * size_t(height));
  image.image = Surface(width, height);
  const auto* a = static_cast<const uint8_t*>(andBits);
  const auto* x = static_cast<const uint8_t*>(xorBits);
  int rb = rowBytesMono(width);
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) {
      image.andMask[size_t(row) * size_t(width) + size_t(col)] =
          (a[row * rb + col / 8] >> (7 - (col & 7))) & 1;
      Pixel p;
      if (bitsPerPixel == 1) {
        p = ((x[row * rb + col / 8] >> (7 - (col & 7))) & 1) ? 0xFFFFFF : 0;
      } else {
        const uint8_t* q = x + (size_t(row) * size_t(width) + size_t(col)) * 4;
        p = Pixel(q[0]) | (Pixel(q[1]) << 8) | (Pixel(q[2]) << 16);
      }
      image.image.at(col, row) = p;
    }
  return createIconFromImage(image);
}

BOOL DrawIcon(HDC handle, int x, int y, HICON icon) {
  DcObject* dc = dcObject(handle);
  IconObject* i = iconObject(icon.value);
  if (!dc || !i) return FALSE;
  record(*dc, handle, "DrawIcon", {x, y, int(icon.value)});
  Surface* s = targetSurface(*dc);
  if (!s) return TRUE;
  const IconImage& im = i->image;
  int ox = x + deviceOriginX(*dc);
  int oy = y + deviceOriginY(*dc);
  Rect box{ox, oy, ox + im.width, oy + im.height};
  for (const Rect& clip : deviceClip(*dc).rects()) {
    Rect r = box.intersect(clip);
    for (int py = r.top; py < r.bottom; ++py)
      for (int px = r.left; px < r.right; ++px) {
        int ix = px - ox, iy = py - oy;
        Pixel mask = im.andMask[size_t(iy) * size_t(im.width) + size_t(ix)] ? 0xFFFFFF : 0;
        Pixel& d = s->at(px, py);
        d = (d & mask) ^ im.image.at(ix, iy);
      }
  }
  return TRUE;
}

}  // namespace w16
