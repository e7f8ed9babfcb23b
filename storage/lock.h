// Shared-file locking: DOS byte-range locks placed far beyond the end of every data
// file, used as named semaphores. Table locks (one record or whole-file lock per open
// table, short header, memo and blob locks) and the session, reader and writer locks
// of keyed files and named-block stores. Results: 1 success, 0 failure.
#pragma once

#include <chrono>
#include <cstdint>

namespace storage {

// ---- Lock regions (offsets and lengths in bytes, 32-bit unsigned) ----------------
inline constexpr uint32_t kHeaderLockOffset = 1'000'000'000;  // table data file, 1 byte
inline constexpr uint32_t kRecordLockBase = 1'000'000'000;    // + record number, n bytes
inline constexpr uint32_t kTableLockOffset = 1'000'000'001;   // whole-table lock
inline constexpr uint32_t kTableLockLength = 2'000'000'000;
inline constexpr uint32_t kMemoLockOffset = 1'000'000'000;    // memo file, 1 byte
inline constexpr uint32_t kBlobLockOffset = 2'000'000'000;    // blob file, 1 byte
inline constexpr uint32_t kGateOffset = 2'000'000'000;        // keyed file / store, 1 byte
inline constexpr uint32_t kReaderLockBase = 2'000'000'001;    // + slot, 1 byte
inline constexpr uint32_t kWriterTestOffset = 2'000'000'001;  // all reader bytes of slots 1..997
inline constexpr uint32_t kWriterTestLength = 998;
inline constexpr uint32_t kSessionLockBase = 2'000'001'000;  // + slot, 1 byte
inline constexpr uint32_t kMaxSessionSlot = 999'999;

inline constexpr int kDosErrorNotSupported = 1;  // what locking reports without SHARE
inline constexpr int kDosErrorLockViolation = 33;

// ---- Table locks -------------------------------------------------------------------
// The lock state a table embeds. `shared` is set at open (mode 0x42 and shareLoaded);
// a table that is not shared never locks anything.
//   no lock --lockRecords/lockTableFile--> one lock held --another lock--> new lock held
//   one lock held --unlockTable--> no lock
struct TableLockState {
  uint16_t shared = 0;
  uint16_t lockHeld = 0;    // whether the table holds its one record or file lock
  uint32_t lockOffset = 0;  // region held, both 0 when none
  uint32_t lockLength = 0;
};

// Releases a held lock (no commit), then locks records first .. first+count-1. A failed
// release keeps the old lock and gives 0; a failed lock counts as success only when
// locking is not supported (DOS error 1).
[[nodiscard]] int lockRecords(int dataFile, TableLockState& state, uint32_t first, uint32_t count);
// lockRecords from the current record number (dbRLock passes count 1).
[[nodiscard]] int lockCurrentRecord(int dataFile, TableLockState& state, uint32_t currentRecord,
                                    uint32_t count);
// lockRecords over the whole-table region.
[[nodiscard]] int lockTableFile(int dataFile, TableLockState& state);
// Commits the data file, then releases the held lock; a failed unlock keeps lockHeld.
[[nodiscard]] int unlockTable(int dataFile, TableLockState& state);
// on = 1 locks the header byte; on = 0 commits the data file and unlocks it. One try;
// 0 when the lock or unlock failed (callers go on without it). Not shared: 1.
[[nodiscard]] int lockHeader(int dataFile, const TableLockState& state, int on);
// As lockHeader, on the table's memo file (commit of the memo file before unlocking).
[[nodiscard]] int lockMemoFile(int memoFile, const TableLockState& state, int on);
// As lockHeader, on the table's blob file at offset 2,000,000,000.
[[nodiscard]] int lockBlobFile(int blobFile, const TableLockState& state, int on);
// Takes one of the three short locks above (on = 1), waiting as the reader and writer
// sections do (back-off, yield hook, wait limit). 1 taken (or not shared); 0 gave up or
// failed, with lastDosError 1 when locking is not supported.
using ShortLockFunction = int (*)(int file, const TableLockState& state, int on);
[[nodiscard]] int waitForShortLock(int file, const TableLockState& state, ShortLockFunction lock);

// ---- Session, reader and writer locks ------------------------------------------------
// Slot 0 means no locking. Sections are never nested; every exit leaves its section.

// Locks the first free session byte (1 .. 999,999) and returns its slot; 0 when locking
// is not supported (at the first try) or when all slots are taken.
[[nodiscard]] uint32_t takeSessionSlot(int file);
// Unlocks the session byte of `slot` (call before closing the file). Always 1.
int releaseSessionSlot(int file, uint32_t slot);

// True when no other session holds the file (slot 0: the opener is taken at its word):
// every session byte but this slot's can be locked, and is released at once.
[[nodiscard]] bool soleSession(int file, uint32_t slot);

// Enters a reader section: waits for the gate, locks the reader byte, releases the gate.
// 1 entered; 0 when slot is 0 (no locking: go on unlocked) or when the wait gave up
// (slot != 0: the caller fails the operation).
[[nodiscard]] int enterReader(int file, uint32_t slot);
int leaveReader(int file, uint32_t slot);  // always 1
// Enters the writer section: waits for the gate and keeps it, then waits until no reader
// of slots 1..997 is inside. Returns as enterReader.
[[nodiscard]] int enterWriter(int file, uint32_t slot);
int leaveWriter(int file, uint32_t slot);  // commits the file, releases the gate; always 1

// Waits back off between tries, call the yield hook (the script scheduler runs other
// tasks there) and give up after the wait limit (default 30 s), or at once when the hook
// returns 0 (the waiting task is being ended).
using LockYieldHook = int (*)();
void setLockYieldHook(LockYieldHook hook);  // null: no hook
void setLockWaitLimit(std::chrono::milliseconds limit);
[[nodiscard]] std::chrono::milliseconds lockWaitLimit();

// A reader or writer section for the length of a scope. ok() is false only when the
// wait gave up on a file with a session slot.
class LockSection {
 public:
  enum class Kind { Reader, Writer };
  LockSection(int file, uint32_t slot, Kind kind);
  ~LockSection();
  LockSection(const LockSection&) = delete;
  LockSection& operator=(const LockSection&) = delete;
  [[nodiscard]] bool ok() const { return ok_; }

 private:
  int file_;
  uint32_t slot_;
  Kind kind_;
  bool entered_;
  bool ok_;
};

}  // namespace storage
