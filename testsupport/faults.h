// Fault injection for tests of stored files: installs the DOS call hook and makes the Nth
// write, seek, lock, commit or close (counted from the moment the injector is armed) fail
// with a chosen DOS error, once or from then on (a writer that died at that call).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace testsupport {

enum class FaultCall { Write, Seek, Lock, Commit, Close };
inline constexpr int kFaultCallKinds = 5;

enum class FaultMode {
  Once,        // only the Nth call fails; the ones after it run
  FromThenOn,  // the Nth call and every later one fail, closes after it excepted
};

// While alive, counts the handle calls of the current process and fails the chosen one.
// Only one injector may exist at a time (it owns the process's DOS call hook).
class FaultInjector {
 public:
  FaultInjector();
  ~FaultInjector();  // removes the hook
  FaultInjector(const FaultInjector&) = delete;
  FaultInjector& operator=(const FaultInjector&) = delete;

  // Counts from zero again and arms the failure of call number `n` (1-based) of `kind`;
  // n = 0 only counts. The default error is 29 (write fault).
  void arm(FaultCall kind, int n, FaultMode mode = FaultMode::Once, uint16_t dosError = 29);
  // Counting without failing.
  void disarm();
  // Calls of `kind` seen since the last arm.
  [[nodiscard]] int count(FaultCall kind) const { return counts_[static_cast<size_t>(kind)]; }
  // True once the armed failure has been given.
  [[nodiscard]] bool fired() const { return fired_; }

 private:
  std::array<int, kFaultCallKinds> counts_{};
  FaultCall kind_ = FaultCall::Write;
  int target_ = 0;
  FaultMode mode_ = FaultMode::Once;
  uint16_t error_ = 29;
  bool fired_ = false;
};

// The calls of `kind` that `action` makes, counted with none failed.
int countFaultCalls(FaultCall kind, const std::function<void()>& action);
// Runs `action` with call number `n` of `kind` failing once, and answers its result.
int runWithFault(FaultCall kind, int n, const std::function<int()>& action);

}  // namespace testsupport
