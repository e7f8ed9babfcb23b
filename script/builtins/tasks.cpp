// The task built-ins: TASKADD (and SPAWN) start an expression as a task, TASKKILL ends a
// script task by its script id, TASKLIST lists the live tasks as rows of an array.
#include "script/builtins/tasks.h"

#include <cstring>
#include <string>

#include "script/objmem.h"
#include "script/registry.h"
#include "script/tasks/tasks.h"
#include "script/vm/array.h"

namespace script {
namespace {

int16_t taskAdd(Engine& engine, const char* name, const char* expression) {
  const uint32_t id = StartExpressionTask(engine, name ? name : "", expression ? expression : "");
  return static_cast<int16_t>(id);
}

// Only script ids are taken: a smaller number would name another program's task, whose
// windows a script must not close.
int16_t taskKill(Engine& engine, int32_t number) {
  if (number >= static_cast<int32_t>(kScriptIdBase))
    (void)KillScriptTask(engine, static_cast<uint32_t>(number));
  return 0;
}

// Stores `value` at [row, column] of the array held by `grip`. The value's payload lives in
// a grip of its own while the element is made, since making it may collect.
bool putCell(Engine& engine, ValueCell* grip, int16_t row, int16_t column, ValueCell* value) {
  const int16_t path[2] = {row, column};
  ValueCell* element = ArrayElementPath(engine, grip, 2, path);
  if (element == nullptr) return false;
  *element = *value;
  return true;
}

// Puts the five columns of one row; the text goes through a grip of its own, since making
// the elements may collect.
bool putRow(Engine& engine, GripGuard& list, GripGuard& text, int16_t row, int32_t id, const char* name,
            int32_t slice, int32_t waiting, int32_t paused) {
  char* copy = DupObjectString(engine, name);
  if (copy == nullptr) return false;
  ValueCell nameCell;
  nameCell.type = kTypeString;
  nameCell.length = static_cast<uint16_t>(std::strlen(copy));
  nameCell.payload.text = copy;
  *text.cell() = nameCell;
  ValueCell columns[5] = {LongValue(id), {}, LongValue(slice), LongValue(waiting), LongValue(paused)};
  for (int16_t column = 1; column <= 5; ++column) {
    ValueCell* value = column == 2 ? text.cell() : &columns[column - 1];
    if (!putCell(engine, list.cell(), row, column, value)) return false;
  }
  return true;
}

RoutineResult taskList(BuiltinFrame& frame) {
  Engine& engine = frame.engine;
  GripGuard list(engine);
  GripGuard text(engine);
  if (!list.ok() || !text.ok()) return {};
  *list.cell() = NilValue();
  const int count = TaskCount();
  for (int i = 0; i < count; ++i) {
    const TaskContext& task = *TaskAt(i);
    if (task.terminate) continue;
    if (!putRow(engine, list, text, static_cast<int16_t>(i + 1),
                static_cast<int32_t>(task.id + kScriptIdBase), task.name.c_str(), task.timeSlice,
                task.waiting, task.paused))
      return {};
  }
  if (ProgramTaskLister lister = GetProgramTaskLister()) {
    int16_t row = static_cast<int16_t>(count);
    for (const ProgramTaskRow& program : lister())
      if (!putRow(engine, list, text, ++row, program.handle, program.text.c_str(), 1, 0, 0)) return {};
  }
  engine.result = *list.cell();
  return {};
}

}  // namespace

const BuiltinRow kTaskBuiltins[] = {
    RoutineRow<&taskAdd>("TASKADD", "ICC"),
    RoutineRow<&taskAdd>("SPAWN", "ICC"),
    RoutineRow<&taskKill>("TASKKILL", "IL"),
    {"TASKLIST", "*", taskList},
};

int RegisterTaskBuiltins(Engine& engine) {
  return RegisterBuiltinTable(engine, kTaskBuiltins);
}

}  // namespace script
