// Encoders and decoders of the compiled bundle and its items (layout in format.h).
#include "platform/res/format/format.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace res {
namespace {

using base::ConstBytes;
using base::ErrorOr;
using base::makeError;

class Writer {
 public:
  std::vector<std::byte> out;
  void u8(uint8_t v) { out.push_back(std::byte(v)); }
  void u16(uint16_t v) {
    size_t at = grow(2);
    base::putU16(out, at, v);
  }
  void u32(uint32_t v) {
    size_t at = grow(4);
    base::putU32(out, at, v);
  }
  void i16(int16_t v) { u16(uint16_t(v)); }
  void str(const std::string& s) {
    u16(uint16_t(std::min<size_t>(s.size(), 0xFFFF)));
    for (size_t i = 0; i < s.size() && i < 0xFFFF; ++i) u8(uint8_t(s[i]));
  }

 private:
  size_t grow(size_t n) {
    size_t at = out.size();
    out.resize(at + n);
    return at;
  }
};

// A bounds-checked cursor: every read fails cleanly at the end of the data.
class Reader {
 public:
  Reader(ConstBytes data, const char* what) : data_(data), what_(what) {}
  bool failed() const { return failed_; }
  bool atEnd() const { return pos_ == data_.size(); }
  uint8_t u8() { return need(1) ? base::getU8(data_, advance(1)) : 0; }
  uint16_t u16() { return need(2) ? base::getU16(data_, advance(2)) : 0; }
  uint32_t u32() { return need(4) ? base::getU32(data_, advance(4)) : 0; }
  int16_t i16() { return int16_t(u16()); }
  std::string str() {
    uint16_t n = u16();
    if (!need(n)) return {};
    std::string s(reinterpret_cast<const char*>(data_.data()) + advance(n), n);
    return s;
  }
  size_t remaining() const { return data_.size() - pos_; }
  base::Error error(const char* detail) const {
    return makeError(1, std::string("The ") + what_ + " resource is damaged: " + detail + ".");
  }

 private:
  bool need(size_t n) {
    if (failed_ || !base::spanFits(data_.size(), pos_, n)) {
      failed_ = true;
      return false;
    }
    return true;
  }
  size_t advance(size_t n) {
    size_t at = pos_;
    pos_ += n;
    return at;
  }
  ConstBytes data_;
  const char* what_;
  size_t pos_ = 0;
  bool failed_ = false;
};

void writeItems(Writer& w, const std::vector<MenuItem>& items) {
  w.u16(uint16_t(items.size()));
  for (const MenuItem& item : items) {
    w.u16(item.flags);
    w.u16(item.id);
    w.str(item.text);
    if (item.flags & 0x10) writeItems(w, item.children);
  }
}

constexpr int kMaxMenuDepth = 16;

bool readItems(Reader& r, std::vector<MenuItem>& items, int depth) {
  if (depth > kMaxMenuDepth) return false;
  uint16_t count = r.u16();
  if (r.failed() || count > r.remaining() / 6) return false;  // each item needs at least 6 bytes
  for (uint16_t i = 0; i < count; ++i) {
    MenuItem item;
    item.flags = r.u16();
    item.id = r.u16();
    item.text = r.str();
    if (r.failed()) return false;
    if ((item.flags & 0x10) && !readItems(r, item.children, depth + 1)) return false;
    items.push_back(std::move(item));
  }
  return true;
}

}  // namespace

const char* resTypeName(ResType type) {
  switch (type) {
    case ResType::Cursor:
      return "CURSOR";
    case ResType::Bitmap:
      return "BITMAP";
    case ResType::Icon:
      return "ICON";
    case ResType::Menu:
      return "MENU";
    case ResType::Dialog:
      return "DIALOG";
    case ResType::String:
      return "STRING";
  }
  return "?";
}

