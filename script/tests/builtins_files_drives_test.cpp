// File, directory and drive built-ins on a temporary drive: byte-exact round trips, line
// reading, file tests, names that try to leave the drive, and the drive argument rule.
#include <fstream>
#include <iterator>

#include "builtins_fixture.h"
#include "dosapi/dos.h"
#include "testsupport/testsupport.h"

namespace script::testing {
namespace {

constexpr int kT = 'T' - 'A';

class Files : public BuiltinsTest {
 protected:
  void SetUp() override {
    BuiltinsTest::SetUp();
    saved_ = dos::currentContext().Save();
    dos::DriveInfo info = dos::defaultDriveInfo(dos::DriveType::Hard);
    info.size = 40u * 1024 * 1024;
    info.freeBytes = 10u * 1024 * 1024;
    dos::mapDrive('T', drive.root(), info);
    dos::currentContext().currentDrive = kT;
    dos::unmapDrive('Y');  // a letter that names no drive
  }
  void TearDown() override {
    dos::resetHandles();
    dos::currentContext().Restore(saved_);
    BuiltinsTest::TearDown();
  }
  std::string hostBytes(const std::string& name) {
    std::ifstream in(drive.hostPath(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(drive.hostPath(name), std::ios::binary) << bytes;
  }
  int32_t handle(const Val& v) {
    EXPECT_EQ(v.kind, Val::Long);
    EXPECT_GE(v.integer, 5);
    return v.integer;
  }

  testsupport::TempDrive drive;
  dos::DosContextState saved_;
};

TEST_F(Files, WriteAndReadBackByteForByte) {
  const int32_t h = handle(call("FILECREATE", {S("T:\\DATA.BIN")}));
  const std::string text("a\0b\xff", 4);
  expectCalls({
      {"FILEWRITE", {L(h), L(258)}, L(4)},
      {"FILEWRITE", {L(h), D(1.5)}, L(8)},
      {"FILEWRITE", {L(h), S(text)}, L(4)},
      {"FILEWRITE", {L(h), N()}, L(0)},
      {"FILEWRITE", {L(h), L(-2)}, L(4)},
      {"FILELEN", {L(h)}, L(20)},
      {"FILETELL", {L(h)}, L(20)},
      {"FILEEOF", {L(h)}, L(1)},
      {"FILECLOSE", {L(h)}, L(1)},
      {"FILECLOSE", {L(h)}, L(0)},
  });
  EXPECT_EQ(hostBytes("DATA.BIN"), std::string("\x02\x01\x00\x00", 4) +
                                       std::string("\0\0\0\0\0\0\xf8\x3f", 8) + text +
                                       std::string("\xfe\xff\xff\xff", 4));

  const int32_t r = handle(call("FILEOPEN", {S("data.bin")}));
  expectCalls({
      {"FILEREADLONG", {L(r)}, L(258)},
      {"FILEREADDOUBLE", {L(r)}, D(1.5)},
      {"FILEREAD", {L(r), L(4)}, S(text)},
      {"FILEEOF", {L(r)}, L(0)},
      {"FILESEEK", {L(r), L(-2), L(2)}, L(18)},
      {"FILEREADLONG", {L(r)}, L(0xFFFF)},  // a short read: the missing bytes are zero
      {"FILEREAD", {L(r), L(10)}, S("")},   // at the end
      {"FILEREADDOUBLE", {L(r)}, L(0)},
      {"FILESEEK", {L(r), L(1), L(0)}, L(1)},
      {"FILEREAD", {L(r), L(2)}, S(std::string("\x01\x00", 2))},
      {"FILEREAD", {L(r), L(-4)}, S("")},
      {"FILESEEK", {L(r), L(-9), L(0)}, L(-1)},
      {"FILETELL", {L(r)}, L(3)},
      {"FILECLOSE", {L(r)}, L(1)},
      {"FILEREAD", {L(r), L(4)}, N()},  // a failed read gives NIL
      {"FILEREADLONG", {L(r)}, L(0)},
      {"FILELEN", {L(r)}, L(-1)},
      {"FILEEOF", {L(r)}, L(1)},
      {"FILEOPEN", {S("NONE.BIN")}, L(-1)},
      {"FILEOPEN", {S("DATA.BIN"), L(0x77)}, L(-1)},
      {"FILEWRITE", {L(999), L(1)}, L(0)},
  });
}

TEST_F(Files, OpenModesFromLongsTextsAndDoubles) {
  write("RO.TXT", "abc");
  for (const Val& mode : {L(0), S("0"), D(0.9)}) {
    SCOPED_TRACE(Describe(mode));
    const int32_t h = handle(call("FILEOPEN", {S("RO.TXT"), mode}));
    expectCall({"FILEWRITE", {L(h), S("x")}, L(0)});  // opened for reading only
    expectCall({"FILEREAD", {L(h), L(3)}, S("abc")});
    expectCall({"FILECLOSE", {L(h)}, L(1)});
  }
  EXPECT_EQ(hostBytes("RO.TXT"), "abc");
}

TEST_F(Files, LinesAndLineSeeking) {
  write("LINES.TXT", "first\r\nsecond\nthird");
  const int32_t h = handle(call("FILEOPEN", {S("LINES.TXT")}));
  expectCalls({
      {"FILEREADLINE", {L(h)}, S("first")},
      {"FILEREADLINE", {L(h)}, S("second")},
      {"FILEREADLINE", {L(h)}, S("third")},
      {"FILEREADLINE", {L(h)}, S("")},
      {"FILESEEKLINE", {L(h), L(2), L(0)}, L(1)},
      {"FILEREADLINE", {L(h)}, S("second")},
      {"FILESEEKLINE", {L(h), L(1), L(2)}, L(1)},
      {"FILEREADLINE", {L(h)}, S("third")},
      {"FILESEEKLINE", {L(h), L(9), L(0)}, L(0)},
      {"FILEEOF", {L(h)}, L(1)},
  });
}

TEST_F(Files, FileTestsEraseAndDir) {
  write("ONE.TXT", "1");
  expectCalls({
      {"FILE", {S("ONE.TXT")}, L(1)},
      {"FILE", {S("T:\\*.TXT")}, L(1)},
      {"FILE", {S("TWO.TXT")}, L(0)},
      {"FILE", {N()}, L(0)},
      {"ISFILE", {S("ONE.TXT"), L(0)}, L(1)},
      {"FILEERASE", {S("ONE.TXT")}, L(1)},
      {"FILEERASE", {S("ONE.TXT")}, L(0)},
      {"FILE", {S("ONE.TXT")}, L(0)},
      {"DIR", {S("*.*")}, N()},
      {"DIR", {S("*.*"), L(3)}, N()},
  });
}

TEST_F(Files, NamesNeverLeaveTheDrive) {
  const int32_t h = handle(call("FILECREATE", {S("..\\..\\..\\ESCAPE.TXT")}));
  expectCall({"FILECLOSE", {L(h)}, L(1)});
  EXPECT_EQ(hostBytes("ESCAPE.TXT"), "");
  expectCalls({
      {"FILE", {S("T:\\ESCAPE.TXT")}, L(1)},
      {"FILEOPEN", {S("/etc/passwd")}, L(-1)},
      {"FILE", {S("/etc/passwd")}, L(0)},
      {"DIRMAKE", {S("T:\\..\\OUT")}, L(1)},
      {"ISDIR", {S("T:\\OUT")}, L(1)},
      {"FILEOPEN", {S("Y:\\X")}, L(-1)},
  });
}

TEST_F(Files, DirectoriesAndTheCurrentDirectory) {
  expectCalls({
      {"DIRMAKE", {S("SUB")}, L(1)},
      {"DIRMAKE", {S("SUB")}, L(0)},
      {"ISDIR", {S("sub")}, L(1)},
      {"DIRCHANGE", {S("SUB")}, L(1)},
      {"DIRGETCURRENT", {}, S("T:\\SUB")},
  });
  expectCall({"FILECLOSE", {L(handle(call("FILECREATE", {S("IN.TXT")})))}, L(1)});
  expectCalls({
      {"FILE", {S("T:\\SUB\\IN.TXT")}, L(1)},
      {"DIRCHANGE", {S("\\")}, L(1)},
      {"DIRCHANGE", {S("NOWHERE")}, L(0)},
      {"DIRGETCURRENT", {}, S("T:\\")},
      {"DIRREMOVE", {S("SUB")}, L(0)},  // not empty
      {"DIRRENAME", {S("SUB"), S("NEW")}, L(1)},
      {"ISDIR", {S("SUB")}, L(0)},
      {"FILEERASE", {S("NEW\\IN.TXT")}, L(1)},
      {"DIRREMOVE", {S("NEW")}, L(1)},
      {"ISDIR", {S("NEW")}, L(0)},
  });
}

TEST_F(Files, DriveArguments) {
  const int32_t size = 40 * 1024 * 1024, space = 10 * 1024 * 1024;
  struct Row {
    std::vector<Val> args;
    Val size, space, dir;
  };
  const Row rows[] = {
      {{}, L(size), L(space), S("T:\\")},
      {{L(kT)}, L(size), L(space), S("T:\\")},
      {{D(kT + 0.9)}, L(size), L(space), S("T:\\")},
      {{S("T:")}, L(size), L(space), S("T:\\")},
      {{S("t")}, L(size), L(space), S("T:\\")},
      {{S("T:\\ANY")}, L(size), L(space), S("T:\\")},
      {{L(-1)}, L(-1), L(-1), S("")},
      {{L(40)}, L(-1), L(-1), S("")},
      {{S("1:")}, L(-1), L(-1), S("")},
      {{S("Y:")}, L(-1), L(-1), S("")},
      {{L('Y' - 'A')}, L(-1), L(-1), S("")},
      {{N()}, L(0), L(0), Fail(1)},
      {{L(kT), L(kT)}, L(0), L(0), Fail(1)},
  };
  for (const Row& row : rows) {
    expectCall({"DRIVESIZE", row.args, row.size});
    expectCall({"DRIVESPACE", row.args, row.space});
    expectCall({"DIRGETCURRENT", row.args, row.dir});
  }
}

TEST_F(Files, DriveFacts) {
  testsupport::TempDrive floppy('B');
  dos::mapDrive('B', floppy.root(), dos::DriveType::Floppy);
  dos::setBootDrive(3);
  std::string letters;
  for (char c = 'A'; c <= 'Z'; ++c)
    if (dos::isDriveMapped(c)) letters += c;
  expectCalls({
      {"DRIVESETCUR", {S("B:")}, L(1)},
      {"DRIVEGETCUR", {}, S("B:")},
      {"DRIVESETCUR", {S("t")}, L(1)},
      {"DRIVEGETCUR", {}, S("T:")},
      {"DRIVESETCUR", {S("9")}, L(0)},
      {"DRIVEGETCUR", {}, S("T:")},
      {"ISDRIVE", {S("T:")}, L(1)},
      {"ISDRIVE", {S("")}, L(1)},
      {"ISDRIVE", {S("%")}, L(0)},
      {"ISFLOPPY", {S("B:")}, L(1)},
      {"ISFLOPPY", {S("T:")}, L(0)},
      {"DRIVESTATUS", {L(kT)}, L(0)},
      {"DRIVESTATUS", {L(30)}, L(15)},
      {"SYSBOOTDRIVE", {}, L(2)},
      {"DRIVESTR", {}, S(letters)},
      {"DRIVECOUNT", {}, L(static_cast<int32_t>(letters.size()))},
  });
  dos::setMediaPresent('B', false);
  expectCalls({
      {"DRIVESTATUS", {L(1)}, L(21)},
      {"DRIVESIZE", {L(1)}, L(-1)},
  });
  const Val buffers = call("SYSBUFFERS", {});
  EXPECT_EQ(buffers.kind, Val::Long);
  EXPECT_GT(buffers.integer, 0);
}

}  // namespace
}  // namespace script::testing
