#include "win16/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host/host.h"
#include "testsupport/testsupport.h"

using namespace w16;

namespace {

void writeHost(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string golden(const std::string& name) {
  return testsupport::hostText(std::string(CORVANE_TEST_DATA) + "/" + name);
}

// Drive C with a Windows directory C:\WINDOWS holding a copy of original.ini as TEST.INI.
class Profile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(drive.hostPath("WINDOWS"));
    host::HostConfig config;
    config.windowsDirectory = "C:\\WINDOWS";
    host::setActiveConfig(config);
    writeHost(iniHost(), golden("original.ini"));
  }
  void TearDown() override { host::setActiveConfig(host::HostConfig{}); }
  std::string iniHost() const { return drive.hostPath("WINDOWS/TEST.INI"); }

  testsupport::TempDrive drive{'C'};
};

std::string getString(const char* section, const char* key, const char* def = "", int16_t size = 256,
                      const char* file = "TEST.INI") {
  char buffer[512];
  int16_t n = GetPrivateProfileString(section, key, def, buffer, size, file);
  return std::string(buffer, static_cast<size_t>(n));
}

}  // namespace

TEST_F(Profile, ValuesAreTrimmedCaseIgnoredAndCut) {
  struct Case {
    const char* section;
    const char* key;
    const char* def;
    int16_t size;
    std::string expected;
  } cases[] = {
      {"CONFIG", "BASEDIR", "", 256, "F:\\CORVA"},
      {"config", "serverbaseaddress", "", 256, "1000"},
      {"Old", "b", "", 256, "two words"},
      {"Old", "q", "", 256, "\"quoted\""},   // quotes kept
      {"Old", "lf", "", 256, "only"},        // an LF-only line reads like the others
      {"CONFIG", "BASEDIR", "", 4, "F:\\"},  // cut to size - 1
      {"CONFIG", "missing", "dflt  ", 256, "dflt"},
      {"nosuch", "BASEDIR", "x y ", 256, "x y"},
      {"CONFIG", "missing", "default", 3, "de"},
      {"CONFIG", "missing", nullptr, 256, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(getString(c.section, c.key, c.def, c.size), c.expected) << c.section << "/" << c.key;
  char one[1] = {'x'};
  EXPECT_EQ(GetPrivateProfileString("CONFIG", "BASEDIR", "", one, 1, "TEST.INI"), 0);
  EXPECT_EQ(one[0], '\0');
  EXPECT_EQ(getString("CONFIG", "BASEDIR", "none", 256, "C:\\WINDOWS\\NOFILE.INI"), "none");
  EXPECT_EQ(getString("CONFIG", "BASEDIR", "", 256, "c:/windows/test.ini"), "F:\\CORVA");
}

TEST_F(Profile, KeyListsAreCutAtSizeMinusTwo) {
  const std::string full("BASEDIR\0ServerBaseAddress\0\0", 27);
  struct Case {
    int16_t size;
    int16_t result;
    std::string bytes;
  } cases[] = {
      {100, 26, full},
      {27, 26, full},  // exactly fits
      {26, 24, std::string("BASEDIR\0ServerBaseAddres\0\0", 26)},
      {10, 8, std::string("BASEDIR\0\0\0", 10)},
      {2, 0, std::string("\0\0", 2)},
  };
  for (const Case& c : cases) {
    char buffer[128];
    std::memset(buffer, 'x', sizeof buffer);
    int16_t n = GetPrivateProfileString("config", nullptr, "", buffer, c.size, "TEST.INI");
    EXPECT_EQ(n, c.result) << c.size;
    EXPECT_EQ(std::string(buffer, c.bytes.size()), c.bytes) << c.size;
    EXPECT_EQ(buffer[c.size], 'x') << "wrote past the buffer, size " << c.size;
  }
  char buffer[16];
  EXPECT_EQ(GetPrivateProfileString("nosuch", nullptr, "dflt", buffer, 16, "TEST.INI"), 0);
  EXPECT_EQ(std::string(buffer, 2), std::string("\0\0", 2));
}

TEST_F(Profile, IntegersTakeLeadingDigits) {
  struct Case {
    const char* key;
    int16_t def;
    UINT expected;
  } cases[] = {
      {"n", 7, 12}, {"big", 7, 70000 & 0xFFFF}, {"neg", 7, 7}, {"b", 7, 7}, {"a", 7, 1}, {"none", -1, 0xFFFF},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetPrivateProfileInt("OLD", c.key, c.def, "TEST.INI"), c.expected) << c.key;
  EXPECT_EQ(GetPrivateProfileInt("CONFIG", "ServerBaseAddress", 0, "TEST.INI"), 1000);
}

TEST_F(Profile, WritesMatchGoldenFiles) {
  struct Case {
    const char* section;
    const char* key;
    const char* value;
    const char* golden;
  } cases[] = {
      {"old", "B", nullptr, "delete_key.ini"},
      {"OLD", nullptr, nullptr, "delete_section.ini"},
      {nullptr, nullptr, nullptr, "original.ini"},  // flush changes nothing
      {"config", "NEWKEY", "x", "new_key.ini"},     // after the last key of its section
      {"Config", "basedir", "G:\\X", "replace_key.ini"},
      {"CORV", "BAUD", "9600", "last_section_key.ini"},  // file without a final line ending
      {"New Section", "k", "v", "new_section.ini"},
      {"Old", "nosuch", nullptr, "original.ini"},  // deleting what is absent
      {"nosuch", nullptr, nullptr, "original.ini"},
  };
  for (const Case& c : cases) {
    writeHost(iniHost(), golden("original.ini"));
    EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, "TEST.INI")) << c.golden;
    EXPECT_EQ(testsupport::hostText(iniHost()), golden(c.golden)) << c.golden;
  }
}

