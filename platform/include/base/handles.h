// The shared 16-bit handle space: one space of values 1-0x7FFF for every handle kind,
// so a handle fits a signed 16-bit script value and a stale value never names an object
// of another kind. Freed values wait in a FIFO quarantine before they are reused.
#pragma once

#include <cstddef>
#include <cstdint>

namespace base {

enum class HandleKind : uint8_t {
  Free,
  Window,
  Instance,
  Task,
  Menu,
  Dc,
  Pen,
  Brush,
  Font,
  Bitmap,
  Region,
  Palette,
  Icon,
  Cursor,
  Global,
  Local,
  Resource,
  Drop,
  Hook,
  Image,
  Comm,
  Dde,
  Other,
};

constexpr uint16_t kHandleMax = 0x7FFF;
constexpr size_t kHandleQuarantine = 4096;

uint16_t handleAllocate(HandleKind kind, void* object);  // 0 when the space is exhausted
void handleFree(uint16_t value);                         // ignores values not in use
void* handleLookup(uint16_t value, HandleKind kind);     // null unless live and of that kind
HandleKind handleKind(uint16_t value);                   // Free when not in use
size_t handleLiveCount();
size_t handleFreeCount();  // values available now (quarantine excluded)

}  // namespace base
