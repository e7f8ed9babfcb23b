// Script arrays: sparse, ordered lists of numbered elements in object memory. An array cell
// (type 6) points at its first element node (type 7: index, value cell, next node); nodes
// are in strictly ascending index order. Path operations for the VM and built-ins, the
// building of array constants.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "script/value.h"

namespace script {

struct Engine;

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

// Checks the invariants of the array in `cell` (references followed); 1 when they hold.
[[nodiscard]] int CheckArray(const ValueCell* cell);

}  // namespace script
