// Object memory: ten fixed regions of two 65000-byte half-spaces in which script strings,
// array nodes, variable cells and code-block copies are bump-allocated, a copying collector
// that moves what the engine's roots reach into the other halves, and the grip table
// through which native code keeps values alive (and up to date) across a collection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "script/value.h"

namespace script {

struct Engine;

inline constexpr int kObjectRegions = 10;
inline constexpr uint32_t kHalfSpaceBytes = 65000;
inline constexpr int kGripCount = 100;

struct HalfSpace {
  std::byte* base = nullptr;
  std::byte* next = nullptr;
  uint32_t freeBytes = 0;
};

struct Grip {
  uint8_t kind = 0;  // 0: holds a cell
  ValueCell cell;
  uint16_t flags = 0;  // bit 0: in use
};

// Invariants (checked by CheckObjectMemory):
//  1. outside a collection, every cell reachable from a root lies outside the inactive
//     halves, and no reachable cell is a forwarding cell;
//  2. every owned payload reachable from a root lies in the active halves (or overflow);
//  3. for each half, next - base + freeBytes == 65000.
struct ObjectMemory {
  HalfSpace halves[kObjectRegions][2];
  int active = 0;
  bool collecting = false;
  // Blocks taken from the heap when live data did not fit into the new halves during a
  // collection; they count as the active generation and are emptied by the next collection.
  std::vector<std::pair<std::unique_ptr<std::byte[]>, size_t>> overflow[2];
  std::unique_ptr<Grip[]> grips;
  int gripCursor = 0;
  // Collections run so far (for tests and MEMORY statistics).
  uint32_t collections = 0;
  // Unique to each initialisation, so a cache of pointers into this memory kept elsewhere
  // can tell that it belongs to it (0: not initialised).
  uint64_t identity = 0;
  // Test knob: every allocation collects first, so a pointer into object memory that is not
  // reloaded after an allocation points into a left-behind (poisoned) half at once.
  bool collectOnEveryAllocation = false;
};

// Allocates the 20 half-spaces (filled with 0xFF) and the grip table. 1, or 0 on failure.
[[nodiscard]] int InitObjectMemory(Engine& engine);
// Frees the half-spaces, overflow blocks and grip table.
void FreeObjectMemory(Engine& engine);

// n bytes (8-byte aligned, not cleared) in the first region with room, collecting once when
// none has; null with error 1 "Out of memory" when the request fits nowhere (n > 65000 never fits).
[[nodiscard]] std::byte* AllocObject(Engine& engine, size_t n);
// AllocObject's bytes when it would take them without collecting (a region has room and the
// collect-on-every-allocation knob is off): nothing moves, so pointers into object memory
// held across it stay valid. Otherwise null, with nothing collected and no error set.
[[nodiscard]] std::byte* AllocObjectWithoutCollecting(Engine& engine, size_t n);
// A fresh NIL cell (binding 1) in object memory, or null with error 1.
[[nodiscard]] ValueCell* AllocObjectCell(Engine& engine);
// A copy of `text` with its NUL in object memory, or null with error 1.
[[nodiscard]] char* DupObjectString(Engine& engine, const char* text);

// A grip's cell, starting as a reference to nothing; null with error 61 when all are in use.
[[nodiscard]] ValueCell* AllocGrip(Engine& engine);
// 1, or 0 with error 62 when `cell` is not the cell of a grip in use.
int FreeGrip(Engine& engine, ValueCell* cell);

// The collector. 1 on success; 0 when the live data did not fit into the new halves (the
// excess then lives in overflow blocks, and memory stays consistent).
int OMCOLLECT(Engine& engine);
// Total free bytes of the active halves; mode 0 collects first.
[[nodiscard]] uint32_t ObjectMemoryFree(Engine& engine, int mode);

// The cell's new place when the collector has moved it (type 16), else the cell.
[[nodiscard]] ValueCell* ResolveForward(ValueCell* cell);
// Whether `p` lies in an active half-space (or in the active overflow).
[[nodiscard]] bool InObjectSpace(const Engine& engine, const void* p);
// Whether the collector may move `cell`: it lies in object memory outside the active halves.
[[nodiscard]] bool IsMovableCell(const Engine& engine, const void* cell);
// Whether `p` points into an inactive half-space (data left behind by the last collection).
[[nodiscard]] bool IsStaleObjectPointer(const Engine& engine, const void* p);

// Walks every root and checks the invariants above; 1 when they hold.
[[nodiscard]] int CheckObjectMemory(Engine& engine);

// Keeps one value alive and current across anything that may collect; frees the grip when
// it goes out of scope. When the table is full, ok() is false and error 61 is set.
class GripGuard {
 public:
  explicit GripGuard(Engine& engine);
  GripGuard(Engine& engine, const ValueCell& value);
  ~GripGuard();
  GripGuard(const GripGuard&) = delete;
  GripGuard& operator=(const GripGuard&) = delete;
  [[nodiscard]] bool ok() const { return cell_ != nullptr; }
  [[nodiscard]] ValueCell* cell() const { return cell_; }

 private:
  Engine& engine_;
  ValueCell* cell_;
};

}  // namespace script
