// Object memory: bump allocation over ten regions, the copying collector and grips.
// In test builds the halves not in use are poisoned for AddressSanitizer, so a pointer kept
// across a collection without a grip fails at its first use.
#include "script/objmem.h"

#include <cstring>
#include <new>
#include <unordered_set>

#include "script/engine.h"
#include "script/units.h"

// GCC says AddressSanitizer is on by __SANITIZE_ADDRESS__, clang (the fuzz build) by
// __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define CORVANE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVANE_ASAN 1
#endif
#endif

#if defined(CORVANE_TEST_BUILD) && defined(CORVANE_ASAN)
#include <sanitizer/asan_interface.h>
#define CORVANE_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define CORVANE_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define CORVANE_POISON(p, n) ((void)(p), (void)(n))
#define CORVANE_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace script {
namespace {

constexpr size_t kAlign = 8;
constexpr size_t roundUp(size_t n) {
  return (n + kAlign - 1) & ~(kAlign - 1);
}

bool inRange(const void* p, const std::byte* base, size_t size) {
  auto* b = static_cast<const std::byte*>(p);
  return base != nullptr && b >= base && b < base + size;
}

bool inHalf(const ObjectMemory& m, const void* p, int half) {
  for (const auto& region : m.halves)
    if (inRange(p, region[half].base, kHalfSpaceBytes)) return true;
  for (const auto& [block, size] : m.overflow[half])
    if (inRange(p, block.get(), size)) return true;
  return false;
}

// Fills a half-space with 0xFF, 128 bytes a step. The same work as memset, whose string-store
// form an instruction profiler counts byte by byte (half the count of a short script's run);
// the empty asm keeps the compiler from turning the loop back into that call.
void fillHalf(std::byte* base) {
  using Block = uint64_t __attribute__((vector_size(16)));
  constexpr size_t kStep = 128;
  const Block ones = ~Block{};
  std::byte* p = base;
  std::byte* const wideEnd = base + kHalfSpaceBytes / kStep * kStep;
  for (; p != wideEnd; p += kStep) {
    for (size_t at = 0; at < kStep; at += sizeof(Block)) std::memcpy(p + at, &ones, sizeof(Block));
    asm volatile("" : : "r"(p) : "memory");
  }
  std::memset(p, 0xFF, kHalfSpaceBytes % kStep);
}

void emptyHalf(HalfSpace& h) {
  h.next = h.base;
  h.freeBytes = kHalfSpaceBytes;
}

std::byte* bumpAllocate(ObjectMemory& m, size_t n) {
  size_t rounded = roundUp(n);
  for (auto& region : m.halves) {
    HalfSpace& h = region[m.active];
    if (h.freeBytes >= rounded) {
      std::byte* p = h.next;
      h.next += rounded;
      h.freeBytes -= static_cast<uint32_t>(rounded);
      CORVANE_UNPOISON(p, rounded);
      return p;
    }
  }
  return nullptr;
}

// The collector's state for one run: cells whose contents still have to be copied.
class Collector {
 public:
  explicit Collector(Engine& engine) : engine_(engine), memory_(engine.memory) {}

  // Copies what `cell` points to (the cell stays where it is: a root).
  void scanRoot(ValueCell* cell) {
    scan(cell);
    drain();
  }
  // Moves a movable cell to the active halves and returns its new place.
  ValueCell* evacuateRoot(ValueCell* cell) {
    ValueCell* moved = evacuate(cell);
    drain();
    return moved;
  }
  [[nodiscard]] bool overflowed() const { return overflowed_; }

 private:
  std::byte* allocate(size_t n) {
    if (std::byte* p = bumpAllocate(memory_, n)) return p;
    // The live data does not fit (regions fill unevenly): keep it in an overflow block of
    // the new generation rather than leave the heap half moved.
    overflowed_ = true;
    auto block = std::unique_ptr<std::byte[]>(new std::byte[roundUp(n)]);
    std::byte* p = block.get();
    memory_.overflow[memory_.active].emplace_back(std::move(block), roundUp(n));
    return p;
  }
  bool done(const void* p) const { return p == nullptr || InObjectSpace(engine_, p); }

  char* copyBytes(const void* source, size_t n) {
    std::byte* p = allocate(n);
    std::memcpy(p, source, n);
    return reinterpret_cast<char*>(p);
  }
  char* copyText(const char* text) {
    return done(text) ? const_cast<char*>(text) : copyBytes(text, std::strlen(text) + 1);
  }

