// Scheduler tests: interleaving transcripts of tasks that print on every line, the order in
// which created tasks join the rotation, pause, resume and kill (also of a task waiting in a
// built-in), the 20-task limit, the collector while a task waits, a lock wait that runs the
// other tasks, and per-task current directories.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "funcky/funcky.h"
#include "script/builtins/array.h"
#include "script/builtins/memory.h"
#include "script/builtins/output.h"
#include "script/builtins/tasks.h"
#include "script/objmem.h"
#include "script/registry.h"
#include "script/tasks/tasks.h"
#include "script/units.h"
#include "script/vm/exec.h"
#include "script/vm/run.h"
#include "storage/lock.h"
#include "testsupport/testsupport.h"

namespace script {
namespace {

std::string* transcript = nullptr;
std::vector<std::string>* endings = nullptr;
int unwoundWaits = 0;

void collect(void* context, std::string_view text) {
  static_cast<std::string*>(context)->append(text);
}

// WAIT(n): gives n turns away from inside a built-in, holding a grip and heap memory as a
// native frame would; -1 when the task was ended while it waited.
int16_t waitTurns(Engine& engine, int16_t turns) {
  GripGuard held(engine, LongValue(7));
  std::string heap(100, 'x');
  for (int16_t i = 0; i < turns; ++i) {
    if (!SwitchTask(engine)) {
      ++unwoundWaits;
      return -1;
    }
  }
  return static_cast<int16_t>(heap.size() > 0 ? turns : 0);
}

// HOLD(s, n): keeps a string in a grip across n turns and returns it.
char* holdText(Engine& engine, const char* text, int16_t turns) {
  GripGuard held(engine);
  char* copy = DupObjectString(engine, text);
  if (!held.ok() || copy == nullptr) return nullptr;
  ValueCell cell;
  cell.type = kTypeString;
  cell.length = static_cast<uint16_t>(std::strlen(copy));
  cell.payload.text = copy;
  *held.cell() = cell;
  for (int16_t i = 0; i < turns; ++i)
    if (!SwitchTask(engine)) return nullptr;
  return ::strdup(held.cell()->payload.text);
}

class TaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitEngine(engine), 1);
    ASSERT_EQ(RegisterOutputBuiltins(engine, collect, &out), 1);
    ASSERT_EQ(RegisterTaskBuiltins(engine), 1);
    ASSERT_EQ(RegisterObjectMemoryBuiltins(engine), 1);
    ASSERT_EQ(RegisterArrayBuiltins(engine), 1);
    ASSERT_EQ(RegisterBuiltin(engine, Routine<&waitTurns>, "WAIT", "II"), 1);
    ASSERT_EQ(RegisterBuiltin(engine, Routine<&holdText>, "HOLD", "CCI"), 1);
    transcript = &out;
    unwoundWaits = 0;
  }
  void TearDown() override {
    SetTaskEndHook(nullptr);
    FreeScriptUnits(engine);
    FreeEngine(engine);
    transcript = nullptr;
  }
  // Runs `body` as task 0; RunSystemTask then drives the rotation until all tasks ended.
  void runSystem(std::function<void(Engine&)> body) {
    body_ = std::move(body);
    ASSERT_EQ(RunSystemTask(
                  engine, [](Engine& e, void* self) { static_cast<TaskTest*>(self)->body_(e); }, this),
              1);
    EXPECT_EQ(TaskCount(), 0);
  }
  // Task 0 writes '0' and gives one turn to the others, `turns` times.
  static void idle(Engine& engine, int turns) {
    for (int i = 0; i < turns; ++i) {
      transcript->append("0");
      ASSERT_EQ(SwitchTask(engine), 1);
    }
  }
  static std::string printer(const char* name, int lines) {
    std::string text;
    for (int i = 1; i <= lines; ++i) text += std::string("PRINT('") + name + std::to_string(i) + "')\n";
    return text;
  }

  Engine engine;
  std::string out;
  std::function<void(Engine&)> body_;
};

