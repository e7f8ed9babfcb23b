// Integer expressions over locals and array elements in native integers: code made of
// integer constants, locals, elements of arrays held by locals (one or more levels, the
// indexes themselves such expressions), the integer fast operators and, as its last op, an
// assignment to a local or an element. The code is read once into items (ReadFastItems,
// when a unit is decoded) and the items run on the frame (RunFastItems). A run either gives
// exactly what the general loop gives or changes nothing the general loop would not do
// itself before it reaches the same point, and hands the whole expression back to it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "script/engine.h"

namespace script {

// Items run on two stacks: integers, and cells (elements found, as targets or as arrays to
// index further). A read integer is remembered with its cell, as its whole cell is what an
// assignment stores and a run returns.
enum class FastItemKind : uint8_t {
  Frame,                   // first item (`local`: the highest local read)
  Constant,                // push `constant`
  Local,                   // push local `local` (a plain variable holding an integer)
  LocalOperator,           // push local `local` <op> `constant`
  Operator,                // pop two, push the integer fast operator `op` of them
  OperatorConstant,        // replace the top by top <op> `constant`
  Element,                 // pop an index, push the integer element of the array in local `local`
  ElementAtLocal,          // the same at the index in local `index`
  ElementAtLocalOperator,  // the same at the index local `index` <op> `constant`
  ElementAtLocals,         // the integer element `local`[`index`][`constant`], three locals
  Cell,                    // pop an index, push the element cell of the array in local `local`
  CellAtLocal,             // the same at the index in local `index`
  CellAtLocalOperator,     // the same at the index local `index` <op> `constant`
  CellAtLocals,            // the element cell `local`[`index`][`constant`], three locals
  ElementOf,               // pop an index and a cell, push the integer element of that cell's array
  ElementOfAtLocal,        // the same at the index in local `index`
  CellOf,                  // pop an index and a cell, push the element cell of that cell's array
  CellOfAtLocal,           // the same at the index in local `index`
  AssignLocal,             // assignment-class `op` of the top into local `local`; the run ends
  AssignCell,              // the same into the cell on top; the run ends
  End,                     // the top is the result
  OperatorEnd,             // Operator, then End
  OperatorLocal            // replace the top by top <op> local `local`
};

struct FastItem {
  FastItemKind kind;
  uint8_t op;
  uint16_t local;
  uint16_t index;
  int32_t constant;
};

// Most items and operands such code holds; longer code is not tried.
inline constexpr int kMaxFastItems = 48;
inline constexpr int kMaxFastOperands = 16;

// Reads an expression stream (from its has-symbols byte) of a unit with `locals` locals into
// items when every op of it and of its index sub-blocks has one and every local it names is
// one of the unit's: the number of items, or 0. The longer quick shapes (quick.h) are read
// by both.
[[nodiscard]] int ReadFastItems(base::ConstBytes code, uint16_t locals, FastItem (&out)[kMaxFastItems]);

// Runs items read by ReadFastItems on the frame at `frameBase`, which holds all of the
// unit's locals (a decoded unit's statements run on its whole frame), with the result in
// engine.result: true with what the general loop leaves (values stored, elements found or
// made, the result register). False when the run does not fit them: a local bound
// otherwise, a value that is not an integer where one is computed with or stored, a level
// that is not an array, `%` by zero, a collection while an element was being found, the
// stack near full. Nothing is changed then but elements the general loop makes as well,
// at the same point of its run; it then runs the code, errors included.
[[nodiscard]] bool RunFastItems(Engine& engine, const FastItem* items, int count, uint16_t frameBase);

}  // namespace script
