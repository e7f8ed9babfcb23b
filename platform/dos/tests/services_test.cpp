// The remaining DOS services: error tables and bookkeeping, find, attributes, devices,
// the hook and the critical-error callback, contexts, drives, clock and handle odds.
#include <sys/xattr.h>

#include <cerrno>
#include <vector>

#include "base/clock.h"
#include "dostest.h"

using namespace dostest;

namespace {

TEST(DosErrors, ErrnoTable) {
  struct Row {
    int hostErrno, file, lock;
  };
  const Row rows[] = {
      {ENOENT, 2, 2}, {ENOTDIR, 3, 3}, {EMFILE, 4, 4},   {EACCES, 5, 33},   {EAGAIN, 5, 33},
      {EPERM, 5, 5},  {EROFS, 5, 5},   {EISDIR, 5, 5},   {ENOTEMPTY, 5, 5}, {EBADF, 6, 5},
      {ENOMEM, 8, 8}, {EXDEV, 17, 17}, {ENOLCK, 36, 36}, {EEXIST, 80, 80},  {EOPNOTSUPP, 5, 1},
      {EINVAL, 5, 1}, {EIO, 5, 33},    {0, 0, 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(code(dos::errorFromErrno(row.hostErrno)), row.file) << row.hostErrno;
    EXPECT_EQ(code(dos::errorFromErrno(row.hostErrno, dos::ErrnoUse::Lock)), row.lock) << row.hostErrno;
  }
}

TEST(DosErrors, ExtendedErrorTable) {
  struct Row {
    dos::DosError error;
    int errorClass, action, locus;
  };
  const Row rows[] = {
      {dos::DosError::AccessDenied, 3, 3, 2},   {dos::DosError::SharingViolation, 10, 2, 2},
      {dos::DosError::LockViolation, 10, 2, 2}, {dos::DosError::FileNotFound, 8, 3, 2},
      {dos::DosError::NotReady, 5, 7, 2},       {dos::DosError::FileExists, 12, 3, 2},
      {dos::DosError::None, 0, 0, 0},
  };
  for (const Row& row : rows) {
    dos::ExtendedError e = dos::extendedErrorFor(row.error);
    EXPECT_EQ(e.code, code(row.error));
    EXPECT_EQ((std::tuple<int, int, int>(e.errorClass, e.action, e.locus)),
              (std::tuple<int, int, int>(row.errorClass, row.action, row.locus)))
        << code(row.error);
  }
}

class Services : public DosTest {};

// Each failing call sets its error; the next successful call clears it.
TEST_F(Services, EveryFailureSetsAnErrorEverySuccessClearsIt) {
  hostFile("RO.TXT", "x");
  hostFile("D/KEEP.TXT");
  hostDir("D/E");
  ASSERT_TRUE(dos::setAttributes("T:\\RO.TXT", dos::kAttrReadOnly).ok());
  testsupport::TempDrive other('S');
  dos::currentContext().currentDirs['T' - 'A'] = "D\\E";
  struct Case {
    const char* what;
    std::function<dos::DosError()> call;
    int error;
  };
  const Case cases[] = {
      {"open missing", [] { return dos::openFile("T:\\NONE.TXT", 0).error(); }, 2},
      {"open bad mode", [] { return dos::openFile("T:\\RO.TXT", 0x03).error(); }, 12},
      {"open read-only for writing", [] { return dos::openFile("T:\\RO.TXT", 0x02).error(); }, 5},
      {"open a directory", [] { return dos::openFile("T:\\D", 0).error(); }, 5},
      {"create over read-only", [] { return dos::createFile("T:\\RO.TXT", 0).error(); }, 5},
      {"create new existing", [] { return dos::createNewFile("t:\\ro.txt", 0).error(); }, 80},
      {"delete read-only", [] { return dos::deleteFile("T:\\RO.TXT").error(); }, 5},
      {"delete missing", [] { return dos::deleteFile("T:\\NONE.TXT").error(); }, 2},
      {"rename across drives", [] { return dos::renameFile("T:\\RO.TXT", "S:\\RO.TXT").error(); }, 17},
      {"rename onto existing", [] { return dos::renameFile("T:\\D\\KEEP.TXT", "T:\\RO.TXT").error(); }, 5},
      {"rename into itself", [] { return dos::renameFile("T:\\D", "T:\\D\\E\\F").error(); }, 5},
      {"mkdir existing", [] { return dos::makeDirectory("T:\\D").error(); }, 5},
      {"rmdir non-empty", [] { return dos::removeDirectory("T:\\D\\..\\D").error(); }, 16},
      {"rmdir current", [] { return dos::removeDirectory("T:\\D\\E").error(); }, 16},
      {"chdir to a file", [] { return dos::changeDirectory("T:\\RO.TXT").error(); }, 3},
      {"close bad handle", [] { return dos::closeFile(200).error(); }, 6},
      {"read bad handle",
       [] {
         char b;
         return dos::readFile(77, &b, 1).error();
       },
       6},
      {"unknown drive", [] { return dos::getAttributes("K:\\X").error(); }, 15},
      {"current dir of unknown drive", [] { return dos::currentDirectory(11).error(); }, 15},
      {"free space of unknown drive", [] { return dos::diskFreeSpace(11).error(); }, 15},
      {"find nothing", [] { return dos::findFirst("T:\\*.XYZ", 0).error(); }, 18},
      {"find in missing directory", [] { return dos::findFirst("T:\\NO\\*.*", 0).error(); }, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(dos::getAttributes("T:\\RO.TXT").ok());
    EXPECT_EQ(code(dos::lastError()), 0);
    EXPECT_EQ(code(c.call()), c.error);
    EXPECT_EQ(code(dos::lastError()), c.error);
    EXPECT_EQ(dos::extendedError().code, c.error);
  }
  dos::currentContext().currentDirs['T' - 'A'] = "";
  EXPECT_EQ(code(dos::removeDirectory("T:\\D")), 5);  // not empty
  ASSERT_TRUE(dos::removeDirectory("T:\\D\\E").ok());
}

TEST_F(Services, FindOrderAndAttributeFiltering) {
  hostFile("X/b.txt", "bb");
  hostFile("X/A.TXT", "a");
  hostFile("X/a.txt", "hidden by its capital twin");
  hostFile("X/!FIRST");
  hostFile("X/H.SYS");
  hostFile("X/long-file-name.txt");
  hostDir("X/Dir");
  dos::setDosVersion(6, 22);
  ASSERT_TRUE(dos::setAttributes("T:\\X\\H.SYS", dos::kAttrHidden).ok());
  bool hiddenKept = (dos::getAttributes("T:\\X\\H.SYS").value() & dos::kAttrHidden) != 0;
  auto names = [](const char* pattern, uint8_t attributes) {
    std::vector<std::string> found;
    auto entry = dos::findFirst(pattern, attributes);
    while (entry) {
      found.push_back(entry->name);
      EXPECT_EQ(dos::decodeFindData(dos::currentContext().dta).name, entry->name);
      entry = dos::findNext();
    }
    EXPECT_EQ(code(entry), 18);
    return found;
  };
  using Names = std::vector<std::string>;
  Names normal = hiddenKept ? Names{"!FIRST", "A.TXT", "B.TXT"} : Names{"!FIRST", "A.TXT", "B.TXT", "H.SYS"};
  EXPECT_EQ(names("T:\\X\\*.*", 0), normal);
  EXPECT_EQ(names("T:\\X\\*.*", 0x16), (Names{".", "..", "!FIRST", "A.TXT", "B.TXT", "DIR", "H.SYS"}));
  EXPECT_EQ(names("t:/x/?.txt", 0x16), (Names{"A.TXT", "B.TXT"}));
  EXPECT_EQ(names("T:\\X\\*", 0x10), (Names{".", "..", "!FIRST", "DIR"}));  // "*" has no extension
  EXPECT_EQ(names("T:\\X\\B.TXT", 0), (Names{"B.TXT"}));
  auto b = dos::findFirst("T:\\X\\B.TXT", 0);
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(b->size, 2u);
  EXPECT_EQ(b->attributes, dos::kAttrArchive);
  EXPECT_EQ(names("T:\\*.*", 0x10), (Names{"X"}));  // no "." in the root

  // A listing kept between calls never hides a change: once with a directory changed just
  // now, once with one that had been quiet for an hour.
  hostFile("X/C.TXT");
  EXPECT_EQ(names("T:\\X\\?.TXT", 0), (Names{"A.TXT", "B.TXT", "C.TXT"}));
  timespec anHourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, drive.hostPath("X").c_str(), anHourAgo, 0), 0);
  EXPECT_EQ(names("T:\\X\\?.TXT", 0), (Names{"A.TXT", "B.TXT", "C.TXT"}));
  ASSERT_EQ(::unlink(drive.hostPath("X/b.txt").c_str()), 0);
  EXPECT_EQ(names("T:\\X\\?.TXT", 0), (Names{"A.TXT", "C.TXT"}));
}

TEST_F(Services, VolumeLabelThroughFindAndFcbSearch) {
  dos::DriveInfo info = dos::defaultDriveInfo(dos::DriveType::Network);
  info.label = "CORVANE_F";
  dos::mapDrive('T', drive.root(), info);
  hostFile("A.TXT");
  auto label = dos::findFirst("T:\\*.*", dos::kAttrVolume);
  ASSERT_TRUE(label.ok());
  EXPECT_EQ(label->name, "CORVANE_.F");
  EXPECT_EQ(label->attributes, dos::kAttrVolume);
  EXPECT_EQ(code(dos::findNext()), 18);  // attribute 08h alone finds only the label
  EXPECT_EQ(dos::volumeLabel('T' - 'A').value(), "CORVANE_F");
  EXPECT_EQ(dos::deviceAttributes('T' - 'A' + 1).value(), 0x1000);
  EXPECT_FALSE(dos::isRemovable('T' - 'A' + 1).value());
}

TEST_F(Services, AttributesReadOnlyFromModeOthersFromExtendedAttribute) {
  hostFile("F.TXT");
  EXPECT_EQ(dos::getAttributes("T:\\F.TXT").value(), dos::kAttrArchive);
  ASSERT_TRUE(dos::setAttributes("T:\\F.TXT", dos::kAttrReadOnly | dos::kAttrHidden).ok());
  struct stat st;
  ASSERT_EQ(::stat(drive.hostPath("F.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  bool xattrs = ::getxattr(drive.hostPath("F.TXT").c_str(), "user.DOSATTRIB", nullptr, 0) > 0;
  uint8_t expected = dos::kAttrReadOnly | (xattrs ? dos::kAttrHidden : dos::kAttrArchive);
  EXPECT_EQ(dos::getAttributes("T:\\F.TXT").value(), expected);
  ASSERT_TRUE(dos::setAttributes("T:\\F.TXT", 0).ok());
  ASSERT_EQ(::stat(drive.hostPath("F.TXT").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);
  EXPECT_EQ(code(dos::setAttributes("T:\\F.TXT", dos::kAttrDirectory)), 5);
  EXPECT_EQ(dos::getAttributes("T:\\").value() & dos::kAttrDirectory, dos::kAttrDirectory);
}

TEST_F(Services, DevicesAreSinks) {
  auto nul = dos::openFile("T:\\ANYWHERE\\..\\NUL", 0x02);
  ASSERT_TRUE(nul.ok());
  EXPECT_EQ(dos::writeFile(*nul, "lost", 4).value(), 4u);
  char buffer[4];
  EXPECT_EQ(dos::readFile(*nul, buffer, 4).value(), 0u);
  auto lpt = dos::createFile("lpt1.prn", 0);
  ASSERT_TRUE(lpt.ok());
  EXPECT_EQ(dos::writeFile(*lpt, "page 1", 6).value(), 6u);
  EXPECT_EQ(dos::takeDeviceOutput("LPT1"), "page 1");
  EXPECT_EQ(dos::takeDeviceOutput("LPT1"), "");
  EXPECT_EQ(dos::takeDeviceOutput("NUL"), "");
  EXPECT_FALSE(hostExists("LPT1.PRN"));
  std::string printed;
  dos::setDeviceSink("LPT1", [&](std::string_view bytes) { printed.append(bytes); });
  EXPECT_EQ(dos::writeFile(*lpt, "page 2", 6).value(), 6u);
  dos::setDeviceSink("LPT1", nullptr);
  EXPECT_EQ(printed, "page 2");
  EXPECT_EQ(dos::takeDeviceOutput("LPT1"), "");
}

TEST_F(Services, HookSeesCallsAndItsRefusalIsReported) {
  std::vector<dos::DosCall> calls;
  dos::SetCallHook([&](const dos::DosCall& call) {
    calls.push_back(call);
    dos::DosVerdict verdict;
    if (call.path.find("SECRET") != std::string::npos) {
      verdict.allow = false;
      verdict.ax = 5;
      verdict.error = {5, 3, 3, 2};
    }
    return verdict;
  });
  hostFile("SECRET.TXT");
  hostFile("OPEN.TXT");
  EXPECT_EQ(code(dos::openFile("T:\\SECRET.TXT", 0x40)), 5);
  auto open = dos::openFile("T:\\OPEN.TXT", 0x40);
  ASSERT_TRUE(open.ok());
  EXPECT_TRUE(dos::renameFile("T:\\OPEN.TXT", "T:\\MOVED.TXT").ok());
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[0].ah, 0x3D);
  EXPECT_EQ(calls[0].al, 0x40);
  EXPECT_EQ(calls[0].vm, 1);
  EXPECT_EQ(calls[0].currentDrive, 'T' - 'A');
  EXPECT_EQ(calls.back().ah, 0x56);
  EXPECT_EQ(calls.back().path2, "T:\\MOVED.TXT");
  EXPECT_TRUE(hostExists("MOVED.TXT"));
}

TEST_F(Services, MediaAbsentGoesThroughTheCriticalErrorCallback) {
  hostFile("DISK.TXT");
  dos::setMediaPresent('T', false);
  EXPECT_EQ(code(dos::openFile("T:\\DISK.TXT", 0)), 21);  // default answer: Fail
  int asked = 0;
  dos::setCriticalErrorHandler([&](int index, dos::DosError error) {
    EXPECT_EQ(index, 'T' - 'A');
    EXPECT_EQ(error, dos::DosError::NotReady);
    if (++asked == 2) dos::setMediaPresent('T', true);  // the user inserts the disk
    return dos::CriticalAnswer::Retry;
  });
  auto handle = dos::openFile("T:\\DISK.TXT", 0);
  EXPECT_TRUE(handle.ok());
  EXPECT_EQ(asked, 2);
  dos::setMediaPresent('T', false);
  dos::setCriticalErrorHandler([](int, dos::DosError) { return dos::CriticalAnswer::Fail; });
  char sector[512];
  EXPECT_EQ(code(dos::absoluteRead('T' - 'A', 0, sector)), 21);
  dos::setCriticalErrorHandler([](int, dos::DosError) { return dos::CriticalAnswer::Retry; });
  EXPECT_EQ(code(dos::openFile("T:\\DISK.TXT", 0)), 21);  // a handler retrying for ever gives up
  EXPECT_EQ(code(dos::diskFreeSpace(0)), 21);
}

TEST_F(Services, ContextsKeepTheirOwnDriveDirectoriesAndErrors) {
  hostFile("ONE/F.TXT", "one");
  hostFile("TWO/F.TXT", "two");
  testsupport::TempDrive second('S');
  dos::DosContext first, other;
  dos::setCurrentContext(&first);
  first.currentDrive = 'T' - 'A';
  ASSERT_TRUE(dos::changeDirectory("T:\\ONE").ok());
  EXPECT_EQ(code(dos::openFile("NONE", 0)), 2);
  dos::DosContextState saved = first.Save();

  dos::setCurrentContext(&other);
  other.currentDrive = 'T' - 'A';
  ASSERT_TRUE(dos::changeDirectory("TWO").ok());
  dos::selectDrive('S' - 'A');
  EXPECT_EQ(dos::currentDrive(), 'S' - 'A');
  auto readF = [] {
    auto h = dos::openFile("T:F.TXT", 0);
    char text[4] = {};
    if (!h || !dos::readFile(*h, text, 3)) return std::string("?");
    (void)dos::closeFile(*h);
    return std::string(text);
  };
  EXPECT_EQ(readF(), "two");

  dos::setCurrentContext(&first);
  EXPECT_EQ(code(dos::lastError()), 2);  // the error belongs to its context
  EXPECT_EQ(readF(), "one");
  EXPECT_EQ(dos::currentDrive(), 'T' - 'A');
  // Restore brings back what Save took, into another context too.
  dos::DosContext copy;
  copy.Restore(saved);
  dos::setCurrentContext(&copy);
  EXPECT_EQ(code(dos::lastError()), 2);
  EXPECT_EQ(dos::currentDirectory(0).value(), "ONE");
  // A restored state whose drive is no drive letter makes the services fail with 15.
  dos::DosContextState bad = saved;
  bad.currentDrive = 200;
  copy.Restore(bad);
  EXPECT_EQ(code(dos::openFile("F.TXT", 0)), 15);
  EXPECT_EQ(code(dos::currentDirectory(0)), 15);
  EXPECT_EQ(code(dos::changeDirectory("T:\\TWO")), 0);
  dos::setCurrentContext(nullptr);
}

TEST_F(Services, DriveFactsAndFreeSpace) {
  dos::DriveInfo info = dos::defaultDriveInfo(dos::DriveType::Hard);
  info.size = 3000000000ull;  // above what DOS could report
  info.freeBytes = 1000000ull;
  dos::mapDrive('T', drive.root(), info);
  auto space = dos::diskFreeSpace('T' - 'A' + 1);
  ASSERT_TRUE(space.ok());
  EXPECT_EQ(space->bytesPerSector, 512);
  EXPECT_EQ(space->sectorsPerCluster, 64);
  EXPECT_EQ(space->totalClusters, 65535);
  EXPECT_EQ(space->availableClusters, 1000000 / 32768);
  info.size = 10000000ull;
  dos::mapDrive('T', drive.root(), info);
  space = dos::diskFreeSpace(0);
  ASSERT_TRUE(space.ok());
  EXPECT_EQ(space->sectorsPerCluster, 1);
  EXPECT_EQ(space->totalClusters, 10000000 / 512);
  auto allocation = dos::allocationInfo(0);
  ASSERT_TRUE(allocation.ok());
  EXPECT_EQ(allocation->mediaDescriptor, 0xF8);
  EXPECT_EQ(allocation->totalClusters, 10000000 / 512);
  dos::mapDrive('T', drive.root(), dos::DriveType::Floppy);
  EXPECT_EQ(dos::allocationInfo(0)->mediaDescriptor, 0xF0);
  EXPECT_TRUE(dos::isRemovable(0).value());
  EXPECT_EQ(dos::selectDrive(25), 26);
  EXPECT_EQ(dos::currentDrive(), 'T' - 'A');  // Z is not mapped: unchanged
  dos::mapDrive('R', drive.root(), dos::DriveType::CdRom);
  EXPECT_EQ(dos::cdromInfo().count, 1);
  EXPECT_EQ(dos::cdromInfo().first, 'R' - 'A');
  EXPECT_TRUE(dos::isCdRom('R' - 'A'));
  dos::unmapDrive('R');
  EXPECT_TRUE(dos::defaultDriveInfo(dos::DriveType::Floppy).removable);
}

TEST_F(Services, ClockVersionAndFileStamps) {
  base::ScopedVirtualClock clock(0, {2026, 12, 21, 15, 30, 44, 120});
  dos::DosDateTime now = dos::getDateTime();
  EXPECT_EQ(now.year, 2026);
  EXPECT_EQ(now.dayOfWeek, 1);  // a Monday
  EXPECT_EQ(now.hundredths, 12);
  EXPECT_EQ(dos::version().major, 6);
  EXPECT_EQ(dos::version().minor, 22);
  auto h = dos::createFile("T:\\STAMP.TXT", 0);
  ASSERT_TRUE(h.ok());
  dos::FileStamp stamp{static_cast<uint16_t>((13 << 11) | (5 << 5) | 21),
                       static_cast<uint16_t>((46 << 9) | (7 << 5) | 4)};
  ASSERT_TRUE(dos::setFileStamp(*h, stamp).ok());
  auto back = dos::getFileStamp(*h);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->time, stamp.time);
  EXPECT_EQ(back->date, stamp.date);
  EXPECT_EQ(code(dos::setFileStamp(*h, {0, static_cast<uint16_t>(13 << 5)})), 87);  // month 13
}

TEST_F(Services, WriteOfZeroTruncatesSeekPastEndAndExtendedOpen) {
  auto h = dos::createFile("T:\\W.BIN", 0);
  ASSERT_TRUE(h.ok());
  ASSERT_EQ(dos::writeFile(*h, "abcdef", 6).value(), 6u);
  ASSERT_EQ(dos::seekFile(*h, 2, 0).value(), 2u);
  ASSERT_EQ(dos::writeFile(*h, "", 0).value(), 0u);
  EXPECT_EQ(dos::seekFile(*h, 0, 2).value(), 2u);
  EXPECT_EQ(dos::seekFile(*h, 10, 1).value(), 12u);  // past the end is allowed
  EXPECT_EQ(code(dos::seekFile(*h, -20, 1)), 87);
  ASSERT_TRUE(dos::closeFile(*h).ok());
  EXPECT_EQ(hostRead("W.BIN"), "ab");

  struct Case {
    const char* path;
    uint8_t action;
    int error;
    uint8_t taken;
  };
  const Case cases[] = {
      {"T:\\W.BIN", 0x01, 0, 1},   {"T:\\W.BIN", 0x00, 80, 0},  {"T:\\W.BIN", 0x12, 0, 3},
      {"T:\\NEW.BIN", 0x01, 2, 0}, {"T:\\NEW.BIN", 0x10, 0, 2}, {"T:\\NEW.BIN", 0x33, 87, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.path << " action " << int(c.action));
    auto opened = dos::extendedOpen(c.path, 0x42, 0, c.action);
    EXPECT_EQ(code(opened), c.error);
    if (opened) {
      EXPECT_EQ(opened->actionTaken, c.taken);
      EXPECT_TRUE(dos::closeFile(opened->handle).ok());
    }
  }
  EXPECT_EQ(hostRead("W.BIN"), "");  // replaced

  auto temp = dos::createTempFile("T:\\", 0);
  ASSERT_TRUE(temp.ok());
  EXPECT_EQ(temp->path.size(), 11u);  // "T:\" and eight hexadecimal digits
  EXPECT_TRUE(dos::getAttributes(temp->path).ok());
  auto temp2 = dos::createTempFile("T:", 0);
  ASSERT_TRUE(temp2.ok());
  EXPECT_NE(temp->path, temp2->path);
}

TEST_F(Services, HandleTableLimit) {
  hostFile("MANY.TXT");
  std::vector<dos::Handle> handles;
  for (;;) {
    auto h = dos::openFile("T:\\MANY.TXT", 0x40);
    if (!h) {
      EXPECT_EQ(code(h), 4);
      break;
    }
    handles.push_back(*h);
    ASSERT_LE(handles.size(), 255u);
  }
  EXPECT_EQ(handles.size(), 250u);  // 0-4 are the standard devices
  ASSERT_TRUE(dos::closeFile(handles[10]).ok());
  EXPECT_EQ(dos::openFile("T:\\MANY.TXT", 0x40).value(), handles[10]);  // lowest free handle
}

}  // namespace

namespace {

TEST_F(Services, CreateWithAttributesRenameAndDelete) {
  auto h = dos::createFile("T:\\RO.DAT", dos::kAttrReadOnly);
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(dos::writeFile(*h, "still writable", 14).value(), 14u);  // the handle is read/write
  ASSERT_TRUE(dos::closeFile(*h).ok());
  EXPECT_EQ(dos::getAttributes("T:\\RO.DAT").value() & dos::kAttrReadOnly, dos::kAttrReadOnly);
  EXPECT_EQ(code(dos::openFile("T:\\RO.DAT", 0x42)), 5);
  EXPECT_TRUE(dos::openFile("T:\\RO.DAT", 0x40).ok());

  hostDir("A");
  hostDir("B");
  ASSERT_TRUE(dos::createNewFile("T:\\A\\MOVE.ME", 0).ok());
  ASSERT_TRUE(dos::renameFile("t:\\a\\move.me", "T:\\B\\moved.txt").ok());
  EXPECT_FALSE(hostExists("A/MOVE.ME"));
  EXPECT_TRUE(hostExists("B/MOVED.TXT"));  // the new name is created upper case
  EXPECT_EQ(code(dos::renameFile("T:\\A\\MOVE.ME", "T:\\A\\X")), 2);
  ASSERT_TRUE(dos::renameFile("T:\\B", "T:\\C").ok());  // directories are renamed too
  ASSERT_TRUE(dos::deleteFile("T:\\C\\MOVED.TXT").ok());
  EXPECT_EQ(code(dos::deleteFile("T:\\C\\MOVED.TXT")), 2);
  EXPECT_EQ(code(dos::deleteFile("T:\\C")), 5);
  ASSERT_TRUE(dos::removeDirectory("T:\\C").ok());
  EXPECT_EQ(code(dos::removeDirectory("T:\\C")), 3);
}

}  // namespace