TEST_F(TaskTest, ThreeTasksPrintOneLinePerTurnInIndexOrder) {
  runSystem([](Engine& e) {
    for (const char* name : {"A", "B", "C"}) ASSERT_NE(StartSourceTask(e, name, printer(name, 3)), 0u);
    idle(e, 6);
  });
  // The first turn takes each task to its first line marker; each later turn runs one line.
  EXPECT_EQ(out, "00A1B1C10A2B2C20A3B3C300");
}

TEST_F(TaskTest, IdsAndScriptIds) {
  runSystem([](Engine& e) {
    EXPECT_EQ(TaskAt(0)->id, 0u);
    EXPECT_EQ(TaskAt(0)->name, "(SYSTEM)");
    EXPECT_EQ(StartSourceTask(e, "A", "x = 1"), 1u);
    EXPECT_EQ(StartExpressionTask(e, "B", "1"), 2u);
    EXPECT_EQ(TaskAt(1)->id + kScriptIdBase, 65537u);
    EXPECT_EQ(NewTaskId(), 3u);            // compile owners share the counter
    EXPECT_EQ(PauseScriptTask(65536), 0);  // task 0 is never paused
    EXPECT_EQ(TaskAt(0)->paused, 0);
  });
}

// A task made by a running task joins at its creator's next switch: at once when the creator
// holds the last record, else after the records between them.
TEST_F(TaskTest, CreatedTasksJoinTheRotationAtTheCreatorsNextSwitch) {
  runSystem([](Engine& e) {
    ASSERT_NE(StartSourceTask(e, "A", "PRINT('a1')\nTASKADD('X', \"PRINT('x')\")\nPRINT('a2')\nPRINT('a3')"),
              0u);
    ASSERT_NE(StartSourceTask(
                  e, "B", "PRINT('b1')\nPRINT('b2')\nPRINT('b3')\nTASKADD('Y', \"PRINT('y')\")\nPRINT('b4')"),
              0u);
    idle(e, 6);
  });
  // X (made by A, with B between) runs after B; Y (made by B, the last record) at once.
  // Removing X, the last record, restarts the rotation past task 0: A runs a3 at once.
  EXPECT_EQ(out, "00a1b10b2x0a2b3a3y0b40");
}

// Task 0 alone skips its switch points; a task it makes in the middle of a loop still joins
// at its next one, and once that task has ended task 0 runs alone again.
TEST_F(TaskTest, TaskMadeByTaskZeroAloneJoinsAtItsNextSwitch) {
  runSystem([](Engine& e) {
    std::string text =
        "FOR (i = 1; i <= 5; i++)\n"
        "  PRINT(i)\n"
        "  IF (i == 2)\n"
        "    TASKADD('X', \"PRINT('x')\")\n"
        "  END\n"
        "END\n";
    EXPECT_EQ(CompileAndRunMain(e, "T0", text.data()), 1);
    EXPECT_EQ(TaskCount(), 1);
  });
  EXPECT_EQ(out, "12x345");
}

TEST_F(TaskTest, BlankExpressionTaskEndsAtItsFirstTurn) {
  runSystem([](Engine& e) {
    ASSERT_NE(StartExpressionTask(e, "E", "   "), 0u);
    idle(e, 1);
    EXPECT_EQ(TaskAt(1)->terminate, 1);
    idle(e, 1);
    EXPECT_EQ(TaskCount(), 1);
  });
}

TEST_F(TaskTest, PauseAndResumeActOnTheNextTurn) {
  runSystem([](Engine& e) {
    ASSERT_NE(StartSourceTask(e, "A", printer("A", 3)), 0u);
    ASSERT_NE(StartSourceTask(e, "B", printer("B", 3)), 0u);
    idle(e, 2);
    EXPECT_EQ(PauseScriptTask(65537), 1);
    idle(e, 2);
    EXPECT_EQ(ResumeScriptTask(65537), 1);
    EXPECT_EQ(SetTaskTimeSlice(65538, 9), kInitialTimeSlice);
    EXPECT_EQ(SetTaskTimeSlice(65538, 3), 9);
    EXPECT_EQ(PauseScriptTask(99999), 0);
    idle(e, 3);
  });
  EXPECT_EQ(out, "00A1B10B20B30A2A300");
}

