#include "funcky/funcky.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>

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
