// The VM loop: decodes one op stream (every operand bounds-checked against the code), keeps
// operands on the running task's value stack and applies operators, indexing, references,
// calls and `->`. Stack cells are always addressed by index through engine.stack and object
// memory is never held in a native pointer across an allocation, a call or a task switch:
// operands are loaded into their stack cells (roots of the collector) before such a step.
//
// Contents: operand loading and storing; `@`, indexing and calls; the op loop; entry points.
#include "script/vm/vm.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "script/engine.h"
#include "script/exprcode.h"
#include "script/optable.h"
#include "script/units.h"
#include "script/vm/array.h"
#include "script/vm/calls.h"
#include "script/vm/decoded.h"
#include "script/vm/decoded_expr.h"
#include "script/vm/operators.h"
#include "script/vm/quick.h"

namespace script {
namespace {

using base::getF64;
using base::getI16;
using base::getI32;
using base::getU16;
using base::getU8;
using base::spanFits;

// One invocation of the loop: the code's name table, its frame and what it must undo.
struct Run {
  Engine& engine;
  const std::byte* names;
  uint16_t frameBase;
  uint16_t entryDepth;
  int areaSelections = 0;
  // The decoded streams the running one belongs to (null on the byte path).
  const DecodedCode* decoded = nullptr;
};

int fail(Engine& engine, ScriptError code) {
  SetScriptError(engine, code);
  return 0;
}

ValueCell& cellAt(Engine& engine, uint16_t index) {
  return engine.stack[index];
}

uint16_t top(const Engine& engine) {
  return static_cast<uint16_t>(engine.depth - 1);
}

// ---- Operand loading and storing ------------------------------------------------------

// The frame cell of a local when it is a plain variable holding its value directly (the
// common case, read and written without the variable layer), else null.
ValueCell* plainLocal(Run& run, uint16_t number) {
  uint32_t at = uint32_t{run.frameBase} + number;
  if (at >= run.engine.depth) return nullptr;
  ValueCell* cell = &run.engine.stack[at];
  return cell->binding == kBindingPlain && BaseType(*cell) != kTypeReference ? cell : nullptr;
}

// Whether a value has no payload of its own to copy (NIL, integers, doubles).
bool payloadFree(const ValueCell& value) {
  uint8_t type = BaseType(value);
  return type == kTypeNil || type == kTypeLong || type == kTypeDouble;
}

// Reads a field reference's field in its own work area into the stack cell at `index`.
int loadField(Run& run, uint16_t index) {
  Engine& engine = run.engine;
  std::string alias = cellAt(engine, index).aux.text ? cellAt(engine, index).aux.text : "";
  std::string name = cellAt(engine, index).payload.text ? cellAt(engine, index).payload.text : "";
  if (!engine.areas) return fail(engine, ScriptError::AliasNotFound);
  if (!engine.fields) return fail(engine, ScriptError::FieldNotInTable);
  if (!engine.areas->PushAreaByAlias(engine, alias.c_str())) return 0;
  ValueCell value;
  bool read = engine.fields->ReadFieldValue(engine, name.c_str(), value);
  engine.areas->PopArea(engine);
  if (!read) return fail(engine, ScriptError::FieldNotInTable);
  cellAt(engine, index) = value;
  return 1;
}

// The slow part of loadValue: locals that are not plain, fields and references.
[[gnu::noinline]] int loadValueSlow(Run& run, uint16_t index) {
  Engine& engine = run.engine;
  ValueCell& cell = cellAt(engine, index);
  switch (BaseType(cell)) {
    case kTypeLocalRef: {
      ValueCell* value = ReadLocalSlot(engine, run.names, cell.length, run.frameBase, true);
      if (!value) return 0;
      ValueCell copy = *value;
      copy.binding = kBindingPlain;
      cellAt(engine, index) = copy;
      return 1;
    }
    case kTypeFieldRef:
      return loadField(run, index);
    case kTypeReference: {
      ValueCell* target = FollowReferences(&cell);
      cellAt(engine, index) = target ? *target : NilValue();
      return 1;
    }
    default:
      return 1;
  }
}

// Replaces the operand cell at `index` by its value, every reference followed: what an
// operator computes with. Values and plain locals are handled inline (the common case).
inline int loadValue(Run& run, uint16_t index) {
  ValueCell& cell = cellAt(run.engine, index);
  const uint8_t type = BaseType(cell);
  if (type != kTypeLocalRef && type != kTypeFieldRef && type != kTypeReference) return 1;
  if (type == kTypeLocalRef) {
    if (const ValueCell* plain = plainLocal(run, cell.length)) {
      cell = *plain;
      return 1;
    }
  } else if (type == kTypeReference) {
    // One step to a value (an array element, a variable named by `@`), without the walk.
    if (const ValueCell* target = cell.payload.cell; target && BaseType(*target) != kTypeReference) {
      cell = *target;
      return 1;
    }
  }
  return loadValueSlow(run, index);
}

// The value a cell holds as it is stored or returned: references are followed except the
// last one to an array (arrays are shared) and a reference made by `@` (by-reference passing).
ValueCell* storedForm(ValueCell* cell) {
  while (cell && BaseType(*cell) == kTypeReference && cell->payload.cell &&
         BaseType(*cell->payload.cell) != kTypeArray)
    cell = cell->payload.cell;
  return cell;
}

// The slow part of loadStoredValue: locals that are not plain or hold arrays, fields, and
// values with a payload.
[[gnu::noinline]] int loadStoredValueSlow(Run& run, uint16_t index) {
  Engine& engine = run.engine;
  ValueCell& cell = cellAt(engine, index);
  ValueCell* value = &cell;
  if (BaseType(cell) == kTypeLocalRef) {
    value = ReadLocalSlot(engine, run.names, cell.length, run.frameBase, false);
    if (!value) return 0;
  } else if (BaseType(cell) == kTypeFieldRef) {
    return loadField(run, index);
  }
  value = storedForm(value);
  ValueCell copy = value ? *value : NilValue();
  if (BaseType(copy) == kTypeReference && !copy.payload.cell) copy = NilValue();
  copy.binding = kBindingPlain;
  if (payloadFree(copy)) copy.type = BaseType(copy);
  cellAt(engine, index) = copy;
  return 1;
}

// Replaces the operand cell at `index` by the value it stores or returns (see storedForm).
inline int loadStoredValue(Run& run, uint16_t index) {
  ValueCell& cell = cellAt(run.engine, index);
  if (cell.type == (kTypeReference | kNotOwned)) return 1;
  if (payloadFree(cell)) {
    // A number has nothing to own: no not-owned mark on results. Stored only when it
    // changes, so an unmarked cell is not rewritten (a byte store here stalls the next read).
    if (cell.type & kNotOwned) cell.type = BaseType(cell);
    return 1;
  }
  if (BaseType(cell) == kTypeLocalRef) {
    // A plain local's cell is its stored form, an array's reference included.
    if (const ValueCell* plain = plainLocal(run, cell.length)) {
      cell = *plain;
      return 1;
    }
  } else if (BaseType(cell) == kTypeReference) {
    // A reference to a number or NIL (an array element read): the number, as the slow
    // part would copy it.
    if (const ValueCell* target = cell.payload.cell; target && payloadFree(*target)) {
      ValueCell copy = *target;
      copy.type = BaseType(copy);
      copy.binding = kBindingPlain;
      cell = copy;
      return 1;
    }
  }
  return loadStoredValueSlow(run, index);
}

// The frame cell of local `number`, as a stack index; false when it lies outside the stack.
bool frameIndex(const Engine& engine, uint16_t frameBase, uint16_t number, uint16_t& index) {
  uint32_t at = uint32_t{frameBase} + number;
  if (at >= engine.depth) return false;
  index = static_cast<uint16_t>(at);
  return true;
}

// Stores `value` (a stack cell or the result register) into the operand at `index`.
int storeInto(Run& run, uint16_t index, const ValueCell* value) {
  Engine& engine = run.engine;
  ValueCell target = cellAt(engine, index);
  switch (BaseType(target)) {
    case kTypeLocalRef:
      // Numbers and NIL into a plain variable: nothing to copy or follow. A string already
      // in object memory is shared rather than copied: no code changes a string's text in
      // place, so the copy would only cost an allocation (and a collection, sooner).
      if (ValueCell* plain = plainLocal(run, target.length);
          plain && (payloadFree(*value) ||
                    (value->type == kTypeString && InObjectSpace(engine, value->payload.text)))) {
        *plain = *value;
        plain->type = BaseType(*value);
        plain->binding = kBindingPlain;
        return 1;
      }
      {
        // A local that refers to a variable (a GLOBAL, a STATIC, a by-reference parameter)
        // stores into that variable; a local that holds an array is rebound, and the array
        // that others may share is left as it is.
        uint16_t local = 0;
        if (frameIndex(engine, run.frameBase, target.length, local) &&
            BaseType(cellAt(engine, local)) == kTypeReference) {
          ValueCell* cell = &cellAt(engine, local);
          while (BaseType(*cell) == kTypeReference && cell->payload.cell &&
                 BaseType(*cell->payload.cell) != kTypeArray)
            cell = cell->payload.cell;
          if (cell->binding == kBindingPlain) return StoreValue(engine, cell, value);
        }
      }
      return WriteLocalSlot(engine, run.names, target.length, run.frameBase, value);
    case kTypeFieldRef: {
      std::string alias = target.aux.text ? target.aux.text : "";
      std::string name = target.payload.text ? target.payload.text : "";
      if (!engine.areas) return fail(engine, ScriptError::AliasNotFound);
      if (!engine.fields) return fail(engine, ScriptError::FieldNotInTable);
      if (!engine.areas->PushAreaByAlias(engine, alias.c_str())) return 0;
      bool written = engine.fields->AssignField(engine, name.c_str(), *value);
      engine.areas->PopArea(engine);
      return written ? 1 : fail(engine, ScriptError::FieldNotInTable);
    }
    case kTypeReference:
      if (!target.payload.cell) return fail(engine, ScriptError::IllegalAssignment);
      if (value->type == kTypeNil || value->type == kTypeLong || value->type == kTypeDouble) {
        // An owned number or NIL (into an array element): StoreValue's copy, without its call.
        ValueCell copy = *value;
        copy.binding = kBindingPlain;
        *target.payload.cell = copy;
        return 1;
      }
      return StoreValue(engine, target.payload.cell, value);
    default:
      return fail(engine, ScriptError::IllegalAssignment);
  }
}

// A fresh NIL cell on top of the stack, or null with error 1 when the stack is full.
ValueCell* pushSlot(Engine& engine) {
  if (engine.depth >= kValueStackCells) {
    SetScriptError(engine, ScriptError::OutOfMemory);
    return nullptr;
  }
  ValueCell* cell = &engine.stack[engine.depth++];
  cell->type = kTypeNil;
  cell->binding = kBindingPlain;
  cell->length = 0;
  cell->aux.pointer = nullptr;
  cell->payload.pointer = nullptr;
  return cell;
}

int pushCell(Engine& engine, const ValueCell& value) {
  if (engine.depth >= kValueStackCells) return fail(engine, ScriptError::OutOfMemory);
  engine.stack[engine.depth++] = value;
  return 1;
}

// Moves the value of the stack cell at `index` into a new cell of object memory and makes
// the stack cell an owned reference to it; the new cell, or null with error 1.
ValueCell* moveIntoObjectMemory(Engine& engine, uint16_t index) {
  ValueCell* fresh = AllocObjectCell(engine);
  if (!fresh) return nullptr;
  ValueCell& local = cellAt(engine, index);
  if (OwnsPayload(local) || BaseType(local) == kTypeArray) {
    *fresh = local;
  } else {
    // A constant's text lives in compiled code, which the new cell may outlive.
    bool failed = false;
    fresh = CopyValueInto(engine, fresh, &cellAt(engine, index), &failed);
    if (failed) return nullptr;
    fresh->binding = cellAt(engine, index).binding;
  }
  ValueCell reference = ReferenceValue(fresh);
  cellAt(engine, index) = reference;
  return fresh;
}

// The cell of the variable local `index` stands for: the cell it refers to when it refers to
// a variable (a GLOBAL, a STATIC, a by-reference parameter, a captured cell), else a new
// cell of object memory that its value (an array reference included) moves into. Null with
// error 1.
ValueCell* variableCellOf(Engine& engine, uint16_t index) {
  ValueCell* cell = &cellAt(engine, index);
  while (BaseType(*cell) == kTypeReference && cell->payload.cell &&
         BaseType(*cell->payload.cell) != kTypeArray)
    cell = cell->payload.cell;
  return cell != &cellAt(engine, index) ? cell : moveIntoObjectMemory(engine, index);
}

// ---- `@`, indexing and calls ------------------------------------------------------------

int referenceOf(Run& run) {
  Engine& engine = run.engine;
  uint16_t operand = top(engine);
  ValueCell cell = cellAt(engine, operand);
  ValueCell* target = nullptr;
  if (BaseType(cell) == kTypeLocalRef) {
    uint16_t local = 0;
    if (!frameIndex(engine, run.frameBase, cell.length, local))
      return fail(engine, ScriptError::InternalError);
    if (!(target = variableCellOf(engine, local))) return 0;
  } else if (BaseType(cell) == kTypeReference) {
    target = cell.payload.cell;
  }
  if (!target) return fail(engine, ScriptError::ReferenceToNonVariable);
  ValueCell reference = ReferenceValue(target);
  reference.type |= kNotOwned;  // made by `@`: passed on as a reference, not followed
  cellAt(engine, operand) = reference;
  return 1;
}

// Reads the sub-block header at `at`: its bytes and length; false when it does not fit.
bool subBlock(base::ConstBytes code, size_t& at, const std::byte*& bytes, size_t& length) {
  if (!spanFits(code.size(), at, 2)) return false;
  length = getU16(code, at);
  if (length < 1 || !spanFits(code.size(), at + 2, length)) return false;
  bytes = code.data() + at + 2;
  at += 2 + length;
  return true;
}

int runSub(Run& run, const std::byte* bytes, size_t length) {
  return runPcode(run.engine, run.names, bytes, length, run.frameBase);
}

// A value used as an array index: integer, decimal text or truncated double, as 16 bits.
bool indexOf(const ValueCell& value, int16_t& out) {
  switch (BaseType(value)) {
    case kTypeLong:
      out = static_cast<int16_t>(value.payload.integer);
      return true;
    case kTypeString:
      out = static_cast<int16_t>(TextToLong(value.payload.text, value.length));
      return true;
    case kTypeDouble:
      out = static_cast<int16_t>(TruncateToLong(value.payload.real));
      return true;
    default:
      return false;
  }
}

// Runs a sub-block (an index, an argument) that is an integer constant, a plain integer
// local, or such a local and a constant under an integer operator (`a[j + 1]`, `f(n - 1)`)
// as the quick path of runPcode would: the same result register under the same conditions.
// False, with nothing changed, for any other code or frame (the sub-block then runs as usual).
bool quickSub(Run& run, const std::byte* bytes, size_t length) {
  Engine& engine = run.engine;
  const uint16_t depth = engine.depth;
  if (length < 4 || size_t{depth} + kMaxQuickOperands > kValueStackCells) return false;
  const base::ConstBytes code(bytes, length);
  if (length == 6 && bytes[1] == std::byte{kExprInteger}) {
    SetLongCell(engine.result, getI32(code, 2));
    return true;
  }
  if ((length != 4 && length != 11) || bytes[1] != std::byte{kExprLocal}) return false;
  const uint32_t local = uint32_t{run.frameBase} + getU16(code, 2);
  if (local >= depth) return false;
  const ValueCell& cell = engine.stack[local];
  if (cell.binding != kBindingPlain || BaseType(cell) != kTypeLong) return false;
  if (length == 4) {
    CopyCell(engine.result, cell);
    return true;
  }
  if (getU8(code, 4) != kExprInteger || getU8(code, 9) != kExprOperator) return false;
  const uint8_t op = getU8(code, 10);
  int32_t out = 0;
  if (!IsIntegerFastOperator(op) || !IntegerOperator(cell.payload.integer, getI32(code, 5), op, out))
    return false;
  SetLongCell(engine.result, out);
  return true;
}

// Runs a sub-block read from the bytes at `at` into engine.result (quickSub, else runSub).
int runSubAt(Run& run, base::ConstBytes code, size_t& at) {
  const std::byte* bytes = nullptr;
  size_t length = 0;
  if (!subBlock(code, at, bytes, length)) return fail(run.engine, ScriptError::InternalError);
  return quickSub(run, bytes, length) || runSub(run, bytes, length) ? 1 : 0;
}

// The value of a LocalConstant sub-block on its local's integer `local`; false when the
// operator does not give an integer. `n - 1` and `i + 1` (the commonest arguments) come
// before the operator's jump table.
[[gnu::always_inline]] inline bool localConstantValue(int32_t local, const DecodedSub& sub, int32_t& out) {
  const auto value = static_cast<uint32_t>(local);
  if (sub.op == kOpSubtract) {
    out = static_cast<int32_t>(value - static_cast<uint32_t>(sub.constant));
    return true;
  }
  if (sub.op == kOpAdd) {
    out = static_cast<int32_t>(value + static_cast<uint32_t>(sub.constant));
    return true;
  }
  return IntegerOperator(local, sub.constant, sub.op, out);
}

// The integer a decoded sub-block of shape Constant or LocalConstant (or Local, as a value)
// computes, under quickSub's conditions; false, with nothing changed, when they do not hold.
[[gnu::always_inline]] inline bool quickDecodedValue(const Engine& engine, uint16_t frameBase,
                                                     const DecodedSub& sub, int32_t& out) {
  const uint16_t depth = engine.depth;
  if (sub.shape == SubShape::None || size_t{depth} + kMaxQuickOperands > kValueStackCells) return false;
  if (sub.shape == SubShape::Constant) {
    out = sub.constant;
    return true;
  }
  const uint32_t local = uint32_t{frameBase} + sub.local;
  if (local >= depth) return false;
  const ValueCell& cell = engine.stack[local];
  if (cell.binding != kBindingPlain || BaseType(cell) != kTypeLong) return false;
  if (sub.shape == SubShape::Local) {
    out = cell.payload.integer;
    return true;
  }
  return localConstantValue(cell.payload.integer, sub, out);
}

// quickSub on a decoded sub-block, its shape read in advance.
[[gnu::always_inline]] inline bool quickDecodedSub(Run& run, const DecodedSub& sub) {
  Engine& engine = run.engine;
  const uint16_t depth = engine.depth;
  if (sub.shape == SubShape::None || size_t{depth} + kMaxQuickOperands > kValueStackCells) return false;
  if (sub.shape == SubShape::Constant) {
    SetLongCell(engine.result, sub.constant);
    return true;
  }
  const uint32_t local = uint32_t{run.frameBase} + sub.local;
  if (local >= depth) return false;
  const ValueCell& cell = engine.stack[local];
  if (cell.binding != kBindingPlain || BaseType(cell) != kTypeLong) return false;
  if (sub.shape == SubShape::Local) {
    CopyCell(engine.result, cell);
    return true;
  }
  int32_t out = 0;
  if (!IntegerOperator(cell.payload.integer, sub.constant, sub.op, out)) return false;
  SetLongCell(engine.result, out);
  return true;
}

// Runs a decoded sub-block into engine.result, as runSubAt runs its bytes.
int runDecodedSub(Run& run, const DecodedSub& sub);
int decodedIndex(Run& run, const DecodedSub* subs, uint8_t count);

int indexLevels(Run& run, uint8_t count, const int16_t* indexes);
int indexWalk(Run& run, uint16_t operand, ValueCell* cell, uint8_t count, const int16_t* indexes);

// The index operator on the `count` (1 to 32) sub-blocks that `nextSub` runs one by one into
// engine.result, in their stored order.
template <typename NextSub>
int indexWith(Run& run, uint8_t count, NextSub&& nextSub) {
  Engine& engine = run.engine;
  // Sub-blocks are stored last index first; they run in that order.
  int16_t indexes[kMaxExprSubLists];
  for (int i = count - 1; i >= 0; --i) {
    if (!nextSub()) return 0;
    const ValueCell* value = storedForm(&engine.result);
    value = FollowReferences(const_cast<ValueCell*>(value));
    if (!value || !indexOf(*value, indexes[i])) return fail(engine, ScriptError::InvalidArrayIndex);
  }
  return indexLevels(run, count, indexes);
}

// The index operator's walk once its indexes are known: the operand on top becomes a
// reference to the element (or the character of a text).
int indexLevels(Run& run, uint8_t count, const int16_t* indexes) {
  Engine& engine = run.engine;
  uint16_t operand = top(engine);
  ValueCell* cell = &cellAt(engine, operand);
  if (BaseType(*cell) == kTypeLocalRef) {
    // A plain local (an array passed in, the common case) is its own cell: no name look-up.
    if (ValueCell* plain = plainLocal(run, cell->length)) {
      cell = plain;
    } else if (!(cell = ReadLocalSlot(engine, run.names, cell->length, run.frameBase, true))) {
      return 0;
    }
  } else if (BaseType(*cell) == kTypeFieldRef) {
    if (!loadField(run, operand)) return 0;
    cell = &cellAt(engine, operand);
  }
  return indexWalk(run, operand, cell, count, indexes);
}

// The walk of indexLevels from the cell the operand stands for.
int indexWalk(Run& run, uint16_t operand, ValueCell* cell, uint8_t count, const int16_t* indexes) {
  Engine& engine = run.engine;
  for (int i = 0; i < count; ++i) {
    ValueCell* level = FollowReferences(cell);
    if (level && BaseType(*level) == kTypeString) {
      int16_t position = indexes[i];
      if (position < 0 || position >= level->length) {
        cellAt(engine, operand) = NilValue();
        return 1;
      }
      char character[2] = {level->payload.text[position], '\0'};
      char* text = DupObjectString(engine, character);
      if (!text) return 0;
      ValueCell out;
      out.type = kTypeString;
      out.length = 1;
      out.payload.text = text;
      cellAt(engine, operand) = out;
      return 1;
    }
    // The reference path keeps the full lookup, so the differential test compares the two.
    cell = engine.referencePath ? ArrayElementAt(engine, level ? level : cell, indexes[i])
                                : ArrayElementNear(engine, level ? level : cell, indexes[i]);
    if (!cell) return 0;
  }
  cellAt(engine, operand) = ReferenceValue(cell);
  return 1;
}

int indexOperator(Run& run, base::ConstBytes code, size_t& at) {
  Engine& engine = run.engine;
  if (!spanFits(code.size(), at, 1)) return fail(engine, ScriptError::InternalError);
  uint8_t count = getU8(code, at++);
  if (count == 0) return fail(engine, ScriptError::InvalidArrayIndex);
  // The compiler writes at most 32 indexes; more is damaged code.
  if (count > kMaxExprSubLists) return fail(engine, ScriptError::InternalError);
  return indexWith(run, count, [&] { return runSubAt(run, code, at); });
}

// The slot of the function a name given as text calls, or 0: the running task's own unit of
// that name (it shadows a built-in for its task), else the first visible function symbol.
// Names enter the table in upper case and their hash is case-sensitive, so the text is
// upper-cased first.
uint16_t functionNamed(Engine& engine, std::string name) {
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (engine.runningTaskId != 0)
    if (uint16_t own = FindOwnUnit(engine, name, engine.runningTaskId)) return own;
  for (uint16_t slot = LookupSymbol(engine.names, name, engine.runningTaskId); slot != 0;
       slot = LookupNextSymbol(engine.names, name, slot, engine.runningTaskId)) {
    switch (GetSymbolKind(engine.names, slot)) {
      case kSymbolPublicFunction:
      case kSymbolPrivateFunction:
      case kSymbolBuiltin:
      case kSymbolBuiltinAlt:
        return slot;
      default:
        break;
    }
  }
  return 0;
}

// The call operator with `count` arguments that `nextSub` runs one by one into
// engine.result, in their stored order.
template <typename NextSub>
int callWith(Run& run, uint8_t count, NextSub&& nextSub) {
  Engine& engine = run.engine;
  uint16_t callee = top(engine);
  if (!loadValue(run, callee)) return 0;
  ValueCell function = cellAt(engine, callee);
  uint16_t slot = 0;
  uint32_t expected = 0;
  switch (BaseType(function)) {
    case kTypeString: {
      slot = functionNamed(engine, std::string(function.payload.text, function.length));
      if (slot == 0) return fail(engine, ScriptError::UnknownFunction);
      expected = GetSymbolValue(engine.names, slot);
      break;
    }
    case kTypeSymbol:
      slot = static_cast<uint16_t>(function.payload.integer);
      expected = GetSymbolValue(engine.names, slot);
      break;
    case kTypeCodeBlock:
      if (!function.payload.bytes) return fail(engine, ScriptError::NotAFunction);
      expected = function.length;
      break;
    default:
      return fail(engine, ScriptError::InvalidIndirectCall);
  }
  uint16_t height = engine.depth;
  if (expected > count && engine.depth + (expected - count) > kValueStackCells)
    return fail(engine, ScriptError::OutOfMemory);
  for (uint32_t missing = count; missing < expected; ++missing)
    if (!pushCell(engine, NilValue())) return 0;
  for (int i = 0; i < count; ++i)
    if (!nextSub() || !pushCell(engine, engine.result)) return 0;
  const int ok = CallCallee(engine, cellAt(engine, callee), slot, count);
  engine.depth = height;
  if (!ok) return 0;
  cellAt(engine, callee) = engine.result;
  return 1;
}

// The call step of a decoded stream. A script unit that the callee's symbol names (found
// through the step's call site) is called directly, its arguments computed into their
// cells; anything else, and a unit whose slot changed while the arguments ran, takes the
// general call. Both do what callWith does, step for step.
[[gnu::always_inline]] inline int callDecoded(Run& run, const ExprInstruction& in) {
  Engine& engine = run.engine;
  const uint16_t callee = top(engine);
  const DecodedSub* sub = run.decoded->subs.data() + in.subs;
  const ValueCell& function = cellAt(engine, callee);
  FunctionRecord* record = nullptr;
  if (BaseType(function) == kTypeSymbol && in.site != kNoCallSite)
    record =
        CallSiteUnit(engine, run.decoded->sites[in.site], static_cast<uint16_t>(function.payload.integer));
  if (record == nullptr) return callWith(run, in.count, [&] { return runDecodedSub(run, *sub++); });
  const CallSite& site = run.decoded->sites[in.site];
  const uint64_t generation = site.generation;
  const uint16_t slot = site.slot;
  const uint32_t unitOwner = site.unitOwner;
  const uint32_t expected = site.expected;
  const uint8_t count = in.count;
  const uint16_t height = engine.depth;
  if (expected > count) {
    if (height + (expected - count) > kValueStackCells) return fail(engine, ScriptError::OutOfMemory);
    for (uint32_t missing = count; missing < expected; ++missing) engine.stack[engine.depth++] = NilValue();
  }
  const DecodedSub* const end = sub + count;
  // An argument of quick shape computed in place (quickDecodedValue leaves the stack room):
  // into the result register, as the sub-block's run leaves it, and into the argument's cell
  // without copying the register back; a local's cell is copied as quickDecodedSub copies it.
  auto pushQuick = [&](const DecodedSub& quick, int32_t value) __attribute__((always_inline)) {
    ValueCell& argument = engine.stack[engine.depth++];
    if (quick.shape == SubShape::Local) {
      const ValueCell& local = engine.stack[run.frameBase + quick.local];
      CopyCell(engine.result, local);
      CopyCell(argument, local);
    } else {
      SetLongCell(engine.result, value);
      SetLongCell(argument, value);
    }
  };
  // Arguments of quick shape first, in a loop that calls nothing; from the first other one
  // on, each runs as its shape allows.
  for (; sub != end; ++sub) {
    int32_t value = 0;
    if (!quickDecodedValue(engine, run.frameBase, *sub, value)) break;
    pushQuick(*sub, value);
  }
  for (; sub != end; ++sub) {
    int32_t value = 0;
    if (quickDecodedValue(engine, run.frameBase, *sub, value)) {
      pushQuick(*sub, value);
    } else if (!runDecodedSub(run, *sub) || !pushCell(engine, engine.result)) {
      return 0;
    }
  }
  int ok = 0;
  if (engine.names.generation != generation) {
    ok = CallCallee(engine, cellAt(engine, callee), slot, count);
  } else if (const DecodedUnit* unit = DecodedUnitOf(*record);
             unit != nullptr && !unit->hasSwitch && !engine.referencePath) {
    ok = CallDecodedUnit(engine, slot, unitOwner, *record, *unit, count);
  } else {
    ok = CallScriptUnit(engine, slot, unitOwner, *record, count);
  }
  engine.depth = height;
  if (!ok) return 0;
  cellAt(engine, callee) = engine.result;
  return 1;
}

int callOperator(Run& run, base::ConstBytes code, size_t& at) {
  if (!spanFits(code.size(), at, 1)) return fail(run.engine, ScriptError::InternalError);
  uint8_t count = getU8(code, at++);
  return callWith(run, count, [&] { return runSubAt(run, code, at); });
}

// Allocates a block's capture table and binds it to the running code's locals.
int makeCodeBlock(Run& run, uint16_t parameters, const std::byte* block) {
  Engine& engine = run.engine;
  ValueCell cell;
  cell.type = kTypeCodeBlock | kNotOwned;
  cell.length = parameters;
  cell.reserved = engine.codeOwner;
  cell.payload.bytes = const_cast<std::byte*>(block);
  if (!pushCell(engine, cell)) return 0;
  uint16_t locals = ExprCodeLocalCount(block);
  if (locals == 0) return 1;
  std::byte* table = AllocObject(engine, locals * sizeof(ValueCell*));
  if (!table) return 0;
  std::memset(table, 0, locals * sizeof(ValueCell*));
  cellAt(engine, top(engine)).aux.captures = reinterpret_cast<ValueCell**>(table);
  return BindCodeBlock(engine, &cellAt(engine, top(engine)), run.names, run.frameBase);
}

// Whether `size` bytes at `block` hold a complete ExprCode header with code.
bool plausibleBlock(const std::byte* block, size_t size) {
  if (size < exprcode::kHeaderSize + 1) return false;
  base::ConstBytes bytes(block, size);
  size_t codeOffset = getU16(bytes, exprcode::kCodeOffset);
  size_t codeLength = getU16(bytes, exprcode::kCodeLength);
  size_t names = getU16(bytes, exprcode::kNameCount);
  return codeLength >= 1 && codeOffset + codeLength == size &&
         codeOffset >= exprcode::kHeaderSize + 2 * names;
}

// ---- The op loop ------------------------------------------------------------------------

int selectArea(Run& run) {
  Engine& engine = run.engine;
  uint16_t operand = top(engine);
  if (!loadValue(run, operand)) return 0;
  ValueCell value = cellAt(engine, operand);
  std::string alias;
  switch (BaseType(value)) {
    case kTypeLong:
      break;
    case kTypeString:
      alias.assign(value.payload.text, value.length);
      break;
    case kTypeSymbol:
      if (const char* name = GetSymbolName(engine.names, static_cast<uint16_t>(value.payload.integer)))
        alias = name;
      break;
    default:
      return fail(engine, ScriptError::InvalidAlias);
  }
  if (!engine.areas) return fail(engine, ScriptError::AliasNotFound);
  int ok = BaseType(value) == kTypeLong ? engine.areas->PushAreaByNumber(engine, value.payload.integer)
                                        : engine.areas->PushAreaByAlias(engine, alias.c_str());
  if (!ok) {
    if (engine.errorCode == 0) SetScriptError(engine, ScriptError::AliasNotFound);
    return 0;
  }
  ++run.areaSelections;
  --engine.depth;
  return 1;
}

int assignOperator(Run& run, uint8_t code) {
  Engine& engine = run.engine;
  uint16_t right = top(engine);
  uint16_t left = static_cast<uint16_t>(right - 1);
  if (!loadStoredValue(run, right)) return 0;
  const ValueCell* value = &cellAt(engine, right);
  if (code != kOpAssign) {
    // The left operand's current value is loaded into a scratch cell above the two.
    if (!pushCell(engine, cellAt(engine, left))) return 0;
    uint16_t current = top(engine);
    if (!loadValue(run, current)) return 0;
    // Two integers under an integer fast operator: ApplyBinaryOperator's result, computed here.
    const ValueCell& now = cellAt(engine, current);
    const ValueCell& operand = cellAt(engine, right);
    int32_t out = 0;
    if (BaseType(now) == kTypeLong && BaseType(operand) == kTypeLong &&
        IntegerOperator(now.payload.integer, operand.payload.integer, CompoundAssignmentBase(code), out)) {
      SetLongCell(engine.result, out);
    } else if (!ApplyBinaryOperator(engine, now, operand, CompoundAssignmentBase(code))) {
      return 0;
    }
    engine.depth = current;
    value = &engine.result;
  }
  if (!storeInto(run, left, value)) return 0;
  ValueCell stored = *value;
  engine.depth = right;
  cellAt(engine, left) = stored;
  return 1;
}

int incrementOperator(Run& run, uint8_t code) {
  Engine& engine = run.engine;
  uint16_t operand = top(engine);
  // An integer in a plain variable changes in place (32-bit wrap-around).
  if (BaseType(cellAt(engine, operand)) == kTypeLocalRef) {
    ValueCell* plain = plainLocal(run, cellAt(engine, operand).length);
    if (plain && BaseType(*plain) == kTypeLong) {
      uint32_t old = static_cast<uint32_t>(plain->payload.integer);
      uint32_t now = IsStepUpOperator(code) ? old + 1 : old - 1;
      SetLongCell(*plain, static_cast<int32_t>(now));
      const bool post = IsPostfixStepOperator(code);
      SetLongCell(cellAt(engine, operand), static_cast<int32_t>(post ? old : now));
      return 1;
    }
  }
  if (!pushCell(engine, cellAt(engine, operand))) return 0;
  uint16_t old = top(engine);
  if (!loadValue(run, old) || !ApplyUnaryOperator(engine, cellAt(engine, old), code)) return 0;
  if (!storeInto(run, operand, &engine.result)) return 0;
  ValueCell out = IsPostfixStepOperator(code) ? cellAt(engine, old) : engine.result;
  engine.depth = old;
  cellAt(engine, operand) = out;
  return 1;
}

// IntegerOperator on two integer cells, computed in place into the left cell. False when
// the general path must run.
bool integerFastPath(ValueCell& left, const ValueCell& right, uint8_t op) {
  if (BaseType(left) != kTypeLong || BaseType(right) != kTypeLong) return false;
  int32_t out = 0;
  if (!IntegerOperator(left.payload.integer, right.payload.integer, op, out)) return false;
  SetLongCell(left, out);
  return true;
}

// The operator table's row of a code, looked up once per code.
const OperatorInfo* operatorInfo(uint8_t code) {
  static const auto rows = [] {
    std::array<const OperatorInfo*, 256> table{};
    for (int c = 0; c < 256; ++c) table[static_cast<size_t>(c)] = FindOperatorInfo(static_cast<uint8_t>(c));
    return table;
  }();
  return rows[code];
}

// Applies a binary operator to the two cells on top; the result replaces them.
int binaryOperator(Run& run, uint8_t op) {
  Engine& engine = run.engine;
  uint16_t right = top(engine);
  if (!loadValue(run, right - 1) || !loadValue(run, right)) return 0;
  if (integerFastPath(cellAt(engine, right - 1), cellAt(engine, right), op)) {
    engine.depth = right;
    return 1;
  }
  if (!ApplyBinaryOperator(engine, cellAt(engine, right - 1), cellAt(engine, right), op)) return 0;
  engine.depth = right;
  cellAt(engine, right - 1) = engine.result;
  return 1;
}

int operatorOp(Run& run, base::ConstBytes code, size_t& at) {
  Engine& engine = run.engine;
  if (!spanFits(code.size(), at, 1)) return fail(engine, ScriptError::InternalError);
  uint8_t op = getU8(code, at++);
  uint32_t cells = engine.depth - run.entryDepth;
  // Arithmetic and comparisons skip the table checks and the dispatch below.
  if (IsIntegerFastOperator(op) && cells >= 2) return binaryOperator(run, op);
  // The operator table says which codes compiled code may hold and how many cells each takes.
  const OperatorInfo* info = operatorInfo(op);
  if (!info || info->pops < 0) return fail(engine, ScriptError::InternalError);
  if (cells < static_cast<uint32_t>(info->pops)) return fail(engine, ScriptError::IllegalExpression);
  switch (op) {
    case kOpSequence:
      --engine.depth;
      return 1;
    case kOpConditional: {
      const std::byte* thenBytes = nullptr;
      const std::byte* elseBytes = nullptr;
      size_t thenLength = 0, elseLength = 0;
      if (!subBlock(code, at, thenBytes, thenLength) || !subBlock(code, at, elseBytes, elseLength))
        return fail(engine, ScriptError::InternalError);
      if (!loadValue(run, top(engine))) return 0;
      bool condition = IsTrueValue(cellAt(engine, top(engine)));
      --engine.depth;
      if (!(condition ? runSub(run, thenBytes, thenLength) : runSub(run, elseBytes, elseLength))) return 0;
      return pushCell(engine, engine.result);
    }
    case kOpAndTest:
    case kOpOrTest: {
      if (!spanFits(code.size(), at, OperandFixedBytes(info->operand)))
        return fail(engine, ScriptError::InternalError);
      int distance = getI16(code, at);
      if (distance <= 2 || at + static_cast<size_t>(distance) > code.size())
        return fail(engine, ScriptError::InternalError);
      if (cells < 1) return fail(engine, ScriptError::IllegalExpression);
      // The value is tested in a scratch copy, so the operand itself stays for the operator.
      if (!pushCell(engine, cellAt(engine, top(engine)))) return 0;
      if (!loadValue(run, top(engine))) return 0;
      ValueCell value = cellAt(engine, top(engine));
      --engine.depth;
      uint8_t type = BaseType(value);
      if (type != kTypeLong && type != kTypeDouble && type != kTypeString)
        return fail(engine, ScriptError::IllegalOperand);
      bool truth = IsTrueValue(value);
      if ((op == kOpAndTest && !truth) || (op == kOpOrTest && truth)) {
        cellAt(engine, top(engine)) = LongValue(truth ? 1 : 0);
        at += static_cast<size_t>(distance);
      } else {
        at += 2;
      }
      return 1;
    }
    case kOpSelectArea:
      return selectArea(run);
    case kOpRestoreArea:
      if (run.areaSelections == 0 || !engine.areas) return fail(engine, ScriptError::InternalError);
      engine.areas->PopArea(engine);
      --run.areaSelections;
      return 1;
    default:
      break;
  }
  if (IsUnaryClass(op)) {
    switch (op) {
      case kOpIndex:
        return indexOperator(run, code, at);
      case kOpCall:
        return callOperator(run, code, at);
      case kOpReference:
        return referenceOf(run);
      case kOpPreIncrement:
      case kOpPreDecrement:
      case kOpPostIncrement:
      case kOpPostDecrement:
        return incrementOperator(run, op);
      default:
        if (!loadValue(run, top(engine)) || !ApplyUnaryOperator(engine, cellAt(engine, top(engine)), op))
          return 0;
        cellAt(engine, top(engine)) = engine.result;
        return 1;
    }
  }
  if (IsAssignmentClass(op)) return assignOperator(run, op);
  return binaryOperator(run, op);
}

// Pushes the operand cell of local `number`. Cells are written field by field in place: a
// whole-cell copy of a cell just built on the native stack stalls on store forwarding in
// this hottest path. 0 with the error set when the stack is full or the local lies outside
// the frame (damaged code: a local of the code lies below the cells its run pushes).
[[gnu::always_inline]] inline int pushLocalRef(Run& run, uint16_t number) {
  ValueCell* slot = pushSlot(run.engine);
  if (!slot) return 0;
  slot->type = kTypeLocalRef | kNotOwned;
  slot->length = number;
  if (uint32_t{run.frameBase} + number >= run.entryDepth) return fail(run.engine, ScriptError::InternalError);
  return 1;
}

// Runs the op at `at` and moves `at` past it (or to where `&&` / `||` jumps).
int executeOp(Run& run, base::ConstBytes code, size_t& at) {
  Engine& engine = run.engine;
  uint8_t op = getU8(code, at++);
  // A number or a symbol of `width` operand bytes: a fresh cell that `fill` sets.
  auto pushScalar = [&](size_t width, auto&& fill) {
    if (!spanFits(code.size(), at, width)) return fail(engine, ScriptError::InternalError);
    ValueCell* slot = pushSlot(engine);
    if (!slot) return 0;
    fill(*slot);
    at += width;
    return 1;
  };
  switch (op) {
    case kExprLocal:
      if (!spanFits(code.size(), at, 2)) return fail(engine, ScriptError::InternalError);
      if (!pushLocalRef(run, getU16(code, at))) return 0;
      at += 2;
      break;
    case kExprInteger:
      return pushScalar(4, [&](ValueCell& slot) {
        slot.type = kTypeLong;
        slot.payload.integer = getI32(code, at);
      });
    case kExprDouble:
      return pushScalar(8, [&](ValueCell& slot) {
        slot.type = kTypeDouble;
        slot.payload.real = getF64(code, at);
      });
    case kExprSymbol:
      return pushScalar(2, [&](ValueCell& slot) {
        slot.type = kTypeSymbol | kNotOwned;
        slot.payload.integer = getU16(code, at);
      });
    case kExprString:
    case kExprField: {
      if (!spanFits(code.size(), at, 2)) return fail(engine, ScriptError::InternalError);
      size_t n = getU16(code, at);
      if (n < 1 || !spanFits(code.size(), at + 2, n) || getU8(code, at + 1 + n) != 0)
        return fail(engine, ScriptError::InternalError);
      ValueCell cell;
      cell.type = (op == kExprString ? kTypeString : kTypeFieldRef) | kNotOwned;
      cell.payload.text = const_cast<char*>(reinterpret_cast<const char*>(code.data() + at + 2));
      if (op == kExprString) {
        cell.length = static_cast<uint16_t>(n - 1);
      } else {
        const char* alias = engine.areas ? engine.areas->CurrentAlias(engine) : "";
        cell.aux.text = const_cast<char*>(alias ? alias : "");
        cell.length = static_cast<uint16_t>(std::strlen(cell.aux.text));
      }
      at += 2 + n;
      if (!pushCell(engine, cell)) return 0;
      break;
    }
    case kExprCodeBlock: {
      if (!spanFits(code.size(), at, 4)) return fail(engine, ScriptError::InternalError);
      uint16_t parameters = getU16(code, at);
      size_t size = getU16(code, at + 2);
      const std::byte* block = code.data() + at + 4;
      if (!spanFits(code.size(), at + 4, size) || !plausibleBlock(block, size) ||
          parameters > ExprCodeLocalCount(block))
        return fail(engine, ScriptError::InternalError);
      at += 4 + size;
      if (!makeCodeBlock(run, parameters, block)) return 0;
      break;
    }
    case kExprArray: {
      if (!spanFits(code.size(), at, 2)) return fail(engine, ScriptError::InternalError);
      size_t size = getU16(code, at);
      if (size < 2 || !spanFits(code.size(), at, size)) return fail(engine, ScriptError::InternalError);
      if (!pushCell(engine, NilValue())) return 0;
      if (!BuildArrayConstant(engine, &cellAt(engine, top(engine)), code.subspan(at, size), run.names,
                              run.frameBase))
        return 0;
      at += size;
      break;
    }
    case kExprNil:
      if (!pushSlot(engine)) return 0;
      break;
    case kExprOperator:
      if (!operatorOp(run, code, at)) return 0;
      break;
    default:
      return fail(engine, ScriptError::InternalError);
  }
  return 1;
}

// Runs the ops from `at` (1: past the has-symbols byte) to the end of the stream.
int execute(Run& run, base::ConstBytes code, size_t at = 1) {
  while (at < code.size())
    if (!executeOp(run, code, at)) return 0;
  return 1;
}

// execute over a decoded stream: each instruction runs its own step when it has one and the
// run fits it (the checks the byte loop makes before that step pass), else the byte loop's
// op at its offset. Where the byte loop moves off the next instruction (`&&`, `||`), the
// run goes on at the instruction there. The run starts at instruction `start`, with the
// stack as the instructions before it leave it.
int executeDecoded(Run& run, const DecodedExpr& expr, uint32_t start) {
  Engine& engine = run.engine;
  const base::ConstBytes code(expr.code, expr.length);
  const ExprInstruction* const first = run.decoded->instructions.data() + expr.first;
  const ExprInstruction* const end = first + expr.count;
  const DecodedSub* const subs = run.decoded->subs.data();
  // The cells the stream has pushed, read only by the steps that check it.
  auto cells = [&] { return uint32_t{engine.depth} - run.entryDepth; };
  for (const ExprInstruction* in = first + start; in != end;) {
    switch (in->step) {
      case ExprStep::Local:
        if (!pushLocalRef(run, in->local)) return 0;
        ++in;
        continue;
      case ExprStep::LocalIndex: {
        // The Local step, then the Index step after it on a plain local with indexes of
        // quick shape done here; any other case runs that Index step as usual.
        if (!pushLocalRef(run, in->local)) return 0;
        const uint16_t local = in->local;
        ++in;
        if (ValueCell* plain = plainLocal(run, local)) {
          const DecodedSub* sub = subs + in->subs;
          const uint8_t count = in->count;
          int16_t indexes[kMaxExprSubLists];
          int i = count - 1;
          for (; i >= 0 && quickDecodedSub(run, sub[count - 1 - i]); --i)
            indexes[i] = static_cast<int16_t>(engine.result.payload.integer);
          if (i < 0) {
            // One index into an array, the element found near its cursor: in place.
            ValueCell* array = FollowReferences(plain);
            if (count == 1 && array && BaseType(*array) == kTypeArray) {
              ValueCell* element = ArrayElementNear(engine, array, indexes[0]);
              if (!element) return 0;
              cellAt(engine, top(engine)) = ReferenceValue(element);
            } else if (!indexWalk(run, top(engine), plain, count, indexes)) {
              return 0;
            }
            ++in;
          }
        }
        continue;
      }
      case ExprStep::Constant: {
        ValueCell* slot = pushSlot(engine);
        if (!slot) return 0;
        slot->type = in->op;
        std::memcpy(&slot->payload, &in->bits, sizeof in->bits);
        ++in;
        continue;
      }
      case ExprStep::Symbol:
        if (ValueCell* slot = pushSlot(engine)) {
          slot->type = in->op;
          slot->payload.integer = getU16(code, size_t{in->at} + 1);
          ++in;
          continue;
        }
        return 0;
      case ExprStep::SymbolCall: {
        // The callee cell (the Symbol step's, its payload's upper half zero), then the Call
        // step, whose one cell is there now.
        if (engine.depth >= kValueStackCells) return fail(engine, ScriptError::OutOfMemory);
        ValueCell& callee = engine.stack[engine.depth++];
        SetLongCell(callee, getU16(code, size_t{in->at} + 1));
        callee.type = in->op;
        ++in;
        if (!callDecoded(run, *in)) return 0;
        ++in;
        continue;
      }
      case ExprStep::Binary: {
        if (cells() < in->pops) break;
        // Two integers under an integer operator: binaryOperator's fast path, in place.
        ValueCell& left = engine.stack[engine.depth - 2];
        const ValueCell& right = engine.stack[engine.depth - 1];
        int32_t out = 0;
        if (BaseType(left) == kTypeLong && BaseType(right) == kTypeLong &&
            IntegerOperator(left.payload.integer, right.payload.integer, in->op, out)) {
          SetLongCell(left, out);
          --engine.depth;
        } else if (!binaryOperator(run, in->op)) {
          return 0;
        }
        ++in;
        continue;
      }
      case ExprStep::Index: {
        if (cells() < in->pops) break;
        // One index of quick shape into the array an element or variable refers to (the
        // second index of `a[i][k]`): the element near its cursor found in place.
        if (in->count == 1 && BaseType(cellAt(engine, top(engine))) == kTypeReference &&
            quickDecodedSub(run, subs[in->subs])) {
          const auto index = static_cast<int16_t>(engine.result.payload.integer);
          ValueCell& operand = cellAt(engine, top(engine));
          ValueCell* array = FollowReferences(&operand);
          if (array && BaseType(*array) == kTypeArray) {
            ValueCell* element = ArrayElementNear(engine, array, index);
            if (!element) return 0;
            operand = ReferenceValue(element);
          } else if (!indexLevels(run, 1, &index)) {
            return 0;
          }
          ++in;
          continue;
        }
        if (!decodedIndex(run, subs + in->subs, in->count)) return 0;
        ++in;
        continue;
      }
      case ExprStep::Call:
        if (cells() < in->pops) break;
        if (!callDecoded(run, *in)) return 0;
        ++in;
        continue;
      case ExprStep::Assign: {
        if (cells() < in->pops) break;
        // A number or NIL into a plain local: assignOperator's steps for it, in place.
        ValueCell& left = engine.stack[engine.depth - 2];
        ValueCell& right = engine.stack[engine.depth - 1];
        ValueCell* plain = nullptr;
        if (in->op == kOpAssign && payloadFree(right) && BaseType(left) == kTypeLocalRef &&
            (plain = plainLocal(run, left.length)) != nullptr) {
          if (right.type & kNotOwned) right.type = BaseType(right);
          *plain = right;
          plain->binding = kBindingPlain;
          left = right;
          --engine.depth;
        } else if (!assignOperator(run, in->op)) {
          return 0;
        }
        ++in;
        continue;
      }
      case ExprStep::Step:
        if (cells() < in->pops) break;
        if (!incrementOperator(run, in->op)) return 0;
        ++in;
        continue;
      case ExprStep::Raw:
        break;
    }
    size_t at = in->at;
    if (!executeOp(run, code, at)) return 0;
    if (at == in->next) {
      ++in;
      continue;
    }
    const ExprInstruction* target = std::lower_bound(
        in + 1, end, at,
        [](const ExprInstruction& instruction, size_t offset) { return instruction.at < offset; });
    if (target == end || target->at != at) return execute(run, code, at);
    in = target;
  }
  return 1;
}

}  // namespace

// ---- Entry points -------------------------------------------------------------------------

namespace {

// Ends a run of the general loop that returned `ok`: the result register from the top
// cell, selections undone, the entry depth restored.
[[gnu::always_inline]] inline int finishRun(Run& run, int ok) {
  Engine& engine = run.engine;
  if (ok) {
    if (engine.depth > run.entryDepth) {
      ok = loadStoredValue(run, top(engine));
      if (ok) CopyCell(engine.result, cellAt(engine, top(engine)));
    } else {
      engine.result = NilValue();
    }
  }
  while (run.areaSelections > 0 && engine.areas) {
    engine.areas->PopArea(engine);
    --run.areaSelections;
  }
  engine.depth = run.entryDepth;
  return ok;
}

// The general loop of runPcode, apart so that integer-only code runs without its frame.
[[gnu::noinline]] int runGeneral(Engine& engine, const std::byte* localNames, const std::byte* code,
                                 size_t codeLength, uint16_t frameBase) {
  Run run{engine, localNames, frameBase, engine.depth};
  return finishRun(run, execute(run, base::ConstBytes(code, codeLength)));
}

// The general loop over a decoded stream from instruction `start`, its run entered at
// `entryDepth` (the stack above it as the instructions before `start` leave it).
[[gnu::noinline]] int runGeneralDecoded(Engine& engine, const std::byte* localNames,
                                        const DecodedCode& decoded, const DecodedExpr& expr,
                                        uint16_t frameBase, uint16_t entryDepth, uint32_t start) {
  Run run{engine, localNames, frameBase, entryDepth, 0, &decoded};
  return finishRun(run, executeDecoded(run, expr, start));
}

// ---- Call forms -----------------------------------------------------------------------------

enum class QuickCall : uint8_t { Called, Failed, Unfit };

// The call step `symbol` (its SymbolCall instruction, the Call after it) with every argument
// of quick shape, as callDecoded does it when the callee is a unit entered directly: the
// callee cell pushed on top, the NIL padding and the arguments in their cells, the result
// register holding the last argument's value, the unit called (its result in the result
// register; the caller puts it in the callee cell where anything may see that). Unfit when the callee is not
// such a unit, an argument does not compute in place or the stack lacks room for every cell the general call
// would push in place: the general loop then does it all, errors included, and nothing it can see has changed
// (cells above the stack top are written only once the top moves over them). Failed with the stack top back
// on the callee cell when the unit failed.
template <bool kOneApart>
[[gnu::always_inline]] inline QuickCall quickCall(Engine& engine, const DecodedCode& decoded,
                                                  const DecodedExpr& expr, const ExprInstruction* symbol,
                                                  uint16_t frameBase) {
  const ExprInstruction& call = symbol[1];
  const uint16_t slot = getU16(base::ConstBytes(expr.code, expr.length), size_t{symbol->at} + 1);
  CallSite& site = decoded.sites[call.site];
  FunctionRecord* record = CallSiteUnit(engine, site, slot);
  if (record == nullptr) return QuickCall::Unfit;
  const DecodedUnit* unit = DecodedUnitOf(*record);
  if (unit == nullptr || unit->hasSwitch || engine.referencePath) return QuickCall::Unfit;
  const uint16_t callee = engine.depth;
  const uint8_t count = call.count;
  const uint32_t padding = site.expected > count ? site.expected - count : 0;
  if (size_t{callee} + 1 + padding + count + kMaxQuickOperands > kValueStackCells) return QuickCall::Unfit;
  ValueCell* const cells = engine.stack + callee;
  ValueCell* argument = cells + 1 + padding;
  // An argument into its cell; false when it does not compute in place.
  auto put = [&](const DecodedSub& sub, ValueCell& cell) __attribute__((always_inline)) {
    if (sub.shape == SubShape::Constant) {
      SetLongCell(cell, sub.constant);
      return true;
    }
    const uint32_t at = uint32_t{frameBase} + sub.local;
    if (at >= callee) return false;
    const ValueCell& local = engine.stack[at];
    if (local.binding != kBindingPlain || BaseType(local) != kTypeLong) return false;
    if (sub.shape == SubShape::Local) {
      CopyCell(cell, local);
      return true;
    }
    int32_t out = 0;
    if (!localConstantValue(local.payload.integer, sub, out)) return false;
    SetLongCell(cell, out);
    return true;
  };
  const DecodedSub* const subs = decoded.subs.data() + call.subs;
  if (kOneApart && count == 1) {
    if (!put(subs[0], *argument++)) return QuickCall::Unfit;
  } else {
    for (const DecodedSub *sub = subs, *const end = subs + count; sub != end; ++sub)
      if (!put(*sub, *argument++)) return QuickCall::Unfit;
  }
  SetLongCell(cells[0], slot);
  cells[0].type = symbol->op;
  for (uint32_t i = 1; i <= padding; ++i) cells[i] = NilValue();
  if (count > 0) CopyCell(engine.result, argument[-1]);
  engine.depth = static_cast<uint16_t>(callee + 1 + padding + count);
  const int ok = CallDecodedUnit(engine, slot, site.unitOwner, *record, *unit, count);
  engine.depth = static_cast<uint16_t>(callee + 1);
  return ok ? QuickCall::Called : QuickCall::Failed;
}

// Ends a call form whose value, a number or NIL, is in the result register, as finishRun
// ends it with that value on top: the stack back at `entry` (the cells above it are seen by
// no one, so the value is not stored there first).
[[gnu::always_inline]] inline int finishNumber(Engine& engine, uint16_t entry) {
  if (engine.result.type & kNotOwned) engine.result.type = BaseType(engine.result);
  engine.depth = entry;
  return 1;
}

// Ends a call form whose unit failed, as finishRun ends a failed run.
[[gnu::always_inline]] inline int callFailed(Engine& engine, uint16_t entry) {
  engine.depth = entry;
  return 0;
}

// A stream of a call form (decoded_expr.h, CallForm) run as the general loop runs it, step
// for step: the same cells, result register and errors. Where a step does not fit, the
// general loop takes over from that step, or runs the whole stream when nothing has run.
[[gnu::always_inline]] inline int runCallForm(Engine& engine, const std::byte* localNames,
                                              const DecodedCode& decoded, const DecodedExpr& expr,
                                              uint16_t frameBase) {
  const uint16_t entry = engine.depth;
  const ExprInstruction* const in = decoded.instructions.data() + expr.first;
  switch (expr.callForm) {
    case CallForm::Alone:
      switch (quickCall<false>(engine, decoded, expr, in, frameBase)) {
        case QuickCall::Unfit:
          return runGeneralDecoded(engine, localNames, decoded, expr, frameBase, entry, 0);
        case QuickCall::Failed:
          return callFailed(engine, entry);
        case QuickCall::Called:
          break;
      }
      if (!payloadFree(engine.result)) {
        engine.stack[entry] = engine.result;
        return runGeneralDecoded(engine, localNames, decoded, expr, frameBase, entry, 2);
      }
      return finishNumber(engine, entry);
    case CallForm::Assign: {
      // The Local step's reference (its local lies in the frame, or the general loop
      // reports the error), then the call above it.
      const uint16_t local = in[0].local;
      if (uint32_t{frameBase} + local >= entry || entry >= kValueStackCells)
        return runGeneralDecoded(engine, localNames, decoded, expr, frameBase, entry, 0);
      ValueCell& reference = engine.stack[entry];
      reference.type = kTypeLocalRef | kNotOwned;
      reference.binding = kBindingPlain;
      reference.length = local;
      reference.aux.pointer = nullptr;
      reference.payload.pointer = nullptr;
      engine.depth = static_cast<uint16_t>(entry + 1);
      switch (quickCall<false>(engine, decoded, expr, in + 1, frameBase)) {
        case QuickCall::Unfit:
          return runGeneralDecoded(engine, localNames, decoded, expr, frameBase, entry, 1);
        case QuickCall::Failed:
          return callFailed(engine, entry);
        case QuickCall::Called:
          break;
      }
      // A number or NIL into a plain local, as the Assign step does it in place.
      ValueCell& target = engine.stack[frameBase + local];
      if (!payloadFree(engine.result) || target.binding != kBindingPlain ||
          BaseType(target) == kTypeReference) {
        engine.stack[entry + 1] = engine.result;
        return runGeneralDecoded(engine, localNames, decoded, expr, frameBase, entry, 3);
      }
      finishNumber(engine, entry);
      target = engine.result;
      target.binding = kBindingPlain;
      return 1;
    }
    case CallForm::TwoCalls: {
      switch (quickCall<true>(engine, decoded, expr, in, frameBase)) {
        case QuickCall::Unfit:
          return runGeneralDecoded(engine, localNames, decoded, expr, frameBase, entry, 0);
        case QuickCall::Failed:
          return callFailed(engine, entry);
        case QuickCall::Called:
          break;
      }
      engine.stack[entry] = engine.result;
      switch (quickCall<true>(engine, decoded, expr, in + 2, frameBase)) {
        case QuickCall::Unfit:
          return runGeneralDecoded(engine, localNames, decoded, expr, frameBase, entry, 2);
        case QuickCall::Failed:
          return callFailed(engine, entry);
        case QuickCall::Called:
          break;
      }
      // Two integers under an integer operator: the Binary step's fast path (`+`, the
      // commonest, before the operator's jump table), its value straight into the result
      // register as finishRun would copy it there.
      const ValueCell& left = engine.stack[entry];
      const ValueCell& right = engine.result;
      int32_t out = 0;
      bool fits = BaseType(left) == kTypeLong && BaseType(right) == kTypeLong;
      if (fits && in[4].op == kOpAdd)
        out = static_cast<int32_t>(static_cast<uint32_t>(left.payload.integer) +
                                   static_cast<uint32_t>(right.payload.integer));
      else if (fits)
        fits = IntegerOperator(left.payload.integer, right.payload.integer, in[4].op, out);
      if (!fits) {
        engine.stack[entry + 1] = engine.result;
        return runGeneralDecoded(engine, localNames, decoded, expr, frameBase, entry, 4);
      }
      SetLongCell(engine.result, out);
      engine.depth = entry;
      return 1;
    }
    case CallForm::None:
      break;
  }
  return runGeneralDecoded(engine, localNames, decoded, expr, frameBase, entry, 0);
}

// The index step of a decoded stream: indexes of the sub-block quick shapes are computed
// in place (they change nothing but the result register), any other runs its sub-blocks.
int decodedIndex(Run& run, const DecodedSub* subs, uint8_t count) {
  int16_t indexes[kMaxExprSubLists];
  for (int i = count - 1; i >= 0; --i) {
    if (!quickDecodedSub(run, subs[count - 1 - i]))
      return indexWith(run, count, [&] { return runDecodedSub(run, *subs++); });
    indexes[i] = static_cast<int16_t>(run.engine.result.payload.integer);
  }
  return indexLevels(run, count, indexes);
}

int runDecodedSub(Run& run, const DecodedSub& sub) {
  if (quickDecodedSub(run, sub)) return 1;
  if (sub.expr == kNoDecodedExpr) return runSub(run, sub.bytes, sub.length);
  return RunDecodedExpr(run.engine, run.names, *run.decoded, sub.expr, run.frameBase);
}

}  // namespace

int runPcode(Engine& engine, const std::byte* localNames, const std::byte* code, size_t codeLength,
             uint16_t frameBase) {
  if (!engine.stack || !code || codeLength < 1) return fail(engine, ScriptError::InternalError);
  // Integer-only code starts with a local or a constant (byte 0 is the has-symbols flag).
  if (codeLength >= 2 && codeLength <= kQuickCodeBytes &&
      (code[1] == std::byte{kExprLocal} || code[1] == std::byte{kExprInteger})) {
    QuickItem items[kMaxQuickItems];
    if (const int count = ReadQuickItems(base::ConstBytes(code, codeLength), items);
        count > 0 && RunQuickItems(engine, items, count, frameBase))
      return 1;
  }
  return runGeneral(engine, localNames, code, codeLength, frameBase);
}

int RunDecodedExpr(Engine& engine, const std::byte* localNames, const DecodedCode& decoded, uint32_t expr,
                   uint16_t frameBase) {
  if (!engine.stack) return fail(engine, ScriptError::InternalError);
  const DecodedExpr& stream = decoded.exprs[expr];
  if (stream.itemCount > 0 &&
      RunFittingQuickItems(engine, decoded.items.data() + stream.items, stream.itemCount, frameBase))
    return 1;
  if (stream.callForm != CallForm::None) return RunCallForm(engine, localNames, decoded, expr, frameBase);
  return runGeneralDecoded(engine, localNames, decoded, stream, frameBase, engine.depth, 0);
}

int RunDecodedGeneral(Engine& engine, const std::byte* localNames, const DecodedCode& decoded, uint32_t expr,
                      uint16_t frameBase) {
  // A call form runs here by the general loop, to the same end (its statements use RunCallForm).
  if (!engine.stack) return fail(engine, ScriptError::InternalError);
  return runGeneralDecoded(engine, localNames, decoded, decoded.exprs[expr], frameBase, engine.depth, 0);
}

int RunCallForm(Engine& engine, const std::byte* localNames, const DecodedCode& decoded, uint32_t expr,
                uint16_t frameBase) {
  return runCallForm(engine, localNames, decoded, decoded.exprs[expr], frameBase);
}

int RunExprCode(Engine& engine, const std::byte* block, size_t size, uint16_t frameBase) {
  if (!block || !plausibleBlock(block, size)) return fail(engine, ScriptError::InternalError);
  base::ConstBytes header(block, exprcode::kHeaderSize);
  size_t codeOffset = getU16(header, exprcode::kCodeOffset);
  return runPcode(engine, block, block + codeOffset, getU16(header, exprcode::kCodeLength), frameBase);
}

int CallCodeBlock(Engine& engine, const ValueCell& blockCell, uint16_t argumentCount) {
  (void)argumentCount;  // extra arguments lie below the frame, as for script units
  ValueCell block = blockCell;
  const std::byte* code = block.payload.bytes;
  uint16_t parameters = block.length;
  if (!code) return fail(engine, ScriptError::NotAFunction);
  size_t size = ExprCodeSize(code);
  uint16_t locals = ExprCodeLocalCount(code);
  if (!plausibleBlock(code, size) || parameters > locals || engine.depth < parameters)
    return fail(engine, ScriptError::InternalError);
  uint16_t entry = engine.depth;
  uint16_t frameBase = static_cast<uint16_t>(entry - parameters);
  if (entry + (locals - parameters) > kValueStackCells) return fail(engine, ScriptError::OutOfMemory);
  for (uint16_t i = parameters; i < locals; ++i) {
    ValueCell* captured = block.aux.captures ? block.aux.captures[i] : nullptr;
    engine.stack[engine.depth++] = captured ? ReferenceValue(captured) : NilValue();
  }
  // Code in object memory may move during the run: it runs from a private copy.
  std::vector<std::byte> copy;
  if (InObjectSpace(engine, code)) {
    copy.assign(code, code + size);
    code = copy.data();
  }
  const uint32_t callerOwner = engine.codeOwner;
  engine.codeOwner = block.reserved;
  int ok = RunExprCode(engine, code, size, frameBase);
  engine.codeOwner = callerOwner;
  engine.depth = entry;
  return ok;
}

int RunCodeBlock(Engine& engine, const ValueCell& blockCell) {
  ValueCell block = blockCell;
  uint16_t entry = engine.depth;
  if (entry + block.length > kValueStackCells) return fail(engine, ScriptError::OutOfMemory);
  for (uint16_t i = 0; i < block.length; ++i) engine.stack[engine.depth++] = NilValue();
  int ok = CallCodeBlock(engine, block, 0);
  engine.depth = entry;
  return ok;
}

int BindCodeBlock(Engine& engine, ValueCell* blockCell, const std::byte* enclosingNames, uint16_t frameBase) {
  GripGuard hold(engine, ReferenceValue(blockCell));
  if (!hold.ok()) return 0;
  uint16_t parameters = blockCell->length;
  uint16_t locals = ExprCodeLocalCount(blockCell->payload.bytes);
  uint16_t enclosing = LocalNameCount(enclosingNames);
  for (uint16_t i = parameters; i < locals; ++i) {
    // The block and its code are re-read at every turn: a move may have taken them elsewhere.
    ValueCell* block = hold.cell()->payload.cell;
    if (!block->aux.captures) return 1;
    std::string name = LocalName(block->payload.bytes, i);
    if (name.empty()) continue;
    for (uint16_t j = 0; j < enclosing; ++j) {
      if (name != LocalName(enclosingNames, j)) continue;
      uint16_t local = 0;
      if (!frameIndex(engine, frameBase, j, local)) break;
      ValueCell* target = variableCellOf(engine, local);
      if (!target) return 0;
      hold.cell()->payload.cell->aux.captures[i] = target;
      break;
    }
  }
  return 1;
}

int BindCodeBlockToCaller(Engine& engine, ValueCell* block) {
  for (uint16_t i = engine.depth; i-- > 0;) {
    const ValueCell& marker = cellAt(engine, i);
    if (BaseType(marker) != kTypeFrameMarker) continue;
    auto slot = static_cast<uint16_t>(marker.payload.integer);
    uint8_t kind = GetSymbolKind(engine.names, slot);
    if (kind != kSymbolPublicFunction && kind != kSymbolPrivateFunction) return 1;
    auto* record = static_cast<FunctionRecord*>(GetSymbolData(engine.names, slot));
    if (!record) return 1;
    return BindCodeBlock(engine, block, record->localNames.get(), marker.length);
  }
  return 1;
}

}  // namespace script
