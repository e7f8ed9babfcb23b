// Share modes and byte-range locks, between two handles of one process and between
// two processes (a forked child plays the second workstation).
#include <sys/wait.h>

#include "dostest.h"

using namespace dostest;

namespace {

class Sharing : public DosTest {
 protected:
  Sharing() { hostFile("SHARED.DAT", "0123456789"); }
  const std::string path = "T:\\SHARED.DAT";
};

struct ShareCase {
  uint8_t first, second;
  bool sameProcessOk, otherProcessOk;
};

// Access in bits 0-2 (0 read, 1 write, 2 both); sharing 0x00 compatibility, 0x10 deny
// all, 0x20 deny write, 0x30 deny read, 0x40 deny none.
constexpr ShareCase kShareMatrix[] = {
    {0x42, 0x42, true, true},   {0x40, 0x42, true, true},   {0x42, 0x12, false, false},
    {0x12, 0x40, false, false}, {0x10, 0x40, false, false}, {0x40, 0x10, false, false},
    {0x20, 0x40, true, true},   {0x20, 0x42, false, false}, {0x40, 0x20, true, true},
    {0x42, 0x20, false, false}, {0x30, 0x41, true, true},   {0x30, 0x40, false, false},
    {0x20, 0x20, true, true},   {0x02, 0x02, true, false},  {0x02, 0x42, true, false},
    {0x42, 0x02, true, false},  {0x00, 0x40, true, false},
};

TEST_F(Sharing, MatrixBetweenTwoHandlesOfOneProcess) {
  for (const ShareCase& c : kShareMatrix) {
    SCOPED_TRACE(testing::Message() << std::hex << "first 0x" << int(c.first) << " second 0x"
                                    << int(c.second));
    auto first = dos::openFile(path, c.first);
    ASSERT_TRUE(first.ok());
    auto second = dos::openFile(path, c.second);
    EXPECT_EQ(second.ok(), c.sameProcessOk);
    if (second) {
      EXPECT_TRUE(dos::closeFile(*second).ok());
    } else {
      EXPECT_EQ(code(dos::lastError()), 32);
    }
    EXPECT_TRUE(dos::closeFile(*first).ok());
  }
}

TEST_F(Sharing, MatrixBetweenTwoProcesses) {
  for (const ShareCase& c : kShareMatrix) {
    SCOPED_TRACE(testing::Message() << std::hex << "first 0x" << int(c.first) << " second 0x"
                                    << int(c.second));
    auto first = dos::openFile(path, c.first);
    ASSERT_TRUE(first.ok());
    int result = testsupport::runInChild([&] {
      auto second = dos::openFile(path, c.second);
      if (second) return c.otherProcessOk;
      return !c.otherProcessOk && dos::lastError() == dos::DosError::SharingViolation;
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(dos::closeFile(*first).ok());
  }
  // Once the first opener has closed, the other process gets the file exclusively.
  EXPECT_EQ(testsupport::runInChild([&] { return dos::openFile(path, 0x12).ok(); }), 0);
}

TEST_F(Sharing, ReadOnlyFilesOpenInCompatibilityModeOnEveryWorkstation) {
  ASSERT_TRUE(dos::setAttributes(path, dos::kAttrReadOnly).ok());
  auto first = dos::openFile(path, 0x00);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(testsupport::runInChild([&] {
              return dos::openFile(path, 0x00).ok() && dos::openFile(path, 0x40).ok() &&
                     dos::openFile(path, 0x10).error() == dos::DosError::SharingViolation;
            }),
            0);
  ASSERT_TRUE(dos::setAttributes(path, 0).ok());
}

TEST_F(Sharing, RefusedCreateLeavesTheFileIntact) {
  auto holder = dos::openFile(path, 0x20);  // read, deny write
  ASSERT_TRUE(holder.ok());
  EXPECT_EQ(testsupport::runInChild(
                [&] { return dos::createFile(path, 0).error() == dos::DosError::SharingViolation; }),
            0);
  EXPECT_EQ(hostRead("SHARED.DAT"), "0123456789");
}

TEST_F(Sharing, ShareOffSkipsChecksAndLocksReportError1) {
  dos::setShareLoaded(false);
  auto a = dos::openFile(path, 0x12);
  auto b = dos::openFile(path, 0x12);
  ASSERT_TRUE(a.ok());
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(code(dos::lockRegion(*a, 0, 1)), 1);
  EXPECT_EQ(code(dos::unlockRegion(*a, 0, 1)), 1);
  char buffer[4];
  EXPECT_TRUE(dos::readFile(*a, buffer, 4).ok());
  EXPECT_EQ(code(dos::lastError()), 0);
  EXPECT_TRUE(dos::commitFile(*a).ok());
  EXPECT_EQ(code(dos::seekFile(*a, 0, 7)), 87);  // other failures keep their own codes
  EXPECT_EQ(code(dos::openFile("T:\\MISSING", 0x42)), 2);
}

class Locks : public Sharing {
 protected:
  Locks() {
    a = dos::openFile(path, 0x42).value();
    b = dos::openFile(path, 0x42).value();
  }
  dos::Handle a = 0, b = 0;
};

TEST_F(Locks, ConflictBetweenHandlesAndExactUnlock) {
  ASSERT_TRUE(dos::lockRegion(a, 100, 10).ok());
  EXPECT_EQ(code(dos::lockRegion(b, 105, 1)), 33);
  EXPECT_EQ(code(dos::lockRegion(a, 109, 5)), 33);     // overlaps its own range
  EXPECT_EQ(code(dos::unlockRegion(a, 100, 5)), 33);   // not the exact range
  EXPECT_EQ(code(dos::unlockRegion(b, 100, 10)), 33);  // not this handle's range
  EXPECT_TRUE(dos::lockRegion(a, 110, 1).ok());        // adjacent is fine
  EXPECT_TRUE(dos::unlockRegion(a, 100, 10).ok());
  EXPECT_TRUE(dos::lockRegion(b, 105, 1).ok());
  EXPECT_EQ(code(dos::lockRegion(b, 110, 1)), 33);  // a still holds 110
  EXPECT_EQ(code(dos::lockRegion(a, 5, 0)), 1);     // length 0 is refused
  EXPECT_EQ(code(dos::lockRegion(999, 5, 1)), 6);
}

TEST_F(Locks, CommitKeepsLocksAndCloseDropsOnlyThatHandles) {
  auto c = dos::openFile(path, 0x42);
  ASSERT_TRUE(c.ok());
  ASSERT_TRUE(dos::lockRegion(a, 2000000000u, 1).ok());
  ASSERT_TRUE(dos::lockRegion(c.value(), 2000001001u, 1).ok());
  ASSERT_TRUE(dos::commitFile(a).ok());
  ASSERT_TRUE(dos::commitFile(c.value()).ok());
  EXPECT_EQ(code(dos::lockRegion(b, 2000000000u, 1)), 33);
  EXPECT_EQ(code(dos::lockRegion(b, 2000001001u, 1)), 33);
  ASSERT_TRUE(dos::closeFile(a).ok());
  EXPECT_TRUE(dos::lockRegion(b, 2000000000u, 1).ok());
  EXPECT_EQ(code(dos::lockRegion(b, 2000001001u, 1)), 33);
}

TEST_F(Locks, DuplicatesShareOneSetOfLocks) {
  ASSERT_TRUE(dos::lockRegion(a, 50, 2).ok());
  auto dup = dos::duplicateHandle(a);
  ASSERT_TRUE(dup.ok());
  EXPECT_EQ(code(dos::lockRegion(*dup, 51, 1)), 33);
  ASSERT_TRUE(dos::closeFile(*dup).ok());  // the description stays open through `a`
  EXPECT_EQ(code(dos::lockRegion(b, 50, 1)), 33);
  dup = dos::duplicateHandle(a);
  ASSERT_TRUE(dup.ok());
  EXPECT_TRUE(dos::unlockRegion(*dup, 50, 2).ok());
  EXPECT_TRUE(dos::lockRegion(b, 50, 1).ok());
}

TEST_F(Locks, HighOffsets) {
  const std::pair<uint32_t, uint32_t> ranges[] = {
      {0x7FFFFFFFu, 1}, {0x80000000u, 1}, {3000000001u, 1}, {0xFFFFFFFFu, 1}, {1000000001u, 2000000000u}};
  for (auto [offset, length] : ranges) {
    SCOPED_TRACE(offset);
    ASSERT_TRUE(dos::lockRegion(a, offset, length).ok());
    EXPECT_EQ(code(dos::lockRegion(b, offset + length - 1, 1)), 33);
    EXPECT_TRUE(dos::unlockRegion(a, offset, length).ok());
    EXPECT_TRUE(dos::lockRegion(b, offset + length - 1, 1).ok());
    EXPECT_TRUE(dos::unlockRegion(b, offset + length - 1, 1).ok());
  }
}

TEST_F(Locks, ConflictAcrossProcessesAndReleaseOnExit) {
  ASSERT_TRUE(dos::lockRegion(a, 2000001001u, 1).ok());
  EXPECT_EQ(testsupport::runInChild([&] {
              auto h = dos::openFile(path, 0x42);
              if (!h) return false;
              if (dos::lockRegion(*h, 2000001001u, 1).ok()) return false;
              if (dos::lastError() != dos::DosError::LockViolation) return false;
              return dos::lockRegion(*h, 2000001002u, 1).ok();  // held until the child ends
            }),
            0);
  EXPECT_TRUE(dos::lockRegion(b, 2000001002u, 1).ok());
  // A child holding a lock blocks this process until it closes the handle.
  int toParent[2], toChild[2];
  ASSERT_EQ(::pipe(toParent), 0);
  ASSERT_EQ(::pipe(toChild), 0);
  int child = testsupport::startChild([&] {
    auto h = dos::openFile(path, 0x42);
    bool locked = h && dos::lockRegion(*h, 7, 1).ok();
    char word = locked ? 'y' : 'n';
    if (::write(toParent[1], &word, 1) != 1) return false;
    if (::read(toChild[0], &word, 1) != 1) return false;  // wait for the parent's word
    return locked && dos::closeFile(*h).ok() && ::write(toParent[1], &word, 1) == 1;
  });
  char word = 0;
  ASSERT_EQ(::read(toParent[0], &word, 1), 1);
  ASSERT_EQ(word, 'y');
  EXPECT_EQ(code(dos::lockRegion(b, 7, 1)), 33);
  ASSERT_EQ(::write(toChild[1], &word, 1), 1);
  ASSERT_EQ(::read(toParent[0], &word, 1), 1);
  EXPECT_EQ(testsupport::waitChild(child), 0);
  EXPECT_TRUE(dos::lockRegion(b, 7, 1).ok());
  for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) ::close(fd);
}

}  // namespace

namespace {

// The share registry's gate (byte 2^40 + 5) held by a stuck workstation: opens give up
// with a sharing violation instead of waiting for ever, and work again once it is free.
TEST_F(Sharing, OpenGivesUpWhileTheGateIsHeld) {
  int toParent[2], toChild[2];
  ASSERT_EQ(::pipe(toParent), 0);
  ASSERT_EQ(::pipe(toChild), 0);
  const std::string host = drive.hostPath("SHARED.DAT");
  int child = testsupport::startChild([&] {
    int fd = ::open(host.c_str(), O_RDWR);
    struct flock gate {};
    gate.l_type = F_WRLCK;
    gate.l_whence = SEEK_SET;
    gate.l_start = off_t(1) << 40 | 5;
    gate.l_len = 1;
    char word = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &gate) == 0 ? 'y' : 'n';
    if (::write(toParent[1], &word, 1) != 1 || ::read(toChild[0], &word, 1) != 1) return false;
    return true;
  });
  char word = 0;
  ASSERT_EQ(::read(toParent[0], &word, 1), 1);
  ASSERT_EQ(word, 'y');
  EXPECT_EQ(code(dos::openFile(path, 0x42)), 32);
  ASSERT_EQ(::write(toChild[1], &word, 1), 1);
  EXPECT_EQ(testsupport::waitChild(child), 0);
  EXPECT_TRUE(dos::openFile(path, 0x42).ok());
  for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) ::close(fd);
}

}  // namespace