std::string upperName(const std::string& name) {
  std::string r = name;
  for (char& c : r) c = char(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

std::string ResKey::text() const {
  return std::string(resTypeName(type)) + " " + (numeric ? std::to_string(id) : name);
}

bool keyLess(const ResKey& a, const ResKey& b) {
  if (a.type != b.type) return a.type < b.type;
  if (a.numeric != b.numeric) return a.numeric;  // numeric ids first
  if (a.numeric) return a.id < b.id;
  return a.name < b.name;
}

std::vector<std::byte> encodeImage(const ImageData& image) {
  Writer w;
  w.u8(uint8_t(image.kind));
  w.u8(0);
  w.u16(uint16_t(image.width));
  w.u16(uint16_t(image.height));
  w.u16(uint16_t(image.hotX));
  w.u16(uint16_t(image.hotY));
  for (uint32_t p : image.pixels) w.u32(p & 0xFFFFFF);
  if (image.kind != ResType::Bitmap)
    for (uint8_t m : image.andMask) w.u8(m ? 1 : 0);
  return std::move(w.out);
}

ErrorOr<ImageData> decodeImage(ConstBytes data) {
  Reader r(data, "image");
  ImageData image;
  uint8_t kind = r.u8();
  r.u8();
  image.width = r.u16();
  image.height = r.u16();
  image.hotX = r.u16();
  image.hotY = r.u16();
  if (r.failed()) return r.error("the header is cut short");
  if (kind != uint8_t(ResType::Cursor) && kind != uint8_t(ResType::Bitmap) && kind != uint8_t(ResType::Icon))
    return r.error("unknown image kind");
  image.kind = ResType(kind);
  if (image.width == 0 || image.height == 0 || size_t(image.width) > kMaxImageSide ||
      size_t(image.height) > kMaxImageSide)
    return r.error("bad size");
  if (image.hotX >= image.width || image.hotY >= image.height) return r.error("hot spot outside the image");
  size_t n = size_t(image.width) * size_t(image.height);
  size_t need = n * 4 + (image.kind == ResType::Bitmap ? 0 : n);
  if (r.remaining() != need) return r.error("pixel data does not match the size");
  image.pixels.resize(n);
  for (size_t i = 0; i < n; ++i) image.pixels[i] = r.u32() & 0xFFFFFF;
  if (image.kind != ResType::Bitmap) {
    image.andMask.resize(n);
    for (size_t i = 0; i < n; ++i) image.andMask[i] = r.u8() ? 1 : 0;
  }
  return image;
}

std::vector<std::byte> encodeMenu(const MenuTemplate& menu) {
  Writer w;
  writeItems(w, menu.items);
  return std::move(w.out);
}

ErrorOr<MenuTemplate> decodeMenu(ConstBytes data) {
  Reader r(data, "menu");
  MenuTemplate menu;
  if (!readItems(r, menu.items, 0) || !r.atEnd()) return r.error("items run past the end or nest too deep");
  return menu;
}

std::vector<std::byte> encodeDialog(const DialogTemplate& d) {
  Writer w;
  w.u32(d.style);
  w.u32(d.exStyle);
  w.i16(d.x);
  w.i16(d.y);
  w.i16(d.cx);
  w.i16(d.cy);
  w.u16(d.fontSize);
  w.str(d.fontFace);
  w.str(d.caption);
  w.str(d.menu);
  w.str(d.className);
  w.u16(uint16_t(d.controls.size()));
  for (const DialogControl& c : d.controls) {
    w.str(c.className);
    w.str(c.text);
    w.u16(c.id);
    w.u32(c.style);
    w.u32(c.exStyle);
    w.i16(c.x);
    w.i16(c.y);
    w.i16(c.cx);
    w.i16(c.cy);
  }
  return std::move(w.out);
}

ErrorOr<DialogTemplate> decodeDialog(ConstBytes data) {
  Reader r(data, "dialog");
  DialogTemplate d;
  d.style = r.u32();
  d.exStyle = r.u32();
  d.x = r.i16();
  d.y = r.i16();
  d.cx = r.i16();
  d.cy = r.i16();
  d.fontSize = r.u16();
  d.fontFace = r.str();
  d.caption = r.str();
  d.menu = r.str();
  d.className = r.str();
  uint16_t count = r.u16();
  if (r.failed()) return r.error("the header is cut short");
  if (count > r.remaining() / 22) return r.error("too many controls for its size");  // 22 = smallest control
  for (uint16_t i = 0; i < count; ++i) {
    DialogControl c;
    c.className = r.str();
    c.text = r.str();
    c.id = r.u16();
    c.style = r.u32();
    c.exStyle = r.u32();
    c.x = r.i16();
    c.y = r.i16();
    c.cx = r.i16();
    c.cy = r.i16();
    if (r.failed()) return r.error("a control is cut short");
    d.controls.push_back(std::move(c));
  }
  if (!r.atEnd()) return r.error("bytes after the last control");
  return d;
}

std::vector<std::byte> writeBundle(std::vector<BundleItem> items) {
  std::sort(items.begin(), items.end(),
            [](const BundleItem& a, const BundleItem& b) { return keyLess(a.key, b.key); });
  for (size_t i = 1; i < items.size(); ++i) assert(keyLess(items[i - 1].key, items[i].key));
  size_t entries = kHeaderSize;
  size_t names = entries + items.size() * kEntrySize;
  size_t namesSize = 0;
  for (const BundleItem& it : items)
    if (!it.key.numeric) namesSize += it.key.name.size() + 1;
  size_t dataStart = names + namesSize;
  size_t total = dataStart;
  for (const BundleItem& it : items) total += it.data.size();
  std::vector<std::byte> out(total);
  std::memcpy(out.data() + kHeaderMagic, "CVRB", 4);
  base::putU16(out, kHeaderVersion, kBundleVersion);
  base::putU16(out, kHeaderCount, uint16_t(items.size()));
  base::putU32(out, kHeaderEntries, uint32_t(entries));
  base::putU32(out, kHeaderTotal, uint32_t(total));
  size_t namePos = names, dataPos = dataStart;
  for (size_t i = 0; i < items.size(); ++i) {
    const BundleItem& it = items[i];
    size_t e = entries + i * kEntrySize;
    base::putU16(out, e + kEntryType, uint16_t(it.key.type));
    base::putU16(out, e + kEntryId, it.key.numeric ? it.key.id : 0);
    base::putU32(out, e + kEntryName, it.key.numeric ? 0 : uint32_t(namePos));
    base::putU32(out, e + kEntryData, uint32_t(dataPos));
    base::putU32(out, e + kEntryLength, uint32_t(it.data.size()));
    if (!it.key.numeric) {
      std::memcpy(out.data() + namePos, it.key.name.data(), it.key.name.size());
      namePos += it.key.name.size() + 1;
    }
    if (!it.data.empty()) std::memcpy(out.data() + dataPos, it.data.data(), it.data.size());
    dataPos += it.data.size();
  }
  return out;
}

ErrorOr<BundleView> BundleView::open(ConstBytes b) {
  auto bad = [](const std::string& what) {
    return makeError(1, "The resource bundle is damaged: " + what + ".");
  };
  if (b.size() < kHeaderSize || std::memcmp(b.data(), "CVRB", 4) != 0) return bad("no bundle header");
  if (base::getU16(b, kHeaderVersion) != kBundleVersion) return bad("unknown version");
  size_t count = base::getU16(b, kHeaderCount);
  size_t entries = base::getU32(b, kHeaderEntries);
  if (base::getU32(b, kHeaderTotal) != b.size()) return bad("the size does not match");
  if (!base::spanFits(b.size(), entries, count * kEntrySize)) return bad("the entry table runs past the end");
  BundleView view;
  for (size_t i = 0; i < count; ++i) {
    size_t e = entries + i * kEntrySize;
    ResKey key;
    uint16_t type = base::getU16(b, e + kEntryType);
    if (type < 1 || type > 6) return bad("entry " + std::to_string(i) + " has an unknown type");
    key.type = ResType(type);
    size_t nameAt = base::getU32(b, e + kEntryName);
    key.numeric = nameAt == 0;
    if (key.numeric) {
      key.id = base::getU16(b, e + kEntryId);
    } else {
      if (nameAt >= b.size()) return bad("entry " + std::to_string(i) + " names past the end");
      const char* start = reinterpret_cast<const char*>(b.data()) + nameAt;
      const void* nul = std::memchr(start, 0, b.size() - nameAt);
      if (!nul) return bad("entry " + std::to_string(i) + " has an unterminated name");
      key.name.assign(start, static_cast<const char*>(nul));
      if (key.name.empty()) return bad("entry " + std::to_string(i) + " has an empty name");
    }
    size_t dataAt = base::getU32(b, e + kEntryData), length = base::getU32(b, e + kEntryLength);
    if (!base::spanFits(b.size(), dataAt, length))
      return bad("entry " + std::to_string(i) + " data runs past the end");
    if (!view.keys_.empty() && !keyLess(view.keys_.back(), key))
      return bad("entries are not sorted or repeat");
    view.keys_.push_back(std::move(key));
    view.data_.push_back(b.subspan(dataAt, length));
  }
  return view;
}

const base::ConstBytes* BundleView::find(ResType type, uint16_t id) const {
  ResKey probe;
  probe.type = type;
  probe.id = id;
  auto it = std::lower_bound(keys_.begin(), keys_.end(), probe, keyLess);
  if (it == keys_.end() || it->type != type || !it->numeric || it->id != id) return nullptr;
  return &data_[size_t(it - keys_.begin())];
}

const base::ConstBytes* BundleView::find(ResType type, const std::string& name) const {
  ResKey probe;
  probe.type = type;
  probe.numeric = false;
  probe.name = upperName(name);
  auto it = std::lower_bound(keys_.begin(), keys_.end(), probe, keyLess);
  if (it == keys_.end() || it->type != type || it->numeric || it->name != probe.name) return nullptr;
  return &data_[size_t(it - keys_.begin())];
}

namespace {
std::string quoted(const std::string& s) {
  std::string r = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\')
      r += '\\', r += char(c);
    else if (c < 32 || c >= 127) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      r += buf;
    } else
      r += char(c);
  }
  return r + "\"";
}
void dumpMenu(std::string& out, const std::vector<MenuItem>& items, int depth) {
  for (const MenuItem& m : items) {
    out += std::string(size_t(depth) * 2 + 2, ' ') + "item " + quoted(m.text) +
           " id=" + std::to_string(m.id) + " flags=" + std::to_string(m.flags) + "\n";
    dumpMenu(out, m.children, depth + 1);
  }
}
}  // namespace

