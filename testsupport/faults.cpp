// The fault injector: a DOS call hook that sorts handle calls by their function number
// and refuses the armed one with the chosen error.
#include "faults.h"

#include <optional>

#include "dosapi/dos.h"

namespace testsupport {
namespace {

std::optional<FaultCall> kindOf(const dos::DosCall& call) {
  switch (call.ah) {
    case 0x40:
      return FaultCall::Write;
    case 0x42:
      return FaultCall::Seek;
    case 0x5C:
      return FaultCall::Lock;
    case 0x68:
    case 0x6A:
      return FaultCall::Commit;
    case 0x3E:
      return FaultCall::Close;
    default:
      return std::nullopt;
  }
}

}  // namespace

FaultInjector::FaultInjector() {
  dos::SetCallHook([this](const dos::DosCall& call) {
    dos::DosVerdict verdict;
    const std::optional<FaultCall> kind = kindOf(call);
    if (!kind) return verdict;
    const int seen = ++counts_[static_cast<size_t>(*kind)];
    const bool hit = target_ > 0 && *kind == kind_ && seen == target_;
    // After a writer's death its handles are closed all the same (and its locks go).
    const bool dead = fired_ && mode_ == FaultMode::FromThenOn && *kind != FaultCall::Close;
    if (hit || dead) {
      fired_ = true;
      verdict.allow = false;
      verdict.ax = error_;
      verdict.error = dos::extendedErrorFor(static_cast<dos::DosError>(error_));
    }
    return verdict;
  });
}

FaultInjector::~FaultInjector() {
  dos::SetCallHook(nullptr);
}

void FaultInjector::arm(FaultCall kind, int n, FaultMode mode, uint16_t dosError) {
  counts_.fill(0);
  kind_ = kind;
  target_ = n;
  mode_ = mode;
  error_ = dosError;
  fired_ = false;
}

void FaultInjector::disarm() {
  arm(FaultCall::Write, 0);
}

int countFaultCalls(FaultCall kind, const std::function<void()>& action) {
  FaultInjector counter;
  counter.arm(kind, 0);
  action();
  return counter.count(kind);
}

int runWithFault(FaultCall kind, int n, const std::function<int()>& action) {
  FaultInjector faults;
  faults.arm(kind, n);
  return action();
}

}  // namespace testsupport