  ValueCell* evacuate(ValueCell* cell) {
    if (done(cell)) return cell;
    if (cell->type == kTypeForwarded) return cell->payload.cell;
    // A cell outside object memory (value stack, grip, task record) is a root of its own
    // and is scanned as one; it keeps its place.
    if (!IsMovableCell(engine_, cell)) return cell;
    auto* moved = reinterpret_cast<ValueCell*>(allocate(sizeof(ValueCell)));
    *moved = *cell;
    cell->type = kTypeForwarded;
    cell->payload.cell = moved;
    pending_.push_back(moved);
    return moved;
  }

  void scan(ValueCell* cell) {
    bool owned = OwnsPayload(*cell);
    switch (BaseType(*cell)) {
      case kTypeString:
        if (owned && !done(cell->payload.text))
          cell->payload.text = copyBytes(cell->payload.text, cell->length + 1u);
        break;
      case kTypeFieldRef:
        if (!done(cell->aux.text)) cell->aux.text = copyBytes(cell->aux.text, cell->length + 1u);
        if (owned) cell->payload.text = copyText(cell->payload.text);
        break;
      case kTypeArray:
      case kTypeReference:
        if (owned || BaseType(*cell) == kTypeReference) cell->payload.cell = evacuate(cell->payload.cell);
        break;
      case kTypeNode:
        cell->payload.cell = evacuate(cell->payload.cell);
        cell->aux.cell = evacuate(cell->aux.cell);
        break;
      case kTypeCodeBlock: {
        if (owned && !done(cell->payload.bytes))
          cell->payload.bytes =
              reinterpret_cast<std::byte*>(copyBytes(cell->payload.bytes, ExprCodeSize(cell->payload.bytes)));
        if (cell->aux.captures != nullptr && !done(cell->aux.captures)) {
          uint16_t n = ExprCodeLocalCount(cell->payload.bytes);
          auto** copy = reinterpret_cast<ValueCell**>(copyBytes(cell->aux.captures, n * sizeof(ValueCell*)));
          for (uint16_t i = 0; i < n; ++i) copy[i] = evacuate(copy[i]);
          cell->aux.captures = copy;
        }
        break;
      }
      default:
        break;
    }
  }

  void drain() {
    while (!pending_.empty()) {
      ValueCell* cell = pending_.back();
      pending_.pop_back();
      scan(cell);
    }
  }

  Engine& engine_;
  ObjectMemory& memory_;
  std::vector<ValueCell*> pending_;
  bool overflowed_ = false;
};

// Calls visitInPlace for each root cell that stays where it is (stacks, registers, grips)
// and visitMovable for each root pointer to a cell in object memory (variables, statics).
void forEachRoot(Engine& engine, auto&& visitInPlace, auto&& visitMovable) {
  if (engine.stack != nullptr)
    for (uint16_t i = 0; i < engine.depth && i < kValueStackCells; ++i) visitInPlace(&engine.stack[i]);
  visitInPlace(&engine.result);
  visitInPlace(&engine.switchValue);
  for (TaskRoots* task : engine.suspendedTasks) {
    for (uint16_t i = 0; i < task->depth && i < kValueStackCells; ++i) visitInPlace(&task->stack[i]);
    visitInPlace(&task->savedResult);
    visitInPlace(&task->savedSwitch);
  }
  if (engine.globals.entries)
    for (int i = 0; i < kGlobalVarEntries; ++i) {
      GlobalVar& var = engine.globals.entries[i];
      if (var.used) visitMovable(var.cell);
    }
  if (engine.memory.grips)
    for (int i = 0; i < kGripCount; ++i) {
      Grip& grip = engine.memory.grips[i];
      if ((grip.flags & 1) && grip.kind == 0) visitInPlace(&grip.cell);
    }
  // The slots are read in place rather than through GetSymbolSlot: with a long string, a
  // collection runs every few allocations, and the call per slot cost more than the copying.
  const SymbolSlot* slots = engine.names.slots.get();
  for (uint32_t slot = 0; slots != nullptr && slot < engine.names.capacity; ++slot) {
    const SymbolSlot& symbol = slots[slot];
    if (symbol.kind != kSymbolPublicFunction && symbol.kind != kSymbolPrivateFunction) continue;
    if (symbol.state != SlotState::InUse) continue;
    auto* record = static_cast<FunctionRecord*>(symbol.data);
    if (!record || !record->persistentCells) continue;
    uint16_t count = LocalNameCount(record->localNames.get());
    for (uint16_t i = 0; i < count; ++i)
      if (record->persistentCells[i]) visitMovable(record->persistentCells[i]);
  }
}

}  // namespace

