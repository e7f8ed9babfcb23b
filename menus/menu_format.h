// The stored menu record: a 258-byte header, then `item count` items of 164 bytes, all
// little-endian; at most 398 items, so the record stays below 64 KB. Header and items are
// kept as their stored bytes and read and written only through MenuHeader and MenuItem.
//
//  header                                              item
//  0    16  ID                                          0    16  object ID (0 = empty slot)
//  16   66  title (at most 65 characters)               16   66  caption
//  82   2   category   84  2  access level              82   66  icon file
//  86   2   rights     88  16 password slot             148  2   icon index
//  104  2   menu style 1-6                              150  2   reserved
//  106  2   style word (borders, 0x2000 horizontal)     152  2   style
//  108  2   options                                     154  2   options
//  110  4   reserved                                    156  4   background colour
//  114  66  icon file                                   160  4   text colour
//  180  8   rectangle: left, top, right, bottom
//  188  4   reserved
//  192  2   show state: 1 normal, 2 minimised, 8 shown without activation
//  194  4   background colour   198  4  text colour
//  202  50  LOGFONT (all zero: none of its own)
//  252  2   caption size   254  2  reserved   256  2  item count (signed)
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "menus/object_format.h"
#include "menus/record_head.h"

namespace corvane::menus {

namespace menufmt {
inline constexpr size_t kHeaderSize = 258;
inline constexpr size_t kItemSize = 164;
inline constexpr int kMaxItems = 398;  // 258 + 398 x 164 = 65,530
inline constexpr size_t kMenuStyle = 104;
inline constexpr size_t kStyleWord = 106;
inline constexpr size_t kOptions = 108;
inline constexpr size_t kIconFile = 114;
inline constexpr size_t kIconFileSize = 66;
inline constexpr size_t kRect = 180;
inline constexpr size_t kShowState = 192;
inline constexpr size_t kBackColour = 194;
inline constexpr size_t kTextColour = 198;
inline constexpr size_t kFont = 202;
inline constexpr size_t kFontSize = 50;
inline constexpr size_t kCaptionSize = 252;
inline constexpr size_t kItemCount = 256;

inline constexpr size_t kItemObjectId = 0;
inline constexpr size_t kItemCaption = 16;
inline constexpr size_t kItemCaptionSize = 66;
inline constexpr size_t kItemIconFile = 82;
inline constexpr size_t kItemIconFileSize = 66;
inline constexpr size_t kItemIconIndex = 148;
inline constexpr size_t kItemStyle = 152;
inline constexpr size_t kItemOptions = 154;
inline constexpr size_t kItemBackColour = 156;
inline constexpr size_t kItemTextColour = 160;

// The size of a record of `count` items.
constexpr size_t RecordSize(int count) {
  return kHeaderSize + kItemSize * static_cast<size_t>(count);
}
}  // namespace menufmt

class MenuHeader : public RecordHeadBytes<menufmt::kHeaderSize> {
 public:
  static MenuHeader FromBytes(std::span<const uint8_t> record) {
    MenuHeader header;
    header.assign(record);
    return header;
  }