struct KillCase {
  const char* name;
  const char* victim;  // task 1
  const char* killer;  // task 2
  const char* expected;
  int unwound;  // waits that returned because the task ended
};

const KillCase kKills[] = {
    // TASKKILL takes the script id; the plain id (what TASKADD returns) names no task.
    {"by_script_id", "PRINT('v1')\nPRINT('v2')\nPRINT('v3')", "TASKKILL(65537)\nPRINT('k')", "00v100k", 0},
    {"plain_id_is_refused", "PRINT('v1')\nPRINT('v2')", "TASKKILL(1)\nPRINT('k')", "00v10v2k0", 0},
    {"self_kill_runs_no_further_statement", "PRINT('v1')\nTASKKILL(65537) + PRINT('rest')\nPRINT('v2')",
     "PRINT('k')", "00v1k00", 0},
    {"kill_while_waiting_in_a_built_in", "PRINT('v1')\nWAIT(100) + PRINT('rest')\nPRINT('v2')",
     "x = 1\nTASKKILL(65537)", "00v100", 1},
};

class KillTest : public TaskTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KillTest, KilledTaskRunsNoFurtherStatement) {
  const KillCase& c = GetParam();
  std::vector<std::string> ended;
  endings = &ended;
  SetTaskEndHook([](uint32_t id, uint16_t code) {
    endings->push_back(std::to_string(id) + ":" + std::to_string(code));
  });
  runSystem([&](Engine& e) {
    ASSERT_EQ(StartSourceTask(e, "V", c.victim), 1u);
    ASSERT_EQ(StartSourceTask(e, "K", c.killer), 2u);
    idle(e, 4);
  });
  EXPECT_EQ(out, c.expected);
  EXPECT_EQ(unwoundWaits, c.unwound);
  // The hook hears of each task once, killed or not.
  EXPECT_EQ(std::count(ended.begin(), ended.end(), "65537:5"), 1);
  EXPECT_EQ(std::count(ended.begin(), ended.end(), "65538:5"), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, KillTest, ::testing::ValuesIn(kKills),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TaskTest, TwentyTasksAtMost) {
  runSystem([](Engine& e) {
    for (int i = 1; i < kMaxTasks; ++i) ASSERT_NE(StartExpressionTask(e, "T", "1"), 0u) << i;
    ClearScriptError(e);
    EXPECT_EQ(StartSourceTask(e, "ONE TOO MANY", "x = 1"), 0u);
    EXPECT_EQ(e.errorCode, static_cast<uint16_t>(ScriptError::TooManyTasks));
    EXPECT_EQ(TaskCount(), kMaxTasks);
  });
}

TEST_F(TaskTest, TaskListShowsLiveScriptTasks) {
  runSystem([](Engine& e) {
    ASSERT_NE(StartSourceTask(e, "LISTER",
                              "a = TASKLIST()\nPRINT(a[1][1], a[1][2], a[2][1], a[2][2], a[2][3], a[3][2])"),
              0u);
    ASSERT_NE(StartSourceTask(e, "OTHER", "WAIT(5)"), 0u);
    ASSERT_EQ(PauseScriptTask(65538), 1);
    idle(e, 3);
    ASSERT_EQ(ResumeScriptTask(65538), 1);
  });
  EXPECT_EQ(out,
            "000"
            "65536(SYSTEM)65537LISTER5OTHER");
}

// Rows 1-3 for the script tasks (task 0 and two more), rows 4-5 for two programs.
TEST_F(TaskTest, TaskListRowsOfProgramsFollowTheScriptTasks) {
  SetProgramTaskLister([] {
    return std::vector<ProgramTaskRow>{{0x1234, "Notepad - README.TXT"}, {0x2345, "CLOCK"}};
  });
  runSystem([](Engine& e) {
    ASSERT_NE(
        StartSourceTask(e, "LISTER",
                        "a = TASKLIST()\ns = ''\nFOR (i = 1; i <= 5; i++)\n"
                        "s = s + a[i][1] + ' ' + a[i][2] + ' ' + a[i][3] + '|'\nEND\nPRINT(s, AMAXI(a))"),
        0u);
    ASSERT_NE(StartSourceTask(e, "OTHER", "WAIT(30)"), 0u);
    while (TaskCount() > 1) idle(e, 1);
  });
  SetProgramTaskLister(nullptr);
  EXPECT_NE(
      out.find("65536 (SYSTEM) 5|65537 LISTER 5|65538 OTHER 5|4660 Notepad - README.TXT 1|9029 CLOCK 1|5"),
      std::string::npos)
      << out;
}

TEST_F(TaskTest, CollectionInOneTaskKeepsTheValuesOfATaskWaitingInABuiltIn) {
  engine.memory.collectOnEveryAllocation = true;
  runSystem([](Engine& e) {
    ASSERT_NE(StartSourceTask(e, "W", "s = 'abc' + 'def'\nt = HOLD(s + '!', 4)\nPRINT(s, t)"), 0u);
    ASSERT_NE(StartSourceTask(e, "G", "FOR (i = 0; i < 6; i++)\nq = 'junk' + i\nOMCOLLECT()\nEND"), 0u);
    idle(e, 12);
  });
  EXPECT_NE(out.find("abcdefabcdef!"), std::string::npos) << out;
  EXPECT_EQ(CheckObjectMemory(engine), 1);
}

TEST_F(TaskTest, ErrorOfATaskIsItsLastStatusAndEndCodeSeven) {
  std::vector<std::string> ended;
  endings = &ended;
  SetTaskEndHook([](uint32_t id, uint16_t code) {
    endings->push_back(std::to_string(id) + ":" + std::to_string(code));
  });
  runSystem([](Engine& e) {
    ASSERT_NE(StartSourceTask(e, "BAD", "x = 1 / 0"), 0u);
    ASSERT_NE(StartSourceTask(e, "GOOD", "x = 1"), 0u);
    idle(e, 3);
  });
  EXPECT_EQ(ended, (std::vector<std::string>{"65537:7", "65538:5"}));
}

TEST_F(TaskTest, ShutDownEndsTasksLeftPaused) {
  runSystem([](Engine& e) {
    ASSERT_NE(StartSourceTask(e, "P", "WAIT(1000)\nPRINT('never')"), 0u);
    idle(e, 2);
    ASSERT_EQ(PauseScriptTask(65537), 1);
  });
  EXPECT_EQ(out, "00");
  EXPECT_EQ(unwoundWaits, 1);
}

TEST_F(TaskTest, EachTaskKeepsItsOwnCurrentDirectory) {
  runSystem([](Engine& e) {
    dos::currentContext().currentDirs[2] = "START";
    ASSERT_NE(StartSourceTask(e, "A", "WAIT(3)"), 0u);
    idle(e, 1);
    // The task took the directory current at its first turn; changing it leaves task 0's.
    ASSERT_EQ(TaskAt(1)->dos.currentDirs[2], "START");
    TaskAt(1)->dos.currentDirs[2] = "OTHER";
    idle(e, 1);
    EXPECT_EQ(CurrentTaskDos().currentDirs[2], "START");
    EXPECT_EQ(&CurrentTaskDos(), &TaskAt(0)->dos);
  });
}

// A writer section held by another handle makes a task wait; the wait runs the other tasks,
// one of which leaves the section.
int lockHolder = -1;
int lockWaiter = -1;
uint32_t holderSlot = 0;
uint32_t waiterSlot = 0;

int16_t enterWaiting(Engine&) {
  const int entered = storage::enterWriter(lockWaiter, waiterSlot);
  transcript->append(entered ? "[in]" : "[gave up]");
  if (entered) (void)storage::leaveWriter(lockWaiter, waiterSlot);
  return static_cast<int16_t>(entered);
}
int16_t leaveHeld(Engine&) {
  transcript->append("[leave]");
  return static_cast<int16_t>(storage::leaveWriter(lockHolder, holderSlot));
}

TEST_F(TaskTest, LockWaitRunsTheOtherTasks) {
  testsupport::TempDrive drive;
  const std::string path = drive.path("DATA.DB");
  const int created = funcky::fileCreate(path.c_str(), 0);
  ASSERT_GE(created, 0);
  ASSERT_EQ(funcky::fileClose(created), 1);
  lockHolder = funcky::fileOpen(path.c_str(), funcky::kOpenReadWriteDenyNone);
  lockWaiter = funcky::fileOpen(path.c_str(), funcky::kOpenReadWriteDenyNone);
  holderSlot = storage::takeSessionSlot(lockHolder);
  waiterSlot = storage::takeSessionSlot(lockWaiter);
  ASSERT_NE(holderSlot, 0u);
  ASSERT_EQ(storage::enterWriter(lockHolder, holderSlot), 1);
  ASSERT_EQ(RegisterBuiltin(engine, Routine<&enterWaiting>, "ENTERWAITING", "I"), 1);
  ASSERT_EQ(RegisterBuiltin(engine, Routine<&leaveHeld>, "LEAVEHELD", "I"), 1);
  runSystem([](Engine& e) {
    ASSERT_NE(StartSourceTask(e, "WAITER", "ENTERWAITING()"), 0u);
    ASSERT_NE(StartSourceTask(e, "OTHER", "PRINT('o1')\nPRINT('o2')\nLEAVEHELD()"), 0u);
    idle(e, 1);
  });
  EXPECT_EQ(out, "0o1o2[leave][in]");
  // A task killed while it waits for the lock stops waiting (with no wait limit at all, a
  // wait that did not stop would never end).
  const auto savedLimit = storage::lockWaitLimit();
  storage::setLockWaitLimit(std::chrono::milliseconds::max());
  ASSERT_EQ(storage::enterWriter(lockHolder, holderSlot), 1);
  out.clear();
  runSystem([](Engine& e) {
    ASSERT_NE(StartSourceTask(e, "WAITER", "ENTERWAITING()\nPRINT('after')"), 0u);
    ASSERT_NE(StartSourceTask(e, "KILLER", "PRINT('k1')\nTASKKILL(65537)"), 0u);
    idle(e, 1);
  });
  EXPECT_EQ(out, "0k1[gave up]");
  storage::setLockWaitLimit(savedLimit);
  (void)storage::leaveWriter(lockHolder, holderSlot);
  (void)storage::releaseSessionSlot(lockHolder, holderSlot);
  (void)storage::releaseSessionSlot(lockWaiter, waiterSlot);
  (void)funcky::fileClose(lockHolder);
  (void)funcky::fileClose(lockWaiter);
}

}  // namespace
}  // namespace script

