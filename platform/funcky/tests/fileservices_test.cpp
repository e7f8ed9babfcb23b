#include <gtest/gtest.h>

#include <cstring>

#include "base/clock.h"
#include "dosapi/dos.h"
#include "funcky/funcky.h"
#include "testsupport/testsupport.h"

using namespace funcky;

TEST(FileServices, CreateWriteReadAndSizeKeepsPosition) {
  testsupport::TempDrive drive;
  std::string path = drive.path("DATA.BIN");
  int h = fileCreate(path.c_str(), 0);
  ASSERT_GE(h, 0);
  EXPECT_EQ(fileWrite(h, "hello", 5), 5);
  EXPECT_EQ(fileSeek(h, 2, kSeekStart), 2);
  EXPECT_EQ(fileSize(h), 5);
  char buf[8] = {};
  EXPECT_EQ(fileRead(h, buf, sizeof buf), 3);
  EXPECT_STREQ(buf, "llo");
  EXPECT_EQ(fileRead(h, buf, sizeof buf), 0);
  EXPECT_NE(fileClose(h), 0);
  EXPECT_EQ(fileCreateNew(path.c_str(), 0), -1);
  EXPECT_EQ(lastDosError(), 80);
  h = fileOpen(drive.path("data.bin").c_str(), kOpenReadWriteDenyNone);
  EXPECT_GE(h, 0);
  EXPECT_EQ(lastDosError(), 0);
  fileClose(h);
}

TEST(FileServices, LockConflictsBetweenHandlesAndSurvivesCommit) {
  testsupport::TempDrive drive;
  std::string path = drive.path("LOCK.DAT");
  int a = fileCreate(path.c_str(), 0);
  int b = fileOpen(path.c_str(), kOpenReadWriteDenyNone);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_EQ(lockRange(a, 2000000000u, 1, 1), 1);
  EXPECT_EQ(commitFile(a), 1);
  EXPECT_EQ(lockRange(b, 2000000000u, 1, 1), 0);
  EXPECT_EQ(lastDosError(), 33);
  EXPECT_EQ(lockRange(a, 3000000001u, 1, 1), 1);
  EXPECT_EQ(lockRange(a, 5, 0, 1), 0);
  EXPECT_EQ(lastDosError(), 1);
  EXPECT_EQ(lockRange(a, 2000000000u, 1, 0), 1);
  EXPECT_EQ(lockRange(b, 2000000000u, 1, 1), 1);
  fileClose(a);
  fileClose(b);
}

