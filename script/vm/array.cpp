// Script arrays: element lookup and creation along index paths, the existence test, the
// building of array constants from their compiled bytes.
// Every allocation may move cells of object memory, so a cell being worked on is held in a
// grip (as a reference) and re-read after each allocation.
#include "script/vm/array.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "script/engine.h"
#include "script/exprcode.h"
#include "script/vm/vm.h"

namespace script {
namespace {

using base::getU16;
using base::getU8;
using base::spanFits;

// Nesting of constants beyond this is refused (the compiler's own limit is far lower).
constexpr int kMaxConstantNesting = 64;

using array_detail::gListIndex;

// Walks longer than this build the index.
constexpr int kIndexAfterSteps = 64;

// The node holding `index`, or null; `before` gets the last node with a smaller index.
ValueCell* findNodeFrom(ValueCell* node, int16_t index, ValueCell** before, int* steps = nullptr) {
  *before = nullptr;
  for (; node; node = node->aux.cell) {
    if (steps) ++*steps;
    int16_t at = static_cast<int16_t>(node->length);
    if (at == index) return node;
    if (at > index) break;
    *before = node;
  }
  return nullptr;
}

// The cursor of an array cell: the node last found, valid only while no collection has run
// since (nodes are never unlinked, so a node found stays in the list and keeps its order).
ValueCell* cursorFor(const Engine& engine, const ValueCell* array, int16_t index) {
  ValueCell* node = array->aux.cell;
  if (!node || array->reserved != engine.memory.collections) return nullptr;
  return static_cast<int16_t>(node->length) <= index ? node : nullptr;
}

void setCursor(const Engine& engine, ValueCell* array, ValueCell* node) {
  array->aux.cell = node;
  array->reserved = engine.memory.collections;
}

// The last node of the array with an index below `index` (which the array does not hold), or
// null when `index` is below every element: from the list index when it covers the list,
// else walking from the cursor when it lies before the index, else from the first node.
ValueCell* predecessor(const Engine& engine, ValueCell* array, int16_t index) {
  if (gListIndex.covers(engine, array->payload.cell)) return gListIndex.before(index);
  ValueCell* start = cursorFor(engine, array, index);
  ValueCell* before = nullptr;
  (void)findNodeFrom(start ? start : array->payload.cell, index, &before);
  return before ? before : start;
}

// Links `fresh` (a new node whose index the array does not hold) into the array behind
// `before` (predecessor's answer) and returns the node that now holds its index.
// `indexed` tells whether the list index covers the array's list.
ValueCell* linkNode(ValueCell* array, ValueCell* fresh, ValueCell* before, bool indexed) {
  ValueCell* first = array->payload.cell;
  if (!first) {
    fresh->aux.cell = nullptr;
    array->payload.cell = fresh;
    return fresh;
  }
  const auto index = static_cast<int16_t>(fresh->length);
  if (!before) {
    // The new element takes the first node's place (so every cell sharing the array keeps
    // seeing the whole list); the old first element moves into the fresh node behind it.
    ValueCell* oldValue = first->payload.cell;
    uint16_t oldIndex = first->length;
    first->payload.cell = fresh->payload.cell;
    first->length = static_cast<uint16_t>(index);
    fresh->payload.cell = oldValue;
    fresh->length = oldIndex;
    fresh->aux.cell = first->aux.cell;
    first->aux.cell = fresh;
    if (indexed) {
      gListIndex.set(index, first);
      gListIndex.set(static_cast<int16_t>(oldIndex), fresh);
    }
    return first;
  }
  fresh->aux.cell = before->aux.cell;
  before->aux.cell = fresh;
  if (indexed) gListIndex.set(index, fresh);
  return fresh;
}

// Whether AllocGrip would give a grip now (it takes the entry at its cursor when that is
// free): an insert that needs none then fails only where one taking a grip would have.
bool gripAtHand(const Engine& engine) {
  const ObjectMemory& m = engine.memory;
  return m.grips && !(m.grips[m.gripCursor].flags & 1);
}

// Makes the bytes of one allocation an element node for `index` with a NIL value cell.
ValueCell* placeElement(std::byte* bytes, int16_t index) {
  auto* node = new (bytes) ValueCell;
  auto* value = new (bytes + sizeof(ValueCell)) ValueCell;
  node->type = kTypeNode;
  node->binding = kBindingPlain;
  node->length = static_cast<uint16_t>(index);
  node->payload.cell = value;
  node->aux.cell = nullptr;
  return node;
}

int failDamaged(Engine& engine) {
  SetScriptError(engine, ScriptError::InternalError);
  return 0;
}

int buildConstant(Engine& engine, ValueCell* target, base::ConstBytes constant, const std::byte* names,
                  uint16_t frameBase, int nesting);

// Fills element `index` of the array referred to by the grip with one constant element.
// The element's shape has been checked by DecodeArrayElement.
int fillElement(Engine& engine, ValueCell* arrayHold, const ArrayElementView& view, base::ConstBytes constant,
                const std::byte* names, uint16_t frameBase, int nesting) {
  const uint8_t type = view.type;
  const base::ConstBytes payload = constant.subspan(view.payload, view.end - view.payload);
  ValueCell* element = ArrayElementAt(engine, arrayHold->payload.cell, static_cast<int16_t>(view.index));
  if (!element) return 0;
  switch (type) {
    case kElementEmpty:
      *element = NilValue();
      return 1;
    case kElementInteger:
      *element = LongValue(base::getI32(payload, 0));
      element->type |= kNotOwned;
      return 1;
    case kElementDouble:
      *element = DoubleValue(base::getF64(payload, 0));
      element->type |= kNotOwned;
      return 1;
    case kElementString: {
      const size_t n = getU16(payload, 0);
      // The text is copied: an array outlives the compiled code its constant came from.
      ValueCell text = ConstStringValue(reinterpret_cast<const char*>(payload.data() + 2));
      text.length = static_cast<uint16_t>(n - 1);
      GripGuard hold(engine, ReferenceValue(element));
      if (!hold.ok()) return 0;
      bool failed = false;
      CopyValueInto(engine, hold.cell()->payload.cell, &text, &failed);
      return failed ? 0 : 1;
    }
    case kElementArray: {
      return buildConstant(engine, element, payload, names, frameBase, nesting + 1);
    }
    case kElementCodeBlock:
    case kElementExpression: {
      uint16_t parameters = getU16(payload, 0);
      size_t size = getU16(payload, 2);
      if (size < exprcode::kHeaderSize + 1 || ExprCodeSize(payload.data() + 4) != size)
        return failDamaged(engine);
      // The block is made on the value stack (a root), given its own copy of the code (the
      // array may outlive the compiled constant) and bound by name to the enclosing frame.
      ValueCell block;
      block.type = kTypeCodeBlock | kNotOwned;
      block.length = parameters;
      block.reserved = engine.codeOwner;
      block.payload.bytes = const_cast<std::byte*>(payload.data() + 4);
      GripGuard hold(engine, ReferenceValue(element));
      if (!hold.ok() || !PushValue(engine, block)) return 0;
      uint16_t at = static_cast<uint16_t>(engine.depth - 1);
      int ok = 1;
      uint16_t locals = ExprCodeLocalCount(block.payload.bytes);
      if (locals > 0) {
        std::byte* table = AllocObject(engine, locals * sizeof(ValueCell*));
        if (table) {
          std::memset(table, 0, locals * sizeof(ValueCell*));
          engine.stack[at].aux.captures = reinterpret_cast<ValueCell**>(table);
        }
        ok = table && BindCodeBlock(engine, &engine.stack[at], names, frameBase);
      }
      if (ok && type == kElementExpression) {
        ok = RunCodeBlock(engine, engine.stack[at]);
        if (ok) ok = StoreValue(engine, hold.cell()->payload.cell, &engine.result);
      } else if (ok) {
        bool failed = false;
        CopyValueInto(engine, hold.cell()->payload.cell, &engine.stack[at], &failed);
        ok = !failed;
      }
      engine.depth = at;
      return ok;
    }
    default:
      return failDamaged(engine);
  }
}

int buildConstant(Engine& engine, ValueCell* target, base::ConstBytes constant, const std::byte* names,
                  uint16_t frameBase, int nesting) {
  if (nesting > kMaxConstantNesting || constant.size() < 2 || getU16(constant, 0) != constant.size())
    return failDamaged(engine);
  GripGuard holdTarget(engine, ReferenceValue(target));
  if (!holdTarget.ok()) return 0;
  ValueCell* array = NewArrayCell(engine);
  if (!array) return 0;
  // The target refers to the new array at once, so it is reachable while elements are made.
  *holdTarget.cell()->payload.cell = ReferenceValue(array);
  GripGuard holdArray(engine, ReferenceValue(array));
  if (!holdArray.ok()) return 0;
  const char* why = nullptr;
  if (ForEachArrayElement(
          constant, 0,
          [&](const ArrayElementView& element) {
            return fillElement(engine, holdArray.cell(), element, constant, names, frameBase, nesting) != 0;
          },
          &why))
    return 1;
  return why != nullptr ? failDamaged(engine) : 0;
}

}  // namespace

namespace array_detail {

ListIndex gListIndex;

void ListIndex::build(const Engine& engine, ValueCell* list) {
  if (!nodes) {
    nodes.reset(static_cast<ValueCell**>(std::calloc(65536, sizeof(ValueCell*))));
    if (!nodes) return;  // no index: lookups keep walking the list
    present.assign(65536 / 64, 0);
  }
  for (uint16_t s : filled) {
    nodes[s] = nullptr;
    present[s / 64] = 0;
  }
  filled.clear();
  memory = engine.memory.identity;
  first = list;
  collections = engine.memory.collections;
  for (ValueCell* node = list; node; node = node->aux.cell) set(static_cast<int16_t>(node->length), node);
}

}  // namespace array_detail

ValueCell* NewArrayCell(Engine& engine) {
  ValueCell* cell = AllocObjectCell(engine);
  if (!cell) return nullptr;
  cell->type = kTypeArray;
  cell->binding = kBindingPlain;
  cell->payload.cell = nullptr;
  return cell;
}

ValueCell* NewArrayElement(Engine& engine, int16_t index) {
  // Node and value cell come from one allocation, so no collection runs between them.
  std::byte* bytes = AllocObject(engine, 2 * sizeof(ValueCell));
  return bytes ? placeElement(bytes, index) : nullptr;
}

ValueCell* ArrayElementAt(Engine& engine, ValueCell* cell, int16_t index) {
  cell = FollowReferences(cell);
  if (!cell) {
    SetScriptError(engine, ScriptError::ElementOfNonArray);
    return nullptr;
  }
  if (BaseType(*cell) == kTypeNil) {
    *cell = NilValue();
    cell->type = kTypeArray;
    cell->payload.cell = nullptr;
  } else if (BaseType(*cell) != kTypeArray) {
    SetScriptError(engine, ScriptError::ElementOfNonArray);
    return nullptr;
  }
  // Walks start at the cursor when it lies at or before the index: filling or reading an
  // array in ascending order then costs one step per element instead of a walk from the start.
  // A long walk builds the list's index, which later lookups use instead.
  ValueCell* before = nullptr;
  bool indexed = gListIndex.covers(engine, cell->payload.cell);
  if (indexed) {
    if (ValueCell* node = gListIndex.at(index)) {
      setCursor(engine, cell, node);
      return node->payload.cell;
    }
    before = gListIndex.before(index);
  } else {
    ValueCell* start = cursorFor(engine, cell, index);
    int steps = 0;
    ValueCell* node = findNodeFrom(start ? start : cell->payload.cell, index, &before, &steps);
    // A long walk, found or not, builds the index: reading an element behind the cursor
    // (`t = a[j]` after `a[j + 1]`) would otherwise walk from the start every time.
    if (steps > kIndexAfterSteps) {
      gListIndex.build(engine, cell->payload.cell);
      indexed = gListIndex.covers(engine, cell->payload.cell);
    }
    if (node) {
      setCursor(engine, cell, node);
      return node->payload.cell;
    }
    if (!before) before = start;
  }
  // A new element. When the allocation needs no collection nothing has moved, and the
  // element's place is the one just found; otherwise the array cell is held in a grip across
  // the allocation and the place is looked up again.
  ValueCell* fresh = nullptr;
  std::byte* bytes =
      gripAtHand(engine) ? AllocObjectWithoutCollecting(engine, 2 * sizeof(ValueCell)) : nullptr;
  if (bytes) {
    fresh = placeElement(bytes, index);
  } else {
    GripGuard hold(engine, ReferenceValue(cell));
    if (!hold.ok()) return nullptr;
    fresh = NewArrayElement(engine, index);
    if (!fresh) return nullptr;
    cell = hold.cell()->payload.cell;  // the allocation may have moved the array cell
    before = cell->payload.cell ? predecessor(engine, cell, index) : nullptr;
    indexed = gListIndex.covers(engine, cell->payload.cell);
  }
  ValueCell* node = linkNode(cell, fresh, before, indexed);
  setCursor(engine, cell, node);
  return node->payload.cell;
}

ValueCell* ArrayElementPath(Engine& engine, ValueCell* cell, size_t count, const int16_t* indexes) {
  for (size_t i = 0; i < count && cell; ++i) cell = ArrayElementAt(engine, cell, indexes[i]);
  return cell;
}

int ArrayElementExists(Engine& engine, ValueCell* cell, size_t count, const int16_t* indexes) {
  for (size_t i = 0; i < count; ++i) {
    cell = FollowReferences(cell);
    if (!cell || BaseType(*cell) == kTypeNil) return 0;
    if (BaseType(*cell) != kTypeArray) {
      SetScriptError(engine, ScriptError::ElementOfNonArray);
      return 0;
    }
    ValueCell* before = nullptr;
    ValueCell* node = findNodeFrom(cell->payload.cell, indexes[i], &before);
    if (!node) return 0;
    cell = node->payload.cell;
  }
  return 1;
}

int BuildArrayConstant(Engine& engine, ValueCell* target, base::ConstBytes constant,
                       const std::byte* enclosingNames, uint16_t frameBase) {
  return buildConstant(engine, target, constant, enclosingNames, frameBase, 0);
}

int CheckArray(const ValueCell* cell) {
  cell = FollowReferences(const_cast<ValueCell*>(cell));
  if (!cell || BaseType(*cell) != kTypeArray) return 0;
  bool first = true;
  int16_t previous = 0;
  for (const ValueCell* node = cell->payload.cell; node; node = node->aux.cell) {
    if (node->type != kTypeNode || !node->payload.cell) return 0;
    auto index = static_cast<int16_t>(node->length);
    if (!first && index <= previous) return 0;
    first = false;
    previous = index;
  }
  return 1;
}

}  // namespace script
