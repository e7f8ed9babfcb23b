// Stored layouts of a desktop: the DesktopRecord (a 306-byte header and its 188-byte
// entries), kept whole as a block of the user's file or from byte 104 on as the DATA of
// a resource-table record, and the category table "Scats" of the system file. The
// decoded forms and their one reader and one writer live here. Little-endian.
//
//  DesktopRecord header (306 bytes)        DesktopEntry (188 bytes)
//  0    16  ID (NUL-terminated)            0    16  ID ('O' or 'M'; empty = free slot)
//  16   66  description                    16   66  caption
//  82   u16 category                       82   66  picture file name
//  84   u16 access level                   148  u16 icon index
//  86   u16 rights                         150  u16 window (while shown)
//  88   16  password (zero, unused)        152  u16 style
//  104  u16 style (1 administration bar)   154  u16 options (4 desktop font, 8 colours)
//  106  66  wallpaper                      156  u16 type (menus: MenuStyle 1-6)
//  172  u16 tile                           158  u16 caption size (menus)
//  174  u32 background colour              160  4 x s16 rectangle
//  178  u32 text colour                    168  4   menu extra bytes, kept as they are
//  182  68  reserved                       172  u16 show state
//  250  50  LOGFONT (height 0: none)       174  u32 background colour
//  300  u16 font handle (run time)         178  u32 text colour
//  302  u16 brush handle (run time)        182  u16 font handle (run time)
//  304  s16 entry count                    184  u16 brush handle (run time)
//  306  188 x count entries                186  u16 picture handle (run time)
//
//  Scats (2,304 bytes): 128 entries of 18 bytes: a NUL-terminated name of at most 15
//  characters in 16 bytes, then u16 minimum access level. Entry 0 is unused; the list
//  ends at the first empty name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "win16/gdi.h"
#include "win16/types.h"

namespace shell {

namespace desktop {

inline constexpr size_t kHeaderSize = 306;
inline constexpr size_t kEntrySize = 188;
inline constexpr size_t kDataOffset = 104;  // where a resource-table record's DATA starts
// Blocks of the named-block store and the format's 16-bit sizes hold at most 65,535
// bytes: 346 entries.
inline constexpr size_t kMaxBlockSize = 65'535;
inline constexpr size_t kMaxEntries = (kMaxBlockSize - kHeaderSize) / kEntrySize;

// Header.
inline constexpr size_t kId = 0, kIdSize = 16;
inline constexpr size_t kDescription = 16, kDescriptionSize = 66;
inline constexpr size_t kCategory = 82;
inline constexpr size_t kAccessLevel = 84;
inline constexpr size_t kRights = 86;
inline constexpr size_t kPassword = 88, kPasswordSize = 16;
inline constexpr size_t kStyle = 104;
inline constexpr size_t kWallpaper = 106, kWallpaperSize = 66;
inline constexpr size_t kTile = 172;
inline constexpr size_t kBackground = 174;
inline constexpr size_t kTextColour = 178;
inline constexpr size_t kReserved = 182, kReservedSize = 68;
inline constexpr size_t kLogFont = 250;
inline constexpr size_t kFontHandle = 300;
inline constexpr size_t kBrushHandle = 302;
inline constexpr size_t kEntryCount = 304;

// Entry, from the entry's start.
inline constexpr size_t kEntryId = 0, kEntryIdSize = 16;
inline constexpr size_t kEntryCaption = 16, kEntryCaptionSize = 66;
inline constexpr size_t kEntryPicture = 82, kEntryPictureSize = 66;
inline constexpr size_t kEntryIconIndex = 148;
inline constexpr size_t kEntryWindow = 150;
inline constexpr size_t kEntryStyle = 152;
inline constexpr size_t kEntryOptions = 154;
inline constexpr size_t kEntryType = 156;
inline constexpr size_t kEntryCaptionHeight = 158;
inline constexpr size_t kEntryRect = 160;
inline constexpr size_t kEntryMenuExtra = 168, kEntryMenuExtraSize = 4;
inline constexpr size_t kEntryShowState = 172;
inline constexpr size_t kEntryBackground = 174;
inline constexpr size_t kEntryTextColour = 178;
inline constexpr size_t kEntryFontHandle = 182;
inline constexpr size_t kEntryBrushHandle = 184;
inline constexpr size_t kEntryPictureHandle = 186;

// Entry option bits.
inline constexpr uint16_t kUseDesktopFont = 0x0004;
inline constexpr uint16_t kUseDesktopColours = 0x0008;

// Scats.
inline constexpr size_t kCategoryCount = 128;
inline constexpr size_t kCategoryEntrySize = 18;
inline constexpr size_t kCategoryNameSize = 16;
inline constexpr size_t kCategoryLevel = 16;
inline constexpr size_t kCategoryTableSize = kCategoryCount * kCategoryEntrySize;

}  // namespace desktop

struct DesktopEntry {
  std::string id;  // empty: a free slot
  std::string caption;
  std::string picture;
  uint16_t iconIndex = 0;
  w16::HWND window;
  uint16_t style = 0;
  uint16_t options = 0;
  uint16_t type = 0;
  uint16_t captionSize = 0;
  w16::RECT rect;
  std::array<uint8_t, desktop::kEntryMenuExtraSize> menuExtra{};
  uint16_t showState = 0;
  w16::COLORREF background = 0;
  w16::COLORREF textColour = 0;
  // Run time only (0 in any record that is not the current desktop).
  w16::HFONT font;
  w16::HBRUSH brush;
  uint16_t pictureHandle = 0;  // an icon or an image handle borrowed from the caches
  // The picture pin the desktop display holds for the entry (not stored): released by
  // the handle and cache it was taken from, whatever pictureHandle shows by then.
  uint16_t pinnedPicture = 0;
  bool pinnedIsImage = false;