TEST_F(Profile, LinesThatWouldBreakTheFileAreRefused) {
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"CONFIG", "BASEDIR", "x\r\n[Evil]\r\nk=v"},
      {"CONFIG", "a\nb", "v"},
      {"A]B", "k", "v"},
      {"CONFIG", "k=v", "w"},
      {nullptr, "k", "v"},
      {"CONFIG", "k", "v"},
  };
  for (size_t i = 0; i + 1 < std::size(cases); ++i)
    EXPECT_FALSE(WritePrivateProfileString(cases[i].section, cases[i].key, cases[i].value, "TEST.INI")) << i;
  EXPECT_EQ(testsupport::hostText(iniHost()), golden("original.ini"));
  EXPECT_FALSE(WritePrivateProfileString("CONFIG", "k", "v", "Q:\\NODRIVE.INI"));
  EXPECT_FALSE(WritePrivateProfileString("CONFIG", "k", "v", "C:\\NODIR\\X.INI"));
}

TEST_F(Profile, NewFilesAreCreatedOnlyWhenSomethingIsWritten) {
  EXPECT_TRUE(WritePrivateProfileString("S", "k", nullptr, "NEW.INI"));
  EXPECT_TRUE(WritePrivateProfileString("S", nullptr, nullptr, "NEW.INI"));
  EXPECT_FALSE(std::filesystem::exists(drive.hostPath("WINDOWS/NEW.INI")));
  EXPECT_TRUE(WritePrivateProfileString("S", "k", "v", "new.ini"));
  EXPECT_EQ(testsupport::hostText(drive.hostPath("WINDOWS/NEW.INI")),
            "[S]\r\nk=v\r\n");  // created upper-case
  EXPECT_TRUE(WriteProfileString("Desktop", "Wallpaper", "(None)"));
  EXPECT_EQ(testsupport::hostText(drive.hostPath("WINDOWS/WIN.INI")), "[Desktop]\r\nWallpaper=(None)\r\n");
  char buffer[32];
  EXPECT_EQ(GetProfileString("DESKTOP", "wallpaper", "", buffer, sizeof buffer), 6);
  EXPECT_STREQ(buffer, "(None)");
  EXPECT_TRUE(WriteProfileString("Desktop", "TileWallpaper", "1"));
  EXPECT_EQ(GetProfileInt("Desktop", "TileWallpaper", 0), 1u);
}

TEST_F(Profile, EveryCallSeesAnotherWritersChange) {
  EXPECT_EQ(getString("CONFIG", "BASEDIR"), "F:\\CORVA");
  ASSERT_EQ(testsupport::runInChild([] {
              return WritePrivateProfileString("CONFIG", "BASEDIR", "F:\\OTHER", "TEST.INI") == TRUE;
            }),
            0);
  EXPECT_EQ(getString("CONFIG", "BASEDIR"), "F:\\OTHER");
}

TEST_F(Profile, ConcurrentWritersLoseNoUpdate) {
  constexpr int kWriters = 3, kKeys = 40;
  int pids[kWriters];
  for (int w = 0; w < kWriters; ++w)
    pids[w] = testsupport::startChild([w] {
      for (int k = 0; k < kKeys; ++k) {
        std::string key = "W" + std::to_string(w) + "K" + std::to_string(k);
        if (!WritePrivateProfileString("Shared", key.c_str(), "1", "TEST.INI")) return false;
      }
      return true;
    });
  for (int pid : pids) EXPECT_EQ(testsupport::waitChild(pid), 0);
  for (int w = 0; w < kWriters; ++w)
    for (int k = 0; k < kKeys; ++k) {
      std::string key = "W" + std::to_string(w) + "K" + std::to_string(k);
      EXPECT_EQ(GetPrivateProfileInt("Shared", key.c_str(), 0, "TEST.INI"), 1u) << key;
    }
  EXPECT_EQ(getString("CONFIG", "BASEDIR"), "F:\\CORVA");  // the rest of the file survived
}
