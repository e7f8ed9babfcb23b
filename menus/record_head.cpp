#include "menus/record_head.h"

#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "funcky/funcky.h"
#include "funcky/text.h"
#include "win16/user.h"

namespace corvane::menus {

namespace {

base::ConstBytes asBytes(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()};
}
base::Bytes asBytes(std::span<uint8_t> bytes) {
  return {reinterpret_cast<std::byte*>(bytes.data()), bytes.size()};
}

}  // namespace

uint16_t GetWord(std::span<const uint8_t> bytes, size_t at) {
  return base::getU16(asBytes(bytes), at);
}
void PutWord(std::span<uint8_t> bytes, size_t at, uint16_t value) {
  base::putU16(asBytes(bytes), at, value);
}
uint32_t GetLong(std::span<const uint8_t> bytes, size_t at) {
  return base::getU32(asBytes(bytes), at);
}
void PutLong(std::span<uint8_t> bytes, size_t at, uint32_t value) {
  base::putU32(asBytes(bytes), at, value);
}

RecordRect GetRect(std::span<const uint8_t> bytes, size_t at) {
  auto side = [&](size_t i) { return static_cast<int16_t>(GetWord(bytes, at + 2 * i)); };
  return {side(0), side(1), side(2), side(3)};
}

void PutRect(std::span<uint8_t> bytes, size_t at, const RecordRect& rect) {
  const int16_t sides[] = {rect.left, rect.top, rect.right, rect.bottom};
  for (size_t i = 0; i < 4; ++i) PutWord(bytes, at + 2 * i, static_cast<uint16_t>(sides[i]));
}

std::string FieldText(std::span<const uint8_t> bytes, size_t at, size_t size) {
  const auto field = bytes.subspan(at, size);
  const auto end = std::find(field.begin(), field.end(), uint8_t{0});
  return std::string(field.begin(), end);
}

void SetFieldText(std::span<uint8_t> bytes, size_t at, size_t size, std::string_view text) {
  auto field = bytes.subspan(at, size);
  std::fill(field.begin(), field.end(), uint8_t{0});
  const size_t count = std::min(text.size(), size - 1);
  if (count) std::memcpy(field.data(), text.data(), count);
}

void TrimFieldText(std::span<uint8_t> bytes, size_t at, size_t size) {
  SetFieldText(bytes, at, size, funcky::trimRight(FieldText(bytes, at, size)));
}

RecordHome HomeOf(std::string_view id) {
  if (id.size() < 2) return RecordHome::Invalid;
  switch (id[1]) {
    case '3':
      return RecordHome::Private;
    case '1':
    case '2':
      return RecordHome::Table;
    default:
      return RecordHome::Invalid;
  }
}

std::string UpperId(std::string_view id) {
  return funcky::textUpper(funcky::trimRight(id));
}

shell::ResourceFileRecord ResourceRecordOf(std::span<const uint8_t> record) {
  shell::ResourceFileRecord resource;
  resource.id = UpperId(FieldText(record, head::kId, head::kIdSize));
  resource.desc = FieldText(record, head::kText, head::kTextSize);
  resource.category = static_cast<int16_t>(GetWord(record, head::kCategory));
  resource.accessLevel = static_cast<int16_t>(GetWord(record, head::kAccessLevel));
  resource.rights = static_cast<int16_t>(GetWord(record, head::kRights));
  // The table's PASSWORD is not the record's to change: the slot holds what was read from
  // it (zero in a new record), so storing the record puts the same text back.
  resource.password =
      FieldText(record, head::kPassword, head::kPasswordSize).substr(0, head::kPasswordSize - 1);
  resource.data.assign(record.begin() + head::kDataStart, record.end());
  return resource;
}

std::vector<uint8_t> RecordOfResource(const shell::ResourceFileRecord& resource) {
  std::vector<uint8_t> record(head::kDataStart + resource.data.size(), 0);
  SetFieldText(record, head::kId, head::kIdSize, funcky::trimRight(resource.id));
  SetFieldText(record, head::kText, head::kTextSize, funcky::trimRight(resource.desc));
  PutWord(record, head::kCategory, static_cast<uint16_t>(resource.category));
  PutWord(record, head::kAccessLevel, static_cast<uint16_t>(resource.accessLevel));
  PutWord(record, head::kRights, static_cast<uint16_t>(resource.rights));
  SetFieldText(record, head::kPassword, head::kPasswordSize, resource.password);
  std::copy(resource.data.begin(), resource.data.end(), record.begin() + head::kDataStart);
  return record;
}

int ReadStoreBlock(storage::ResourceStore* store, const std::string& name, std::vector<uint8_t>& out) {
  if (!store) return 0;
  void* block = nullptr;
  const uint32_t length = storage::dmget(store, name.c_str(), &block);
  if (!block) return 0;
  const auto* bytes = static_cast<const uint8_t*>(block);
  out.assign(bytes, bytes + length);
  funcky::farFree(block);
  return 1;
}

int WriteStoreBlock(storage::ResourceStore* store, const std::string& name, std::span<const uint8_t> bytes) {
  if (!store) return 0;
  return storage::writeResource(store, name.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
}

DialogUnits GetDialogUnits() {
  const w16::LONG units = w16::GetDialogBaseUnits();
  return {w16::LOWORD(units), w16::HIWORD(units)};
}

}  // namespace corvane::menus
