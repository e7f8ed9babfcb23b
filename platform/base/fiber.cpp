// Fibers: mmap'd stacks with a PROT_NONE guard page at their low end, the switch itself (a
// few instructions on x86-64, ucontext elsewhere), and the AddressSanitizer calls that tell
// it which stack runs after each switch.
#include "base/fiber.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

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

#if defined(__x86_64__)
// corvane_fiber_swap(save, load): pushes the callee-saved registers and the MXCSR and x87
// control words, stores the stack pointer in *save, takes `load` as the stack pointer and
// pops the same frame from there. A new fiber's stack holds such a frame whose return
// address is corvane_fiber_entry, with the Fiber in r12.
extern "C" void corvane_fiber_swap(void** save, void* load);
extern "C" void corvane_fiber_entry();
extern "C" [[noreturn]] void corvane_fiber_begin(void* fiber) {
  base::Fiber::begin(static_cast<base::Fiber*>(fiber));
}
asm(R"(
  .text
  .p2align 4
  .globl corvane_fiber_swap
  .hidden corvane_fiber_swap
  .type corvane_fiber_swap, @function
corvane_fiber_swap:
  .cfi_startproc
  pushq %rbp
  pushq %rbx
  pushq %r12
  pushq %r13
  pushq %r14
  pushq %r15
  subq $8, %rsp
  stmxcsr (%rsp)
  fnstcw 4(%rsp)
  movq %rsp, (%rdi)
  movq %rsi, %rsp
  ldmxcsr (%rsp)
  fldcw 4(%rsp)
  addq $8, %rsp
  popq %r15
  popq %r14
  popq %r13
  popq %r12
  popq %rbx
  popq %rbp
  ret
  .cfi_endproc
  .size corvane_fiber_swap, .-corvane_fiber_swap

  .p2align 4
  .globl corvane_fiber_entry
  .hidden corvane_fiber_entry
  .type corvane_fiber_entry, @function
corvane_fiber_entry:
  movq %r12, %rdi
  call corvane_fiber_begin
  ud2
  .size corvane_fiber_entry, .-corvane_fiber_entry
)");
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

// Called on the stack that has just started running.
void finishSwitch(void* fakeStack) {
#if defined(CORVANE_FIBER_ASAN)
  const void* fromBottom = nullptr;
  size_t fromSize = 0;
  __sanitizer_finish_switch_fiber(fakeStack, &fromBottom, &fromSize);
  if (switchedFrom != nullptr && switchedFrom->stackSize() == 0) {
    // The thread's own stack: its bounds are known only now.
    switchedFrom->noteThreadStack(fromBottom, fromSize);
  }
#else
  (void)fakeStack;
#endif
}

}  // namespace

Fiber::Fiber() = default;

Fiber::~Fiber() {
  if (mapping_ != nullptr) ::munmap(mapping_, mappingSize_);
  if (switchedFrom == this) switchedFrom = nullptr;
}

void Fiber::noteThreadStack(const void* bottom, size_t size) {
  stackBottom_ = bottom;
  sanitizerSize_ = size;
}

#if defined(__x86_64__)
namespace {

// The frame corvane_fiber_swap pops: control words, r15, r14, r13, r12, rbx, rbp, return.
constexpr uint32_t kDefaultMxcsr = 0x1F80;
constexpr uint16_t kDefaultFpuControl = 0x037F;

bool prepareStack(Fiber* fiber, void* top, void** stackPointer) {
  // After the frame is popped the stack pointer is 16-byte aligned, as a call expects.
  auto* frame = reinterpret_cast<uint64_t*>((reinterpret_cast<uintptr_t>(top) - 16) & ~uintptr_t{15}) - 8;
  frame[0] = kDefaultMxcsr | (uint64_t{kDefaultFpuControl} << 32);
  frame[1] = 0;                                   // r15
  frame[2] = 0;                                   // r14
  frame[3] = 0;                                   // r13
  frame[4] = reinterpret_cast<uintptr_t>(fiber);  // r12
  frame[5] = 0;                                   // rbx
  frame[6] = 0;                                   // rbp
  frame[7] = reinterpret_cast<uintptr_t>(&corvane_fiber_entry);
  *stackPointer = frame;
  return true;
}

}  // namespace
#else
namespace {

void startFromContext(unsigned int high, unsigned int low) {
  Fiber::begin(reinterpret_cast<Fiber*>(static_cast<uintptr_t>((static_cast<uint64_t>(high) << 32) | low)));
}

}  // namespace
#endif

std::unique_ptr<Fiber> Fiber::create(Entry entry, void* argument, size_t requestedSize) {
  const size_t page = pageSize();
  const size_t wanted = requestedSize < kMinFiberStackSize ? kMinFiberStackSize : requestedSize;
  const size_t stackSize = (wanted + page - 1) / page * page;
  std::unique_ptr<Fiber> fiber(new (std::nothrow) Fiber);
  if (!fiber) return nullptr;
  void* mapping = ::mmap(nullptr, stackSize + page, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  fiber->mapping_ = mapping;
  fiber->mappingSize_ = stackSize + page;
  if (::mprotect(mapping, page, PROT_NONE) != 0) return nullptr;
  fiber->stackBottom_ = static_cast<std::byte*>(mapping) + page;
  fiber->stackSize_ = stackSize;
  fiber->entry_ = entry;
  fiber->argument_ = argument;
#if defined(__x86_64__)
  if (!prepareStack(fiber.get(), static_cast<std::byte*>(mapping) + page + stackSize, &fiber->stackPointer_))
    return nullptr;
#else
  if (::getcontext(&fiber->context_) != 0) return nullptr;
  fiber->context_.uc_stack.ss_sp = const_cast<void*>(fiber->stackBottom_);
  fiber->context_.uc_stack.ss_size = stackSize;
  fiber->context_.uc_link = nullptr;
  // makecontext passes int arguments only: the pointer travels as two halves.
  const auto bits = reinterpret_cast<uintptr_t>(fiber.get());
  makecontext(&fiber->context_, reinterpret_cast<void (*)()>(&startFromContext), 2,
              static_cast<unsigned int>(static_cast<uint64_t>(bits) >> 32),
              static_cast<unsigned int>(bits & 0xFFFFFFFFu));
#endif
  return fiber;
}

void Fiber::begin(Fiber* self) {
  finishSwitch(nullptr);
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
#if defined(__x86_64__)
  corvane_fiber_swap(&from.stackPointer_, to.stackPointer_);
#else
  ::swapcontext(&from.context_, &to.context_);
#endif
  finishSwitch(from.fakeStack_);
}

}  // namespace base
