// ExtractIcon: reads icon resources out of new-format executables (layout in neicon.h).
#include "platform/shell/neicon.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "base/bytes.h"
#include "dosapi/dos.h"
#include "win16/gdi.h"
#include "win16/shell.h"

namespace shell {

constexpr size_t kMaxFile = 4u << 20;  // bigger files are read no further

namespace {

constexpr uint16_t kTypeIcon = 0x8003;
constexpr uint16_t kTypeGroupIcon = 0x800E;

struct Reader {
  base::ConstBytes bytes;
  bool in(size_t offset, size_t length) const { return base::spanFits(bytes.size(), offset, length); }
  uint8_t byte(size_t offset) const { return base::getU8(bytes, offset); }  // callers checked in()
  std::optional<uint16_t> word(size_t offset) const {
    if (!in(offset, 2)) return std::nullopt;
    return base::getU16(bytes, offset);
  }
  std::optional<uint32_t> dword(size_t offset) const {
    if (!in(offset, 4)) return std::nullopt;
    return base::getU32(bytes, offset);
  }
};

struct Resource {
  uint16_t type = 0;
  uint16_t id = 0;  // numbered resources only; named ones keep 0
  size_t offset = 0, length = 0;
};

// The resources of the file, or nothing when the table does not fit the file.
std::optional<std::vector<Resource>> resources(const Reader& r, size_t table) {
  auto shift = r.word(table);
  if (!shift || *shift > 15) return std::nullopt;
  std::vector<Resource> list;
  size_t pos = table + 2;
  for (int types = 0; types < 256; ++types) {
    auto type = r.word(pos);
    if (!type) return std::nullopt;
    if (*type == 0) return list;
    auto count = r.word(pos + 2);
    if (!count || !r.in(pos + 8, size_t(*count) * 12)) return std::nullopt;
    pos += 8;
    for (uint16_t i = 0; i < *count; ++i, pos += 12) {
      size_t offset = size_t(*r.word(pos)) << *shift;
      size_t length = size_t(*r.word(pos + 2)) << *shift;
      uint16_t id = *r.word(pos + 6);
      list.push_back({*type, uint16_t(id & 0x8000 ? id & 0x7FFF : 0), offset, length});
    }
  }
  return std::nullopt;  // more types than any real file has: damaged
}

// Decodes the DIB of one icon; nothing when it is damaged or of a kind we do not read.
std::optional<NeIcon> decodeIcon(base::ConstBytes dib) {
  Reader r{dib};
  auto headerSize = r.dword(0);
  if (!headerSize || *headerSize < 40 || *headerSize > dib.size()) return std::nullopt;
  auto width = int32_t(*r.dword(4)), doubled = int32_t(*r.dword(8));
  uint16_t bits = *r.word(14);
  uint32_t compression = *r.dword(16), used = *r.dword(32);
  if (width <= 0 || width > 256 || doubled <= 0 || doubled % 2 || doubled / 2 > 256 || compression != 0)
    return std::nullopt;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;
  int height = doubled / 2;
  size_t colours = bits <= 8 ? (used ? used : 1u << bits) : 0;
  if (colours > 256) return std::nullopt;
  size_t palette = *headerSize;
  size_t xorRow = ((size_t(width) * bits + 31) / 32) * 4, andRow = ((size_t(width) + 31) / 32) * 4;
  size_t xorAt = palette + colours * 4, andAt = xorAt + xorRow * size_t(height);
  if (!r.in(andAt, andRow * size_t(height))) return std::nullopt;
  NeIcon icon;
  icon.kind = NeIcon::Kind::Icon;
  icon.width = width;
  icon.height = height;
  icon.pixels.resize(size_t(width) * size_t(height));
  icon.mask.resize(icon.pixels.size());
  for (int y = 0; y < height; ++y) {
    size_t row = xorAt + xorRow * size_t(height - 1 - y);
    size_t maskRow = andAt + andRow * size_t(height - 1 - y);
    for (int x = 0; x < width; ++x) {
      uint32_t pixel = 0;
      if (bits <= 8) {
        size_t bit = size_t(x) * bits;
        unsigned index = (r.byte(row + bit / 8) >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        if (index < colours) pixel = base::getU32(dib, palette + index * 4) & 0xFFFFFF;
      } else {
        size_t q = row + size_t(x) * (bits / 8);
        pixel = uint32_t(r.byte(q)) | uint32_t(r.byte(q + 1)) << 8 | uint32_t(r.byte(q + 2)) << 16;
      }
      icon.pixels[size_t(y) * size_t(width) + size_t(x)] = pixel;
      icon.mask[size_t(y) * size_t(width) + size_t(x)] = (r.byte(maskRow + size_t(x / 8)) >> (7 - x % 8)) & 1;
    }
  }
  return icon;
}

// A score for an entry of a group: size nearest 32 first, then the most colours up to 16.
int entryScore(int width, int bits) {
  int size = std::abs((width ? width : 256) - 32);
  int colour = bits <= 4 ? bits : -bits;
  return size * 100 - colour;
}

}  // namespace

NeIcon readNeIcon(base::ConstBytes file, int index) {
  Reader r{file};
  NeIcon none;
  if (file.size() < 0x40 || r.byte(0) != 'M' || r.byte(1) != 'Z') return none;
  none.kind = NeIcon::Kind::NoIcon;  // a program from here on, with or without an icon
  size_t ne = *r.dword(0x3C);
  if (!r.in(ne, 0x40) || r.byte(ne) != 'N' || r.byte(ne + 1) != 'E') return none;
  auto list = resources(r, ne + *r.word(ne + 0x24));
  if (!list) return none;
  std::vector<const Resource*> groups;
  for (const Resource& res : *list)
    if (res.type == kTypeGroupIcon) groups.push_back(&res);
  if (index < 0) {
    NeIcon count;
    count.kind = NeIcon::Kind::Count;
    count.count = int(groups.size());
    return count;
  }
  if (size_t(index) >= groups.size()) return none;
  const Resource& group = *groups[size_t(index)];
  if (!r.in(group.offset, std::max<size_t>(group.length, 6))) return none;
  uint16_t entries = *r.word(group.offset + 4);
  if (*r.word(group.offset + 2) != 1 || size_t(entries) * 14 + 6 > group.length) return none;
  int best = -1, bestScore = 0;
  for (int i = 0; i < entries; ++i) {
    size_t e = group.offset + 6 + size_t(i) * 14;
    int score = entryScore(r.byte(e), *r.word(e + 6));
    if (best < 0 || score < bestScore) best = i, bestScore = score;
  }
  if (best < 0) return none;
  uint16_t iconId = *r.word(group.offset + 6 + size_t(best) * 14 + 12);
  for (const Resource& res : *list) {
    if (res.type != kTypeIcon || res.id != iconId || !r.in(res.offset, res.length)) continue;
    if (auto icon = decodeIcon(file.subspan(res.offset, res.length))) return *icon;
    return none;
  }
  return none;
}

}  // namespace shell

namespace w16 {

HICON ExtractIcon(HINSTANCE instance, LPCSTR fileName, UINT index) {
  if (!fileName) return HICON(1);
  auto handle = dos::openFile(fileName, 0);
  if (!handle) return HICON(1);
  std::vector<std::byte> bytes;
  std::byte buffer[8192];
  for (;;) {
    auto n = dos::readFile(*handle, buffer, sizeof buffer);
    if (!n || *n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + *n);
    if (bytes.size() > shell::kMaxFile) break;
  }
  (void)dos::closeFile(*handle);
  shell::NeIcon icon = shell::readNeIcon(bytes, index == 0xFFFF ? -1 : int(index));
  switch (icon.kind) {
    case shell::NeIcon::Kind::NotProgram:
      return HICON(1);
    case shell::NeIcon::Kind::NoIcon:
      return HICON();
    case shell::NeIcon::Kind::Count:
      return HICON(uint16_t(icon.count));
    case shell::NeIcon::Kind::Icon:
      break;
  }
  int rowBytes = ((icon.width + 15) / 16) * 2;  // the row size of monochrome bitmap bits
  std::vector<uint8_t> andBits(size_t(rowBytes) * size_t(icon.height), 0);
  std::vector<std::byte> xorBits(icon.pixels.size() * 4);
  for (int y = 0; y < icon.height; ++y)
    for (int x = 0; x < icon.width; ++x) {
      size_t i = size_t(y) * size_t(icon.width) + size_t(x);
      if (icon.mask[i]) andBits[size_t(y) * size_t(rowBytes) + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
      base::putU32(xorBits, i * 4, icon.pixels[i]);
    }
  return CreateIcon(instance, icon.width, icon.height, 1, 32, andBits.data(), xorBits.data());
}

}  // namespace w16