int InitObjectMemory(Engine& engine) {
  FreeObjectMemory(engine);
  ObjectMemory& m = engine.memory;
  static uint64_t lastIdentity = 0;
  m.identity = ++lastIdentity;
  for (auto& region : m.halves)
    for (HalfSpace& h : region) {
      h.base = new (std::nothrow) std::byte[kHalfSpaceBytes];
      if (!h.base) {
        FreeObjectMemory(engine);
        return 0;
      }
      fillHalf(h.base);
      CORVANE_POISON(h.base, kHalfSpaceBytes);
      emptyHalf(h);
    }
  m.grips.reset(new (std::nothrow) Grip[kGripCount]);
  if (!m.grips) {
    FreeObjectMemory(engine);
    return 0;
  }
  m.active = 0;
  m.gripCursor = 0;
  m.collecting = false;
  return 1;
}

void FreeObjectMemory(Engine& engine) {
  ObjectMemory& m = engine.memory;
  m.identity = 0;
  for (auto& region : m.halves)
    for (HalfSpace& h : region) {
      if (h.base) CORVANE_UNPOISON(h.base, kHalfSpaceBytes);
      delete[] h.base;
      h = HalfSpace{};
    }
  m.overflow[0].clear();
  m.overflow[1].clear();
  m.grips.reset();
}

std::byte* AllocObject(Engine& engine, size_t n) {
  ObjectMemory& m = engine.memory;
  if (n <= kHalfSpaceBytes && m.grips) {
    if (m.collectOnEveryAllocation && !m.collecting) (void)OMCOLLECT(engine);
    if (std::byte* p = bumpAllocate(m, n)) return p;
    if (!m.collecting && OMCOLLECT(engine))
      if (std::byte* p = bumpAllocate(m, n)) return p;
  }
  SetScriptError(engine, ScriptError::OutOfMemory);
  return nullptr;
}

std::byte* AllocObjectWithoutCollecting(Engine& engine, size_t n) {
  ObjectMemory& m = engine.memory;
  if (n > kHalfSpaceBytes || !m.grips || m.collectOnEveryAllocation) return nullptr;
  return bumpAllocate(m, n);
}

ValueCell* AllocObjectCell(Engine& engine) {
  std::byte* p = AllocObject(engine, sizeof(ValueCell));
  return p ? new (p) ValueCell{} : nullptr;
}

char* DupObjectString(Engine& engine, const char* text) {
  size_t size = std::strlen(text) + 1;
  if (!InObjectSpace(engine, text)) {
    std::byte* p = AllocObject(engine, size);
    if (p) std::memcpy(p, text, size);
    return reinterpret_cast<char*>(p);
  }
  // The text itself may move when the allocation collects: hold it in a grip.
  ValueCell source = ConstStringValue(text);
  source.type = kTypeString;
  GripGuard hold(engine, source);
  std::byte* p = hold.ok() ? AllocObject(engine, size) : nullptr;
  if (p) std::memcpy(p, hold.cell()->payload.text, size);
  return reinterpret_cast<char*>(p);
}

ValueCell* AllocGrip(Engine& engine) {
  ObjectMemory& m = engine.memory;
  if (m.grips) {
    for (int step = 0; step < kGripCount; ++step) {
      Grip& grip = m.grips[m.gripCursor];
      if (!(grip.flags & 1)) {
        grip.flags |= 1;
        grip.kind = 0;
        grip.cell = ReferenceValue(nullptr);
        return &grip.cell;
      }
      m.gripCursor = (m.gripCursor + 1) % kGripCount;
    }
  }
  SetScriptError(engine, ScriptError::TooManyGrips);
  return nullptr;
}

int FreeGrip(Engine& engine, ValueCell* cell) {
  ObjectMemory& m = engine.memory;
  if (m.grips && cell) {
    for (int step = 0, i = m.gripCursor; step < kGripCount; ++step, i = (i + kGripCount - 1) % kGripCount) {
      Grip& grip = m.grips[i];
      if ((grip.flags & 1) && &grip.cell == cell) {
        grip.flags &= static_cast<uint16_t>(~1u);
        grip.cell = ValueCell{};
        m.gripCursor = i;
        return 1;
      }
    }
  }
  SetScriptError(engine, ScriptError::BadGrip);
  return 0;
}

