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

RoutineResult taskList(BuiltinFrame& frame) {
  Engine& engine = frame.engine;
  GripGuard list(engine);
  GripGuard text(engine);
  if (!list.ok() || !text.ok()) return {};
  *list.cell() = NilValue();
  int16_t row = 0;
  for (int i = 0; i < TaskCount(); ++i) {
    const TaskContext& task = *TaskAt(i);
    row = static_cast<int16_t>(i + 1);
    if (task.terminate) continue;
    char* name = DupObjectString(engine, task.name.c_str());
    if (name == nullptr) return {};
    ValueCell nameCell;
    nameCell.type = kTypeString;
    nameCell.length = static_cast<uint16_t>(std::strlen(name));
    nameCell.payload.text = name;
    *text.cell() = nameCell;
    ValueCell columns[5] = {LongValue(static_cast<int32_t>(task.id + kScriptIdBase)),
                            {},
                            LongValue(task.timeSlice),
                            LongValue(task.waiting),
                            LongValue(task.paused)};
    for (int16_t column = 1; column <= 5; ++column) {
      ValueCell* value = column == 2 ? text.cell() : &columns[column - 1];
      if (!putCell(engine, list.cell(), row, column, value)) return {};
    }
  }
  engine.result = *list.cell();
  return {};
}

}  // namespace

int RegisterTaskBuiltins(Engine& engine) {
  int ok = 1;
  ok &= RegisterBuiltin(engine, Routine<&taskAdd>, "TASKADD", "ICC");
  ok &= RegisterBuiltin(engine, Routine<&taskAdd>, "SPAWN", "ICC");
  ok &= RegisterBuiltin(engine, Routine<&taskKill>, "TASKKILL", "IL");
  ok &= RegisterBuiltin(engine, taskList, "TASKLIST", "*");
  return ok;
}

}  // namespace script
