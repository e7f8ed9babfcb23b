// Drive facts, directory services, file tests and line-wise reading on temporary drives.
#include "funcky/disk.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "dosapi/dos.h"
#include "funcky/funcky.h"
#include "testsupport/testsupport.h"

using namespace funcky;

namespace {

class Disk : public ::testing::Test {
 protected:
  ~Disk() override { dos::resetHandles(); }
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(drive.hostPath(name), std::ios::binary) << bytes;
  }
  int open(const std::string& name) { return fileOpen(drive.path(name).c_str(), kOpenReadWrite); }
  testsupport::TempDrive drive;
};

TEST_F(Disk, DriveSpecificationsAndFacts) {
  testsupport::TempDrive floppy('A');
  dos::mapDrive('A', floppy.root(), dos::DriveType::Floppy);
  EXPECT_EQ(driveOfSpec("t:"), 'T' - 'A');
  EXPECT_EQ(driveOfSpec("D:\\X"), 3);
  EXPECT_EQ(driveOfSpec("1:"), -1);
  EXPECT_EQ(driveOfSpec(""), dos::currentDrive());
  const std::string letters = driveLetters();
  EXPECT_NE(letters.find('A'), std::string::npos);
  EXPECT_NE(letters.find('T'), std::string::npos);
  EXPECT_EQ(driveCount(), static_cast<int>(letters.size()));
  EXPECT_EQ(driveValid('T' - 'A'), 1);
  EXPECT_EQ(driveValid('Q' - 'A'), dos::isDriveMapped('Q') ? 1 : 0);
  EXPECT_EQ(driveValid(-1), 0);
  EXPECT_EQ(driveValid(26), 0);
  EXPECT_EQ(driveIsFloppy(0), 1);
  EXPECT_EQ(driveIsFloppy('T' - 'A'), 0);
  EXPECT_EQ(driveStatus('T' - 'A'), 0);
  dos::setMediaPresent('A', false);
  EXPECT_EQ(driveStatus(0), 21);
  EXPECT_EQ(driveTotalBytes(0), -1);
  EXPECT_EQ(driveStatus(27), 15);
  dos::setBootDrive(3);
  EXPECT_EQ(bootDriveNumber(), 2);
  EXPECT_GT(dosBuffers(), 0);
}

TEST_F(Disk, SizeAndSpaceFollowTheConfiguredDrive) {
  dos::DriveInfo info = dos::defaultDriveInfo(dos::DriveType::Hard);
  info.size = 100u * 1024 * 1024;
  info.freeBytes = 30u * 1024 * 1024;
  dos::mapDrive('T', drive.root(), info);
  EXPECT_EQ(driveTotalBytes('T' - 'A'), 100 * 1024 * 1024);
  EXPECT_EQ(driveFreeBytes('T' - 'A'), 30 * 1024 * 1024);
  EXPECT_EQ(driveTotalBytes(-1), -1);
  EXPECT_EQ(driveFreeBytes(40), -1);
}

TEST_F(Disk, DirectoriesAndFileTests) {
  const std::string dir = drive.path("SUB");
  EXPECT_EQ(dirExists(dir.c_str()), 0);
  EXPECT_EQ(dirMake(dir.c_str()), 1);
  EXPECT_EQ(dirMake(dir.c_str()), 0);
  EXPECT_EQ(lastDosError(), 5);
  EXPECT_EQ(dirExists(dir.c_str()), 1);
  EXPECT_EQ(dirExists(drive.path("").c_str()), 1);
  write("SUB/FILE.TXT", "x");
  EXPECT_EQ(dirExists(drive.path("SUB\\FILE.TXT").c_str()), 0);
  EXPECT_EQ(fileExists(drive.path("SUB\\FILE.TXT").c_str(), 0), 1);
  EXPECT_EQ(fileExists(drive.path("SUB\\*.TXT").c_str(), 0), 1);
  EXPECT_EQ(fileExists(drive.path("SUB\\*.DOC").c_str(), 0), 0);
  EXPECT_EQ(fileExists(drive.path("SUB").c_str(), 0), 0);  // a directory needs the attribute
  EXPECT_EQ(fileExists(drive.path("SUB").c_str(), dos::kAttrDirectory), 1);
  EXPECT_EQ(fileExists(nullptr, 0), 0);
  EXPECT_EQ(dirRemove(dir.c_str()), 0);  // not empty
  EXPECT_EQ(dirRename(dir.c_str(), drive.path("NEW").c_str()), 1);
  EXPECT_EQ(dirExists(drive.path("NEW").c_str()), 1);
  EXPECT_EQ(fileErase(drive.path("NEW\\FILE.TXT").c_str()), 1);
  EXPECT_EQ(fileErase(drive.path("NEW\\FILE.TXT").c_str()), 0);
  EXPECT_EQ(lastDosError(), 2);
  EXPECT_EQ(dirRemove(drive.path("NEW").c_str()), 1);
  EXPECT_EQ(dirExists(drive.path("NEW").c_str()), 0);
  // A path that climbs above the root stays on the drive.
  EXPECT_EQ(dirMake(drive.path("..\\..\\UP").c_str()), 1);
  EXPECT_EQ(dirExists(drive.path("UP").c_str()), 1);
}

