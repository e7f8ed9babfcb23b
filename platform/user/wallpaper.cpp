// The desktop wallpaper: an uncompressed BMP (1, 4, 8, 24 or 32 bits) read through the DOS
// layer by its DOS path, drawn centred or tiled ([Desktop] TileWallpaper of WIN.INI) by
// the desktop's default procedure. SPIF_UPDATEINIFILE writes [Desktop] Wallpaper.
#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "base/trace.h"
#include "dosapi/dos.h"
#include "platform/user/wm.h"
#include "win16/profile.h"

using namespace w16;

namespace user {
namespace {

// BMP layout read here (little-endian):
//   @0 "BM"; @10 u32 offset of the pixel rows; @14 u32 info header size (40 or more);
//   @18 i32 width; @22 i32 height (negative: rows top-down); @26 u16 planes (1);
//   @28 u16 bits per pixel (1, 4, 8, 24, 32); @30 u32 compression (0 only);
//   @46 u32 colours used; colour table (B, G, R, 0) after the info header;
//   rows padded to 4 bytes, bottom-up unless the height is negative.
constexpr size_t kFileHeader = 14;
constexpr size_t kOffBits = 10;
constexpr size_t kInfoSize = 14, kWidth = 18, kHeight = 22, kPlanes = 26, kBitCount = 28, kCompression = 30,
                 kClrUsed = 46;
constexpr size_t kMinInfo = 40;
constexpr int kMaxSide = 8192;
constexpr uint32_t kMaxFile = 64u * 1024u * 1024u;

std::optional<std::vector<uint8_t>> readDosFile(const char* path) {
  auto h = dos::openFile(path, 0);  // read access, compatibility mode
  if (!h) return std::nullopt;
  std::vector<uint8_t> data;
  uint8_t buf[16384];
  for (;;) {
    auto n = dos::readFile(*h, buf, sizeof buf);
    if (!n || *n == 0) break;
    data.insert(data.end(), buf, buf + *n);
    if (data.size() > kMaxFile) {
      (void)dos::closeFile(*h);
      return std::nullopt;
    }
  }
  (void)dos::closeFile(*h);
  return data;
}

}  // namespace

base::ErrorOr<gdi::Surface> decodeBmp(std::span<const uint8_t> file) {
  auto bad = [](const char* what) { return base::Error{1, std::string("not a usable BMP file: ") + what}; };
  base::ConstBytes b = base::asBytes(file.data(), file.size());
  if (file.size() < kFileHeader + kMinInfo) return bad("too short for its headers");
  if (file[0] != 'B' || file[1] != 'M') return bad("no BM signature");
  uint32_t infoSize = base::getU32(b, kInfoSize);
  int32_t width = base::getI32(b, kWidth), height = base::getI32(b, kHeight);
  uint16_t planes = base::getU16(b, kPlanes), bits = base::getU16(b, kBitCount);
  uint32_t compression = base::getU32(b, kCompression), used = base::getU32(b, kClrUsed);
  uint32_t offBits = base::getU32(b, kOffBits);
  bool topDown = height < 0;
  int64_t rows = topDown ? -int64_t(height) : height;
  if (infoSize < kMinInfo || planes != 1) return bad("unknown header");
  if (compression != 0) return bad("compressed pixels are not supported");
  if (width <= 0 || width > kMaxSide || rows <= 0 || rows > kMaxSide) return bad("size out of range");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
    return bad("unsupported bits per pixel");
  uint32_t colours = bits <= 8 ? (used ? used : 1u << bits) : 0;
  if (colours > 256) return bad("colour table too large");
  size_t paletteAt = kFileHeader + size_t(infoSize);
  if (!base::spanFits(file.size(), paletteAt, size_t(colours) * 4)) return bad("colour table past the end");
  size_t stride = ((size_t(width) * bits + 31) / 32) * 4;
  if (!base::spanFits(file.size(), offBits, stride * size_t(rows))) return bad("pixels past the end");
  auto paletteColour = [&](uint32_t index) -> uint32_t {
    if (index >= colours) return 0;
    size_t at = paletteAt + size_t(index) * 4;
    return uint32_t(file[at + 2]) << 16 | uint32_t(file[at + 1]) << 8 | file[at];
  };
  gdi::Surface out(width, int(rows));
  for (int64_t r = 0; r < rows; ++r) {
    const uint8_t* row = file.data() + offBits + stride * size_t(r);
    int y = int(topDown ? r : rows - 1 - r);
    for (int x = 0; x < width; ++x) {
      uint32_t px;
      switch (bits) {
        case 1:
          px = paletteColour((row[x / 8] >> (7 - x % 8)) & 1);
          break;
        case 4:
          px = paletteColour((row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF);
          break;
        case 8:
          px = paletteColour(row[x]);
          break;
        default: {
          const uint8_t* p = row + size_t(x) * (bits / 8);
          px = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
      }
      out.at(x, y) = px;
    }
  }
  return out;
}

void paintWallpaper(HDC dc) {
  State& s = state();
  if (!s.wallpaper) return;
  // A small picture is tiled into a larger block first: far fewer blits per paint.
  gdi::Surface block;
  if (s.tileWallpaper && (s.wallpaper->width < 128 || s.wallpaper->height < 128)) {
    const gdi::Surface& one = *s.wallpaper;
    block =
        gdi::Surface(one.width * std::max(1, 128 / one.width), one.height * std::max(1, 128 / one.height));
    for (int y = 0; y < block.height; ++y)
      for (int x = 0; x < block.width; ++x) block.at(x, y) = one.at(x % one.width, y % one.height);
  }
  const gdi::Surface& img = block.width ? block : *s.wallpaper;
  HBITMAP bmp = CreateCompatibleBitmap(dc, img.width, img.height);
  if (!bmp) return;
  SetBitmapBits(bmp, DWORD(img.pixels.size() * 4), img.pixels.data());
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP old = SelectObject(mem, bmp);
  int sw = s.screen.width, sh = s.screen.height;
  if (s.tileWallpaper) {
    for (int y = 0; y < sh; y += img.height)
      for (int x = 0; x < sw; x += img.width) BitBlt(dc, x, y, img.width, img.height, mem, 0, 0, SRCCOPY);
  } else {
    BitBlt(dc, (sw - img.width) / 2, (sh - img.height) / 2, img.width, img.height, mem, 0, 0, SRCCOPY);
  }
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bmp);
}

}  // namespace user

using namespace user;

namespace w16 {

BOOL SystemParametersInfo(UINT action, UINT, void* pv, UINT winIni) {
  if (action != SPI_SETDESKWALLPAPER) return FALSE;
  ensureInit();
  State& s = state();
  const char* path = static_cast<const char*>(pv);
  bool none = !path || !*path || std::strcmp(path, "(None)") == 0;
  if (none) {
    s.wallpaper.reset();
  } else {
    auto data = readDosFile(path);
    if (!data) return FALSE;
    auto img = decodeBmp(*data);
    if (!img) {
      base::trace("user", std::string("wallpaper ") + path + ": " + img.error().message);
      return FALSE;
    }
    s.wallpaper = std::move(*img);
  }
  s.tileWallpaper = GetProfileInt("Desktop", "TileWallpaper", 0) != 0;
  if (winIni & SPIF_UPDATEINIFILE) WriteProfileString("Desktop", "Wallpaper", none ? "(None)" : path);
  InvalidateRect(s.desktop->hwnd, nullptr, TRUE);
  return TRUE;
}

}  // namespace w16