  [[nodiscard]] bool isFree() const { return id.empty(); }
};

struct DesktopRecord {
  std::string id;  // kind letter 'D', scope digit, counter; empty in the default record
  std::string description;
  uint16_t category = 0;
  uint16_t accessLevel = 0;  // stored and copied; no desktop operation tests it
  uint16_t rights = 0;       // likewise
  std::array<uint8_t, desktop::kPasswordSize> password{};
  uint16_t style = 0;  // 1: the administration bar goes with this desktop
  std::string wallpaper;
  uint16_t tile = 0;
  w16::COLORREF background = 0;
  w16::COLORREF textColour = 0;
  std::array<uint8_t, desktop::kReservedSize> reserved{};
  w16::LOGFONT font;  // lfHeight 0: the desktop has no font of its own
  // Run time only.
  w16::HFONT fontHandle;
  w16::HBRUSH brushHandle;
  std::vector<DesktopEntry> entries;  // free slots included

  // 306 + 188 x the entry count.
  [[nodiscard]] size_t storedSize() const {
    return desktop::kHeaderSize + desktop::kEntrySize * entries.size();
  }
};

struct CategoryEntry {
  std::string name;  // at most 15 characters; empty ends the list
  uint16_t minLevel = 0;
};
using CategoryTable = std::array<CategoryEntry, desktop::kCategoryCount>;

// The whole stored record (header and entries); text longer than its field is cut to
// fit. Fails for more than kMaxEntries entries.
[[nodiscard]] base::ErrorOr<std::vector<uint8_t>> EncodeDesktopRecord(const DesktopRecord& record);
// A whole stored record. The block must hold the header and exactly the entries its
// count names (a count that is negative or beyond kMaxEntries is refused). The header's
// and every entry's font, brush and picture handles come back 0; windows as stored.
[[nodiscard]] base::ErrorOr<DesktopRecord> DecodeDesktopRecord(std::span<const uint8_t> block);

[[nodiscard]] std::vector<uint8_t> EncodeCategoryTable(const CategoryTable& table);
// Any length: bytes past the block read as zero, bytes past 2,304 are ignored.
[[nodiscard]] CategoryTable DecodeCategoryTable(std::span<const uint8_t> block);

}  // namespace shell
