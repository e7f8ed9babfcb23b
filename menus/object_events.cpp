// Event context of object scripts, kept per task (see object_events.h).
#include "menus/object_events.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "script/tasks/tasks.h"
#include "shell/globals.h"

namespace corvane::menus {

namespace {

ObjectEvent pending;
// Captured events by task id; at most one per live task once pruned.
std::map<uint32_t, ObjectEvent> captured;

std::string dropBufferText() {
  const shell::GlobalState& g = shell::globals();
  if (!g.dropBuffer) return {};
  const auto size = static_cast<size_t>(std::max<int16_t>(g.system.dropBufferSize(), 0));
  const char* text = reinterpret_cast<const char*>(g.dropBuffer);
  return std::string(text, strnlen(text, size));
}

void dropEndedTasks() {
  std::map<uint32_t, ObjectEvent> live;
  for (int i = 0; i < script::TaskCount(); ++i) {
    const script::TaskContext* task = script::TaskAt(i);
    if (!task) continue;
    auto it = captured.find(task->id);
    if (it != captured.end()) live.insert(*it);
  }
  captured.swap(live);
}

}  // namespace

ObjectEvent& PendingObjectEvent() {
  return pending;
}

void SetDropText(std::string_view text) {
  shell::GlobalState& g = shell::globals();
  if (!g.dropBuffer) return;
  const auto size = static_cast<size_t>(std::max<int16_t>(g.system.dropBufferSize(), 0));
  const size_t length = std::min(text.size(), size);
  std::memcpy(g.dropBuffer, text.data(), length);
  g.dropBuffer[length] = 0;
}

void CaptureObjectEvent(uint32_t taskId) {
  dropEndedTasks();
  ObjectEvent event = pending;
  event.dropText = dropBufferText();
  captured[taskId] = std::move(event);
}

ObjectEvent CurrentObjectEvent() {
  if (const script::TaskContext* task = script::CurrentTask()) {
    auto it = captured.find(task->id);
    if (it != captured.end()) return it->second;
  }
  ObjectEvent event = pending;
  event.dropText = dropBufferText();
  return event;
}

int ObjectEventNumber(uint16_t code) {
  for (int bit = 0; bit < 7; ++bit)
    if (code == (0x0100u << bit)) return bit + 1;
  return 0;
}

void ResetObjectEvents() {
  pending = {};
  captured.clear();
}

}  // namespace corvane::menus
