#include "base/fiber.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

using namespace base;

namespace {

struct Ring {
  Fiber main;
  std::vector<std::unique_ptr<Fiber>> fibers;
  std::vector<std::string> transcript;
  size_t finished = 0;
};

struct Worker {
  Ring* ring;
  size_t index;
};

// Each worker logs three steps, handing the processor to the next fiber (or back to the
// thread's stack after the last) between steps, and exits after the third.
void workerEntry(void* argument) {
  auto* worker = static_cast<Worker*>(argument);
  Ring& ring = *worker->ring;
  const std::string name = "w" + std::to_string(worker->index);  // heap memory on the fiber's stack
  for (int step = 0; step < 3; ++step) {
    ring.transcript.push_back(name + ":" + std::to_string(step));
    const bool last = step == 2;
    if (last) ++ring.finished;
    Fiber& next = worker->index + 1 < ring.fibers.size() ? *ring.fibers[worker->index + 1] : ring.main;
    switchFiber(*ring.fibers[worker->index], next, last ? FiberLeave::Exit : FiberLeave::Suspend);
  }
}

TEST(Fiber, FibersInterleaveInSwitchOrderAndExitCleanly) {
  Ring ring;
  std::vector<Worker> workers{{&ring, 0}, {&ring, 1}, {&ring, 2}};
  for (Worker& worker : workers) {
    ring.fibers.push_back(Fiber::create(workerEntry, &worker));
    ASSERT_NE(ring.fibers.back(), nullptr);
  }
  for (int round = 0; round < 3; ++round) {
    ring.transcript.push_back("main");
    switchFiber(ring.main, *ring.fibers[0]);
  }
  EXPECT_EQ(ring.finished, 3u);
  EXPECT_EQ(ring.transcript, (std::vector<std::string>{"main", "w0:0", "w1:0", "w2:0", "main", "w0:1", "w1:1",
                                                       "w2:1", "main", "w0:2", "w1:2", "w2:2"}));
  ring.fibers.clear();  // exited stacks are unmapped from the thread's own stack
}

TEST(Fiber, StackSizeIsRoundedToPagesWithAFloor) {
  auto noop = [](void*) {};
  struct Case {
    size_t asked;
    size_t atLeast;
  };
  for (const Case& c : {Case{0, kMinFiberStackSize}, Case{kMinFiberStackSize + 1, kMinFiberStackSize + 1},
                        Case{kDefaultFiberStackSize, kDefaultFiberStackSize}}) {
    auto fiber = Fiber::create(noop, nullptr, c.asked);
    ASSERT_NE(fiber, nullptr);
    EXPECT_GE(fiber->stackSize(), c.atLeast);
    EXPECT_EQ(fiber->stackSize() % 4096, 0u);
  }
  EXPECT_EQ(Fiber().stackSize(), 0u);
}

struct Overflow {
  Fiber main;
  std::unique_ptr<Fiber> fiber;
};

int recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  return depth > 1000000 ? frame[0] : recurse(depth + 1) + frame[0];
}

TEST(FiberDeathTest, OverflowFaultsOnTheGuardPage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A fault (SIGSEGV, or the sanitizer's report of it) ends the process; a fiber that
  // wrote past its stack undetected would exit normally with status 0.
  EXPECT_EXIT(
      {
        Overflow overflow;
        overflow.fiber = Fiber::create(
            [](void*) {
              (void)recurse(0);
              std::exit(0);
            },
            nullptr, kMinFiberStackSize);
        switchFiber(overflow.main, *overflow.fiber);
      },
      [](int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); }, "");
}

}  // namespace
