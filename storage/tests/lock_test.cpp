// Shared-file locking: table lock state transitions, lock conflicts between handles and
// between processes, session slots, reader / writer sections and the bounded wait.
#include "storage/lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "dosapi/dos.h"
#include "funcky/funcky.h"
#include "testsupport/testsupport.h"

namespace storage {
namespace {

using testsupport::TempDrive;

// Can another handle lock [offset, offset + length)? Unlocks again when it could.
bool lockableFrom(int other, uint32_t offset, uint32_t length) {
  if (!funcky::lockRange(other, offset, length, 1)) return false;
  EXPECT_EQ(funcky::lockRange(other, offset, length, 0), 1);
  return true;
}

class LockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = drive_.path("DATA.DB");
    int created = funcky::fileCreate(path_.c_str(), 0);
    ASSERT_GE(created, 0);
    ASSERT_EQ(funcky::fileWrite(created, "0123456789", 10), 10);
    ASSERT_EQ(funcky::fileClose(created), 1);
    a_ = openShared();
    b_ = openShared();
    savedLimit_ = lockWaitLimit();
  }
  void TearDown() override {
    setLockWaitLimit(savedLimit_);
    setLockYieldHook(nullptr);
    for (int handle : {a_, b_}) (void)funcky::fileClose(handle);
  }
  int openShared() {
    int handle = funcky::fileOpen(path_.c_str(), funcky::kOpenReadWriteDenyNone);
    EXPECT_GE(handle, 0);
    return handle;
  }

  TempDrive drive_;
  std::string path_;
  int a_ = -1;
  int b_ = -1;
  std::chrono::milliseconds savedLimit_{};
};

TEST_F(LockTest, TableLockTransitions) {
  TableLockState state;
  state.shared = 1;

  ASSERT_EQ(lockRecords(a_, state, 5, 1), 1);
  EXPECT_EQ(state.lockHeld, 1);
  EXPECT_EQ(state.lockOffset, kRecordLockBase + 5);
  EXPECT_EQ(state.lockLength, 1u);
  EXPECT_FALSE(lockableFrom(b_, kRecordLockBase + 5, 1));

  // Lock 5 then 9 leaves only 9.
  ASSERT_EQ(lockCurrentRecord(a_, state, 9, 1), 1);
  EXPECT_TRUE(lockableFrom(b_, kRecordLockBase + 5, 1));
  EXPECT_FALSE(lockableFrom(b_, kRecordLockBase + 9, 1));
  EXPECT_EQ(state.lockOffset, kRecordLockBase + 9);

  // The whole-table lock replaces the record lock and covers every record.
  ASSERT_EQ(lockTableFile(a_, state), 1);
  EXPECT_EQ(state.lockOffset, kTableLockOffset);
  EXPECT_EQ(state.lockLength, kTableLockLength);
  EXPECT_FALSE(lockableFrom(b_, kRecordLockBase + 1, 1));
  EXPECT_FALSE(lockableFrom(b_, kRecordLockBase + 123'456, 1));
  EXPECT_TRUE(lockableFrom(b_, kHeaderLockOffset, 1));  // the header byte stays free

  ASSERT_EQ(unlockTable(a_, state), 1);
  EXPECT_EQ(state.lockHeld, 0);
  EXPECT_EQ(state.lockOffset, 0u);
  EXPECT_EQ(state.lockLength, 0u);
  EXPECT_TRUE(lockableFrom(b_, kRecordLockBase + 9, 1));
  EXPECT_EQ(unlockTable(a_, state), 1);  // nothing held: still success
}

TEST_F(LockTest, ConflictingRecordLockFailsAndClearsState) {
  TableLockState mine, theirs;
  mine.shared = theirs.shared = 1;
  ASSERT_EQ(lockRecords(b_, theirs, 7, 3), 1);  // records 7..9
  ASSERT_EQ(lockRecords(a_, mine, 4, 1), 1);

  EXPECT_EQ(lockRecords(a_, mine, 9, 1), 0);
  EXPECT_EQ(mine.lockHeld, 0);
  EXPECT_EQ(mine.lockOffset, 0u);
  EXPECT_TRUE(lockableFrom(b_, kRecordLockBase + 4, 1));  // the old lock was released first

  EXPECT_EQ(lockRecords(a_, mine, 10, 1), 1);  // just past their range
  EXPECT_EQ(lockTableFile(a_, mine), 0);       // whole table conflicts with theirs
}

TEST_F(LockTest, FailedReleaseKeepsTheOldLock) {
  TableLockState state;
  state.shared = 1;
  ASSERT_EQ(lockRecords(a_, state, 5, 1), 1);
  TableLockState wrong = state;
  wrong.lockOffset = kRecordLockBase + 6;  // not a region this handle holds: unlock fails
  EXPECT_EQ(lockRecords(a_, wrong, 9, 1), 0);
  EXPECT_EQ(wrong.lockHeld, 1);
  EXPECT_EQ(wrong.lockOffset, kRecordLockBase + 6);
  EXPECT_EQ(unlockTable(a_, wrong), 0);
  EXPECT_EQ(wrong.lockHeld, 1);
  EXPECT_FALSE(lockableFrom(b_, kRecordLockBase + 5, 1));
}

TEST_F(LockTest, UnsharedTableNeverLocks) {
  TableLockState state;  // shared = 0
  EXPECT_EQ(lockRecords(a_, state, 5, 1), 1);
  EXPECT_EQ(state.lockHeld, 0);
  EXPECT_EQ(lockTableFile(a_, state), 1);
  EXPECT_EQ(lockHeader(a_, state, 1), 1);
  EXPECT_TRUE(lockableFrom(b_, kTableLockOffset, kTableLockLength));
  EXPECT_TRUE(lockableFrom(b_, kHeaderLockOffset, 1));
  EXPECT_EQ(unlockTable(a_, state), 1);
}

TEST_F(LockTest, ShortLocksUseTheirBytesAndTryOnce) {
  struct Case {
    const char* name;
    int (*lock)(int, const TableLockState&, int);
    uint32_t offset;
  };
  const Case cases[] = {
      {"header", lockHeader, kHeaderLockOffset},
      {"memo", lockMemoFile, kMemoLockOffset},
      {"blob", lockBlobFile, kBlobLockOffset},
  };
  TableLockState state;
  state.shared = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.lock(a_, state, 1), 1);
    EXPECT_FALSE(lockableFrom(b_, c.offset, 1));
    EXPECT_EQ(c.lock(b_, state, 1), 0);  // held elsewhere: one try, then failure
    EXPECT_EQ(c.lock(a_, state, 0), 1);
    EXPECT_TRUE(lockableFrom(b_, c.offset, 1));
    EXPECT_EQ(c.lock(a_, state, 0), 0);  // unlocking what is not held fails
  }
}