namespace {

class FileServicesOnDos : public ::testing::Test {
 protected:
  ~FileServicesOnDos() override {
    dos::setShareLoaded(true);
    dos::setCriticalErrorHandler(nullptr);
    dos::resetHandles();
  }
  testsupport::TempDrive drive;
};

TEST_F(FileServicesOnDos, WriteOfZeroWritesNothingAndErrorsAreRecorded) {
  int h = fileCreate(drive.path("Z.BIN").c_str(), 0);
  ASSERT_GE(h, 0);
  ASSERT_EQ(fileWrite(h, "abcdef", 6), 6);
  ASSERT_EQ(fileSeek(h, 2, kSeekStart), 2);
  EXPECT_EQ(fileWrite(h, "", 0), 0);  // unlike DOS, no truncation
  EXPECT_EQ(fileSize(h), 6);
  EXPECT_EQ(fileSeek(h, 0, kSeekCurrent), 2);
  EXPECT_EQ(fileSeek(h, -3, kSeekCurrent), -1);
  EXPECT_NE(lastDosError(), 0);
  EXPECT_EQ(fileSeek(h, 0, 3), -1);
  EXPECT_EQ(fileSeek(h, 0, kSeekStart), 0);
  EXPECT_EQ(lastDosError(), 0);
  EXPECT_NE(fileClose(h), 0);
  char byte;
  const struct {
    const char* what;
    int result;
    int error;
  } cases[] = {
      {"read closed", fileRead(h, &byte, 1), 6},
      {"write closed", fileWrite(h, "x", 1), 6},
      {"write 0 to closed", fileWrite(h, "", 0), 6},
      {"close closed", fileClose(h) == 0 ? -1 : 0, 6},
      {"size of negative", fileSize(-5), 6},
      {"open null", fileOpen(nullptr, kOpenRead), 3},
      {"open missing", fileOpen(drive.path("NONE").c_str(), kOpenRead), 2},
      {"open bad mode", fileOpen(drive.path("Z.BIN").c_str(), 0x77), 12},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, -1) << c.what;
  // Each case ran in order; check the error of each again one by one.
  EXPECT_EQ((fileRead(h, &byte, 1), lastDosError()), 6);
  EXPECT_EQ((fileOpen(nullptr, kOpenRead), lastDosError()), 3);
  EXPECT_EQ((fileOpen(drive.path("NONE").c_str(), kOpenRead), lastDosError()), 2);
  EXPECT_EQ((fileOpen(drive.path("Z.BIN").c_str(), 0x77), lastDosError()), 12);
}

// A seek whose target the 32-bit result cannot carry fails and leaves the position
// where it was, so the handle's later relative seeks and size queries still work.
TEST_F(FileServicesOnDos, FailedSeekKeepsThePosition) {
  int h = fileCreate(drive.path("SEEK.BIN").c_str(), 0);
  ASSERT_GE(h, 0);
  ASSERT_EQ(fileWrite(h, "abcdef", 6), 6);
  const struct {
    int32_t offset;
    int origin;
  } cases[] = {
      {-1, kSeekStart},       {INT32_MIN, kSeekStart}, {0x7FFFFFFF, kSeekCurrent},
      {0x7FFFFFFF, kSeekEnd}, {-10, kSeekCurrent},     {-7, kSeekEnd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << " from " << c.origin);
    ASSERT_EQ(fileSeek(h, 3, kSeekStart), 3);
    EXPECT_EQ(fileSeek(h, c.offset, c.origin), -1);
    EXPECT_EQ(lastDosError(), 87);
    EXPECT_EQ(fileSeek(h, 0, kSeekCurrent), 3);
    EXPECT_EQ(fileSize(h), 6);
  }
  EXPECT_NE(fileClose(h), 0);
}

TEST_F(FileServicesOnDos, OpenRetriesWhileTheCriticalErrorHandlerAsks) {
  int h = fileCreate(drive.path("FLOPPY.TXT").c_str(), 0);
  ASSERT_GE(h, 0);
  fileClose(h);
  dos::setMediaPresent(drive.letter(), false);
  EXPECT_EQ(fileOpen(drive.path("FLOPPY.TXT").c_str(), kOpenRead), -1);
  EXPECT_EQ(lastDosError(), 21);
  int retries = 0;
  dos::setCriticalErrorHandler([&](int, dos::DosError) {
    if (++retries == 3) dos::setMediaPresent(drive.letter(), true);
    return dos::CriticalAnswer::Retry;
  });
  h = fileOpen(drive.path("FLOPPY.TXT").c_str(), kOpenRead);
  EXPECT_GE(h, 0);
  EXPECT_EQ(retries, 3);
  fileClose(h);
}

TEST_F(FileServicesOnDos, ShareOffMakesLocksReportError1) {
  int h = fileCreate(drive.path("S.DAT").c_str(), 0);
  ASSERT_GE(h, 0);
  EXPECT_EQ(shareLoaded(h), 1);
  dos::setDosVersion(2, 11);  // file sharing came with DOS 3
  EXPECT_EQ(shareLoaded(h), 0);
  dos::setDosVersion(6, 22);
  dos::setShareLoaded(false);
  EXPECT_EQ(shareLoaded(h), 0);
  EXPECT_EQ(lockRange(h, 2000001001u, 1, 1), 0);
  EXPECT_EQ(lastDosError(), 1);
  EXPECT_EQ(fileWrite(h, "x", 1), 1);
  EXPECT_EQ(lastDosError(), 0);
  fileClose(h);
}

TEST_F(FileServicesOnDos, TodayFromTheWallClock) {
  base::ScopedVirtualClock clock(0, {1999, 12, 31, 23, 59, 59, 990});
  DosDate today = todayDate();
  EXPECT_EQ(today.year, 1999);
  EXPECT_EQ(today.month, 12);
  EXPECT_EQ(today.day, 31);
}

}  // namespace

TEST_F(FileServicesOnDos, CurrentDriveAndDirectoryOfTheContext) {
  ASSERT_GE(fileCreate(drive.path("SUB").c_str(), 0), 0);  // a file, not a directory
  ASSERT_TRUE(dos::makeDirectory(drive.path("DIR")).ok());
  const int t = drive.letter() - 'A';
  EXPECT_EQ(driveSet(t), 1);
  EXPECT_EQ(driveGet(), t);
  EXPECT_EQ(driveSet(25), 0);
  EXPECT_EQ(lastDosError(), 15);
  EXPECT_EQ(dirSet("dir"), 1);
  char out[67];
  EXPECT_EQ(dirGet(-1, out), 1);
  EXPECT_STREQ(out, "T:\\DIR");
  EXPECT_EQ(dirSet("T:\\SUB"), 0);
  EXPECT_EQ(lastDosError(), 3);
  EXPECT_EQ(dirGet(t, out), 1);
  EXPECT_STREQ(out, "T:\\DIR");
  EXPECT_EQ(dirSet("\\"), 1);
  // A restored directory longer than the 67-byte buffer holds is refused, not copied.
  dos::DosContextState state = dos::currentContext().Save();
  state.currentDirs[t] = std::string(70, 'D');
  dos::currentContext().Restore(state);
  char guarded[80];
  std::memset(guarded, 'x', sizeof guarded);
  EXPECT_EQ(dirGet(t, guarded), 0);
  EXPECT_EQ(lastDosError(), 3);
  EXPECT_EQ(guarded[67], 'x');
  state.currentDirs[t].clear();
  dos::currentContext().Restore(state);
}
