// The stored object record: a 254-byte header, then the compiled token, then the source
// text (NUL-terminated), at most 65,535 bytes in all, little-endian. The header is kept as
// its stored bytes, so reserved and unknown bytes go back to the file unchanged; fields are
// read and written only through ObjectHeader.
//
//  offset size  field
//  0      16    ID (upper case), or "_USER_EVENT", "_FM_EVENT", "_WS_EVENT"
//  16     66    text: caption and task name (at most 65 characters)
//  82     2     category          84  2  access level       86  2  rights
//  88     16    password slot (zero)                        104 6  reserved (zero)
//  110    2     style (ObjectStyle)                         112 2  options (ObjectOptions)
//  114    66    icon or image file
//  180    2     icon index
//  182    8     rectangle: left, top, right, bottom (signed)
//  190    4     background colour                           194 4  text colour
//  198    50    LOGFONT of the caption
//  248    2     dialect: 0 QSC, 1 DOS batch, 2 BASIC, 3 dBASE
//  250    2     token length (0 = none)                     252 2  source length incl. NUL
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "menus/record_head.h"

namespace corvane::menus {

namespace objfmt {
inline constexpr size_t kHeaderSize = 254;
inline constexpr size_t kMaxRecordSize = 65'535;
inline constexpr size_t kStyle = 110;
inline constexpr size_t kOptions = 112;
inline constexpr size_t kIconFile = 114;
inline constexpr size_t kIconFileSize = 66;
inline constexpr size_t kIconIndex = 180;
inline constexpr size_t kRect = 182;  // left, top, right, bottom
inline constexpr size_t kBackColour = 190;
inline constexpr size_t kTextColour = 194;
inline constexpr size_t kFont = 198;
inline constexpr size_t kFontSize = 50;
inline constexpr size_t kDialect = 248;
inline constexpr size_t kTokenLength = 250;
inline constexpr size_t kSourceLength = 252;
// A compiled image keeps its own total length in the word at offset 1.
inline constexpr size_t kTokenOwnLength = 1;
}  // namespace objfmt

// ObjectStyle: one look bit, at most one border bit.
enum ObjectStyle : uint16_t {
  kLookText = 0x0001,
  kLookTextIcon = 0x0002,
  kLookEnhancedButton = 0x0004,
  kLookStandardButton = 0x0008,
  kLookWindowsIcon = 0x0010,
  kLookGraphics = 0x0020,
  kBorderPlain = 0x0080,
  kBorder3D = 0x0100,
  kBorderWide = 0x0200,
  kBorderDouble = 0x0400,
};

// ObjectOptions: configuration bits, then the event bits (the event codes of the script).
enum ObjectOptions : uint16_t {
  kOptionMoveable = 0x0001,
  kOptionSizeable = 0x0002,
  kOptionParentFont = 0x0004,
  kOptionParentColours = 0x0008,
  kEventCreate = 0x0100,
  kEventDelete = 0x0200,
  kEventDisplay = 0x0400,
  kEventSingleClick = 0x0800,
  kEventDoubleClick = 0x1000,
  kEventObjectDrag = 0x2000,
  kEventObjectDrop = 0x4000,
};

using ObjectRect = RecordRect;

class ObjectHeader : public RecordHeadBytes<objfmt::kHeaderSize> {
 public:
  // The first 254 bytes of a record (zeros beyond a shorter one).
  static ObjectHeader FromBytes(std::span<const uint8_t> record) {
    ObjectHeader header;
    header.assign(record);
    return header;
  }
  [[nodiscard]] uint16_t style() const { return GetWord(bytes, objfmt::kStyle); }
  void setStyle(uint16_t value) { PutWord(bytes, objfmt::kStyle, value); }
  [[nodiscard]] uint16_t options() const { return GetWord(bytes, objfmt::kOptions); }
  void setOptions(uint16_t value) { PutWord(bytes, objfmt::kOptions, value); }
  [[nodiscard]] std::string iconFile() const {
    return FieldText(bytes, objfmt::kIconFile, objfmt::kIconFileSize);
  }
  void setIconFile(std::string_view file) {
    SetFieldText(bytes, objfmt::kIconFile, objfmt::kIconFileSize, file);
  }
  [[nodiscard]] uint16_t iconIndex() const { return GetWord(bytes, objfmt::kIconIndex); }
  void setIconIndex(uint16_t value) { PutWord(bytes, objfmt::kIconIndex, value); }
  [[nodiscard]] ObjectRect rect() const { return GetRect(bytes, objfmt::kRect); }
  void setRect(const ObjectRect& rect) { PutRect(bytes, objfmt::kRect, rect); }
  [[nodiscard]] uint32_t backColour() const { return GetLong(bytes, objfmt::kBackColour); }
  void setBackColour(uint32_t value) { PutLong(bytes, objfmt::kBackColour, value); }
  [[nodiscard]] uint32_t textColour() const { return GetLong(bytes, objfmt::kTextColour); }
  void setTextColour(uint32_t value) { PutLong(bytes, objfmt::kTextColour, value); }
  [[nodiscard]] std::span<uint8_t, objfmt::kFontSize> font() {
    return std::span<uint8_t, objfmt::kFontSize>(bytes.data() + objfmt::kFont, objfmt::kFontSize);
  }
  [[nodiscard]] uint16_t dialect() const { return GetWord(bytes, objfmt::kDialect); }
  void setDialect(uint16_t value) { PutWord(bytes, objfmt::kDialect, value); }
  [[nodiscard]] uint16_t tokenLength() const { return GetWord(bytes, objfmt::kTokenLength); }
  void setTokenLength(uint16_t value) { PutWord(bytes, objfmt::kTokenLength, value); }
  [[nodiscard]] uint16_t sourceLength() const { return GetWord(bytes, objfmt::kSourceLength); }
  void setSourceLength(uint16_t value) { PutWord(bytes, objfmt::kSourceLength, value); }
  // 254 + token length + source length: what the record's block must hold.
  [[nodiscard]] size_t recordSize() const { return objfmt::kHeaderSize + tokenLength() + sourceLength(); }
};

}  // namespace corvane::menus
