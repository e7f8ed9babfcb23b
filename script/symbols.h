// The name table: one open-addressing hash array (linear probing, tombstones) of every
// global name of the script engine. Compiled code refers to names by 1-based slot number,
// which stays the same while the slot is in use; 0 means "none".
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace script {

// Kinds of symbol a slot can hold.
enum SymbolKind : uint8_t {
  kSymbolAlias = 0,    // work-area alias written before `->`; owner 0
  kSymbolForward = 3,  // called name not (yet) defined
  kSymbolPublicFunction = 'A',
  kSymbolPrivateFunction = 'B',
  kSymbolBuiltin = 'C',
  kSymbolBuiltinAlt = 'D',
};

enum class SlotState : uint8_t { Unused = 0, InUse = 1, Released = 2 };

// The members are ordered widest first: 24 bytes a slot instead of 40, and the table is
// made resident whole as names are inserted across it.
struct SymbolSlot {
  std::unique_ptr<char[]> name;  // NUL-terminated upper-case text, owned by the slot
  void* data = nullptr;          // FunctionRecord or BuiltinRecord, not owned here
  uint32_t owner = 0;            // 0 = visible to every owner
  uint16_t value = 0;            // parameter count for functions and built-ins
  uint8_t kind = 0;
  SlotState state = SlotState::Unused;
};
static_assert(sizeof(void*) != 8 || sizeof(SymbolSlot) == 24);

// Invariants: every in-use slot has a name; capacity slots exist while initialised;
// a released slot has no name and is skipped by lookups but reused by insertion; every
// change of a slot (and every writable slot handed out) moves `generation` on.
struct NameTable {
  std::unique_ptr<SymbolSlot[]> slots;
  uint16_t capacity = 0;
  // Changes whenever any slot may have changed: what a slot held is still what it holds
  // while the generation is the one seen then (the VM's call sites cache on it).
  uint64_t generation = 0;
};

// Allocates `capacity` empty slots (a previous table is freed). 1, or 0 when memory is short.
[[nodiscard]] int InitNameTable(NameTable& table, uint16_t capacity);
// Frees the slot array and every slot name. Result 1.
int FreeNameTable(NameTable& table);

// The engine's 16-bit name hash: h = first character, then for every following character
// and the terminating NUL h = rol(h, 1) ^ character, characters taken as signed bytes.
[[nodiscard]] uint16_t NameHash16(std::string_view name);
// Start index 0..capacity-1 of a name (rotate-xor hash over signed characters and the NUL).
[[nodiscard]] uint16_t HashSymbolName(const NameTable& table, std::string_view name);
// First slot in probe order that is unused or released; 0 when every slot is in use.
[[nodiscard]] uint16_t FindFreeSymbolSlot(const NameTable& table, std::string_view name);
// Fills a free slot without looking for duplicates; 0 when the table is full.
uint16_t AddSymbol(NameTable& table, std::string_view name, uint8_t kind, uint16_t value, void* data,
                   uint32_t owner);
// First in-use slot in probe order visible to `owner` whose name matches ignoring case; 0 if none.
[[nodiscard]] uint16_t LookupSymbol(const NameTable& table, std::string_view name, uint32_t owner);
// Next matching visible slot after `afterSlot` in slot-number order (no wrap); 0 if none.
[[nodiscard]] uint16_t LookupNextSymbol(const NameTable& table, std::string_view name, uint16_t afterSlot,
                                        uint32_t owner);
// The slot LookupSymbol finds (unchanged), else a new slot; 0 when the table is full.
uint16_t AddSymbolIfAbsent(NameTable& table, std::string_view name, uint8_t kind, uint16_t value, void* data,
                           uint32_t owner);
// Replaces kind, value and data of the slot LookupSymbol finds (name and owner stay),
// else adds a new slot; 0 when the table is full.
uint16_t DefineSymbol(NameTable& table, std::string_view name, uint8_t kind, uint16_t value, void* data,
                      uint32_t owner);

// Fields of an in-use slot; null or 0 for slot 0, a slot beyond the capacity or one not in use.
[[nodiscard]] const char* GetSymbolName(const NameTable& table, uint16_t slot);
// The in-use slot `slot` names, or null (inline: every script call reads a slot's fields).
[[nodiscard]] inline const SymbolSlot* InUseSlot(const NameTable& table, uint16_t slot) {
  if (slot == 0 || slot > table.capacity) return nullptr;
  const SymbolSlot& s = table.slots[slot - 1];
  return s.state == SlotState::InUse ? &s : nullptr;
}
[[nodiscard]] inline uint8_t GetSymbolKind(const NameTable& table, uint16_t slot) {
  const SymbolSlot* s = InUseSlot(table, slot);
  return s ? s->kind : 0;
}
[[nodiscard]] inline uint16_t GetSymbolValue(const NameTable& table, uint16_t slot) {
  const SymbolSlot* s = InUseSlot(table, slot);
  return s ? s->value : 0;
}
[[nodiscard]] inline void* GetSymbolData(const NameTable& table, uint16_t slot) {
  const SymbolSlot* s = InUseSlot(table, slot);
  return s ? s->data : nullptr;
}
[[nodiscard]] inline uint32_t GetSymbolOwner(const NameTable& table, uint16_t slot) {
  const SymbolSlot* s = InUseSlot(table, slot);
  return s ? s->owner : 0;
}
// The slot record itself when in use, else null. The caller may change it, so the table's
// generation moves on; readers that change nothing use InUseSlot.
[[nodiscard]] SymbolSlot* GetSymbolSlot(NameTable& table, uint16_t slot);

// Turns an in-use slot into a tombstone and frees its name (the record it points to is the
// caller's to free first). Result 1, or 0 when the slot is not in use.
int ReleaseSymbol(NameTable& table, uint16_t slot);

// Checks the invariants: every in-use slot has a name and is reached by probing from its
// start index without passing an unused slot (so LookupSymbol can find it). 1 when they hold.
[[nodiscard]] int CheckNameTable(const NameTable& table);

// Name comparison used by the table: equal ignoring ASCII case.
[[nodiscard]] bool SymbolNamesEqual(std::string_view a, const char* b);

}  // namespace script
