// The one reader and writer of the stored desktop record and of the category table.
#include "shell/desktop_format.h"

#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "base/codecs.h"

namespace shell {

using namespace desktop;

namespace {

// A NUL-terminated text of a fixed field: up to its NUL, at most size - 1 characters.
std::string getText(std::span<const uint8_t> bytes, size_t at, size_t size) {
  const char* start = reinterpret_cast<const char*>(bytes.data() + at);
  return std::string(start, strnlen(start, size - 1));
}

// Writes the text cut to size - 1 characters and zero-pads the rest of the field.
void putText(std::span<uint8_t> bytes, size_t at, size_t size, std::string_view text) {
  std::fill_n(bytes.data() + at, size, uint8_t{0});
  std::memcpy(bytes.data() + at, text.data(), std::min(text.size(), size - 1));
}

void encodeEntry(const DesktopEntry& entry, std::span<uint8_t> out) {
  const base::Bytes b = base::asBytes(out.data(), out.size());
  putText(out, kEntryId, kEntryIdSize, entry.id);
  putText(out, kEntryCaption, kEntryCaptionSize, entry.caption);
  putText(out, kEntryPicture, kEntryPictureSize, entry.picture);
  base::putU16(b, kEntryIconIndex, entry.iconIndex);
  base::putU16(b, kEntryWindow, entry.window.value);
  base::putU16(b, kEntryStyle, entry.style);
  base::putU16(b, kEntryOptions, entry.options);
  base::putU16(b, kEntryType, entry.type);
  base::putU16(b, kEntryCaptionHeight, entry.captionSize);
  (void)base::encodeRect(entry.rect, b.subspan(kEntryRect));
  std::copy(entry.menuExtra.begin(), entry.menuExtra.end(), out.begin() + kEntryMenuExtra);
  base::putU16(b, kEntryShowState, entry.showState);
  base::putU32(b, kEntryBackground, entry.background);
  base::putU32(b, kEntryTextColour, entry.textColour);
  base::putU16(b, kEntryFontHandle, entry.font.value);
  base::putU16(b, kEntryBrushHandle, entry.brush.value);
  base::putU16(b, kEntryPictureHandle, entry.pictureHandle);
}

DesktopEntry decodeEntry(std::span<const uint8_t> in) {
  const base::ConstBytes b = base::asBytes(in.data(), in.size());
  DesktopEntry entry;
  entry.id = getText(in, kEntryId, kEntryIdSize);
  entry.caption = getText(in, kEntryCaption, kEntryCaptionSize);
  entry.picture = getText(in, kEntryPicture, kEntryPictureSize);
  entry.iconIndex = base::getU16(b, kEntryIconIndex);
  entry.window = w16::HWND(base::getU16(b, kEntryWindow));
  entry.style = base::getU16(b, kEntryStyle);
  entry.options = base::getU16(b, kEntryOptions);
  entry.type = base::getU16(b, kEntryType);
  entry.captionSize = base::getU16(b, kEntryCaptionHeight);
  entry.rect = *base::decodeRect(b.subspan(kEntryRect));
  std::copy_n(in.begin() + kEntryMenuExtra, kEntryMenuExtraSize, entry.menuExtra.begin());
  entry.showState = base::getU16(b, kEntryShowState);
  entry.background = base::getU32(b, kEntryBackground);
  entry.textColour = base::getU32(b, kEntryTextColour);
  return entry;  // font, brush and picture handles stay 0
}

}  // namespace

base::ErrorOr<std::vector<uint8_t>> EncodeDesktopRecord(const DesktopRecord& record) {
  if (record.entries.size() > kMaxEntries)
    return base::makeError(
        1, "The desktop " + record.id + " has more than " + std::to_string(kMaxEntries) + " entries.");
  std::vector<uint8_t> out(record.storedSize(), 0);
  const std::span<uint8_t> bytes(out);
  const base::Bytes b = base::asBytes(out.data(), out.size());
  putText(bytes, kId, kIdSize, record.id);
  putText(bytes, kDescription, kDescriptionSize, record.description);
  base::putU16(b, kCategory, record.category);
  base::putU16(b, kAccessLevel, record.accessLevel);
  base::putU16(b, kRights, record.rights);
  std::copy(record.password.begin(), record.password.end(), out.begin() + kPassword);
  base::putU16(b, kStyle, record.style);
  putText(bytes, kWallpaper, kWallpaperSize, record.wallpaper);
  base::putU16(b, kTile, record.tile);
  base::putU32(b, kBackground, record.background);
  base::putU32(b, kTextColour, record.textColour);
  std::copy(record.reserved.begin(), record.reserved.end(), out.begin() + kReserved);
  (void)base::encodeLogFont(record.font, b.subspan(kLogFont));
  base::putU16(b, kFontHandle, record.fontHandle.value);
  base::putU16(b, kBrushHandle, record.brushHandle.value);
  base::putU16(b, kEntryCount, static_cast<uint16_t>(record.entries.size()));
  for (size_t i = 0; i < record.entries.size(); ++i)
    encodeEntry(record.entries[i], bytes.subspan(kHeaderSize + i * kEntrySize, kEntrySize));
  return out;
}

base::ErrorOr<DesktopRecord> DecodeDesktopRecord(std::span<const uint8_t> block) {
  if (block.size() < kHeaderSize)
    return base::makeError(1, "The desktop record is " + std::to_string(block.size()) +
                                  " bytes long, shorter than its " + std::to_string(kHeaderSize) +
                                  "-byte header.");
  const base::ConstBytes b = base::asBytes(block.data(), block.size());
  const int count = base::getI16(b, kEntryCount);
  if (count < 0 || static_cast<size_t>(count) > kMaxEntries)
    return base::makeError(1,
                           "The desktop record's entry count " + std::to_string(count) + " is out of range.");
  const size_t expected = kHeaderSize + kEntrySize * static_cast<size_t>(count);
  if (block.size() != expected)
    return base::makeError(1, "The desktop record is " + std::to_string(block.size()) + " bytes long; its " +
                                  std::to_string(count) + " entries need " + std::to_string(expected) + ".");
  DesktopRecord record;
  record.id = getText(block, kId, kIdSize);
  record.description = getText(block, kDescription, kDescriptionSize);
  record.category = base::getU16(b, kCategory);
  record.accessLevel = base::getU16(b, kAccessLevel);
  record.rights = base::getU16(b, kRights);
  std::copy_n(block.begin() + kPassword, kPasswordSize, record.password.begin());
  record.style = base::getU16(b, kStyle);
  record.wallpaper = getText(block, kWallpaper, kWallpaperSize);
  record.tile = base::getU16(b, kTile);
  record.background = base::getU32(b, kBackground);
  record.textColour = base::getU32(b, kTextColour);
  std::copy_n(block.begin() + kReserved, kReservedSize, record.reserved.begin());
  record.font = *base::decodeLogFont(b.subspan(kLogFont));
  record.entries.reserve(static_cast<size_t>(count));
  for (size_t i = 0; i < static_cast<size_t>(count); ++i)
    record.entries.push_back(decodeEntry(block.subspan(kHeaderSize + i * kEntrySize, kEntrySize)));
  return record;
}

std::vector<uint8_t> EncodeCategoryTable(const CategoryTable& table) {
  std::vector<uint8_t> out(kCategoryTableSize, 0);
  const base::Bytes b = base::asBytes(out.data(), out.size());
  for (size_t i = 0; i < kCategoryCount; ++i) {
    putText(out, i * kCategoryEntrySize, kCategoryNameSize, table[i].name);
    base::putU16(b, i * kCategoryEntrySize + kCategoryLevel, table[i].minLevel);
  }
  return out;
}

CategoryTable DecodeCategoryTable(std::span<const uint8_t> block) {
  std::vector<uint8_t> padded(kCategoryTableSize, 0);
  std::copy_n(block.begin(), std::min(block.size(), kCategoryTableSize), padded.begin());
  const base::ConstBytes b = base::asBytes(padded.data(), padded.size());
  CategoryTable table;
  for (size_t i = 0; i < kCategoryCount; ++i) {
    table[i].name = getText(padded, i * kCategoryEntrySize, kCategoryNameSize);
    table[i].minLevel = base::getU16(b, i * kCategoryEntrySize + kCategoryLevel);
  }
  return table;
}

}  // namespace shell
