// Path parsing and resolution: separators, case, '.' and '..', 8.3 cutting, invalid
// names, limits, UNC, devices, visibility of host names, creation names, reverse map.
#include <unistd.h>

#include <atomic>
#include <thread>

#include "dostest.h"

using namespace dostest;

namespace {

class Paths : public DosTest {
 protected:
  Paths() {
    hostFile("Foo/bar.txt", "bar");
    hostFile("LONGFILENAME.TXT");
    hostFile("a.b.c");
    hostFile("caf\xC3\xA9.txt");  // "café.txt": CP437 0x82, DOS upper case 'E'
    hostFile(
        "\xC3\xBC"
        "ber.txt");                            // "über.txt": CP437 0x81, upper 0x9A
    hostFile("\xE6\x97\xA5\xE6\x9C\xAC.txt");  // no CP437 form
    hostFile("DUP.TXT", "upper");
    hostFile("dup.txt", "lower");
    hostFile("Foo/Deep/x.dat");
  }
};

struct ResolveCase {
  const char* input;
  const char* currentDir;  // of drive T
  const char* dosPath;     // expected canonical path, or null when an error is expected
  const char* host;        // expected host path below the root ("" = not checked)
  int error;
  bool exists;
};

TEST_F(Paths, ResolutionTable) {
  const std::string longPath = "T:\\" + std::string(125, 'A');  // 128 bytes
  const ResolveCase cases[] = {
      {"T:\\FOO\\BAR.TXT", "", "T:\\FOO\\BAR.TXT", "Foo/bar.txt", 0, true},
      {"t:/foo/bar.txt", "", "T:\\FOO\\BAR.TXT", "Foo/bar.txt", 0, true},
      {"BAR.TXT", "FOO", "T:\\FOO\\BAR.TXT", "Foo/bar.txt", 0, true},
      {"T:bar.txt", "FOO", "T:\\FOO\\BAR.TXT", "Foo/bar.txt", 0, true},
      {"deep\\X.DAT", "FOO", "T:\\FOO\\DEEP\\X.DAT", "Foo/Deep/x.dat", 0, true},
      {"..\\.\\BAR.TXT", "FOO\\DEEP", "T:\\FOO\\BAR.TXT", "Foo/bar.txt", 0, true},
      {"T:\\..\\..\\FOO\\BAR.TXT", "", "T:\\FOO\\BAR.TXT", "Foo/bar.txt", 0, true},
      {"\\", "FOO", "T:\\", "", 0, true},
      {".", "FOO", "T:\\FOO", "Foo", 0, true},
      {"T:", "FOO\\DEEP", "T:\\FOO\\DEEP", "Foo/Deep", 0, true},
      {"T:\\FOO\\LONGNAMEFILE.TEXT", "", "T:\\FOO\\LONGNAME.TEX", "Foo/LONGNAME.TEX", 0, false},
      {"T:\\LONGFILENAME.TXT", "", "T:\\LONGFILE.TXT", "LONGFILE.TXT", 0, false},  // long host name invisible
      {"T:\\A.B.C", "", nullptr, "", 2, false},
      {"T:\\FOO\\A<B", "", nullptr, "", 2, false},
      {"T:\\FOO\\A B", "", nullptr, "", 2, false},
      {"T:\\FOO\\A*B", "", nullptr, "", 2, false},
      {"T:\\FOO\\.TXT", "", nullptr, "", 2, false},
      {"T:\\BAD+DIR\\X", "", nullptr, "", 3, false},
      {"T:\\NOSUCH\\X.TXT", "", nullptr, "", 3, false},
      {"T:\\FOO\\BAR.TXT\\X", "", nullptr, "", 3, false},
      {"\\\\SERVER\\SHARE\\X", "", nullptr, "", 3, false},
      {"//server/share/x", "", nullptr, "", 3, false},
      {"Q:\\X", "", nullptr, "", 15, false},
      {"1:\\X", "", nullptr, "", 15, false},
      {longPath.c_str(), "", nullptr, "", 3, false},
      {"", "", nullptr, "", 2, false},
      {"T:\\CAFE.TXT", "", "T:\\CAFE.TXT", "caf\xC3\xA9.txt", 0, true},
      {"T:\\caf\x82.txt", "", "T:\\CAFE.TXT", "caf\xC3\xA9.txt", 0, true},
      {"T:\\\x81"
       "ber.txt",
       "",
       "T:\\\x9A"
       "BER.TXT",
       "\xC3\xBC"
       "ber.txt",
       0, true},
      {"T:\\\x9A"
       "BER.TXT",
       "",
       "T:\\\x9A"
       "BER.TXT",
       "\xC3\xBC"
       "ber.txt",
       0, true},
      {"T:\\dup.txt", "", "T:\\DUP.TXT", "DUP.TXT", 0, true},
      {"T:\\'Q'~!.#$%", "", "T:\\'Q'~!.#$%", "'Q'~!.#$%", 0, false},
  };
  for (const ResolveCase& c : cases) {
    SCOPED_TRACE(c.input);
    dos::currentContext().currentDirs['T' - 'A'] = c.currentDir;
    auto result = dos::resolvePath(c.input);
    if (!c.dosPath) {
      EXPECT_EQ(code(result), c.error);
      EXPECT_EQ(code(dos::lastError()), c.error);
      continue;
    }
    ASSERT_TRUE(result.ok()) << code(result);
    EXPECT_EQ(code(dos::lastError()), 0);
    EXPECT_EQ(result->dosPath, c.dosPath);
    if (*c.host) {
      EXPECT_EQ(result->hostPath, drive.root() + "/" + c.host);
    }
    EXPECT_EQ(result->exists, c.exists);
  }
}

TEST_F(Paths, DeviceNamesExistInEveryDirectory) {
  for (const char* name : {"NUL", "T:\\FOO\\nul", "T:\\FOO\\LPT1.TXT", "COM2", "CLOCK$", "prn"}) {
    SCOPED_TRACE(name);
    auto result = dos::resolvePath(name);
    ASSERT_TRUE(result.ok());
    EXPECT_FALSE(result->device.empty());
  }
  EXPECT_EQ(dos::resolvePath("T:\\FOO\\LPT1.TXT")->device, "LPT1");
  EXPECT_TRUE(dos::resolvePath("T:\\FOO\\LPT5")->device.empty());
}

TEST_F(Paths, VisibilityOfHostNames) {
  const std::pair<const char*, const char*> names[] = {
      {"bar.txt", "BAR.TXT"},        {"README", "README"},    {"caf\xC3\xA9.txt", "CAFE.TXT"},
      {"LONGFILENAME.TXT", nullptr}, {"a.b.c", nullptr},      {"x.html", nullptr},
      {"with space", nullptr},       {".hidden", nullptr},    {"\xE6\x97\xA5.txt", nullptr},
      {"bad\xFF", nullptr},          {"semi;colon", nullptr}, {"trail.", nullptr},
  };
  for (auto [host, dosName] : names) {
    SCOPED_TRACE(host);
    auto visible = dos::visibleDosName(host);
    if (dosName) {
      ASSERT_TRUE(visible.has_value());
      EXPECT_EQ(*visible, dosName);
    } else {
      EXPECT_FALSE(visible.has_value());
    }
  }
}

TEST_F(Paths, ReverseMapFromHostPaths) {
  const std::string root = drive.root();
  EXPECT_EQ(dos::dosPathFromHost(root + "/Foo/bar.txt"), "T:\\FOO\\BAR.TXT");
  EXPECT_EQ(dos::dosPathFromHost(root), "T:\\");
  EXPECT_EQ(dos::dosPathFromHost(root + "/Foo/Deep/../bar.txt"), "T:\\FOO\\BAR.TXT");
  EXPECT_EQ(dos::dosPathFromHost(root + "/Foo/"), "T:\\FOO");
  EXPECT_EQ(dos::dosPathFromHost(root + "/DUP.TXT"), "T:\\DUP.TXT");
  EXPECT_FALSE(dos::dosPathFromHost(root + "/dup.txt"));  // hidden by its capital twin
  EXPECT_FALSE(dos::dosPathFromHost(root + "/LONGFILENAME.TXT"));
  EXPECT_FALSE(dos::dosPathFromHost(root + "x/Foo"));  // a sibling with a longer name
  EXPECT_FALSE(dos::dosPathFromHost("/nowhere/at/all"));
  // The longest drive prefix wins.
  dos::mapDrive('U', root + "/Foo");
  EXPECT_EQ(dos::dosPathFromHost(root + "/Foo/Deep/x.dat"), "U:\\DEEP\\X.DAT");
  dos::unmapDrive('U');
}

// The enforcement supervisor maps host paths from its own thread while the program's thread
// may change the drive map: every answer is the one before or after a change.
TEST_F(Paths, ReverseMapFromAnotherThreadWhileDrivesChange) {
  const std::string root = drive.root();
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  std::thread reader([&] {
    while (!done) {
      auto dos = dos::dosPathFromHost(root + "/Foo/bar.txt");
      if (dos != "T:\\FOO\\BAR.TXT" && dos != "U:\\BAR.TXT") ++wrong;
    }
  });
  for (int i = 0; i < 2000; ++i) {
    dos::mapDrive('U', root + "/Foo");
    dos::unmapDrive('U');
  }
  done = true;
  reader.join();
  EXPECT_EQ(wrong, 0);
}

TEST_F(Paths, NewNamesAreUpperCaseExistingNamesReused) {
  auto created = dos::createFile("T:\\foo\\new.txt", 0);
  ASSERT_TRUE(created.ok());
  EXPECT_TRUE(dos::closeFile(*created).ok());
  EXPECT_TRUE(hostExists("Foo/NEW.TXT"));
  auto reused = dos::createFile("T:\\FOO\\BAR.TXT", 0);  // truncates the existing "bar.txt"
  ASSERT_TRUE(reused.ok());
  EXPECT_TRUE(dos::closeFile(*reused).ok());
  EXPECT_FALSE(hostExists("Foo/BAR.TXT"));
  EXPECT_EQ(hostRead("Foo/bar.txt"), "");
  ASSERT_TRUE(dos::makeDirectory("T:\\foo\\sub").ok());
  EXPECT_TRUE(hostExists("Foo/SUB"));
}

TEST_F(Paths, CurrentDirectoryLimitAndProcessDirectoryUntouched) {
  char before[4096];
  ASSERT_NE(::getcwd(before, sizeof before), nullptr);
  // Seven levels of 8 characters: "AAAAAAAA\..." is 62 bytes, an eighth makes 71.
  std::string dir = "T:";
  for (int level = 0; level < 8; ++level) {
    dir += "\\DIR" + std::to_string(level) + "XXXX";
    ASSERT_TRUE(dos::makeDirectory(dir).ok()) << dir;
  }
  std::string seven = dir.substr(0, dir.size() - 9);
  ASSERT_TRUE(dos::changeDirectory(seven).ok());
  EXPECT_EQ(dos::currentDirectory(0).value(), seven.substr(3));
  EXPECT_EQ(code(dos::changeDirectory(dir)), 3);  // 71 bytes: refused, not truncated
  EXPECT_EQ(dos::currentDirectory(0).value(), seven.substr(3));
  char after[4096];
  ASSERT_NE(::getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(before, after);
}

}  // namespace