TEST_F(Disk, FileTestKeepsTheCallersSearch) {
  write("A.TXT", "a");
  write("B.TXT", "b");
  write("C.TXT", "c");
  auto first = dos::findFirst(drive.path("*.TXT"), 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->name, "A.TXT");
  EXPECT_EQ(fileExists(drive.path("C.TXT").c_str(), 0), 1);
  auto next = dos::findNext();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->name, "B.TXT");
}

TEST_F(Disk, ReadLinesInPiecesWithoutLosingBytes) {
  const std::string longLine(kLineLength + 10, 'x');
  const std::string exact(kLineLength, 'y');
  const std::string endsInCr = std::string(kLineLength - 1, 'z') + "\r";  // its own CR, then CR LF
  write("LINES.TXT", "one\r\ntwo\n\r\n" + longLine + "\n" + exact + "\r\n" + endsInCr + "\r\nlast");
  const int h = open("LINES.TXT");
  ASSERT_GE(h, 0);
  std::vector<std::string> lines;
  std::string line;
  while (fileReadLine(h, line)) lines.push_back(line);
  const std::vector<std::string> expected = {
      "one", "two",    "",    longLine.substr(0, kLineLength), longLine.substr(kLineLength),
      exact, endsInCr, "last"};
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(fileAtEnd(h), 1);
  EXPECT_FALSE(fileReadLine(-3, line));
  fileClose(h);
}

TEST_F(Disk, SeekLineFromEachOrigin) {
  write("L.TXT", "l1\nl2\nl3\nl4\n");
  const int h = open("L.TXT");
  ASSERT_GE(h, 0);
  struct Case {
    int32_t n;
    int origin;
    int found;
    int32_t position;
  };
  const Case cases[] = {
      {1, 0, 1, 0}, {3, 0, 1, 6}, {5, 0, 0, 12}, {0, 0, 0, 12}, {1, 2, 1, 9}, {4, 2, 1, 0}, {5, 2, 0, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + "/" + std::to_string(c.origin));
    EXPECT_EQ(fileSeekLine(h, c.n, c.origin), c.found);
    EXPECT_EQ(fileTell(h), c.position);
  }
  ASSERT_EQ(fileSeekLine(h, 2, 0), 1);
  EXPECT_EQ(fileSeek(h, 1, kSeekCurrent), 4);  // inside line 2
  EXPECT_EQ(fileSeekLine(h, 1, 1), 1);
  EXPECT_EQ(fileTell(h), 6);
  EXPECT_EQ(fileSeekLine(h, -2, 1), 1);
  EXPECT_EQ(fileTell(h), 0);
  EXPECT_EQ(fileSeekLine(h, 1, 7), 0);
  EXPECT_EQ(fileTell(h), 0);
  EXPECT_EQ(fileAtEnd(h), 0);
  EXPECT_EQ(fileAtEnd(99), 1);
  EXPECT_EQ(fileTell(99), -1);
  fileClose(h);
}

}  // namespace
