// Script tasks and their scheduler: up to 20 cooperative tasks on the program's one thread.
// Task 0 "(SYSTEM)" runs the program body on the thread's own stack; every other task runs on
// a fiber of its own and gives up the processor only in SwitchTask (at line markers, backward
// jumps and in built-ins that wait). The rotation rules act on the task records in the table.
//
// A task's life (the function that makes each transition):
//   created   -> runnable    the creator's next SwitchTask takes it into the rotation
//   runnable  -> paused      PauseScriptTask;  paused -> runnable: ResumeScriptTask
//   any       -> flagged     EndCurrentTask (its code returned), TASKKILL
//   flagged   -> unwinding   SwitchTask, when the rotation reaches a task stopped mid-run:
//                            it is resumed once, every waiting call returns 0
//   flagged   -> removed     SwitchTask, when the rotation reaches a task that is not running
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/fiber.h"
#include "dosapi/dos.h"
#include "script/db/workareas.h"
#include "script/engine.h"

namespace script {

inline constexpr int kMaxTasks = 20;
// Script ids (what TASKLIST shows and TASKKILL takes) are task ids plus this; smaller
// numbers name Windows tasks.
inline constexpr uint32_t kScriptIdBase = 0x10000;
inline constexpr int32_t kInitialTimeSlice = 5;
// Codes the task-end hook receives.
inline constexpr uint16_t kTaskEnded = 5;
inline constexpr uint16_t kTaskEndedAfterError = 7;

enum class TaskKind : uint8_t { System = 1, Unit = 2, Expression = 3 };
enum class TaskCode : uint8_t { None, Source, Image, Text, Expression };
enum class FiberState : uint8_t { NotStarted, Started, Finished };

// A task's work areas (script/db): selected at every switch into the task, closed when it
// ends.
using db::WorkAreaSet;

struct TaskContext {
  std::string name;
  TaskRoots roots;  // value stack, depth, saved result and switch value while suspended
  std::unique_ptr<ValueCell[]> valueStack;
  uint16_t callDepth = 0;
  int32_t timeSlice = kInitialTimeSlice;  // reported, never read by the scheduler
  uint32_t id = 0;
  uint32_t owner = 0;      // owner of what the task defines now: its id, or a compile owner
  uint32_t codeOwner = 0;  // owner of the code it runs (Engine::codeOwner)
  // Position at the last line marker passed, and the status of the last statement.
  const char* lastModule = nullptr;
  uint16_t markerOffset = 0;
  const std::byte* lastCode = nullptr;
  uint16_t line = 0;
  uint16_t lastStatus = 0;
  uint16_t errorCode = 0;  // the task's last script error and its line
  uint16_t errorLine = 0;
  TaskCode codeKind = TaskCode::None;
  std::string code;                 // source or expression text, "(NO EXPR)" for task 0
  std::vector<std::byte> image;     // a compiled image (TaskCode::Image)
  std::vector<std::byte> compiled;  // the ExprCode of an expression task
  uint8_t waiting = 0;              // SwitchTask returns at once while set (unless flagged)
  uint8_t terminate = 0;
  TaskKind kind = TaskKind::Unit;
  uint8_t paused = 0;
  dos::DosContext dos;    // current drive and directories of the task
  bool dosTaken = false;  // the context was taken over from the one current at the first turn
  WorkAreaSet workAreas;
  std::unique_ptr<base::Fiber> fiber;  // null for task 0
  FiberState fiberState = FiberState::NotStarted;
  bool unwinding = false;  // resumed only to end: every switch answers 0
};

// Stack of every task but task 0 (at least base::kMinFiberStackSize). Takes effect for
// tasks created afterwards.
void SetTaskStackSize(size_t bytes);
[[nodiscard]] size_t TaskStackSize();

// Creates task 0 on the calling stack, installs the switch point and the storage lock-wait
// yield hook, calls body(argument), then switches until every other task has ended (tasks
// left paused are flagged to end once nothing else can run) and tears task 0 down. 1, or 0
// (error 1, body not run) when task 0 cannot be created. Not re-entrant.
int RunSystemTask(Engine& engine, void (*body)(Engine& engine, void* argument), void* argument);

// Creating tasks (they run from the creator's next switch). Each returns the task id (never
// 0), or 0 with error 51 (20 tasks exist) or 1 (no memory). The text or image is the task's.
uint32_t StartSourceTask(Engine& engine, std::string name, std::string text);
uint32_t StartImageTask(Engine& engine, std::string name, std::vector<std::byte> image);
uint32_t StartTextTask(Engine& engine, std::string name, std::string text);
uint32_t StartExpressionTask(Engine& engine, std::string name, std::string expression);

// Gives every other runnable task its turn in rotation order; returns when the caller is
// resumed: 1, or 0 when the caller is ending (it must return without running a statement).
int SwitchTask(Engine& engine);
// Ends the running task (not task 0): the hook, the terminate flag, then a switch. 0.
int EndCurrentTask(Engine& engine);

// Pause, resume and time slice by script id, over tasks 1..19. 1 / 0 when no task matched;
// SetTaskTimeSlice returns the previous value (0 when none matched).
int PauseScriptTask(uint32_t scriptId);
int ResumeScriptTask(uint32_t scriptId);
int32_t SetTaskTimeSlice(uint32_t scriptId, int32_t value);
// Flags the script task `scriptId` to end (the hook gets code 5); numbers that name no
// script task (Windows task handles among them) are refused. A task that kills itself does
// not run on. 1 when a task was flagged.
int KillScriptTask(Engine& engine, uint32_t scriptId);

// A program (Windows task) with a visible window: its task handle and the title of its last
// visible window with a title, else its module name. The shell installs the lister that
// TASKLIST asks for the rows after the script tasks; without one there are none.
struct ProgramTaskRow {
  uint16_t handle = 0;
  std::string text;
};
using ProgramTaskLister = std::vector<ProgramTaskRow> (*)();
void SetProgramTaskLister(ProgramTaskLister lister);
[[nodiscard]] ProgramTaskLister GetProgramTaskLister();

using TaskEndHook = void (*)(uint32_t scriptId, uint16_t endCode);
void SetTaskEndHook(TaskEndHook hook);
// Called whenever the rotation takes in or removes tasks (the task manager refreshes on it).
void SetTaskListHook(void (*hook)());
// The next id from the task counter (compile owners take theirs from it as well).
uint32_t NewTaskId();

// The table: count, the running index (-1 when no scheduler runs), and records by index.
[[nodiscard]] int TaskCount();
[[nodiscard]] int CurrentTaskIndex();
[[nodiscard]] TaskContext* TaskAt(int index);
// The running task's record (null when no scheduler runs), its DOS context and work areas:
// what built-ins use for "the current task's".
[[nodiscard]] TaskContext* CurrentTask();
[[nodiscard]] dos::DosContext& CurrentTaskDos();
[[nodiscard]] WorkAreaSet* CurrentTaskWorkAreas();

}  // namespace script
