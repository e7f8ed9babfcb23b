// Fibers over ucontext: mmap'd stacks with a PROT_NONE guard page at their low end, and the
// AddressSanitizer calls that tell it which stack runs after each switch.
#include "base/fiber.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define CORVANE_FIBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVANE_FIBER_ASAN 1
#endif
#endif

#if defined(CORVANE_FIBER_ASAN)
#include <sanitizer/common_interface_defs.h>
#endif

namespace base {
namespace {

// The fiber that switched away last; the one that resumes tells the sanitizer's answer
// (the bounds of the stack it came from) to it. The thread's own stack is learnt this way.
Fiber* switchedFrom = nullptr;

size_t pageSize() {
  static const size_t size = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

}  // namespace

Fiber::Fiber() = default;

Fiber::~Fiber() {
  if (mapping_ != nullptr) ::munmap(mapping_, mappingSize_);
  if (switchedFrom == this) switchedFrom = nullptr;
}

std::unique_ptr<Fiber> Fiber::create(Entry entry, void* argument, size_t stackSize) {
  const size_t page = pageSize();
  if (stackSize < kMinFiberStackSize) stackSize = kMinFiberStackSize;
  stackSize = (stackSize + page - 1) / page * page;
  std::unique_ptr<Fiber> fiber(new (std::nothrow) Fiber);
  if (!fiber) return nullptr;
  void* mapping = ::mmap(nullptr, stackSize + page, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  fiber->mapping_ = mapping;
  fiber->mappingSize_ = stackSize + page;
  if (::mprotect(mapping, page, PROT_NONE) != 0 || ::getcontext(&fiber->context_) != 0) return nullptr;
  fiber->stackBottom_ = static_cast<std::byte*>(mapping) + page;
  fiber->stackSize_ = stackSize;
  fiber->entry_ = entry;
  fiber->argument_ = argument;
  fiber->context_.uc_stack.ss_sp = const_cast<void*>(fiber->stackBottom_);
  fiber->context_.uc_stack.ss_size = stackSize;
  fiber->context_.uc_link = nullptr;
  // makecontext passes int arguments only: the pointer travels as two halves.
  const auto bits = reinterpret_cast<uintptr_t>(fiber.get());
  makecontext(&fiber->context_, reinterpret_cast<void (*)()>(&Fiber::start), 2,
              static_cast<unsigned int>(static_cast<uint64_t>(bits) >> 32),
              static_cast<unsigned int>(bits & 0xFFFFFFFFu));
  return fiber;
}

void Fiber::start(unsigned int high, unsigned int low) {
  auto* self = reinterpret_cast<Fiber*>(static_cast<uintptr_t>((static_cast<uint64_t>(high) << 32) | low));
#if defined(CORVANE_FIBER_ASAN)
  const void* fromBottom = nullptr;
  size_t fromSize = 0;
  __sanitizer_finish_switch_fiber(nullptr, &fromBottom, &fromSize);
  if (switchedFrom != nullptr && switchedFrom->mapping_ == nullptr) {
    switchedFrom->stackBottom_ = fromBottom;
    switchedFrom->stackSize_ = 0;
    switchedFrom->sanitizerSize_ = fromSize;
  }
#endif
  self->entry_(self->argument_);
  // An entry that returns has nowhere to go: there is no stack to return to.
  std::fputs("fiber entry returned\n", stderr);
  std::abort();
}

void switchFiber(Fiber& from, Fiber& to, FiberLeave leave) {
  switchedFrom = &from;
#if defined(CORVANE_FIBER_ASAN)
  const size_t toSize = to.mapping_ != nullptr ? to.stackSize_ : to.sanitizerSize_;
  __sanitizer_start_switch_fiber(leave == FiberLeave::Exit ? nullptr : &from.fakeStack_, to.stackBottom_,
                                 toSize);
#else
  (void)leave;
#endif
  ::swapcontext(&from.context_, &to.context_);
#if defined(CORVANE_FIBER_ASAN)
  const void* fromBottom = nullptr;
  size_t fromSize = 0;
  __sanitizer_finish_switch_fiber(from.fakeStack_, &fromBottom, &fromSize);
  if (switchedFrom != nullptr && switchedFrom->mapping_ == nullptr) {
    switchedFrom->stackBottom_ = fromBottom;
    switchedFrom->sanitizerSize_ = fromSize;
  }
#endif
}

}  // namespace base