std::string BundleView::dump() const {
  std::string out;
  char buf[160];
  for (size_t i = 0; i < keys_.size(); ++i) {
    out += keys_[i].text();
    switch (keys_[i].type) {
      case ResType::String:
        out +=
            " " + quoted(std::string(reinterpret_cast<const char*>(data_[i].data()), data_[i].size())) + "\n";
        break;
      case ResType::Bitmap:
      case ResType::Icon:
      case ResType::Cursor: {
        auto image = decodeImage(data_[i]);
        if (!image) {
          out += " <" + image.error().message + ">\n";
          break;
        }
        uint32_t sum = 0;
        for (uint32_t p : image->pixels) sum = sum * 31 + p;
        for (uint8_t m : image->andMask) sum = sum * 3 + m;
        std::snprintf(buf, sizeof buf, " %dx%d hot=%d,%d sum=%08X\n", image->width, image->height,
                      image->hotX, image->hotY, unsigned(sum));
        out += buf;
        break;
      }
      case ResType::Menu: {
        auto menu = decodeMenu(data_[i]);
        out += "\n";
        if (menu) dumpMenu(out, menu->items, 0);
        break;
      }
      case ResType::Dialog: {
        auto d = decodeDialog(data_[i]);
        if (!d) {
          out += " <" + d.error().message + ">\n";
          break;
        }
        std::snprintf(buf, sizeof buf, " %d,%d,%d,%d style=%08X ex=%08X font=%u,", d->x, d->y, d->cx, d->cy,
                      unsigned(d->style), unsigned(d->exStyle), unsigned(d->fontSize));
        out += buf + quoted(d->fontFace) + " caption=" + quoted(d->caption) + " menu=" + quoted(d->menu) +
               " class=" + quoted(d->className) + "\n";
        for (const DialogControl& c : d->controls) {
          std::snprintf(buf, sizeof buf, " id=%u style=%08X ex=%08X %d,%d,%d,%d\n", unsigned(c.id),
                        unsigned(c.style), unsigned(c.exStyle), c.x, c.y, c.cx, c.cy);
          out += "  control " + quoted(c.className) + " " + quoted(c.text) + buf;
        }
        break;
      }
    }
  }
  return out;
}

}  // namespace res
