// Value cells: builders, reference following, copying into object memory and releasing
// far-heap constants.
#include "script/value.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/bytes.h"
#include "script/engine.h"

namespace script {
namespace {

// ExprCode header fields used here.
constexpr size_t kExprLocalCount = 0;
constexpr size_t kExprCodeLength = 4;
constexpr size_t kExprCodeOffset = 6;
constexpr size_t kExprHeaderSize = 8;

base::ConstBytes header(const std::byte* exprCode) {
  return {exprCode, kExprHeaderSize};
}

}  // namespace

ValueCell ConstStringValue(const char* text) {
  ValueCell c;
  c.type = kTypeString | kNotOwned;
  c.payload.text = const_cast<char*>(text);
  c.length = static_cast<uint16_t>(std::min<size_t>(std::strlen(text), 0xFFFF));
  return c;
}

uint16_t ExprCodeLocalCount(const std::byte* exprCode) {
  return exprCode ? base::getU16(header(exprCode), kExprLocalCount) : 0;
}

size_t ExprCodeSize(const std::byte* exprCode) {
  if (!exprCode) return 0;
  return static_cast<size_t>(base::getU16(header(exprCode), kExprCodeOffset)) +
         base::getU16(header(exprCode), kExprCodeLength);
}

ValueCell* CopyValueInto(Engine& engine, ValueCell* destination, const ValueCell* source, bool* failedOut) {
  // The copy is built in one grip and the destination is held through a reference in
  // another, so a collection during any allocation below updates both.
  GripGuard copy(engine, *source);
  GripGuard target(engine, ReferenceValue(destination));
  if (!copy.ok() || !target.ok()) {
    *destination = NilValue();
    if (failedOut) *failedOut = true;
    return destination;
  }
  ValueCell* work = copy.cell();
  bool failed = false;
  // Every source pointer is read from the grip after the allocation, which may have moved it.
  auto allocate = [&](size_t size) -> std::byte* {
    std::byte* p = AllocObject(engine, size);
    failed = failed || p == nullptr;
    return p;
  };
  switch (BaseType(*work)) {
    case kTypeString:
      if (std::byte* p = allocate(work->length + 1u)) {
        std::memcpy(p, work->payload.text, work->length);
        p[work->length] = std::byte{0};
        work->payload.text = reinterpret_cast<char*>(p);
      }
      break;
    case kTypeFieldRef:
      if (!work->aux.text) work->aux.text = const_cast<char*>("");
      if (std::byte* alias = allocate(work->length + 1u)) {
        std::memcpy(alias, work->aux.text, work->length + 1u);
        work->aux.text = reinterpret_cast<char*>(alias);
        size_t nameSize = work->payload.text ? std::strlen(work->payload.text) + 1 : 1;
        if (!work->payload.text) work->payload.text = const_cast<char*>("");
        if (std::byte* name = allocate(nameSize)) {
          std::memcpy(name, work->payload.text, nameSize);
          work->payload.text = reinterpret_cast<char*>(name);
        }
      }
      break;
    case kTypeCodeBlock: {
      // A literal block points into compiled code that may be freed before this copy:
      // give it its own ExprCode as well as its own capture table.
      if (!InObjectSpace(engine, work->payload.bytes) && work->payload.bytes) {
        size_t size = ExprCodeSize(work->payload.bytes);
        if (std::byte* code = allocate(size)) {
          std::memcpy(code, work->payload.bytes, size);
          work->payload.bytes = code;
          work->type = kTypeCodeBlock;  // now owned: the collector moves it from here on
        }
      }
      if (!failed && work->aux.captures) {
        size_t size = ExprCodeLocalCount(work->payload.bytes) * sizeof(ValueCell*);
        if (std::byte* table = allocate(size)) {
          std::memcpy(table, work->aux.captures, size);
          work->aux.captures = reinterpret_cast<ValueCell**>(table);
        }
      }
      break;
    }
    default:
      break;
  }
  work->type &= static_cast<uint8_t>(~kNotOwned);
  destination = target.cell()->payload.cell;
  *destination = failed ? NilValue() : *work;
  if (failedOut) *failedOut = failed;
  return destination;
}

void ReleaseNodeList(ValueCell* node) {
  while (node) {
    ValueCell* next = node->aux.cell;
    if (ValueCell* element = node->payload.cell) {
      ReleaseValue(element);
      std::free(element);
    }
    std::free(node);
    node = next;
  }
}

void ReleaseValue(ValueCell* cell) {
  if (!cell || !OwnsPayload(*cell)) return;
  switch (BaseType(*cell)) {
    case kTypeString:
      std::free(cell->payload.text);
      break;
    case kTypeFieldRef:
      std::free(cell->payload.text);
      std::free(cell->aux.text);
      break;
    case kTypeArray:
      ReleaseNodeList(cell->payload.cell);
      break;
    case kTypeCodeBlock:
    case kTypeElementExpr:
      std::free(cell->payload.pointer);
      break;
    default:
      return;
  }
  *cell = NilValue();
}

}  // namespace script
