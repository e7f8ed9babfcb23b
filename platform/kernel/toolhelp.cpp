// The task list (TOOLHELP): the shell's own task and the pseudo tasks of started programs,
// with start and exit notices to the registered callbacks. Everything runs on the program's
// thread: the launcher ends a pseudo task from the message loop when its child has exited.
#include <algorithm>
#include <cstring>

#include "base/handles.h"
#include "win16/kernel.h"
#include "win16/user.h"

using namespace w16;

namespace {

struct Task {
  HTASK handle;
  kernel::PseudoTask info;
};

struct Notify {
  HTASK owner;
  LPFNNOTIFYCALLBACK callback = nullptr;
};

struct TaskList {
  std::vector<Task> tasks;  // pseudo tasks in creation order; the shell's task comes first
  std::vector<Notify> notify;
};

TaskList& list() {
  static TaskList l;
  return l;
}

void notifyAll(WORD id, DWORD data) {
  std::vector<Notify> copy = list().notify;  // a callback may unregister itself
  for (const Notify& n : copy) n.callback(id, data);
}

void fill(TASKENTRY* e, HTASK task, const std::string& module, HTASK next) {
  e->hTask = task;
  e->hTaskParent = HTASK();
  e->hInst = HINSTANCE(task.value);
  e->hModule = HMODULE(task.value);
  std::memset(e->szModule, 0, sizeof e->szModule);
  std::memcpy(e->szModule, module.data(), std::min(module.size(), sizeof e->szModule - 1));
  e->hNext = next;
}

// The task after `task` in the list, or null at the end.
HTASK nextOf(HTASK task) {
  const auto& tasks = list().tasks;
  if (task == w16x::kShellTask) return tasks.empty() ? HTASK() : tasks.front().handle;
  for (size_t i = 0; i + 1 < tasks.size(); ++i)
    if (tasks[i].handle == task) return tasks[i + 1].handle;
  return HTASK();
}

const Task* find(HTASK task) {
  for (const Task& t : list().tasks)
    if (t.handle == task) return &t;
  return nullptr;
}

bool fillFor(TASKENTRY* e, HTASK task) {
  if (task == w16x::kShellTask) {
    fill(e, task, "CORVA", nextOf(task));
    return true;
  }
  const Task* t = find(task);
  if (!t) return false;
  fill(e, task, t->info.module, nextOf(task));
  return true;
}

}  // namespace

namespace kernel {

HTASK createPseudoTask(const PseudoTask& task) {
  static int marker;
  uint16_t value = base::handleAllocate(base::HandleKind::Task, &marker);
  if (value == w16x::kShellTask.value) {  // never the shell's own number
    uint16_t other = base::handleAllocate(base::HandleKind::Task, &marker);
    base::handleFree(value);
    value = other;
  }
  if (!value) return HTASK();
  list().tasks.push_back(Task{HTASK(value), task});
  notifyAll(NFY_STARTTASK, value);
  return HTASK(value);
}

void endPseudoTask(HTASK task, int exitCode) {
  auto& tasks = list().tasks;
  auto it = std::find_if(tasks.begin(), tasks.end(), [&](const Task& t) { return t.handle == task; });
  if (it == tasks.end()) return;
  notifyAll(NFY_EXITTASK, DWORD(exitCode & 0xFF));
  tasks.erase(it);
  auto& notify = list().notify;
  notify.erase(std::remove_if(notify.begin(), notify.end(), [&](const Notify& n) { return n.owner == task; }),
               notify.end());
  base::handleFree(task.value);
}

bool isDosTask(HTASK task) {
  const Task* t = find(task);
  return t && t->info.dosProgram;
}

}  // namespace kernel

namespace w16 {

HTASK GetCurrentTask() {
  return w16x::kShellTask;
}

BOOL IsTask(HTASK task) {
  return task == w16x::kShellTask || find(task) ? TRUE : FALSE;
}

BOOL TaskFirst(TASKENTRY* entry) {
  if (!entry || entry->dwSize < sizeof(TASKENTRY)) return FALSE;
  return fillFor(entry, w16x::kShellTask) ? TRUE : FALSE;
}

BOOL TaskNext(TASKENTRY* entry) {
  if (!entry || entry->dwSize < sizeof(TASKENTRY) || !entry->hNext) return FALSE;
  return fillFor(entry, entry->hNext) ? TRUE : FALSE;
}

BOOL NotifyRegister(HTASK task, LPFNNOTIFYCALLBACK callback, WORD) {
  if (!callback) return FALSE;
  if (!task) task = GetCurrentTask();
  for (const Notify& n : list().notify)
    if (n.owner == task) return FALSE;  // one callback per task
  list().notify.push_back(Notify{task, callback});
  return TRUE;
}

BOOL NotifyUnRegister(HTASK task) {
  if (!task) task = GetCurrentTask();
  auto& notify = list().notify;
  auto it = std::find_if(notify.begin(), notify.end(), [&](const Notify& n) { return n.owner == task; });
  if (it == notify.end()) return FALSE;
  notify.erase(it);
  return TRUE;
}

}  // namespace w16
