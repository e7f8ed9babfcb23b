// Icon files: the 6-byte directory header, 16-byte entries, and the chosen entry's DIB
// (header, colour table, colour bits, mask bits, both bottom row first) made into an icon
// through the platform's DIB code.
#include "shell/icon_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "funcky/funcky.h"
#include "shell/globals.h"
#include "shell/report.h"
#include "shell/services.h"
#include "win16/constants.h"
#include "win16/gdi.h"
#include "win16/user.h"

namespace shell {

namespace {

using namespace w16;

// Directory header and entry layout.
constexpr size_t kHeaderSize = 6;
constexpr size_t kHeaderReserved = 0, kHeaderType = 2, kHeaderCount = 4;
constexpr size_t kEntrySize = 16;
constexpr size_t kEntryWidth = 0, kEntryHeight = 1, kEntryColours = 2, kEntryBytes = 8, kEntryOffset = 12;
// DIB info header fields read.
constexpr size_t kDibHeaderSize = 40;
constexpr size_t kDibSize = 0, kDibBitCount = 14, kDibCompression = 16, kDibColoursUsed = 32;

base::ConstBytes bytesOf(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const std::byte*>(data), size};
}

struct Entry {
  int width = 0, height = 0, colours = 0;
  uint32_t bytes = 0, offset = 0;
};

// The entry of the target's size whose colour count is the display's, else the closest
// below it, else the closest above it; width 0 when no entry has the size.
bool chooseEntry(const IconFileReader& read, const IconTarget& target, Entry& chosen) {
  std::array<uint8_t, kHeaderSize> header{};
  if (!read(0, header.size(), header.data())) return false;
  const base::ConstBytes h = bytesOf(header.data(), header.size());
  const unsigned count = base::getU16(h, kHeaderCount);
  if (base::getU16(h, kHeaderReserved) != 0 || base::getU16(h, kHeaderType) != 1 || count == 0) return false;
  const int display = (target.colours < 0 || target.colours > 255) ? 255 : target.colours;
  for (unsigned i = 0; i < count; ++i) {
    std::array<uint8_t, kEntrySize> raw{};
    if (!read(uint32_t(kHeaderSize + i * kEntrySize), raw.size(), raw.data())) return false;
    const base::ConstBytes e = bytesOf(raw.data(), raw.size());
    if (base::getU8(e, kEntryWidth) != target.width || base::getU8(e, kEntryHeight) != target.height)
      continue;
    const int colours = base::getU8(e, kEntryColours);
    const int sofar = chosen.colours;
    const bool exact = colours == display;
    if (exact || (colours > sofar && colours < display) || (colours <= sofar && colours > display)) {
      chosen = {target.width, target.height, colours, base::getU32(e, kEntryBytes),
                base::getU32(e, kEntryOffset)};
      if (exact) break;
    }
  }
  return chosen.width != 0;
}

size_t dibRowBytes(int width, int bits) {
  return ((size_t(width) * size_t(bits) + 31) / 32) * 4;
}
size_t monoRowBytes(int width) {  // rows of GetBitmapBits and CreateIcon: even lengths
  return ((size_t(width) + 15) / 16) * 2;
}

// Rows stored bottom first, each `from` bytes, into top-first rows of `to` bytes.
std::vector<uint8_t> flipRows(const uint8_t* bits, int height, size_t from, size_t to) {
  std::vector<uint8_t> out(to * size_t(height));
  for (int row = 0; row < height; ++row)
    std::memcpy(out.data() + size_t(row) * to, bits + size_t(height - 1 - row) * from, std::min(from, to));
  return out;
}

// The bitmap of the display's format made from the DIB's colour bits, read back as 32-bit rows.
HICON colourIcon(const base::ConstBytes dib, size_t bitsAt, unsigned tableSize, int bits, int width,
                 int height, const std::vector<uint8_t>& mask) {
  struct Info {
    BITMAPINFOHEADER bmiHeader;
    std::array<RGBQUAD, 256> colours;
  } info{};
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biBitCount = WORD(bits);
  info.bmiHeader.biClrUsed = tableSize;
  for (unsigned i = 0; i < tableSize; ++i) {
    const size_t at = base::getU32(dib, kDibSize) + i * 4;
    info.colours[i] = {base::getU8(dib, at), base::getU8(dib, at + 1), base::getU8(dib, at + 2), 0};
  }
  const auto* bitsData = reinterpret_cast<const uint8_t*>(dib.data()) + bitsAt;
  HBITMAP bitmap = CreateDIBitmap(HDC(), &info.bmiHeader, CBM_INIT, bitsData,
                                  reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS);
  if (!bitmap) return HICON();
  BITMAP shape;
  HICON icon;
  if (GetObject(bitmap, sizeof shape, &shape) == sizeof shape && shape.bmWidthBytes > 0) {
    std::vector<uint8_t> colour(size_t(shape.bmWidthBytes) * size_t(shape.bmHeight));
    if (GetBitmapBits(bitmap, LONG(colour.size()), colour.data()) == LONG(colour.size()))
      icon = CreateIcon(globals().instance, width, height, shape.bmPlanes, shape.bmBitsPixel, mask.data(),
                        colour.data());
  }
  DeleteObject(bitmap);
  return icon;
}

}  // namespace

