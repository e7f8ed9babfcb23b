// Shared-file locking over the function library's lockRange: table locks, session
// slots and the gate / reader / writer protocol, with bounded, yielding waits.
#include "storage/lock.h"

#include <algorithm>
#include <thread>

#include "funcky/funcky.h"

namespace storage {
namespace {

LockYieldHook yieldHook = nullptr;
std::chrono::milliseconds waitLimit{30'000};

// Tries of lockHeader and friends while the lock fails with DOS error 0 (which the file
// services never report for a lock); a bound so a misbehaving layer cannot hang us.
constexpr int kZeroErrorRetries = 8;

// Repeats `attempt` (one try, true when it got the lock) while another holder has the
// lock, with a short back-off and the yield hook between tries. Gives up (0) after the
// wait limit, when the hook says so, or at once on an error that retrying cannot cure.
template <typename Attempt>
int waitForLock(Attempt attempt) {
  using Clock = std::chrono::steady_clock;
  // Elapsed time is compared in milliseconds: a deadline of now + limit would overflow
  // for a limit near milliseconds::max(), which callers may pass to mean "no limit".
  const auto start = Clock::now();
  auto pause = std::chrono::microseconds(20);
  constexpr auto kMaxPause = std::chrono::microseconds(2'000);
  for (;;) {
    if (attempt()) return 1;
    int error = funcky::lastDosError();
    if (error != kDosErrorLockViolation && error != 0) return 0;
    if (std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start) >= waitLimit) return 0;
    if (yieldHook && yieldHook() == 0) return 0;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, kMaxPause);
  }
}

// Locks [offset, offset + length) through `file`, waiting as waitForLock does.
int lockWithWait(int file, uint32_t offset, uint32_t length) {
  return waitForLock([&] { return funcky::lockRange(file, offset, length, 1) != 0; });
}

// One short lock or unlock of a single byte, repeated only while it fails with error 0.
int shortLock(int file, uint32_t offset, int on) {
  for (int attempt = 0; attempt < kZeroErrorRetries; ++attempt) {
    if (funcky::lockRange(file, offset, 1, on)) return 1;
    if (funcky::lastDosError() != 0) return 0;
  }
  return 0;
}

int shortFileLock(int file, const TableLockState& state, uint32_t offset, int on) {
  if (!state.shared) return 1;
  if (!on) (void)funcky::commitFile(file);
  return shortLock(file, offset, on);
}

}  // namespace

// ---- Table locks -------------------------------------------------------------------

int lockRecords(int dataFile, TableLockState& state, uint32_t first, uint32_t count) {
  if (!state.shared) return 1;
  if (state.lockHeld) {
    if (!funcky::lockRange(dataFile, state.lockOffset, state.lockLength, 0)) return 0;
    state.lockHeld = 0;
    state.lockOffset = 0;
    state.lockLength = 0;
  }
  const uint32_t offset = kRecordLockBase + first;
  if (funcky::lockRange(dataFile, offset, count, 1)) {
    state.lockOffset = offset;
    state.lockLength = count;
    state.lockHeld = 1;
    return 1;
  }
  return funcky::lastDosError() == kDosErrorNotSupported ? 1 : 0;
}

int lockCurrentRecord(int dataFile, TableLockState& state, uint32_t currentRecord, uint32_t count) {
  return lockRecords(dataFile, state, currentRecord, count);
}

int lockTableFile(int dataFile, TableLockState& state) {
  return lockRecords(dataFile, state, kTableLockOffset - kRecordLockBase, kTableLockLength);
}

int unlockTable(int dataFile, TableLockState& state) {
  if (!state.shared || !state.lockHeld) return 1;
  (void)funcky::commitFile(dataFile);
  if (!funcky::lockRange(dataFile, state.lockOffset, state.lockLength, 0)) return 0;
  state.lockHeld = 0;
  state.lockOffset = 0;
  state.lockLength = 0;
  return 1;
}

int lockHeader(int dataFile, const TableLockState& state, int on) {
  return shortFileLock(dataFile, state, kHeaderLockOffset, on);
}

int lockMemoFile(int memoFile, const TableLockState& state, int on) {
  return shortFileLock(memoFile, state, kMemoLockOffset, on);
}

int lockBlobFile(int blobFile, const TableLockState& state, int on) {
  return shortFileLock(blobFile, state, kBlobLockOffset, on);
}

int waitForShortLock(int file, const TableLockState& state, ShortLockFunction lock) {
  return waitForLock([&] { return lock(file, state, 1) != 0; });
}

// ---- Session, reader and writer locks ------------------------------------------------

uint32_t takeSessionSlot(int file) {
  for (uint32_t slot = 1; slot <= kMaxSessionSlot; ++slot) {
    if (funcky::lockRange(file, kSessionLockBase + slot, 1, 1)) return slot;
    if (funcky::lastDosError() == kDosErrorNotSupported) return 0;
  }
  return 0;
}

int releaseSessionSlot(int file, uint32_t slot) {
  if (slot != 0) (void)funcky::lockRange(file, kSessionLockBase + slot, 1, 0);
  return 1;
}

bool soleSession(int file, uint32_t slot) {
  if (slot == 0) return true;
  auto free = [&](uint32_t first, uint32_t count) {
    if (count == 0) return true;
    if (!funcky::lockRange(file, kSessionLockBase + first, count, 1)) return false;
    (void)funcky::lockRange(file, kSessionLockBase + first, count, 0);
    return true;
  };
  return free(1, slot - 1) && free(slot + 1, kMaxSessionSlot - slot);
}

int enterReader(int file, uint32_t slot) {
  if (slot == 0) return 0;
  if (!lockWithWait(file, kGateOffset, 1)) return 0;
  const int entered = funcky::lockRange(file, kReaderLockBase + slot, 1, 1);
  (void)funcky::lockRange(file, kGateOffset, 1, 0);
  return entered ? 1 : 0;
}

int leaveReader(int file, uint32_t slot) {
  if (slot != 0) (void)funcky::lockRange(file, kReaderLockBase + slot, 1, 0);
  return 1;
}

int enterWriter(int file, uint32_t slot) {
  if (slot == 0) return 0;
  if (!lockWithWait(file, kGateOffset, 1)) return 0;
  if (!lockWithWait(file, kWriterTestOffset, kWriterTestLength)) {
    (void)funcky::lockRange(file, kGateOffset, 1, 0);
    return 0;
  }
  (void)funcky::lockRange(file, kWriterTestOffset, kWriterTestLength, 0);
  return 1;
}

int leaveWriter(int file, uint32_t slot) {
  if (slot != 0) {
    (void)funcky::commitFile(file);
    (void)funcky::lockRange(file, kGateOffset, 1, 0);
  }
  return 1;
}

void setLockYieldHook(LockYieldHook hook) {
  yieldHook = hook;
}
void setLockWaitLimit(std::chrono::milliseconds limit) {
  waitLimit = limit;
}
std::chrono::milliseconds lockWaitLimit() {
  return waitLimit;
}

// ---- LockSection ------------------------------------------------------------------

LockSection::LockSection(int file, uint32_t slot, Kind kind)
    : file_(file), slot_(slot), kind_(kind), entered_(false), ok_(true) {
  if (slot_ == 0) return;
  switch (kind_) {
    case Kind::Reader:
      entered_ = enterReader(file_, slot_) != 0;
      break;
    case Kind::Writer:
      entered_ = enterWriter(file_, slot_) != 0;
      break;
  }
  ok_ = entered_;
}

LockSection::~LockSection() {
  if (!entered_) return;
  switch (kind_) {
    case Kind::Reader:
      leaveReader(file_, slot_);
      break;
    case Kind::Writer:
      leaveWriter(file_, slot_);
      break;
  }
}

}  // namespace storage
