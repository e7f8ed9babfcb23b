// Fibers: stacks of their own that one thread switches between by hand, for the script
// scheduler's tasks. Each fiber's stack is mmap'd with a guard page below it, so an overflow
// faults instead of writing over other memory; under AddressSanitizer every switch is
// announced to the sanitizer. On x86-64 a switch saves the callee-saved registers and the
// floating-point control words itself (no system call); elsewhere it is ucontext's.
// Single-threaded: no state is kept per thread or per stack.
#pragma once

#include <ucontext.h>

#include <cstddef>
#include <memory>

namespace base {

inline constexpr size_t kDefaultFiberStackSize = 256 * 1024;
// Below this a stack cannot even hold the switch and a sanitizer report.
inline constexpr size_t kMinFiberStackSize = 16 * 1024;

// What the fiber that switches away does next.
enum class FiberLeave {
  Suspend,  // it is resumed later by a switch back to it
  Exit,     // it never runs again: its stack may be freed once another fiber runs
};

class Fiber {
 public:
  using Entry = void (*)(void* argument);

  // The thread's own stack, to switch away from and back to; owns no memory.
  Fiber();
  ~Fiber();  // unmaps the stack; never call it for the fiber that is running
  Fiber(const Fiber&) = delete;
  Fiber& operator=(const Fiber&) = delete;

  // A fiber whose first resumption calls entry(argument) on a stack of `requestedSize` bytes
  // (rounded up to whole pages, at least kMinFiberStackSize) above a guard page. The entry
  // must never return: it ends by switching away with FiberLeave::Exit. Null when the
  // stack cannot be mapped.
  [[nodiscard]] static std::unique_ptr<Fiber> create(Entry entry, void* argument,
                                                     size_t requestedSize = kDefaultFiberStackSize);

  // Usable stack bytes (0 for the thread's own stack).
  [[nodiscard]] size_t stackSize() const { return stackSize_; }

  // Where a fiber's first resumption lands (the switch routine calls it); not for callers.
  [[noreturn]] static void begin(Fiber* self);
  // Records the bounds of the thread's own stack as the sanitizer reported them.
  void noteThreadStack(const void* bottom, size_t size);

 private:
  friend void switchFiber(Fiber& from, Fiber& to, FiberLeave leave);

  [[maybe_unused]] ucontext_t context_{};  // the fallback switch's saved state (not on x86-64)
  void* stackPointer_ = nullptr;           // the x86-64 switch's saved stack pointer
  void* mapping_ = nullptr;                // guard page + stack
  size_t mappingSize_ = 0;
  // The stack as the sanitizer sees it (learnt at the first switch away for the thread's).
  const void* stackBottom_ = nullptr;
  size_t stackSize_ = 0;
  size_t sanitizerSize_ = 0;   // the thread's stack size as the sanitizer reported it
  void* fakeStack_ = nullptr;  // the sanitizer's fake-stack handle while suspended
  Entry entry_ = nullptr;
  void* argument_ = nullptr;
};

// Saves the running fiber `from` and continues `to` where it last switched away (or at its
// entry). Returns in `from` when something switches back to it.
void switchFiber(Fiber& from, Fiber& to, FiberLeave leave = FiberLeave::Suspend);

}  // namespace base