TEST_F(LockTest, LocksSurviveCommit) {
  TableLockState state;
  state.shared = 1;
  ASSERT_EQ(lockRecords(a_, state, 3, 1), 1);
  uint32_t slot = takeSessionSlot(a_);
  ASSERT_EQ(slot, 1u);
  ASSERT_EQ(funcky::commitFile(a_), 1);
  ASSERT_EQ(lockHeader(a_, state, 1), 1);
  ASSERT_EQ(lockHeader(a_, state, 0), 1);  // commits, then unlocks the header byte
  EXPECT_FALSE(lockableFrom(b_, kRecordLockBase + 3, 1));
  EXPECT_EQ(takeSessionSlot(b_), 2u);
  // The same holds for another process.
  EXPECT_EQ(testsupport::runInChild([&] {
              int handle = funcky::fileOpen(path_.c_str(), funcky::kOpenReadWriteDenyNone);
              return handle >= 0 && !funcky::lockRange(handle, kRecordLockBase + 3, 1, 1) &&
                     takeSessionSlot(handle) == 3;
            }),
            0);
}

TEST_F(LockTest, SessionSlotsBetweenHandles) {
  EXPECT_EQ(takeSessionSlot(a_), 1u);
  EXPECT_EQ(takeSessionSlot(b_), 2u);
  EXPECT_EQ(releaseSessionSlot(a_, 1), 1);
  ASSERT_EQ(funcky::fileClose(a_), 1);
  a_ = openShared();
  EXPECT_EQ(takeSessionSlot(a_), 1u);  // slot 1 is free again
}

