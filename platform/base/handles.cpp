// Handle space: a table of 0x7FFF slots, a FIFO of free values, and a quarantine FIFO
// that a freed value passes through before it returns to the free list.
#include "base/handles.h"

#include <deque>
#include <vector>

namespace base {
namespace {

struct Slot {
  HandleKind kind = HandleKind::Free;
  void* object = nullptr;
};

struct Space {
  std::vector<Slot> slots = std::vector<Slot>(kHandleMax + 1);
  std::deque<uint16_t> free;
  std::deque<uint16_t> quarantine;
  size_t live = 0;

  Space() {
    for (uint32_t v = 1; v <= kHandleMax; ++v) free.push_back(static_cast<uint16_t>(v));
  }
};

Space& space() {
  static Space s;
  return s;
}

}  // namespace

uint16_t handleAllocate(HandleKind kind, void* object) {
  Space& s = space();
  if (s.free.empty()) {
    if (s.quarantine.empty()) return 0;
    s.free.push_back(s.quarantine.front());
    s.quarantine.pop_front();
  }
  uint16_t value = s.free.front();
  s.free.pop_front();
  s.slots[value] = Slot{kind, object};
  ++s.live;
  return value;
}

void handleFree(uint16_t value) {
  Space& s = space();
  if (value == 0 || value > kHandleMax || s.slots[value].kind == HandleKind::Free) return;
  s.slots[value] = Slot{};
  --s.live;
  s.quarantine.push_back(value);
  if (s.quarantine.size() > kHandleQuarantine) {
    s.free.push_back(s.quarantine.front());
    s.quarantine.pop_front();
  }
}

void* handleLookup(uint16_t value, HandleKind kind) {
  Space& s = space();
  if (value == 0 || value > kHandleMax) return nullptr;
  const Slot& slot = s.slots[value];
  return slot.kind == kind ? slot.object : nullptr;
}

HandleKind handleKind(uint16_t value) {
  if (value == 0 || value > kHandleMax) return HandleKind::Free;
  return space().slots[value].kind;
}

size_t handleLiveCount() {
  return space().live;
}
size_t handleFreeCount() {
  return space().free.size();
}

}  // namespace base
