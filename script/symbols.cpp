// The name table: hashing, probing, insertion, lookup and release of global names.
#include "script/symbols.h"

#include <cstring>
#include <new>

namespace script {
namespace {

char foldCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

uint16_t signedChar(char c) {
  return static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(c)));
}

bool validSlot(const NameTable& table, uint16_t slot) {
  return InUseSlot(table, slot) != nullptr;
}

bool visibleTo(const SymbolSlot& s, uint32_t owner) {
  return s.owner == 0 || s.owner == owner;
}

uint16_t fillSlot(NameTable& table, uint16_t slot, std::string_view name, uint8_t kind, uint16_t value,
                  void* data, uint32_t owner) {
  std::unique_ptr<char[]> copy(new (std::nothrow) char[name.size() + 1]);
  if (!copy) return 0;
  std::memcpy(copy.get(), name.data(), name.size());
  copy[name.size()] = '\0';
  SymbolSlot& s = table.slots[slot - 1];
  ++table.generation;
  s.kind = kind;
  s.name = std::move(copy);
  s.value = value;
  s.data = data;
  s.owner = owner;
  s.state = SlotState::InUse;
  return slot;
}

}  // namespace

bool SymbolNamesEqual(std::string_view a, const char* b) {
  for (char c : a) {
    if (*b == '\0' || foldCase(c) != foldCase(*b)) return false;
    ++b;
  }
  return *b == '\0';
}

int InitNameTable(NameTable& table, uint16_t capacity) {
  FreeNameTable(table);
  table.slots.reset(new (std::nothrow) SymbolSlot[capacity]);
  ++table.generation;
  if (!table.slots) return 0;
  table.capacity = capacity;
  return 1;
}

int FreeNameTable(NameTable& table) {
  table.slots.reset();
  table.capacity = 0;
  ++table.generation;
  return 1;
}

uint16_t NameHash16(std::string_view name) {
  if (name.empty()) return 0;
  uint16_t h = signedChar(name[0]);
  for (size_t i = 1; i <= name.size(); ++i) {
    char c = i < name.size() ? name[i] : '\0';
    h = static_cast<uint16_t>(((h << 1) | (h >> 15)) ^ signedChar(c));
  }
  return h;
}

uint16_t HashSymbolName(const NameTable& table, std::string_view name) {
  return table.capacity == 0 ? 0 : static_cast<uint16_t>(NameHash16(name) % table.capacity);
}

uint16_t FindFreeSymbolSlot(const NameTable& table, std::string_view name) {
  if (table.capacity == 0) return 0;
  uint16_t start = HashSymbolName(table, name);
  uint16_t index = start;
  do {
    if (table.slots[index].state != SlotState::InUse) return static_cast<uint16_t>(index + 1);
    index = static_cast<uint16_t>(index + 1 == table.capacity ? 0 : index + 1);
  } while (index != start);
  return 0;
}

uint16_t AddSymbol(NameTable& table, std::string_view name, uint8_t kind, uint16_t value, void* data,
                   uint32_t owner) {
  uint16_t slot = FindFreeSymbolSlot(table, name);
  if (slot == 0) return 0;
  return fillSlot(table, slot, name, kind, value, data, owner);
}

uint16_t LookupSymbol(const NameTable& table, std::string_view name, uint32_t owner) {
  if (table.capacity == 0) return 0;
  uint16_t start = HashSymbolName(table, name);
  uint16_t index = start;
  do {
    const SymbolSlot& s = table.slots[index];
    if (s.state == SlotState::Unused) return 0;
    if (s.state == SlotState::InUse && visibleTo(s, owner) && SymbolNamesEqual(name, s.name.get()))
      return static_cast<uint16_t>(index + 1);
    index = static_cast<uint16_t>(index + 1 == table.capacity ? 0 : index + 1);
  } while (index != start);
  return 0;
}

uint16_t LookupNextSymbol(const NameTable& table, std::string_view name, uint16_t afterSlot, uint32_t owner) {
  if (afterSlot == 0 || afterSlot > table.capacity) return 0;
  for (uint32_t slot = afterSlot + 1u; slot <= table.capacity; ++slot) {
    const SymbolSlot& s = table.slots[slot - 1];
    if (s.state == SlotState::InUse && visibleTo(s, owner) && SymbolNamesEqual(name, s.name.get()))
      return static_cast<uint16_t>(slot);
  }
  return 0;
}

uint16_t AddSymbolIfAbsent(NameTable& table, std::string_view name, uint8_t kind, uint16_t value, void* data,
                           uint32_t owner) {
  if (uint16_t found = LookupSymbol(table, name, owner)) return found;
  return AddSymbol(table, name, kind, value, data, owner);
}

uint16_t DefineSymbol(NameTable& table, std::string_view name, uint8_t kind, uint16_t value, void* data,
                      uint32_t owner) {
  if (uint16_t found = LookupSymbol(table, name, owner)) {
    SymbolSlot& s = table.slots[found - 1];
    ++table.generation;
    s.kind = kind;
    s.value = value;
    s.data = data;
    return found;
  }
  return AddSymbol(table, name, kind, value, data, owner);
}

const char* GetSymbolName(const NameTable& table, uint16_t slot) {
  return validSlot(table, slot) ? table.slots[slot - 1].name.get() : nullptr;
}
SymbolSlot* GetSymbolSlot(NameTable& table, uint16_t slot) {
  if (!validSlot(table, slot)) return nullptr;
  ++table.generation;
  return &table.slots[slot - 1];
}

int ReleaseSymbol(NameTable& table, uint16_t slot) {
  if (!validSlot(table, slot)) return 0;
  SymbolSlot& s = table.slots[slot - 1];
  ++table.generation;
  s.name.reset();
  s.data = nullptr;
  s.state = SlotState::Released;
  return 1;
}

int CheckNameTable(const NameTable& table) {
  for (uint32_t index = 0; index < table.capacity; ++index) {
    const SymbolSlot& s = table.slots[index];
    if (s.state == SlotState::InUse) {
      if (!s.name) return 0;
      for (uint32_t at = HashSymbolName(table, s.name.get()); at != index; at = (at + 1) % table.capacity)
        if (table.slots[at].state == SlotState::Unused) return 0;
    } else if (s.name) {
      return 0;
    }
  }
  return 1;
}

}  // namespace script