TEST_F(LockTest, SessionSlotsBetweenProcesses) {
  ASSERT_EQ(takeSessionSlot(a_), 1u);
  // A child holds slot 2 until told to go; meanwhile a third opener gets 3.
  int pipeToChild[2], pipeFromChild[2];
  ASSERT_EQ(::pipe(pipeToChild), 0);
  ASSERT_EQ(::pipe(pipeFromChild), 0);
  int child = testsupport::startChild([&] {
    int handle = funcky::fileOpen(path_.c_str(), funcky::kOpenReadWriteDenyNone);
    char slot = static_cast<char>(takeSessionSlot(handle));
    if (::write(pipeFromChild[1], &slot, 1) != 1) return false;
    char go;
    if (::read(pipeToChild[0], &go, 1) != 1) return false;
    releaseSessionSlot(handle, static_cast<uint32_t>(slot));
    return funcky::fileClose(handle) == 1;
  });
  char childSlot = 0;
  ASSERT_EQ(::read(pipeFromChild[0], &childSlot, 1), 1);
  EXPECT_EQ(childSlot, 2);
  EXPECT_EQ(takeSessionSlot(b_), 3u);
  ASSERT_EQ(::write(pipeToChild[1], "g", 1), 1);
  EXPECT_EQ(testsupport::waitChild(child), 0);
  int c = openShared();
  EXPECT_EQ(takeSessionSlot(c), 2u);  // the child's slot is free again
  (void)funcky::fileClose(c);
  for (int fd : {pipeToChild[0], pipeToChild[1], pipeFromChild[0], pipeFromChild[1]}) ::close(fd);
}

TEST_F(LockTest, SlotZeroSectionsAreNoOps) {
  EXPECT_EQ(enterReader(a_, 0), 0);
  EXPECT_EQ(enterWriter(a_, 0), 0);
  EXPECT_EQ(leaveReader(a_, 0), 1);
  EXPECT_EQ(leaveWriter(a_, 0), 1);
  EXPECT_TRUE(lockableFrom(b_, kGateOffset, 1));
  LockSection section(a_, 0, LockSection::Kind::Writer);
  EXPECT_TRUE(section.ok());
  EXPECT_TRUE(lockableFrom(b_, kGateOffset, 1));
}

TEST_F(LockTest, ReadersShareWritersExclude) {
  uint32_t slotA = takeSessionSlot(a_), slotB = takeSessionSlot(b_);
  setLockWaitLimit(std::chrono::milliseconds(50));

  ASSERT_EQ(enterReader(a_, slotA), 1);
  EXPECT_TRUE(lockableFrom(b_, kGateOffset, 1));  // readers do not keep the gate
  EXPECT_EQ(enterReader(b_, slotB), 1);
  EXPECT_EQ(leaveReader(b_, slotB), 1);
  EXPECT_EQ(leaveReader(a_, slotA), 1);

  ASSERT_EQ(enterWriter(a_, slotA), 1);
  EXPECT_FALSE(lockableFrom(b_, kGateOffset, 1));  // the writer holds the gate
  EXPECT_EQ(enterReader(b_, slotB), 0);            // a new reader waits at the gate, then gives up
  EXPECT_EQ(enterWriter(b_, slotB), 0);
  EXPECT_EQ(leaveWriter(a_, slotA), 1);
  EXPECT_TRUE(lockableFrom(b_, kWriterTestOffset, kWriterTestLength));
  EXPECT_EQ(enterReader(b_, slotB), 1);
  EXPECT_EQ(leaveReader(b_, slotB), 1);
}

// The yield hook lets the reader of the same process leave while the writer waits; on
// the first yield it checks that the waiting writer already holds the gate.
int yieldCalls = 0;
int readerHandle = -1;
uint32_t readerSlot = 0;
bool gateHeldWhileWaiting = false;
int leaveReaderOnThirdYield() {
  if (++yieldCalls == 1) gateHeldWhileWaiting = !lockableFrom(readerHandle, kGateOffset, 1);
  if (yieldCalls == 3) leaveReader(readerHandle, readerSlot);
  return 1;
}

