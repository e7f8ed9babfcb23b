// Script arrays: sparse, ordered lists of numbered elements in object memory. An array cell
// (type 6) points at its first element node (type 7: index, value cell, next node); nodes
// are in strictly ascending index order. Path operations for the VM and built-ins, the
// building of array constants.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/bytes.h"
#include "script/engine.h"
#include "script/value.h"

namespace script {

// Invariants (checked by CheckArray):
//  1. node indexes are strictly ascending along the list;
//  2. every node is of type 7 and has a value cell;
//  3. the array cell keeps pointing at the first node: a new lowest element takes the first
//     node's place, so every cell sharing the array sees it;
//  4. nodes are never unlinked. The array cell's aux and reserved words hold a cursor (the
//     node last found and the collection count it was found at), which relies on this.

// A new empty array cell in object memory, or null with error 1.
[[nodiscard]] ValueCell* NewArrayCell(Engine& engine);
// A new element node for `index` whose value cell is NIL (binding 1); null with error 1.
[[nodiscard]] ValueCell* NewArrayElement(Engine& engine, int16_t index);

// The value cell of element `index` of the array in `cell` (references followed; a NIL cell
// becomes an empty array in place), created NIL when missing. Null with error 27 when the
// cell holds neither NIL nor an array, or error 1. `cell` may lie in object memory.
[[nodiscard]] ValueCell* ArrayElementAt(Engine& engine, ValueCell* cell, int16_t index);
// The same along a path of `count` indexes, creating missing arrays and elements.
[[nodiscard]] ValueCell* ArrayElementPath(Engine& engine, ValueCell* cell, size_t count,
                                          const int16_t* indexes);
// 1 when every element of the path exists, else 0 (with error 27 when a level is neither NIL
// nor an array).
[[nodiscard]] int ArrayElementExists(Engine& engine, ValueCell* cell, size_t count, const int16_t* indexes);

// Makes `target` a reference to a new array built from array-constant bytes (u16 total size,
// then elements). Element expressions and code blocks bind by name to `enclosingNames` in the
// frame at `frameBase`. 1, or 0 with the error set (40 for a damaged constant).
[[nodiscard]] int BuildArrayConstant(Engine& engine, ValueCell* target, base::ConstBytes constant,
                                     const std::byte* enclosingNames, uint16_t frameBase);

namespace array_detail {

// An index of the one long list walked last: node by element index, valid while no
// collection has run in the same object memory and the list keeps its first node (a list
// is known by its first node, which never changes once set; nodes are never unlinked and
// keep their index, except for the first node's exchange in linkNode, which updates it).
// It makes scattered reads and writes of a large array constant-time instead of a walk.
// Built only after a long walk, and cleared entry by entry, so small arrays cost nothing.
struct ListIndex {
  uint64_t memory = 0;
  const ValueCell* first = nullptr;
  uint32_t collections = 0;
  // By index + 32768. Zero-filled by calloc, which for a block this size takes fresh pages
  // from the system: only the pages of the indexes a list uses become resident, where a
  // filled vector made all 512 KiB resident for an array of a few hundred elements.
  std::unique_ptr<ValueCell* [], decltype(&std::free)> nodes { nullptr, &std::free };
  std::vector<uint64_t> present;  // bit per index + 32768
  std::vector<uint16_t> filled;   // the slots set, for clearing

  static size_t slot(int16_t index) { return static_cast<size_t>(int32_t{index} + 32768); }
  bool covers(const Engine& engine, const ValueCell* list) const {
    return list && list == first && memory == engine.memory.identity &&
           collections == engine.memory.collections;
  }
  ValueCell* at(int16_t index) const { return nodes[slot(index)]; }
  void set(int16_t index, ValueCell* node) {
    size_t s = slot(index);
    if (!nodes[s]) filled.push_back(static_cast<uint16_t>(s));
    nodes[s] = node;
    present[s / 64] |= uint64_t{1} << (s % 64);
  }
  // The node with the greatest index below `index`, or null.
  ValueCell* before(int16_t index) const {
    size_t s = slot(index);
    size_t word = s / 64;
    uint64_t bits = present[word] & ((uint64_t{1} << (s % 64)) - 1);
    while (bits == 0) {
      if (word == 0) return nullptr;
      bits = present[--word];
    }
    return nodes[word * 64 + 63 - static_cast<size_t>(__builtin_clzll(bits))];
  }
  void build(const Engine& engine, ValueCell* list);
};

extern ListIndex gListIndex;  // the engine runs on one thread

}  // namespace array_detail

// The element `index` of the array cell `array` when it exists where the last lookup of the
// array left its cursor: at the cursor, the node after it, or in the list index; the cursor
// moved exactly as ArrayElementAt moves it. Null, with nothing changed, in any other case.
[[nodiscard]] inline ValueCell* ArrayElementNearby(Engine& engine, ValueCell* array, int16_t index) {
  ValueCell* node = array->aux.cell;
  if (node && array->reserved == engine.memory.collections) {
    if (static_cast<int16_t>(node->length) == index) return node->payload.cell;
    node = node->aux.cell;
    if (node && static_cast<int16_t>(node->length) == index) {
      array->aux.cell = node;
      return node->payload.cell;
    }
  }
  const array_detail::ListIndex& listIndex = array_detail::gListIndex;
  if (listIndex.covers(engine, array->payload.cell))
    if (ValueCell* found = listIndex.at(index)) {
      array->aux.cell = found;
      array->reserved = engine.memory.collections;
      return found->payload.cell;
    }
  return nullptr;
}

// ArrayElementAt, the element found by ArrayElementNearby when it can: the same element and
// cursor, without the call.
[[nodiscard]] inline ValueCell* ArrayElementNear(Engine& engine, ValueCell* cell, int16_t index) {
  ValueCell* array = FollowReferences(cell);
  if (array && BaseType(*array) == kTypeArray)
    if (ValueCell* found = ArrayElementNearby(engine, array, index)) return found;
  return ArrayElementAt(engine, cell, index);
}

// Checks the invariants of the array in `cell` (references followed); 1 when they hold.
[[nodiscard]] int CheckArray(const ValueCell* cell);

}  // namespace script
