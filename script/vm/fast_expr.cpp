// Fast integer expressions: the reader, which accepts only ops whose every case it can
// either run as the general loop does or hand back untouched, and the runner.
#include "script/vm/fast_expr.h"

#include <bit>
#include <cstring>

#include "script/exprcode.h"
#include "script/optable.h"
#include "script/vm/array.h"
#include "script/vm/quick.h"

namespace script {
namespace {

// What an operand of the code being read stands for: an integer, a cell (an element as
// the target of the assignment or as an array indexed further), or the local assigned to.
enum class Operand : uint8_t { Value, Cell, Target };

struct Reader {
  FastItem* out;
  int items = 0;
  Operand operands[kMaxFastOperands] = {};
  int depth = 0;
  uint16_t highestLocal = 0;
  uint16_t target = 0;  // the local assigned to

  bool emit(FastItemKind kind, uint8_t op = 0, uint16_t local = 0, int32_t constant = 0) {
    if (items == kMaxFastItems) return false;
    out[items++] = FastItem{kind, op, local, 0, constant};
    return true;
  }
  bool push(Operand operand) {
    if (depth == kMaxFastOperands) return false;
    operands[depth++] = operand;
    return true;
  }
  void noteLocal(uint16_t local) {
    if (local > highestLocal) highestLocal = local;
  }
};

bool isIndexAt(base::ConstBytes code, size_t at) {
  DecodedExprOp next;
  return at < code.size() && DecodeExprOp(code, at, next) && next.op == kExprOperator &&
         next.operatorCode == kOpIndex;
}

bool readStream(Reader& reader, base::ConstBytes code, bool top);

// Reads the one index sub-block of the index op whose operand is at `at` (its count byte),
// leaving an integer operand; the offset after it, or 0.
size_t readIndex(Reader& reader, base::ConstBytes code, size_t at) {
  if (base::getU8(code, at++) != 1 || !base::spanFits(code.size(), at, 2)) return 0;
  const size_t length = base::getU16(code, at);
  if (length < 2 || !base::spanFits(code.size(), at + 2, length)) return 0;
  if (!readStream(reader, code.subspan(at + 2, length), false)) return 0;
  if (reader.operands[reader.depth - 1] != Operand::Value) return 0;
  --reader.depth;
  return at + 2 + length;
}

bool readStream(Reader& reader, base::ConstBytes code, bool top) {
  const int start = reader.depth;
  // Whether the stream ends in an assignment: its first operand is then the variable.
  bool assigns = false;
  if (top) {
    uint8_t last = 0;
    for (size_t at = 1; at < code.size();) {
      DecodedExprOp op;
      if (!DecodeExprOp(code, at, op)) return false;
      last = op.op == kExprOperator ? op.operatorCode : 0;
      at = op.end;
    }
    assigns = !IsUnaryClass(last) && IsAssignmentClass(last);
  }
  // An element is read as an integer unless it is indexed further or assigned to.
  auto elementKind = [&](size_t after, FastItemKind value, FastItemKind cell) {
    return isIndexAt(code, after) || (assigns && reader.depth == start) ? cell : value;
  };
  for (size_t at = 1; at < code.size();) {
    DecodedExprOp op;
    if (!DecodeExprOp(code, at, op)) return false;
    size_t end = op.end;
    switch (op.op) {
      case kExprInteger:
        if (!reader.emit(FastItemKind::Constant, 0, 0, base::getI32(code, op.operand)) ||
            !reader.push(Operand::Value))
          return false;
        break;
      case kExprLocal: {
        const uint16_t local = base::getU16(code, op.operand);
        reader.noteLocal(local);
        if (isIndexAt(code, op.end)) {
          DecodedExprOp index;
          (void)DecodeExprOp(code, op.end, index);
          if (readIndex(reader, code, index.operand) != index.end) return false;
          const FastItemKind kind = elementKind(index.end, FastItemKind::Element, FastItemKind::Cell);
          if (!reader.emit(kind, 0, local) ||
              !reader.push(kind == FastItemKind::Cell ? Operand::Cell : Operand::Value))
            return false;
          end = index.end;
        } else if (assigns && reader.depth == start) {
          reader.target = local;
          if (!reader.push(Operand::Target)) return false;
        } else if (!reader.emit(FastItemKind::Local, 0, local) || !reader.push(Operand::Value)) {
          return false;
        }
        break;
      }
      case kExprOperator: {
        const uint8_t code8 = op.operatorCode;
        const int operands = reader.depth - start;
        if (IsIntegerFastOperator(code8)) {
          if (operands < 2 || reader.operands[reader.depth - 1] != Operand::Value ||
              reader.operands[reader.depth - 2] != Operand::Value ||
              !reader.emit(FastItemKind::Operator, code8))
            return false;
          --reader.depth;
          break;
        }
        if (code8 == kOpIndex) {
          // Indexing the element on top (the second level of `a[i][k]`).
          if (operands < 1 || reader.operands[reader.depth - 1] != Operand::Cell) return false;
          --reader.depth;
          if (readIndex(reader, code, op.operand) != op.end) return false;
          const FastItemKind kind = elementKind(op.end, FastItemKind::ElementOf, FastItemKind::CellOf);
          if (!reader.emit(kind) ||
              !reader.push(kind == FastItemKind::CellOf ? Operand::Cell : Operand::Value))
            return false;
          break;
        }
        if (!assigns || op.end != code.size() || operands != 2 || reader.operands[start] == Operand::Value ||
            reader.operands[start + 1] != Operand::Value)
          return false;
        if (code8 != kOpAssign) {
          const uint8_t base = CompoundAssignmentBase(code8);
          if (!IsIntegerFastOperator(base) || IsComparisonOperator(base)) return false;
        }
        const bool local = reader.operands[start] == Operand::Target;
        if (!reader.emit(local ? FastItemKind::AssignLocal : FastItemKind::AssignCell, code8, reader.target))
          return false;
        reader.depth = start + 1;
        reader.operands[start] = Operand::Value;
        return true;
      }
      default:
        return false;
    }
    at = end;
  }
  return reader.depth == start + 1 && (!top || reader.operands[start] == Operand::Value) &&
         (!top || reader.emit(FastItemKind::End));
}

// Merges `item` into `previous` (the item before it) when one item can do both; false
// when none can.
bool merge(FastItem& previous, const FastItem& item) {
  using Kind = FastItemKind;
  switch (previous.kind) {
    case Kind::Constant:
      if (item.kind != Kind::Operator) return false;
      previous = {Kind::OperatorConstant, item.op, 0, 0, previous.constant};
      return true;
    case Kind::Local: {
      const uint16_t local = previous.local;
      switch (item.kind) {
        case Kind::OperatorConstant:
          previous = {Kind::LocalOperator, item.op, local, 0, item.constant};
          return true;
        case Kind::Element:
          previous = {Kind::ElementAtLocal, 0, item.local, local, 0};
          return true;
        case Kind::Cell:
          previous = {Kind::CellAtLocal, 0, item.local, local, 0};
          return true;
        case Kind::ElementOf:
          previous = {Kind::ElementOfAtLocal, 0, 0, local, 0};
          return true;
        case Kind::CellOf:
          previous = {Kind::CellOfAtLocal, 0, 0, local, 0};
          return true;
        case Kind::Operator:
          previous = {Kind::OperatorLocal, item.op, local, 0, 0};
          return true;
        default:
          return false;
      }
    }
    case Kind::LocalOperator:
      if (item.kind != Kind::Element && item.kind != Kind::Cell) return false;
      previous = {item.kind == Kind::Element ? Kind::ElementAtLocalOperator : Kind::CellAtLocalOperator,
                  previous.op, item.local, previous.local, previous.constant};
      return true;
    case Kind::Operator:
      if (item.kind != Kind::End) return false;
      previous.kind = Kind::OperatorEnd;
      return true;
    case Kind::CellAtLocal:
      if (item.kind != Kind::ElementOfAtLocal && item.kind != Kind::CellOfAtLocal) return false;
      previous = {item.kind == Kind::ElementOfAtLocal ? Kind::ElementAtLocals : Kind::CellAtLocals, 0,
                  previous.local, previous.index, item.index};
      return true;
    default:
      return false;
  }
}

// Folds operands into the items that take them (merge), item by item.
int fuse(FastItem* items, int count) {
  int out = 0;
  for (int i = 0; i < count; ++i) {
    FastItem item = items[i];
    while (out > 0 && merge(items[out - 1], item)) item = items[--out];
    items[out++] = item;
  }
  return out;
}

// A read value as the general loop stores or returns it: the whole cell, type without the
// not-owned mark, binding plain.
[[gnu::always_inline]] inline ValueCell storedCopy(const ValueCell& cell) {
  ValueCell copy = cell;
  copy.type = BaseType(copy);
  copy.binding = kBindingPlain;
  return copy;
}

// `read` stored into `target` as the general loop stores it (storedCopy) and, unless
// `result` is null, into it as the general loop returns it (CopyCell of that copy), read
// once in the widths the cells are written in (see SetLongCell).
[[gnu::always_inline]] inline void storeRead(ValueCell& target, ValueCell* result, const ValueCell& read) {
  static_assert(std::endian::native == std::endian::little && offsetof(ValueCell, reserved) == 4 &&
                offsetof(ValueCell, aux) == 8 && offsetof(ValueCell, payload) == 16);
  uint32_t head = 0;
  std::memcpy(&head, &read, sizeof head);
  head = (head & 0xFFFF0000U) | (head & 0x7FU) | uint32_t{kBindingPlain} << 8;
  const uint32_t reserved = read.reserved;
  uint64_t tail[2];
  std::memcpy(tail, &read.aux, sizeof tail);
  std::memcpy(static_cast<void*>(&target), &head, sizeof head);
  target.reserved = reserved;
  std::memcpy(static_cast<void*>(&target.aux), tail, sizeof tail);
  if (result == nullptr) return;
  std::memcpy(static_cast<void*>(result), &head, sizeof head);
  std::memcpy(static_cast<void*>(&result->aux), tail, sizeof tail);
}

// The element at `index` of the array cell `array`, found or made by ArrayElementAt: null
// when that fails (the error registers then as they were) or collects (the cells a run
// holds have moved).
[[gnu::noinline]] ValueCell* elementAt(Engine& engine, ValueCell* array, int16_t index,
                                       uint32_t collections) {
  const uint16_t errorCode = engine.errorCode;
  const uint16_t lastStatus = engine.lastStatus;
  ValueCell* found = ArrayElementAt(engine, array, index);
  if (found == nullptr) {
    engine.errorCode = errorCode;
    engine.lastStatus = lastStatus;
    return nullptr;
  }
  return engine.memory.collections == collections ? found : nullptr;
}

}  // namespace

int ReadFastItems(base::ConstBytes code, uint16_t locals, FastItem (&out)[kMaxFastItems]) {
  if (code.size() < 2 || code.size() > UINT16_MAX) return 0;
  Reader reader{out};
  if (!reader.emit(FastItemKind::Frame) || !readStream(reader, code, true) || reader.highestLocal >= locals)
    return 0;
  out[0].local = reader.highestLocal;
  return fuse(out, reader.items);
}

int RunFastItems(Engine& engine, const FastItem* item, int count, uint16_t frameBase) {
  (void)count;
  int done = 0;  // statements done
  const FastItem* const first = item;
  const uint16_t depth = engine.depth;
  const uint32_t collections = engine.memory.collections;
  int32_t values[kMaxFastOperands];
  ValueCell* cells[kMaxFastOperands];
  int32_t* value = values;  // one past the top
  ValueCell** cell = cells;
  ValueCell* read = nullptr;  // the cell the integer on top was read from, if it was
  ValueCell* const frame = engine.stack + frameBase;

  // A plain variable: the general loop reads and stores it directly.
  auto plain = [&](uint16_t local) -> ValueCell* {
    ValueCell* at = frame + local;
    return at->binding == kBindingPlain && BaseType(*at) != kTypeReference ? at : nullptr;
  };
  // The integer of local `local` for an operator or an index.
  auto integer = [&](uint16_t local, int32_t& out) {
    const ValueCell* at = plain(local);
    if (at == nullptr || BaseType(*at) != kTypeLong) return false;
    out = at->payload.integer;
    return true;
  };
  // The element at `index` of the array `array` stands for, or null (see elementAt).
  auto element = [&](ValueCell* array, int32_t index) -> ValueCell* {
    if (BaseType(*array) != kTypeArray) {
      array = FollowReferences(array);
      if (array == nullptr || BaseType(*array) != kTypeArray) return nullptr;
    }
    if (ValueCell* found = ArrayElementNearby(engine, array, static_cast<int16_t>(index))) return found;
    return elementAt(engine, array, static_cast<int16_t>(index), collections);
  };
  // The element at `index` of the array in local `local`, which a Guard has checked.
  auto known = [&](uint16_t local, int32_t index) -> ValueCell* {
    ValueCell* array = frame + local;
    if (ValueCell* found = ArrayElementNearby(engine, array, static_cast<int16_t>(index))) return found;
    return elementAt(engine, array, static_cast<int16_t>(index), collections);
  };
  // The index local `index` <op> `constant` of an item, its local checked by a Guard: `+`
  // (the next element) before the operator's jump table.
  auto knownIndex = [&](const FastItem& at, int32_t& out) {
    const int32_t base = frame[at.index].payload.integer;
    if (at.op == kOpAdd) {
      out = static_cast<int32_t>(static_cast<uint32_t>(base) + static_cast<uint32_t>(at.constant));
      return true;
    }
    return IntegerOperator(base, at.constant, at.op, out);
  };
  auto pushCell = [&](ValueCell* found) {
    if (found == nullptr) return false;
    *cell++ = found;
    read = nullptr;
    return true;
  };
  auto pushElement = [&](ValueCell* found) {
    if (found == nullptr || BaseType(*found) != kTypeLong) return false;
    *value++ = found->payload.integer;
    read = found;
    return true;
  };

  // Assignment `op` of the integer on top into `target`; the statement ends. The result
  // register is written for the `last` statement only: a statement after it writes its own
  // (or runs by the general loop, which writes it) before anything can read it.
  auto assign = [&](ValueCell* target, uint8_t op, bool last) {
    if (op == kOpAssign && read != nullptr) {
      storeRead(*target, last ? &engine.result : nullptr, *read);
      return true;
    }
    int32_t out = value[-1];
    if (op != kOpAssign && (BaseType(*target) != kTypeLong ||
                            !IntegerOperator(target->payload.integer, out, CompoundAssignmentBase(op), out)))
      return false;
    SetLongCell(*target, out);
    if (last) SetLongCell(engine.result, out);
    return true;
  };

#define FAST_ITEM(name) fast##name:
#define NEXT_FAST_ITEM() \
  goto* labels[static_cast<size_t>((++item)->kind)]  // NOLINT(bugprone-macro-parentheses)
// A statement done where the items of another follow: on to them, past their Frame item.
#define NEXT_STATEMENT_ITEMS() \
  ++done;                      \
  value = values;              \
  cell = cells;                \
  read = nullptr;              \
  ++item;                      \
  NEXT_FAST_ITEM()
  static const void* const labels[] = {&&fastFrame,
                                       &&fastConstant,
                                       &&fastLocal,
                                       &&fastLocalOperator,
                                       &&fastOperator,
                                       &&fastOperatorConstant,
                                       &&fastElement,
                                       &&fastElementAtLocal,
                                       &&fastElementAtLocalOperator,
                                       &&fastElementAtLocals,
                                       &&fastCell,
                                       &&fastCellAtLocal,
                                       &&fastCellAtLocalOperator,
                                       &&fastCellAtLocals,
                                       &&fastElementOf,
                                       &&fastElementOfAtLocal,
                                       &&fastCellOf,
                                       &&fastCellOfAtLocal,
                                       &&fastAssignLocal,
                                       &&fastAssignCell,
                                       &&fastEnd,
                                       &&fastOperatorEnd,
                                       &&fastOperatorLocal,
                                       &&fastOperatorTest,
                                       &&fastEndTest,
                                       &&fastAssignLocalNext,
                                       &&fastAssignCellNext,
                                       &&fastGuard,
                                       &&fastElementAtKnown,
                                       &&fastElementAtKnownOperator,
                                       &&fastCellAtKnown,
                                       &&fastCellAtKnownOperator};
  static_assert(sizeof labels / sizeof labels[0] ==
                static_cast<size_t>(FastItemKind::CellAtKnownOperator) + 1);
  // The first item, Frame: the general loop, which pushes no more cells than the code has
  // items and a few scratch cells, cannot fail for a full stack either.
  if (size_t{depth} + kMaxFastItems + kMaxQuickOperands > kValueStackCells) return 0;
  NEXT_FAST_ITEM();

  FAST_ITEM(Frame) {
    return done;
  }  // only ever first
  FAST_ITEM(Constant) {
    *value++ = item->constant;
    read = nullptr;
    NEXT_FAST_ITEM();
  }
  FAST_ITEM(Local) {
    // Exactly an integer, without the not-owned mark: a copy of the cell is its stored form.
    ValueCell* at = plain(item->local);
    if (at == nullptr || at->type != kTypeLong) return done;
    *value++ = at->payload.integer;
    read = at;
    NEXT_FAST_ITEM();
  }
  FAST_ITEM(LocalOperator) {
    int32_t left = 0;
    if (!integer(item->local, left) || !IntegerOperator(left, item->constant, item->op, *value)) return done;
    ++value;
    read = nullptr;
    NEXT_FAST_ITEM();
  }
  FAST_ITEM(Operator) {
    --value;
    if (!IntegerOperator(value[-1], value[0], item->op, value[-1])) return done;
    read = nullptr;
    NEXT_FAST_ITEM();
  }
  FAST_ITEM(OperatorConstant) {
    if (!IntegerOperator(value[-1], item->constant, item->op, value[-1])) return done;
    read = nullptr;
    NEXT_FAST_ITEM();
  }
  FAST_ITEM(Element) {
    ValueCell* array = plain(item->local);
    if (array == nullptr || !pushElement(element(array, *--value))) return done;
    NEXT_FAST_ITEM();
  }
  FAST_ITEM(ElementAtLocal) {
    ValueCell* array = plain(item->local);
    int32_t index = 0;
    if (array == nullptr || !integer(item->index, index) || !pushElement(element(array, index))) return done;
    NEXT_FAST_ITEM();
  }
  FAST_ITEM(ElementAtLocalOperator) {
    ValueCell* array = plain(item->local);
    int32_t index = 0;
    if (array == nullptr || !integer(item->index, index) ||
        !IntegerOperator(index, item->constant, item->op, index) || !pushElement(element(array, index)))
      return done;
    NEXT_FAST_ITEM();
  }
  FAST_ITEM(ElementAtLocals) {
    ValueCell* array = plain(item->local);
    int32_t index = 0;
    if (array == nullptr || !integer(item->index, index) || (array = element(array, index)) == nullptr ||
        !integer(static_cast<uint16_t>(item->constant), index) || !pushElement(element(array, index)))
      return done;
    NEXT_FAST_ITEM();
  }
  FAST_ITEM(Cell) {
    ValueCell* array = plain(item->local);
    if (array == nullptr || !pushCell(element(array, *--value))) return done;
    NEXT_FAST_ITEM();
  }
  FAST_ITEM(CellAtLocal) {
    ValueCell* array = plain(item->local);
    int32_t index = 0;
    if (array == nullptr || !integer(item->index, index) || !pushCell(element(array, index))) return done;
    NEXT_FAST_ITEM();
  }
  FAST_ITEM(CellAtLocalOperator) {
    ValueCell* array = plain(item->local);
    int32_t index = 0;
    if (array == nullptr || !integer(item->index, index) ||
        !IntegerOperator(index, item->constant, item->op, index) || !pushCell(element(array, index)))
      return done;
    NEXT_FAST_ITEM();
  }
  FAST_ITEM(CellAtLocals) {
    ValueCell* array = plain(item->local);
    int32_t index = 0;
    if (array == nullptr || !integer(item->index, index) || (array = element(array, index)) == nullptr ||
        !integer(static_cast<uint16_t>(item->constant), index) || !pushCell(element(array, index)))
      return done;
    NEXT_FAST_ITEM();
  }
  FAST_ITEM(ElementOf) {
    if (!pushElement(element(*--cell, *--value))) return done;
    NEXT_FAST_ITEM();
  }
  FAST_ITEM(ElementOfAtLocal) {
    int32_t index = 0;
    if (!integer(item->index, index) || !pushElement(element(*--cell, index))) return done;
    NEXT_FAST_ITEM();
  }
  FAST_ITEM(CellOf) {
    if ((cell[-1] = element(cell[-1], *--value)) == nullptr) return done;
    read = nullptr;
    NEXT_FAST_ITEM();
  }
  FAST_ITEM(CellOfAtLocal) {
    int32_t index = 0;
    if (!integer(item->index, index) || (cell[-1] = element(cell[-1], index)) == nullptr) return done;
    read = nullptr;
    NEXT_FAST_ITEM();
  }
  FAST_ITEM(AssignLocal) {
    ValueCell* target = plain(item->local);
    return target != nullptr && assign(target, item->op, true) ? done + 1 : done;
  }
  FAST_ITEM(AssignCell) {
    return assign(cell[-1], item->op, true) ? done + 1 : done;
  }
  FAST_ITEM(End) {
    if (read != nullptr) {
      CopyCell(engine.result, storedCopy(*read));
    } else {
      SetLongCell(engine.result, value[-1]);
    }
    return done + 1;
  }
  FAST_ITEM(OperatorEnd) {
    int32_t out = 0;
    if (!IntegerOperator(value[-2], value[-1], item->op, out)) return done;
    SetLongCell(engine.result, out);
    return done + 1;
  }
  FAST_ITEM(OperatorLocal) {
    int32_t right = 0;
    if (!integer(item->local, right) || !IntegerOperator(value[-1], right, item->op, value[-1])) return done;
    read = nullptr;
    NEXT_FAST_ITEM();
  }
  FAST_ITEM(OperatorTest) {
    int32_t out = 0;
    if (!IntegerOperator(value[-2], value[-1], item->op, out)) return done;
    SetLongCell(engine.result, out);
    if (out == 0) return -1;
    NEXT_STATEMENT_ITEMS();
  }
  FAST_ITEM(EndTest) {
    const int32_t out = value[-1];
    if (read != nullptr) {
      CopyCell(engine.result, storedCopy(*read));
    } else {
      SetLongCell(engine.result, out);
    }
    if (out == 0) return -1;
    NEXT_STATEMENT_ITEMS();
  }
  FAST_ITEM(AssignLocalNext) {
    ValueCell* target = plain(item->local);
    if (target == nullptr || !assign(target, item->op, false)) return done;
    NEXT_STATEMENT_ITEMS();
  }
  FAST_ITEM(AssignCellNext) {
    if (!assign(cell[-1], item->op, false)) return done;
    NEXT_STATEMENT_ITEMS();
  }
  FAST_ITEM(Guard) {
    auto holds = [&](uint16_t local, uint8_t type) {
      return local == kNoLocal || (frame[local].binding == kBindingPlain && BaseType(frame[local]) == type);
    };
    if (!holds(item->local, kTypeArray) || !holds(item->index, kTypeLong)) item = first + item->constant;
    NEXT_FAST_ITEM();
  }
  FAST_ITEM(ElementAtKnown) {
    if (!pushElement(known(item->local, frame[item->index].payload.integer))) return done;
    NEXT_FAST_ITEM();
  }
  FAST_ITEM(ElementAtKnownOperator) {
    int32_t index = 0;
    if (!knownIndex(*item, index) || !pushElement(known(item->local, index))) return done;
    NEXT_FAST_ITEM();
  }
  FAST_ITEM(CellAtKnown) {
    if (!pushCell(known(item->local, frame[item->index].payload.integer))) return done;
    NEXT_FAST_ITEM();
  }
  FAST_ITEM(CellAtKnownOperator) {
    int32_t index = 0;
    if (!knownIndex(*item, index) || !pushCell(known(item->local, index))) return done;
    NEXT_FAST_ITEM();
  }
#undef FAST_ITEM
#undef NEXT_FAST_ITEM
#undef NEXT_STATEMENT_ITEMS
}

bool EndsInAssignment(const FastItem* items, int count) {
  return count > 0 && (items[count - 1].kind == FastItemKind::AssignLocal ||
                       items[count - 1].kind == FastItemKind::AssignCell);
}

int AppendGuardedFastItems(std::vector<FastItem>& out, const FastItem* items, int count, int limit) {
  using Kind = FastItemKind;
  constexpr int kMaxChecked = 4;
  auto known = [](Kind kind) {
    switch (kind) {
      case Kind::ElementAtLocal:
        return Kind::ElementAtKnown;
      case Kind::ElementAtLocalOperator:
        return Kind::ElementAtKnownOperator;
      case Kind::CellAtLocal:
        return Kind::CellAtKnown;
      case Kind::CellAtLocalOperator:
        return Kind::CellAtKnownOperator;
      default:
        return kind;
    }
  };
  auto assigned = [&](uint16_t local) {
    for (int i = 0; i < count; ++i)
      if ((items[i].kind == Kind::AssignLocal || items[i].kind == Kind::AssignLocalNext) &&
          items[i].local == local)
        return true;
    return false;
  };
  uint16_t arrays[kMaxChecked];
  uint16_t indexes[kMaxChecked];
  int arrayCount = 0;
  int indexCount = 0;
  auto note = [](uint16_t(&set)[kMaxChecked], int& size, uint16_t local) {
    for (int i = 0; i < size; ++i)
      if (set[i] == local) return true;
    if (size == kMaxChecked) return false;
    set[size++] = local;
    return true;
  };
  auto has = [](const uint16_t(&set)[kMaxChecked], int size, uint16_t local) {
    for (int i = 0; i < size; ++i)
      if (set[i] == local) return true;
    return false;
  };
  // Which look-ups take their checks from the guards.
  bool guarded[UINT8_MAX + 1] = {};
  if (count > UINT8_MAX) return 0;
  int any = 0;  // look-ups guarded
  for (int i = 0; i < count; ++i) {
    const FastItem& item = items[i];
    if (known(item.kind) == item.kind || assigned(item.local) || item.local == item.index) continue;
    // Both noted, or neither: a set that is full leaves the look-up checked.
    const int arraysBefore = arrayCount;
    const int indexesBefore = indexCount;
    if (!note(arrays, arrayCount, item.local) || !note(indexes, indexCount, item.index)) {
      arrayCount = arraysBefore;
      indexCount = indexesBefore;
      continue;
    }
    guarded[i] = true;
    ++any;
  }
  // A local checked as an array and as an integer fails one of them: nothing gained.
  for (int i = 0; i < arrayCount; ++i)
    if (has(indexes, indexCount, arrays[i])) return 0;
  // A guard costs about what the checks of one look-up do.
  const int guards = arrayCount > indexCount ? arrayCount : indexCount;
  const int total = 2 * count + guards;
  if (any <= guards || total > limit) return 0;
  const auto checked = static_cast<int32_t>(count + guards);
  out.push_back(items[0]);
  for (int g = 0; g < guards; ++g)
    out.push_back(FastItem{Kind::Guard, 0, g < arrayCount ? arrays[g] : kNoLocal,
                           g < indexCount ? indexes[g] : kNoLocal, checked});
  for (int i = 1; i < count; ++i) {
    FastItem item = items[i];
    if (guarded[i]) item.kind = known(item.kind);
    out.push_back(item);
  }
  out.insert(out.end(), items, items + count);
  return total;
}

bool JoinFastTest(FastItem& last) {
  if (last.kind == FastItemKind::OperatorEnd) {
    last.kind = FastItemKind::OperatorTest;
  } else if (last.kind == FastItemKind::End) {
    last.kind = FastItemKind::EndTest;
  } else {
    return false;
  }
  return true;
}

void JoinFastStatements(FastItem& assignment) {
  assignment.kind = assignment.kind == FastItemKind::AssignLocal ? FastItemKind::AssignLocalNext
                                                                 : FastItemKind::AssignCellNext;
}

}  // namespace script
