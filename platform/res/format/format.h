// The compiled resource bundle: our own binary form (not a Win16 layout), written by the
// resource compiler and read by the loader. One writer and one reader per item kind; the
// reader checks every count, length and offset.
//
// Bundle layout (little-endian):
//   header   @0 magic "CVRB" (4) | @4 version u16 (1) | @6 entry count u16 | @8 entries offset u32
//            | @12 total size u32
//   entry    16 bytes each, sorted by (type, numeric ids ascending, then names by byte order):
//            @0 type u16 | @2 id u16 (numeric entries) | @4 name offset u32 (0 = numeric; else a
//            NUL-terminated upper-case name) | @8 data offset u32 | @12 data size u32
// Item data:
//   string   CP1252 bytes, no NUL
//   image    @0 kind u8 (1 cursor, 2 bitmap, 3 icon) | @1 reserved u8 | @2 width u16 | @4 height u16
//            | @6 hot x u16 | @8 hot y u16 | @10 pixels: width*height u32 0x00RRGGBB
//            | then (icons, cursors) width*height AND-mask bytes, 0 or 1
//   menu     items: u16 count, then per item: flags u16 | id u16 | text (u16 length + bytes)
//            | items of the popup when flags has MF_POPUP
//   dialog   style u32 | exStyle u32 | x, y, cx, cy i16 | font size u16 | font face, caption, menu,
//            class (each u16 length + bytes) | control count u16 | per control: class, text
//            (strings) | id u16 | style u32 | exStyle u32 | x, y, cx, cy i16
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"

namespace res {

enum class ResType : uint16_t { Cursor = 1, Bitmap = 2, Icon = 3, Menu = 4, Dialog = 5, String = 6 };
const char* resTypeName(ResType type);

constexpr size_t kHeaderSize = 16;
constexpr size_t kHeaderMagic = 0, kHeaderVersion = 4, kHeaderCount = 6, kHeaderEntries = 8,
                 kHeaderTotal = 12;
constexpr size_t kEntrySize = 16;
constexpr size_t kEntryType = 0, kEntryId = 2, kEntryName = 4, kEntryData = 8, kEntryLength = 12;
constexpr uint16_t kBundleVersion = 1;
constexpr size_t kImageHeader = 10;
constexpr size_t kMaxImageSide = 1024;

struct ImageData {
  ResType kind = ResType::Bitmap;
  int width = 0;
  int height = 0;
  int hotX = 0;
  int hotY = 0;
  std::vector<uint32_t> pixels;  // width * height, 0x00RRGGBB (the XOR image of icons)
  std::vector<uint8_t> andMask;  // width * height for icons and cursors, 1 = keep the screen
};

struct MenuItem {
  std::string text;
  uint16_t id = 0;
  uint16_t flags = 0;  // MF_* (MF_POPUP: children hold the popup)
  std::vector<MenuItem> children;
};
struct MenuTemplate {
  std::vector<MenuItem> items;
};

struct DialogControl {
  std::string className;  // "BUTTON", "EDIT", "STATIC", "LISTBOX", "COMBOBOX", "SCROLLBAR" or a class name
  std::string text;       // for SS_ICON statics: the icon's name
  uint16_t id = 0;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;  // dialog units
};
struct DialogTemplate {
  uint32_t style = 0;
  uint32_t exStyle = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint16_t fontSize = 0;  // 0: no FONT statement
  std::string fontFace;
  std::string caption;
  std::string menu;  // menu name, or "#id"
  std::string className;
  std::vector<DialogControl> controls;
};

// A resource key: a numeric id or an upper-case name.
struct ResKey {
  ResType type = ResType::String;
  bool numeric = true;
  uint16_t id = 0;
  std::string name;
  std::string text() const;  // "ICON CORVANE", "STRING 420"
};
bool keyLess(const ResKey& a, const ResKey& b);

std::vector<std::byte> encodeImage(const ImageData& image);
base::ErrorOr<ImageData> decodeImage(base::ConstBytes data);
std::vector<std::byte> encodeMenu(const MenuTemplate& menu);
base::ErrorOr<MenuTemplate> decodeMenu(base::ConstBytes data);
std::vector<std::byte> encodeDialog(const DialogTemplate& dialog);
base::ErrorOr<DialogTemplate> decodeDialog(base::ConstBytes data);

struct BundleItem {
  ResKey key;
  std::vector<std::byte> data;
};

// Builds the bundle bytes; duplicates were refused by the compiler (this asserts none remain).
std::vector<std::byte> writeBundle(std::vector<BundleItem> items);

// A validated view of bundle bytes (which must outlive it).
class BundleView {
 public:
  static base::ErrorOr<BundleView> open(base::ConstBytes bytes);
  size_t size() const { return keys_.size(); }
  const ResKey& key(size_t i) const { return keys_[i]; }
  base::ConstBytes data(size_t i) const { return data_[i]; }
  // The item's bytes, or an empty optional; names compare ignoring case.
  const base::ConstBytes* find(ResType type, uint16_t id) const;
  const base::ConstBytes* find(ResType type, const std::string& name) const;
  std::string dump() const;  // a stable text listing of every item (for golden tests)

 private:
  std::vector<ResKey> keys_;
  std::vector<base::ConstBytes> data_;
};

std::string upperName(const std::string& name);

}  // namespace res