  [[nodiscard]] std::string title() const { return text(); }
  void setTitle(std::string_view title) { setText(title); }
  [[nodiscard]] uint16_t menuStyle() const { return GetWord(bytes, menufmt::kMenuStyle); }
  void setMenuStyle(uint16_t value) { PutWord(bytes, menufmt::kMenuStyle, value); }
  [[nodiscard]] uint16_t styleWord() const { return GetWord(bytes, menufmt::kStyleWord); }
  void setStyleWord(uint16_t value) { PutWord(bytes, menufmt::kStyleWord, value); }
  [[nodiscard]] uint16_t options() const { return GetWord(bytes, menufmt::kOptions); }
  void setOptions(uint16_t value) { PutWord(bytes, menufmt::kOptions, value); }
  [[nodiscard]] std::string iconFile() const {
    return FieldText(bytes, menufmt::kIconFile, menufmt::kIconFileSize);
  }
  void setIconFile(std::string_view file) {
    SetFieldText(bytes, menufmt::kIconFile, menufmt::kIconFileSize, file);
  }
  [[nodiscard]] RecordRect rect() const { return GetRect(bytes, menufmt::kRect); }
  void setRect(const RecordRect& rect) { PutRect(bytes, menufmt::kRect, rect); }
  [[nodiscard]] uint16_t showState() const { return GetWord(bytes, menufmt::kShowState); }
  void setShowState(uint16_t value) { PutWord(bytes, menufmt::kShowState, value); }
  [[nodiscard]] uint32_t backColour() const { return GetLong(bytes, menufmt::kBackColour); }
  void setBackColour(uint32_t value) { PutLong(bytes, menufmt::kBackColour, value); }
  [[nodiscard]] uint32_t textColour() const { return GetLong(bytes, menufmt::kTextColour); }
  void setTextColour(uint32_t value) { PutLong(bytes, menufmt::kTextColour, value); }
  [[nodiscard]] uint16_t captionSize() const { return GetWord(bytes, menufmt::kCaptionSize); }
  void setCaptionSize(uint16_t value) { PutWord(bytes, menufmt::kCaptionSize, value); }
  [[nodiscard]] int16_t itemCount() const {
    return static_cast<int16_t>(GetWord(bytes, menufmt::kItemCount));
  }
  void setItemCount(int16_t value) { PutWord(bytes, menufmt::kItemCount, static_cast<uint16_t>(value)); }
};

class MenuItem {
 public:
  std::array<uint8_t, menufmt::kItemSize> bytes{};

  static MenuItem FromBytes(std::span<const uint8_t> item) {
    MenuItem result;
    std::copy_n(item.begin(), std::min(item.size(), menufmt::kItemSize), result.bytes.begin());
    return result;
  }
  // The copied fields of an object's header.
  static MenuItem FromObject(const ObjectHeader& object) {
    MenuItem item;
    item.setObjectId(object.id());
    item.setCaption(object.text());
    item.setIconFile(object.iconFile());
    item.setIconIndex(object.iconIndex());
    item.setStyle(object.style());
    item.setOptions(object.options());
    item.setBackColour(object.backColour());
    item.setTextColour(object.textColour());
    return item;
  }

  [[nodiscard]] bool empty() const { return bytes[menufmt::kItemObjectId] == 0; }
  [[nodiscard]] std::string objectId() const {
    return FieldText(bytes, menufmt::kItemObjectId, head::kIdSize);
  }
  void setObjectId(std::string_view id) { SetFieldText(bytes, menufmt::kItemObjectId, head::kIdSize, id); }
  [[nodiscard]] std::string caption() const {
    return FieldText(bytes, menufmt::kItemCaption, menufmt::kItemCaptionSize);
  }
  void setCaption(std::string_view text) {
    SetFieldText(bytes, menufmt::kItemCaption, menufmt::kItemCaptionSize, text);
  }
  [[nodiscard]] std::string iconFile() const {
    return FieldText(bytes, menufmt::kItemIconFile, menufmt::kItemIconFileSize);
  }
  void setIconFile(std::string_view file) {
    SetFieldText(bytes, menufmt::kItemIconFile, menufmt::kItemIconFileSize, file);
  }
  [[nodiscard]] uint16_t iconIndex() const { return GetWord(bytes, menufmt::kItemIconIndex); }
  void setIconIndex(uint16_t value) { PutWord(bytes, menufmt::kItemIconIndex, value); }
  [[nodiscard]] uint16_t style() const { return GetWord(bytes, menufmt::kItemStyle); }
  void setStyle(uint16_t value) { PutWord(bytes, menufmt::kItemStyle, value); }
  [[nodiscard]] uint16_t options() const { return GetWord(bytes, menufmt::kItemOptions); }
  void setOptions(uint16_t value) { PutWord(bytes, menufmt::kItemOptions, value); }
  [[nodiscard]] uint32_t backColour() const { return GetLong(bytes, menufmt::kItemBackColour); }
  void setBackColour(uint32_t value) { PutLong(bytes, menufmt::kItemBackColour, value); }
  [[nodiscard]] uint32_t textColour() const { return GetLong(bytes, menufmt::kItemTextColour); }
  void setTextColour(uint32_t value) { PutLong(bytes, menufmt::kItemTextColour, value); }
};

}  // namespace corvane::menus