HICON IconFromFile(const IconFileReader& read, const IconTarget& target) {
  Entry entry;
  if (target.width <= 0 || target.height <= 0 || !chooseEntry(read, target, entry)) return HICON();
  if (entry.bytes < kDibHeaderSize || entry.bytes > kIconImageLimit) return HICON();
  std::vector<uint8_t> image(entry.bytes);
  if (!read(entry.offset, image.size(), image.data())) return HICON();
  const base::ConstBytes dib = bytesOf(image.data(), image.size());

  const uint32_t headerSize = base::getU32(dib, kDibSize);
  const int bits = base::getU16(dib, kDibBitCount);
  if (headerSize < kDibHeaderSize || headerSize > image.size() || base::getU32(dib, kDibCompression) != 0)
    return HICON();
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return HICON();
  const uint32_t used = base::getU32(dib, kDibColoursUsed);
  const uint32_t fullTable = bits <= 8 ? 1u << bits : 0;
  if (used > fullTable) return HICON();
  const unsigned tableSize = used ? used : fullTable;

  // The header's size is the icon's: the stored height counts the mask rows as well.
  const int width = entry.width, height = entry.height;
  const size_t colourRow = dibRowBytes(width, bits), maskRow = dibRowBytes(width, 1);
  const size_t bitsAt = size_t(headerSize) + size_t(tableSize) * 4;
  const size_t maskAt = bitsAt + colourRow * size_t(height);
  if (maskAt + maskRow * size_t(height) > image.size()) return HICON();

  const std::vector<uint8_t> mask = flipRows(image.data() + maskAt, height, maskRow, monoRowBytes(width));
  if (bits == 1) {
    const std::vector<uint8_t> colour =
        flipRows(image.data() + bitsAt, height, colourRow, monoRowBytes(width));
    return CreateIcon(globals().instance, width, height, 1, 1, mask.data(), colour.data());
  }
  return colourIcon(dib, bitsAt, tableSize, bits, width, height, mask);
}

HICON IconFromBytes(std::span<const uint8_t> file, const IconTarget& target) {
  return IconFromFile(
      [file](uint32_t offset, size_t length, uint8_t* into) {
        if (offset > file.size() || length > file.size() - offset) return false;
        std::memcpy(into, file.data() + offset, length);
        return true;
      },
      target);
}

IconTarget DisplayIconTarget() {
  const DisplayInfo& display = globals().display;
  IconTarget target;
  target.width = display.iconWidth ? display.iconWidth : GetSystemMetrics(SM_CXICON);
  target.height = display.iconHeight ? display.iconHeight : GetSystemMetrics(SM_CYICON);
  if (display.colourCount) target.colours = display.colourCount;
  return target;
}

HICON ReadIconFile(const char* path) {
  if (!path) return HICON();
  const int file = funcky::fileOpen(path, funcky::kOpenReadDenyNone);
  if (file < 0) {
    MSGPOST(kAuditUser, ("ReadIconFile(" + std::string(path) + "): Error Opening Icon File").c_str());
    return HICON();
  }
  const HICON icon = IconFromFile(
      [file](uint32_t offset, size_t length, uint8_t* into) {
        if (funcky::fileSeek(file, int32_t(offset), 0) != int32_t(offset)) return false;
        return funcky::fileRead(file, into, uint32_t(length)) == int32_t(length);
      },
      DisplayIconTarget());
  (void)funcky::fileClose(file);
  return icon;
}

}  // namespace shell
