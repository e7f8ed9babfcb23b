// The task table and the scheduler: creating tasks, the rotation of SwitchTask with its
// pause, end and removal rules, the fibers the tasks run on, and the registers of the
// engine that each switch saves into the outgoing record and loads from the incoming one.
//
// Invariants (checked by the tests through the accessors):
//  1. Live records occupy indexes 0 .. count-1; record 0 is task 0 and is never flagged,
//     paused or removed before RunSystemTask ends.
//  2. The scheduler's count never exceeds the task count; new records join it at a switch.
//  3. Every record but the running one is in engine.suspendedTasks (the collector's roots).
//  4. A fiber is freed only when it is not running: a task that ends on its own stack parks
//     its fiber, and whoever runs next frees it.
#include <array>
#include <new>

#include "script/compiler/expr.h"
#include "script/image/image.h"
#include "script/tasks/tasks.h"
#include "script/units.h"
#include "script/vm/exec.h"
#include "script/vm/run.h"
#include "script/vm/vm.h"
#include "storage/lock.h"

namespace script {
namespace {

struct Scheduler {
  Engine* engine = nullptr;
  std::array<std::unique_ptr<TaskContext>, kMaxTasks> tasks;
  int16_t count = 0;
  int16_t schedulerCount = 0;
  int16_t current = -1;
  base::Fiber mainFiber;               // the thread's own stack: task 0
  std::unique_ptr<base::Fiber> dying;  // the stack of a task that ended on it
};

Scheduler* active = nullptr;
uint32_t nextTaskId = 0;
size_t stackSize = base::kDefaultFiberStackSize;
TaskEndHook endHook = nullptr;
ProgramTaskLister programLister = nullptr;
void (*listHook)() = nullptr;

void notifyList() {
  if (listHook) listHook();
}

int switchHook(Engine& engine);

// Task 0 alone and known to the task list: a switch point would come straight back (task 0
// is never ended), so the executor is given no hook to call and skips it. Called whenever
// the count of tasks or of tasks known to the list changes.
void updateSwitchHook(Scheduler& s) {
  s.engine->switchTask = s.count == 1 && s.schedulerCount == 1 ? nullptr : switchHook;
}

int16_t advance(const Scheduler& s, int16_t index) {
  return static_cast<int16_t>(index + 1 >= s.schedulerCount ? 0 : index + 1);
}

void callEndHook(const TaskContext& task, uint16_t code) {
  if (endHook) endHook(task.id + kScriptIdBase, code);
}

void saveRegisters(Engine& engine, TaskContext& task) {
  task.roots.depth = engine.depth;
  task.roots.savedResult = engine.result;
  task.roots.savedSwitch = engine.switchValue;
  task.callDepth = engine.callDepth;
  task.owner = engine.runningTaskId;
  task.codeOwner = engine.codeOwner;
  task.lastModule = engine.positionModule;
  task.lastCode = engine.positionCode;
  task.markerOffset = engine.positionOffset;
  task.line = engine.positionLine;
  task.lastStatus = engine.lastStatus;
  task.errorCode = engine.errorCode;
  task.errorLine = engine.errorLine;
  engine.positionModule = nullptr;
}

void restoreRegisters(Scheduler& s, int16_t index) {
  Engine& engine = *s.engine;
  TaskContext& task = *s.tasks[static_cast<size_t>(index)];
  engine.stack = task.roots.stack;
  engine.depth = task.roots.depth;
  engine.result = task.roots.savedResult;
  engine.switchValue = task.roots.savedSwitch;
  engine.callDepth = task.callDepth;
  engine.lastStatus = task.lastStatus;
  engine.errorCode = task.errorCode;
  engine.errorLine = task.errorLine;
  engine.runningTaskId = task.owner;
  engine.codeOwner = task.codeOwner;
  engine.taskEnding = task.unwinding;
  engine.positionCode = nullptr;
  // A task starts in the drive and directories current at its first turn.
  if (!task.dosTaken) {
    task.dos = dos::currentContext();
    task.dosTaken = true;
  }
  dos::setCurrentContext(&task.dos);
  (void)db::SelectWorkAreaSet(engine, &task.workAreas);
  engine.suspendedTasks.clear();
  for (int16_t i = 0; i < s.count; ++i)
    if (i != index) engine.suspendedTasks.push_back(&s.tasks[static_cast<size_t>(i)]->roots);
}

// Frees a record and closes the gap behind it. A fiber still running (the caller's own
// stack) is parked for whoever runs next.
void removeTask(Scheduler& s, int16_t index) {
  Engine& engine = *s.engine;
  std::unique_ptr<TaskContext> task = std::move(s.tasks[static_cast<size_t>(index)]);
  task->lastCode = nullptr;
  (void)ReleaseOwnerSymbols(engine, task->id);
  (void)ReleaseOwnerVariables(engine, task->id);
  db::EndWorkAreaSet(engine, task->workAreas);
  if (index == s.current) s.dying = std::move(task->fiber);
  for (int16_t i = index; i + 1 < s.count; ++i)
    s.tasks[static_cast<size_t>(i)] = std::move(s.tasks[static_cast<size_t>(i + 1)]);
  --s.count;
  --s.schedulerCount;
  if (s.current > index) --s.current;
  if (s.current == index) s.current = -1;  // the ending task: no record runs until the switch
  updateSwitchHook(s);
}

// Steps 5 and 6 of a switch: from `index` on, passes over paused tasks, removes flagged
// ones (resuming once any that is stopped mid-run, so that it unwinds), makes the task found
// current and continues it. Returns when `from` is resumed.
void rotate(Scheduler& s, int16_t index, base::Fiber& from, base::FiberLeave leave) {
  for (;;) {
    TaskContext& task = *s.tasks[static_cast<size_t>(index)];
    if (!task.terminate) {
      if (!task.paused) break;
      index = advance(s, index);
      continue;
    }
    if (task.fiberState == FiberState::Started) {
      task.unwinding = true;
      break;
    }
    removeTask(s, index);
    notifyList();
    if (index >= s.schedulerCount) index = 0;
    index = advance(s, index);
  }
  s.current = index;
  TaskContext& next = *s.tasks[static_cast<size_t>(index)];
  restoreRegisters(s, index);
  base::Fiber& to = next.fiber ? *next.fiber : s.mainFiber;
  next.fiberState = FiberState::Started;
  if (&to != &from) base::switchFiber(from, to, leave);
  s.dying.reset();
}

void runEntryRoutine(Engine& engine, TaskContext& task) {
  ClearScriptError(engine);
  switch (task.codeKind) {
    case TaskCode::Source:
    case TaskCode::Text:
      (void)CompileAndRunMain(engine, task.name.c_str(), task.code.data());
      break;
    case TaskCode::Image:
      (void)LoadCompiledImage(engine, task.image, task.name.c_str(), task.id);
      break;
    case TaskCode::Expression: {
      const char* cursor = task.code.c_str();
      while (*cursor == ' ' || *cursor == '\t') ++cursor;
      if (*cursor == '\0') break;
      CompiledExpr compiled = compileExpression(engine, cursor, AssignMode::Allowed, task.id);
      if (!compiled.ok()) break;
      task.compiled = std::move(compiled.block);
      const uint16_t base = engine.depth;
      const uint16_t locals = ExprCodeLocalCount(task.compiled.data());
      if (size_t{base} + locals > kValueStackCells) {
        SetScriptError(engine, ScriptError::OutOfMemory);
        break;
      }
      for (uint16_t i = 0; i < locals; ++i) engine.stack[engine.depth++] = ValueCell{};
      engine.codeOwner = task.id;
      (void)RunExprCode(engine, task.compiled.data(), task.compiled.size(), base);
      engine.depth = base;
      break;
    }
    case TaskCode::None:
      break;
  }
  if (engine.errorCode != 0) engine.lastStatus = engine.errorCode;
}

// Every task but task 0 starts here on its own stack and ends here: it never returns.
void taskEntry(void* argument) {
  Scheduler& s = *active;
  s.dying.reset();
  auto* task = static_cast<TaskContext*>(argument);
  Engine& engine = *s.engine;
  if (!task->unwinding) runEntryRoutine(engine, *task);
  base::Fiber* own = task->fiber.get();
  task->fiberState = FiberState::Finished;
  if (task->unwinding) {
    // The rotation is at this task: it is removed now and the rotation goes on from here.
    rotate(s, s.current, *own, base::FiberLeave::Exit);
  } else {
    // Its code returned: EndCurrentTask. The record waits, flagged, for the rotation.
    saveRegisters(engine, *task);
    if (!task->terminate) callEndHook(*task, task->lastStatus != 0 ? kTaskEndedAfterError : kTaskEnded);
    task->terminate = 1;
    if (s.count > s.schedulerCount) {
      s.schedulerCount = s.count;
      updateSwitchHook(s);
      notifyList();
    }
    rotate(s, advance(s, s.current), *own, base::FiberLeave::Exit);
  }
}

uint32_t createTask(Engine& engine, std::string name, TaskKind kind, TaskCode codeKind, std::string code,
                    std::vector<std::byte> image) {
  Scheduler* s = active;
  if (s == nullptr || s->count >= kMaxTasks) {
    SetScriptError(engine, ScriptError::TooManyTasks);
    return 0;
  }
  std::unique_ptr<TaskContext> task(new (std::nothrow) TaskContext);
  if (task) task->valueStack.reset(new (std::nothrow) ValueCell[kValueStackCells]);
  if (task && task->valueStack) task->fiber = base::Fiber::create(taskEntry, task.get(), stackSize);
  if (!task || !task->fiber) {
    SetScriptError(engine, ScriptError::OutOfMemory);
    return 0;
  }
  task->name = std::move(name);
  task->roots.stack = task->valueStack.get();
  task->kind = kind;
  task->codeKind = codeKind;
  task->code = std::move(code);
  task->image = std::move(image);
  task->id = nextTaskId++;
  task->owner = task->id;
  s->tasks[static_cast<size_t>(s->count)] = std::move(task);
  engine.suspendedTasks.push_back(&s->tasks[static_cast<size_t>(s->count)]->roots);
  ++s->count;
  updateSwitchHook(*s);
  return s->tasks[static_cast<size_t>(s->count - 1)]->id;
}

TaskContext* findScriptTask(uint32_t scriptId) {
  if (active == nullptr) return nullptr;
  for (int16_t i = 1; i < active->count; ++i) {
    TaskContext& task = *active->tasks[static_cast<size_t>(i)];
    if (task.id + kScriptIdBase == scriptId) return &task;
  }
  return nullptr;
}

// A lock wait runs the other tasks; an ending task stops waiting.
int lockYield() {
  return active == nullptr ? 1 : SwitchTask(*active->engine);
}

int switchHook(Engine& engine) {
  return SwitchTask(engine);
}

}  // namespace

void SetTaskStackSize(size_t bytes) {
  stackSize = bytes;
}
size_t TaskStackSize() {
  return stackSize;
}

int SwitchTask(Engine& engine) {
  Scheduler* s = active;
  if (s == nullptr || s->count == 0 || s->current < 0) return 1;
  TaskContext& task = *s->tasks[static_cast<size_t>(s->current)];
  if (task.unwinding) return 0;
  if (task.waiting && !task.terminate) return 1;
  // Alone and known to the task list: the rotation would come straight back here, so the
  // registers need not be saved and restored (that cost every loop twice its time).
  if (s->count == 1 && s->schedulerCount == 1 && !task.terminate) return 1;
  saveRegisters(engine, task);
  if (s->count > s->schedulerCount) {
    s->schedulerCount = s->count;
    updateSwitchHook(*s);
    notifyList();
  }
  base::Fiber& own = task.fiber ? *task.fiber : s->mainFiber;
  rotate(*s, advance(*s, s->current), own, base::FiberLeave::Suspend);
  return s->tasks[static_cast<size_t>(s->current)]->unwinding ? 0 : 1;
}

int EndCurrentTask(Engine& engine) {
  TaskContext* task = CurrentTask();
  if (task == nullptr || task->kind == TaskKind::System) return 0;
  if (!task->terminate) callEndHook(*task, engine.lastStatus != 0 ? kTaskEndedAfterError : kTaskEnded);
  task->terminate = 1;
  (void)SwitchTask(engine);
  return 0;
}

int RunSystemTask(Engine& engine, void (*body)(Engine& engine, void* argument), void* argument) {
  if (active != nullptr) return 0;
  std::unique_ptr<Scheduler> s(new (std::nothrow) Scheduler);
  std::unique_ptr<TaskContext> system(new (std::nothrow) TaskContext);
  if (system) system->valueStack.reset(new (std::nothrow) ValueCell[kValueStackCells]);
  if (!s || !system || !system->valueStack) {
    SetScriptError(engine, ScriptError::OutOfMemory);
    return 0;
  }
  nextTaskId = 0;
  s->engine = &engine;
  system->name = "(SYSTEM)";
  system->code = "(NO EXPR)";
  system->kind = TaskKind::System;
  system->roots.stack = system->valueStack.get();
  system->id = nextTaskId++;
  system->fiberState = FiberState::Started;
  dos::DosContext* const previousDos = &dos::currentContext();
  s->tasks[0] = std::move(system);
  s->count = 1;
  s->current = 0;
  active = s.get();
  engine.suspendedTasks.clear();
  engine.suspendedTasks.reserve(kMaxTasks);
  engine.stack = s->tasks[0]->roots.stack;
  engine.depth = 0;
  engine.result = NilValue();
  engine.switchValue = NilValue();
  engine.callDepth = 0;
  engine.runningTaskId = 0;
  restoreRegisters(*s, 0);
  int (*const previousSwitch)(Engine&) = engine.switchTask;
  engine.switchTask = switchHook;
  storage::setLockYieldHook(lockYield);

  body(engine, argument);

  // Tasks left only paused would keep the loop below turning for ever: they are ended.
  while (s->count > 1) {
    bool runnable = false;
    for (int16_t i = 1; i < s->count; ++i) {
      const TaskContext& task = *s->tasks[static_cast<size_t>(i)];
      runnable = runnable || task.terminate || !task.paused;
    }
    if (!runnable)
      for (int16_t i = 1; i < s->count; ++i) s->tasks[static_cast<size_t>(i)]->terminate = 1;
    (void)SwitchTask(engine);
  }

  storage::setLockYieldHook(nullptr);
  engine.switchTask = previousSwitch;
  TaskContext& system0 = *s->tasks[0];
  (void)ReleaseOwnerVariables(engine, system0.id);
  db::EndWorkAreaSet(engine, system0.workAreas);
  dos::setCurrentContext(previousDos == &system0.dos ? nullptr : previousDos);
  engine.suspendedTasks.clear();
  engine.stack = engine.ownStack.get();
  engine.depth = 0;
  engine.result = NilValue();
  engine.switchValue = NilValue();
  active = nullptr;
  return 1;
}

uint32_t StartSourceTask(Engine& engine, std::string name, std::string text) {
  return createTask(engine, std::move(name), TaskKind::Unit, TaskCode::Source, std::move(text), {});
}
uint32_t StartImageTask(Engine& engine, std::string name, std::vector<std::byte> image) {
  return createTask(engine, std::move(name), TaskKind::Unit, TaskCode::Image, {}, std::move(image));
}
uint32_t StartTextTask(Engine& engine, std::string name, std::string text) {
  return createTask(engine, std::move(name), TaskKind::Unit, TaskCode::Text, std::move(text), {});
}
uint32_t StartExpressionTask(Engine& engine, std::string name, std::string expression) {
  return createTask(engine, std::move(name), TaskKind::Expression, TaskCode::Expression,
                    std::move(expression), {});
}

int PauseScriptTask(uint32_t scriptId) {
  TaskContext* task = findScriptTask(scriptId);
  if (task == nullptr) return 0;
  task->paused = 1;
  return 1;
}
int ResumeScriptTask(uint32_t scriptId) {
  TaskContext* task = findScriptTask(scriptId);
  if (task == nullptr) return 0;
  task->paused = 0;
  return 1;
}
int32_t SetTaskTimeSlice(uint32_t scriptId, int32_t value) {
  TaskContext* task = findScriptTask(scriptId);
  if (task == nullptr) return 0;
  const int32_t previous = task->timeSlice;
  task->timeSlice = value;
  return previous;
}

int KillScriptTask(Engine& engine, uint32_t scriptId) {
  TaskContext* task = findScriptTask(scriptId);
  if (task == nullptr) return 0;
  callEndHook(*task, kTaskEnded);
  task->terminate = 1;
  if (task == CurrentTask()) (void)SwitchTask(engine);
  return 1;
}

void SetProgramTaskLister(ProgramTaskLister lister) {
  programLister = lister;
}
ProgramTaskLister GetProgramTaskLister() {
  return programLister;
}

void SetTaskEndHook(TaskEndHook hook) {
  endHook = hook;
}
void SetTaskListHook(void (*hook)()) {
  listHook = hook;
}
uint32_t NewTaskId() {
  return nextTaskId++;
}

int TaskCount() {
  return active ? active->count : 0;
}
int CurrentTaskIndex() {
  return active ? active->current : -1;
}
TaskContext* TaskAt(int index) {
  if (active == nullptr || index < 0 || index >= active->count) return nullptr;
  return active->tasks[static_cast<size_t>(index)].get();
}
TaskContext* CurrentTask() {
  return TaskAt(CurrentTaskIndex());
}
dos::DosContext& CurrentTaskDos() {
  return dos::currentContext();
}
WorkAreaSet* CurrentTaskWorkAreas() {
  TaskContext* task = CurrentTask();
  return task ? &task->workAreas : nullptr;
}

}  // namespace script