TEST_F(LockTest, WriterEntersOnceTheReaderLeaves) {
  readerHandle = a_;
  readerSlot = takeSessionSlot(a_);
  uint32_t writerSlot = takeSessionSlot(b_);
  setLockYieldHook(leaveReaderOnThirdYield);
  // The default limit, and the largest one (a caller's "no limit"), which must not overflow.
  for (std::chrono::milliseconds limit : {lockWaitLimit(), std::chrono::milliseconds::max()}) {
    SCOPED_TRACE(limit.count());
    setLockWaitLimit(limit);
    yieldCalls = 0;
    gateHeldWhileWaiting = false;
    ASSERT_EQ(enterReader(a_, readerSlot), 1);
    EXPECT_EQ(enterWriter(b_, writerSlot), 1);
    EXPECT_EQ(yieldCalls, 3);  // entered at the first try after the reader left
    EXPECT_TRUE(gateHeldWhileWaiting) << "new readers could enter while the writer waited";
    EXPECT_FALSE(lockableFrom(a_, kGateOffset, 1));
    EXPECT_EQ(leaveWriter(b_, writerSlot), 1);
  }
}

TEST_F(LockTest, WriterWaitsForReaderOfAnotherProcess) {
  uint32_t writerSlot = takeSessionSlot(a_);
  std::string flag = drive_.hostPath("LEFT");
  int pipeFromChild[2];
  ASSERT_EQ(::pipe(pipeFromChild), 0);
  int child = testsupport::startChild([&] {
    int handle = funcky::fileOpen(path_.c_str(), funcky::kOpenReadWriteDenyNone);
    uint32_t slot = takeSessionSlot(handle);
    if (enterReader(handle, slot) != 1) return false;
    if (::write(pipeFromChild[1], "r", 1) != 1) return false;
    ::usleep(200'000);
    FILE* marker = std::fopen(flag.c_str(), "w");  // written just before leaving
    if (!marker) return false;
    std::fclose(marker);
    return leaveReader(handle, slot) == 1;
  });
  char ready;
  ASSERT_EQ(::read(pipeFromChild[0], &ready, 1), 1);
  setLockWaitLimit(std::chrono::seconds(20));
  ASSERT_EQ(enterWriter(a_, writerSlot), 1);
  EXPECT_EQ(::access(flag.c_str(), F_OK), 0) << "writer entered while the reader was inside";
  EXPECT_EQ(leaveWriter(a_, writerSlot), 1);
  EXPECT_EQ(testsupport::waitChild(child), 0);
  ::close(pipeFromChild[0]);
  ::close(pipeFromChild[1]);
}

int yieldsWhileGivingUp = 0;
int countYield() {
  ++yieldsWhileGivingUp;
  return 1;
}

TEST_F(LockTest, BoundedWaitGivesUpAndReleasesTheGate) {
  uint32_t readerSlot = takeSessionSlot(a_), writerSlot = takeSessionSlot(b_);
  ASSERT_EQ(enterReader(a_, readerSlot), 1);
  setLockWaitLimit(std::chrono::milliseconds(60));
  yieldsWhileGivingUp = 0;
  setLockYieldHook(countYield);
  {
    LockSection section(b_, writerSlot, LockSection::Kind::Writer);
    EXPECT_FALSE(section.ok());
  }
  EXPECT_GT(yieldsWhileGivingUp, 0);
  EXPECT_TRUE(lockableFrom(a_, kGateOffset, 1));  // the failed writer let go of the gate
  EXPECT_EQ(leaveReader(a_, readerSlot), 1);
  LockSection section(b_, writerSlot, LockSection::Kind::Writer);
  EXPECT_TRUE(section.ok());
}

TEST_F(LockTest, WithoutShareEverythingRunsUnlocked) {
  dos::setShareLoaded(false);
  struct Restore {
    ~Restore() { dos::setShareLoaded(true); }
  } restore;
  EXPECT_EQ(takeSessionSlot(a_), 0u);  // gives up at the first try (error 1)
  TableLockState state;
  state.shared = 1;
  EXPECT_EQ(lockRecords(a_, state, 5, 1), 1);  // "not supported" counts as success
  EXPECT_EQ(state.lockHeld, 0);
  EXPECT_EQ(lockTableFile(a_, state), 1);
  EXPECT_EQ(unlockTable(a_, state), 1);
  EXPECT_EQ(lockHeader(a_, state, 1), 0);  // one try, then the caller goes on without it
  LockSection section(a_, 0, LockSection::Kind::Writer);
  EXPECT_TRUE(section.ok());
}

}  // namespace
}  // namespace storage
