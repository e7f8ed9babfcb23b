// What menu and object records share: the 104-byte head that the resource table holds in
// its own fields (ID, title text, category, access level, rights, password), the mapping of
// a whole record to and from a resource table record, NUL-terminated text fields, the
// record's home by its ID, and whole-block reads and writes of a named-block store.
//
//  offset size  field
//  0      16    ID, NUL-terminated
//  16     66    title text, NUL-terminated (at most 65 characters)
//  82     2     category
//  84     2     access level
//  86     2     rights
//  88     16    password slot of the resource table record
//  104    ...   the record's own fields: the resource table's DATA
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/resource.h"
#include "storage/store.h"

namespace corvane::menus {

namespace head {
inline constexpr size_t kId = 0;
inline constexpr size_t kIdSize = 16;
inline constexpr size_t kText = 16;
inline constexpr size_t kTextSize = 66;
inline constexpr size_t kCategory = 82;
inline constexpr size_t kAccessLevel = 84;
inline constexpr size_t kRights = 86;
inline constexpr size_t kPassword = 88;
inline constexpr size_t kPasswordSize = 16;
inline constexpr size_t kDataStart = 104;
}  // namespace head

// Little-endian words inside a byte span; the caller keeps `at` inside the span.
[[nodiscard]] uint16_t GetWord(std::span<const uint8_t> bytes, size_t at);
void PutWord(std::span<uint8_t> bytes, size_t at, uint16_t value);
[[nodiscard]] uint32_t GetLong(std::span<const uint8_t> bytes, size_t at);
void PutLong(std::span<uint8_t> bytes, size_t at, uint32_t value);

// The text of a NUL-terminated field of `size` bytes (all of it when it has no NUL).
[[nodiscard]] std::string FieldText(std::span<const uint8_t> bytes, size_t at, size_t size);
// Zero-fills the field and copies the text in, cut to size - 1 characters.
void SetFieldText(std::span<uint8_t> bytes, size_t at, size_t size, std::string_view text);
// Cuts trailing blanks from a field in place.
void TrimFieldText(std::span<uint8_t> bytes, size_t at, size_t size);

// A rectangle of four signed words: left, top, right, bottom.
struct RecordRect {
  int16_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const RecordRect&) const = default;
};
[[nodiscard]] RecordRect GetRect(std::span<const uint8_t> bytes, size_t at);
void PutRect(std::span<uint8_t> bytes, size_t at, const RecordRect& rect);

// A record of `Size` stored bytes that begins with the head above; the fields of the head
// are read and written through it.
template <size_t Size>
class RecordHeadBytes {
 public:
  std::array<uint8_t, Size> bytes{};

  [[nodiscard]] std::string id() const { return FieldText(bytes, head::kId, head::kIdSize); }
  void setId(std::string_view id) { SetFieldText(bytes, head::kId, head::kIdSize, id); }
  [[nodiscard]] std::string text() const { return FieldText(bytes, head::kText, head::kTextSize); }
  void setText(std::string_view text) { SetFieldText(bytes, head::kText, head::kTextSize, text); }
  [[nodiscard]] uint16_t category() const { return GetWord(bytes, head::kCategory); }
  void setCategory(uint16_t value) { PutWord(bytes, head::kCategory, value); }
  [[nodiscard]] uint16_t accessLevel() const { return GetWord(bytes, head::kAccessLevel); }
  void setAccessLevel(uint16_t value) { PutWord(bytes, head::kAccessLevel, value); }
  [[nodiscard]] uint16_t rights() const { return GetWord(bytes, head::kRights); }
  void setRights(uint16_t value) { PutWord(bytes, head::kRights, value); }

 protected:
  // The first `Size` bytes of a record, zeros beyond a shorter one.
  void assign(std::span<const uint8_t> record) {
    bytes.fill(0);
    std::copy_n(record.begin(), std::min(record.size(), Size), bytes.begin());
  }
};

// Where a record lives, by the scope digit of its ID.
enum class RecordHome { Private, Table, Invalid };
[[nodiscard]] RecordHome HomeOf(std::string_view id);
[[nodiscard]] std::string UpperId(std::string_view id);

// The resource table record of a record of at least 104 bytes: ID and title from the head
// (the ID upper-cased), the three words, the password slot as it was read (the table's own
// PASSWORD, kept), DATA = the bytes from 104 on.
[[nodiscard]] shell::ResourceFileRecord ResourceRecordOf(std::span<const uint8_t> record);
// The record a resource table record holds: the head rebuilt from its fields, then DATA;
// ID and title without trailing blanks.
[[nodiscard]] std::vector<uint8_t> RecordOfResource(const shell::ResourceFileRecord& resource);

// The whole block `name` of the store into `out`: 1, or 0 when the store is closed or the
// block is missing or unreadable.
int ReadStoreBlock(storage::ResourceStore* store, const std::string& name, std::vector<uint8_t>& out);
// Writes `bytes` as block `name`, replacing an older one: 1, or 0.
int WriteStoreBlock(storage::ResourceStore* store, const std::string& name, std::span<const uint8_t> bytes);

// The dialog base units of the system font.
struct DialogUnits {
  int width = 0, height = 0;
  [[nodiscard]] int x(int units) const { return units * width / 4; }
  [[nodiscard]] int y(int units) const { return units * height / 8; }
};
[[nodiscard]] DialogUnits GetDialogUnits();

}  // namespace corvane::menus
