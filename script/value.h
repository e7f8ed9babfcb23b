// Script values: the ValueCell that every value store is made of (stack, variables,
// arrays, result register, grips), its type codes, and copying and releasing values.
// Cells hold native pointers, so a cell is 24 bytes; only the compiled formats are byte-exact.
#pragma once

#include <cstddef>
#include <cstdint>

namespace script {

struct Engine;

enum ValueType : uint8_t {
  kTypeNil = 0,
  kTypeLong = 1,          // payload.integer (logical values are 1 and 0)
  kTypeString = 2,        // payload.text, NUL-terminated; length = bytes without the NUL
  kTypeDouble = 3,        // payload.real
  kTypeLocalRef = 4,      // length = the local's number in the running frame
  kTypeFieldRef = 5,      // aux.text = alias (its length in length), payload.text = field name
  kTypeArray = 6,         // payload.cell = first element node, or null when empty
  kTypeNode = 7,          // array node: length = index, payload.cell = element, aux.cell = next node
  kTypeCodeBlock = 8,     // payload.bytes = its ExprCode; aux.captures = one cell pointer per local;
                          // reserved = owner of the code that made it
  kTypeReference = 9,     // payload.cell = the cell referred to
  kTypeFrameMarker = 13,  // binding = argument count, length = frame base, aux.number = depth,
                          // payload.integer = slot of the called function
  kTypeElementExpr = 14,  // array-constant element compiled as an expression
  kTypeForwarded = 16,    // moved by the collector: payload.cell = the new place
  kTypeSymbol = 19,       // payload.integer = a name-table slot number
};

// Type-byte flag: the payload belongs to someone else (compiled code, program text) and
// must not be copied, changed or released through this cell.
inline constexpr uint8_t kNotOwned = 0x80;

enum Binding : uint8_t {
  kBindingUnknown = 0,  // local not yet examined
  kBindingPlain = 1,
  kBindingInert = 2,  // expression-evaluator locals: reads give NIL, writes are dropped
  kBindingField = 3,  // bound to the field of the same name in the current work area
};

struct ValueCell;

union CellAux {
  void* pointer;
  char* text;
  ValueCell* cell;
  ValueCell** captures;
  uint32_t number;
};

union CellPayload {
  int32_t integer;
  double real;
  char* text;
  ValueCell* cell;
  std::byte* bytes;
  void* pointer;
};

struct ValueCell {
  uint8_t type = kTypeNil;
  uint8_t binding = kBindingPlain;
  uint16_t length = 0;
  uint32_t reserved = 0;
  CellAux aux{nullptr};
  CellPayload payload{.pointer = nullptr};
};
static_assert(sizeof(ValueCell) == 24, "a value cell is three words");

inline constexpr uint16_t kValueStackCells = 256;

[[nodiscard]] inline uint8_t BaseType(const ValueCell& cell) {
  return cell.type & 0x7F;
}
[[nodiscard]] inline bool OwnsPayload(const ValueCell& cell) {
  return (cell.type & kNotOwned) == 0;
}

// Cell builders (binding 1, owned unless stated).
inline ValueCell NilValue() {
  return ValueCell{};
}
inline ValueCell LongValue(int32_t v) {
  ValueCell c;
  c.type = kTypeLong;
  c.payload.integer = v;
  return c;
}
inline ValueCell DoubleValue(double v) {
  ValueCell c;
  c.type = kTypeDouble;
  c.payload.real = v;
  return c;
}
// A string cell that does not own `text` (a constant of compiled code or of the program).
ValueCell ConstStringValue(const char* text);
inline ValueCell ReferenceValue(ValueCell* target) {
  ValueCell c;
  c.type = kTypeReference;
  c.payload.cell = target;
  return c;
}

// Follows reference cells (type 9, owned or not) to the end; null stays null. Inline: every
// array element access follows its array cell.
[[nodiscard]] inline ValueCell* FollowReferences(ValueCell* cell) {
  // A reference chain cannot be longer than the cells that exist; the bound only guards
  // against a cycle made through a damaged value.
  for (int hops = 0; cell && BaseType(*cell) == kTypeReference && hops < 100000; ++hops)
    cell = cell->payload.cell;
  return cell;
}

// Number of locals of an ExprCode block (its first word) and its total size
// (code offset + code length from its header).
[[nodiscard]] uint16_t ExprCodeLocalCount(const std::byte* exprCode);
[[nodiscard]] size_t ExprCodeSize(const std::byte* exprCode);

// Copies `source` into `destination` with storage of its own in object memory (strings,
// field names, code blocks and their capture tables); arrays and references are shared.
// Safe across a collection; returns the destination's place afterwards. On allocation
// failure the destination becomes NIL (error 1 set) and *failed, when given, is set.
ValueCell* CopyValueInto(Engine& engine, ValueCell* destination, const ValueCell* source,
                         bool* failed = nullptr);

// Frees far-heap storage a compile-time value owns (texts, node lists, code data) and makes
// it NIL; object-memory storage is left to the collector. Other types are left unchanged.
void ReleaseValue(ValueCell* cell);
// Releases every node of a far-heap array node list: each value, its cell and the node.
void ReleaseNodeList(ValueCell* firstNode);

}  // namespace script