int OMCOLLECT(Engine& engine) {
  ObjectMemory& m = engine.memory;
  if (m.collecting || !m.grips) return 0;
  m.collecting = true;
  int old = m.active;
  m.active = 1 - old;
  for (auto& region : m.halves) emptyHalf(region[m.active]);
  m.overflow[m.active].clear();

  Collector collector(engine);
  forEachRoot(
      engine, [&](ValueCell* root) { collector.scanRoot(root); },
      [&](ValueCell*& root) { root = collector.evacuateRoot(root); });

  // The old halves keep their contents for release builds; in test builds they are poisoned.
  for (auto& region : m.halves) CORVANE_POISON(region[old].base, kHalfSpaceBytes);
  m.overflow[old].clear();
  m.collecting = false;
  ++m.collections;
  return collector.overflowed() ? 0 : 1;
}

uint32_t ObjectMemoryFree(Engine& engine, int mode) {
  if (mode == 0) (void)OMCOLLECT(engine);
  uint32_t total = 0;
  for (const auto& region : engine.memory.halves) total += region[engine.memory.active].freeBytes;
  return total;
}

ValueCell* ResolveForward(ValueCell* cell) {
  return (cell && cell->type == kTypeForwarded) ? cell->payload.cell : cell;
}

bool InObjectSpace(const Engine& engine, const void* p) {
  return p != nullptr && inHalf(engine.memory, p, engine.memory.active);
}

bool IsMovableCell(const Engine& engine, const void* cell) {
  return cell != nullptr && inHalf(engine.memory, cell, 1 - engine.memory.active);
}

bool IsStaleObjectPointer(const Engine& engine, const void* p) {
  return !engine.memory.collecting && IsMovableCell(engine, p);
}

int CheckObjectMemory(Engine& engine) {
  bool ok = true;
  for (const auto& region : engine.memory.halves)
    for (const HalfSpace& h : region)
      if (h.base && static_cast<size_t>(h.next - h.base) + h.freeBytes != kHalfSpaceBytes) ok = false;
  std::vector<const ValueCell*> work;
  std::unordered_set<const ValueCell*> seen;
  auto visit = [&](const ValueCell* cell) {
    if (!cell) return;
    if (IsStaleObjectPointer(engine, cell) || cell->type == kTypeForwarded) {
      ok = false;
      return;
    }
    if (seen.insert(cell).second) work.push_back(cell);
  };
  auto ownedInSpace = [&](const void* p) {
    if (p && !InObjectSpace(engine, p)) ok = false;
  };
  auto checkCell = [&](const ValueCell* cell) {
    bool owned = OwnsPayload(*cell);
    switch (BaseType(*cell)) {
      case kTypeString:
        if (owned) ownedInSpace(cell->payload.text);
        break;
      case kTypeFieldRef:
        ownedInSpace(cell->aux.text);
        if (owned) ownedInSpace(cell->payload.text);
        break;
      case kTypeArray:
      case kTypeReference:
        visit(cell->payload.cell);
        break;
      case kTypeNode:
        visit(cell->payload.cell);
        visit(cell->aux.cell);
        break;
      case kTypeCodeBlock:
        if (owned) ownedInSpace(cell->payload.bytes);
        if (cell->aux.captures) {
          ownedInSpace(cell->aux.captures);
          for (uint16_t i = 0; i < ExprCodeLocalCount(cell->payload.bytes); ++i) visit(cell->aux.captures[i]);
        }
        break;
      default:
        break;
    }
  };
  auto drain = [&] {
    while (!work.empty()) {
      const ValueCell* cell = work.back();
      work.pop_back();
      checkCell(cell);
    }
  };
  forEachRoot(
      engine,
      [&](ValueCell* root) {
        visit(root);
        drain();
      },
      [&](ValueCell*& root) {
        visit(root);
        drain();
      });
  return ok ? 1 : 0;
}

GripGuard::GripGuard(Engine& engine) : engine_(engine), cell_(AllocGrip(engine)) {}

GripGuard::GripGuard(Engine& engine, const ValueCell& value) : GripGuard(engine) {
  if (cell_) *cell_ = value;
}

GripGuard::~GripGuard() {
  if (cell_) (void)FreeGrip(engine_, cell_);
}

}  // namespace script