namespace script {
namespace {

uint16_t failedCode = 0;

// A code block kept in a GLOBAL names the unit F of its task by slot; once that task has
// ended, a later task's own F takes the slot. Calling the block must not reach it.
TEST_F(TaskTest, BlockThatOutlivedItsTaskNeverCallsAnotherTasksUnit) {
  failedCode = 0;
  SetTaskEndHook([](uint32_t, uint16_t code) {
    if (code == kTaskEndedAfterError) failedCode = CurrentTask() ? CurrentTask()->errorCode : 0;
  });
  runSystem([](Engine& e) {
    ASSERT_EQ(
        StartSourceTask(e, "A", "GLOBAL keep\nkeep = {|| f()}\nPRINT((keep)())\nFUNCTION f\nRETURN 'a'\nEND"),
        1u);
    idle(e, 1);
    const uint16_t slotOfA = FindOwnUnit(e, "F", 1);
    ASSERT_NE(slotOfA, 0);
    while (TaskCount() > 1) idle(e, 1);
    ASSERT_EQ(
        StartSourceTask(e, "B", "GLOBAL keep\nPRINT(f())\nPRINT((keep)())\nFUNCTION f\nRETURN 'b'\nEND"), 2u);
    idle(e, 1);
    ASSERT_EQ(FindOwnUnit(e, "F", 2), slotOfA);  // the slot was reused
    while (TaskCount() > 1) idle(e, 1);
  });
  std::erase(out, '0');
  EXPECT_EQ(out, "ab");
  EXPECT_EQ(failedCode, static_cast<uint16_t>(ScriptError::UnknownFunction));
}

}  // namespace
}  // namespace script
