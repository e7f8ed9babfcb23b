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
#include <vector>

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
  OperatorLocal,           // replace the top by top <op> local `local`
  // OperatorEnd of an IF's test followed by the items of the statements it leads to: the
  // run ends (RunFastItems gives -1) when the test is false, else goes on to them.
  OperatorTest,
  EndTest,          // End of an IF's test, the same
  AssignLocalNext,  // AssignLocal, then the next statement's items (after its Frame)
  AssignCellNext,   // AssignCell, the same
  // Checks made once for the items after it (GuardFastItems): local `local` (unless
  // kNoLocal) a plain variable holding an array, local `index` (unless kNoLocal) one
  // holding an integer; else the run goes on at item `constant` (a Frame) of its items.
  Guard,
  ElementAtKnown,          // ElementAtLocal of locals a Guard has checked
  ElementAtKnownOperator,  // ElementAtLocalOperator, the same
  CellAtKnown,             // CellAtLocal, the same
  CellAtKnownOperator      // CellAtLocalOperator, the same
};

struct FastItem {
  FastItemKind kind;
  uint8_t op;
  uint16_t local;
  uint16_t index;
  int32_t constant;
};

inline constexpr uint16_t kNoLocal = 0xFFFF;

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
//
// Items of consecutive statements joined by JoinFastStatements run as one: the statements
// run in turn, each leaving what its own run leaves; the number of statements done is
// returned (a single statement's items: 1, or 0 when the run did not fit), the statement
// after them having changed nothing the general loop would not change; -1 when an IF's
// test (OperatorTest) was false, its result register written.
[[nodiscard]] int RunFastItems(Engine& engine, const FastItem* items, int count, uint16_t frameBase);

// Whether the items of a statement end in an assignment, so that the items of another
// statement may follow them (JoinFastStatements).
[[nodiscard]] bool EndsInAssignment(const FastItem* items, int count);
// Turns the last item of a statement's items (an assignment) into its form that goes on to
// the items after it, the next statement's (from its Frame item).
void JoinFastStatements(FastItem& assignment);
// The same for the items of an IF's test ending in OperatorEnd or End, false when they do
// not.
[[nodiscard]] bool JoinFastTest(FastItem& last);

// Appends to `out` the `count` items at `items` (of one statement, or joined) with the
// checks of the arrays and indexes their element look-ups name made once, by Guard items
// before them, and the items themselves after them for when a check fails: the number of
// items appended, or 0 (nothing appended) when no check can be made once or they would be
// more than `limit` (or the guards would cost what they save). A local that the items
// assign to is not checked once as an array.
[[nodiscard]] int AppendGuardedFastItems(std::vector<FastItem>& out, const FastItem* items, int count,
                                         int limit);

}  // namespace script
