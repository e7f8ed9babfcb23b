#include "platform/host/setup/machine.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "dosapi/dos.h"
#include "testsupport/testsupport.h"
#include "win16/profile.h"

using namespace host;
namespace fs = std::filesystem;

namespace {

std::string readHost(const fs::path& path) {
  return testsupport::hostText(path.string());
}

class Machine : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/corvane-machine-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    home = root / "home";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  StartOptions options(const std::string& hostFile = "") const {
    StartOptions o;
    o.home = home.string();
    o.hostFileNamed = !hostFile.empty();
    o.hostFile = hostFile.empty() ? (home / kHostFileName).string() : hostFile;
    return o;
  }

  fs::path root, home;
};

}  // namespace

TEST_F(Machine, FirstUseCreatesTheDefaultMachine) {
  auto machine = openMachine(options());
  ASSERT_TRUE(machine.ok()) << machine.error().message;
  EXPECT_TRUE(machine->created);
  EXPECT_TRUE(fs::is_regular_file(home / "host.ini"));
  EXPECT_TRUE(fs::is_directory(home / "c" / "WINDOWS" / "SYSTEM"));
  EXPECT_TRUE(fs::is_directory(home / "shared" / "CORVA"));
  EXPECT_EQ(readHost(home / "c" / "WINDOWS" / "CORVA.INI"), "[CONFIG]\r\nBASEDIR=F:\\CORVA\r\n");
  EXPECT_TRUE(fs::is_regular_file(home / "c" / "WINDOWS" / "WIN.INI"));
  EXPECT_TRUE(fs::is_regular_file(home / "c" / "WINDOWS" / "SYSTEM.INI"));
  EXPECT_TRUE(machine->corvaIniFound);
  EXPECT_EQ(machine->baseDir, "F:\\CORVA");
  EXPECT_TRUE(machine->baseDirExists);
  EXPECT_EQ(fs::path(machine->baseDirHost), home / "shared" / "CORVA");

  // The DOS layer now sees the drives with their facts, and the profile functions the
  // Windows directory.
  EXPECT_EQ(dos::driveRoot('F'), (home / "shared").string());
  auto facts = dos::driveInfo('F');
  ASSERT_TRUE(facts.has_value());
  EXPECT_EQ(facts->type, dos::DriveType::Network);
  EXPECT_TRUE(facts->remote);
  EXPECT_EQ(facts->label, "CORVANE_F");
  EXPECT_EQ(dos::bootDrive(), 3);
  char buffer[32];
  EXPECT_EQ(w16::GetProfileString("Desktop", "Wallpaper", "", buffer, sizeof buffer), 6);
}

TEST_F(Machine, ReopeningKeepsWhatTheMachineHolds) {
  ASSERT_TRUE(openMachine(options()).ok());
  fs::path corvaIni = home / "c" / "WINDOWS" / "CORVA.INI";
  {
    std::ofstream out(corvaIni, std::ios::binary | std::ios::trunc);
    out << "; edited\r\n[CONFIG]\r\nBASEDIR=F:\\ELSEWHERE\r\n";
  }
  auto again = openMachine(options());
  ASSERT_TRUE(again.ok()) << again.error().message;
  EXPECT_FALSE(again->created);
  EXPECT_EQ(readHost(corvaIni), "; edited\r\n[CONFIG]\r\nBASEDIR=F:\\ELSEWHERE\r\n");
  EXPECT_EQ(again->baseDir, "F:\\ELSEWHERE");
  EXPECT_FALSE(again->baseDirExists);

  fs::remove(corvaIni);
  auto noIni = openMachine(options());
  ASSERT_TRUE(noIni.ok());
  EXPECT_FALSE(noIni->corvaIniFound);  // reported, not recreated
  EXPECT_EQ(noIni->baseDir, "");
  EXPECT_FALSE(fs::exists(corvaIni));
}

TEST_F(Machine, NamedHostFilesAreNeverCreatedAndTheirErrorsReported) {
  auto missing = openMachine(options((root / "none.ini").string()));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message, (root / "none.ini").string() + ": host configuration file not found");
  EXPECT_FALSE(fs::exists(root / "none.ini"));
  EXPECT_FALSE(fs::exists(home));

  fs::path named = root / "named.ini";
  {
    std::ofstream out(named);
    out << "[drives]\nC = c\nF = gone\n";
  }
  fs::create_directories(home / "c");
  auto noDir = openMachine(options(named.string()));
  ASSERT_FALSE(noDir.ok());
  EXPECT_EQ(noDir.error().message,
            named.string() + ":3: drive F: host directory " + (home / "gone").string() + " does not exist");
}

TEST(MachineTrust, NetworkFileSystemsNeedTrustForTheBaseDirectory) {
  DriveConfig drive;
  drive.letter = 'F';
  drive.hostDirectory = "/srv/shared";
  struct Case {
    long type;
    bool trust;
    bool ok;
  } cases[] = {
      {0xEF53, false, true},                                   // ext4
      {0x01021994, false, true},                               // tmpfs
      {0x6969, false, false},                                  // NFS
      {0x6969, true, true},       {0xFF534D42, false, false},  // CIFS
      {0xFE534D42, false, false},                              // SMB2
      {0x517B, false, false},                                  // SMB
      {0x517B, true, true},
  };
  for (const Case& c : cases) {
    drive.trustLocks = c.trust;
    auto result = checkBaseDirectoryTrust(drive, c.type, "F:\\CORVA");
    EXPECT_EQ(result.ok(), c.ok) << std::hex << c.type;
    if (!result.ok()) {
      EXPECT_NE(result.error().message.find("trustlocks = yes"), std::string::npos);
    }
  }
}
