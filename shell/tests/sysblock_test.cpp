// The system file from a fresh base directory: the SYSTEM block byte for byte (the four
// password slots as hashes of the default password), the counter from SERVERBASEADDRESS,
// the first-run flag and audit lines; the drop-buffer size rule; a stored block read back.
#include "shell/sysblock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "funcky/dates.h"
#include "funcky/disk.h"
#include "shell/config.h"
#include "shell/password.h"
#include "shell_fixture.h"

namespace shell::testing {
namespace {

using namespace sysblock;

std::vector<uint8_t> readBlock(const char* name) {
  void* data = nullptr;
  const uint32_t length = storage::dmget(globals().systemFile, name, &data);
  std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + length);
  if (data) funcky::farFree(data);
  return bytes;
}

// The SYSTEM defaults as written down in its layout, password slots left zero.
std::vector<uint8_t> expectedDefaults(uint32_t green) {
  std::vector<uint8_t> b(kSystemSize, 0);
  auto word = [&](size_t at, uint16_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = v >> 8;
  };
  auto dword = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
  };
  word(0, 1), word(2, 0), word(4, 1), word(6, 2), word(8, 1000), word(10, 2000), word(12, 1000),
      word(14, 4096), word(16, 1);
  std::memcpy(&b[18], "qvlogon.bmp", 11);
  std::memcpy(&b[148], "Today is the DDDD day of MMMM, YYYY", 35);
  dword(191, green), dword(195, 0x00FFFF00), dword(199, 0x0000FFFF), dword(203, 0x00808080),
      dword(207, 0x00C0C0C0), dword(211, 0x00808080), dword(215, 0x00FFFFFF);
  return b;
}

using SystemFile = ShellFixture;

TEST_F(SystemFile, FreshBaseDirectoryGetsTheDefaultBlocks) {
  funcky::setDatePicture("");
  ASSERT_EQ(GetStartupParams(), 1);
  EXPECT_EQ(flags().firstRun, 1);
  EXPECT_EQ(calls, std::vector<std::string>{"OpenAuditLog(100)"});
  ASSERT_NE(globals().systemFile, nullptr);
  EXPECT_EQ(funcky::datePicture(), "Today is the DDDD day of MMMM, YYYY");

  std::vector<uint8_t> stored = readBlock(kSystemBlockName);
  ASSERT_EQ(stored.size(), kSystemSize);
  for (size_t at : {kMaintPassword, kAdminPassword, kExitPassword, kSuperPassword}) {
    std::span<const uint8_t, kPasswordFieldSize> field(stored.data() + at, kPasswordFieldSize);
    EXPECT_TRUE(isPasswordHash(field)) << at;
    EXPECT_TRUE(passwordFieldMatches(field, "kiwi")) << at;
    EXPECT_FALSE(passwordFieldMatches(field, "KIWIS")) << at;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(field.data()), field.size()).find("KIWI"),
              std::string::npos);
    std::fill_n(stored.begin() + at, kPasswordFieldSize, 0);
  }
  EXPECT_EQ(stored, expectedDefaults(0x0000FF00));
  EXPECT_EQ(readBlock(kCounterBlockName), (std::vector<uint8_t>{0xE8, 0x03, 0, 0}));  // 1000
  EXPECT_FALSE(storage::resourceExists(globals().systemFile, kSetupBlockName));

  const std::vector<AuditLine> expectedAudit = {
      {kAuditSystem, 0, "Corvane first time initialization performed."},
      {kAuditSystem, 0, "SYSTEM.DAT not found. Creating new file."},
      {kAuditSystem, 0, "Adding default SYSTEM data block to SYSTEM.DAT"},
      {kAuditSystem, 0, "System configuration data initialized."},
  };
  EXPECT_EQ(admin.audit, expectedAudit);
  EXPECT_NE(globals().dropBuffer, nullptr);
}

TEST_F(SystemFile, StoredBlockIsReadBackAndTheDropBufferSizeCorrected) {
  struct Case {
    int16_t stored;
    int16_t used;
  };
  for (const Case c : {Case{999, 4096}, Case{-5, 4096}, Case{1000, 1000}, Case{8000, 8000}}) {
    const std::string path = SystemFilePath();
    funcky::fileErase(path.c_str());
    ASSERT_EQ(storage::createResourceStore(path.c_str(), 150), 1);
    storage::ResourceStore* store = storage::dmOpen(path.c_str(), 1);
    SystemParams params = DefaultSystemParams(0x123456, "secret");
    params.setWord(kDropBufferSize, static_cast<uint16_t>(c.stored));
    params.setWord(kReturnToLogon, 0);
    params.setText(kDateFormat, kDateFormatSize, "DD.MM.YYYY " + std::to_string(c.stored));
    ASSERT_EQ(storage::writeResource(store, kSystemBlockName, params.bytes.data(), kSystemSize, 2), 1);
    storage::closeResourceStore(store);
    funcky::farFree(store);

    ASSERT_EQ(GetStartupParams(), 1);
    EXPECT_EQ(flags().firstRun, 0);
    EXPECT_EQ(globals().system.dropBufferSize(), c.used) << c.stored;
    EXPECT_EQ(globals().system.returnToLogon(), 0);
    EXPECT_EQ(globals().system.colour(kPrivateColor), 0x123456u);
    EXPECT_EQ(funcky::datePicture(), "DD.MM.YYYY " + std::to_string(c.stored));  // the stored picture
    TearDown();
    SetUp();
  }
}

struct BaseAddress : ShellFixture {
  std::string corvaIni() override { return "[CONFIG]\r\nBASEDIR=F:\\CORVA\r\nSERVERBASEADDRESS=5000\r\n"; }
};

TEST_F(BaseAddress, CounterStartsAtServerBaseAddressAndAdvancesByOne) {
  ASSERT_EQ(GetStartupParams(), 1);
  EXPECT_EQ(GetSysDataCounter(), 5001u);
  EXPECT_EQ(GetSysDataCounter(), 5002u);
  EXPECT_EQ(readBlock(kCounterBlockName), (std::vector<uint8_t>{0x8A, 0x13, 0, 0}));  // 5002
}

TEST_F(SystemFile, CounterWithoutItsBlockReportsAFileError) {
  ASSERT_EQ(GetStartupParams(), 1);
  ASSERT_EQ(storage::deleteResource(globals().systemFile, kCounterBlockName), 1);
  recordBoxes();
  EXPECT_EQ(GetSysDataCounter(), 0u);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "FILE ERROR");
  EXPECT_EQ(boxes[0].second, "GetSysDataCounter(): Unable to locate SYSCONFIGDATA information.");
}

struct DefaultPasswordSetting : ShellFixture {
  std::string corvaIni() override { return "[CONFIG]\r\nBASEDIR=F:\\CORVA\r\nDEFAULTPASSWORD=Otter\r\n"; }
};

TEST_F(DefaultPasswordSetting, NewBlockTakesTheConfiguredDefaultPassword) {
  ASSERT_EQ(GetStartupParams(), 1);
  EXPECT_TRUE(passwordFieldMatches(globals().system.password(kSuperPassword), "OTTER"));
  EXPECT_FALSE(passwordFieldMatches(globals().system.password(kSuperPassword), "KIWI"));
}

TEST(PasswordField, OldClearTextStillMatchesAndEmptyMatchesNothing) {
  uint8_t field[kPasswordFieldSize] = {'K', 'i', 'W', 'i'};
  std::span<const uint8_t, kPasswordFieldSize> view(field, kPasswordFieldSize);
  EXPECT_TRUE(passwordFieldMatches(view, "kiwi"));
  EXPECT_FALSE(passwordFieldMatches(view, "kiw"));
  uint8_t empty[kPasswordFieldSize] = {};
  EXPECT_FALSE(
      passwordFieldMatches(std::span<const uint8_t, kPasswordFieldSize>(empty, kPasswordFieldSize), ""));
  uint8_t hashed[kPasswordFieldSize];
  ASSERT_TRUE(encodePasswordField("ABCDEFGHIJKLMNOPQ", hashed));  // only 15 characters count
  std::span<const uint8_t, kPasswordFieldSize> h(hashed, kPasswordFieldSize);
  EXPECT_TRUE(passwordFieldMatches(h, "abcdefghijklmno"));
  EXPECT_TRUE(passwordFieldMatches(h, "abcdefghijklmnoXYZ"));
  EXPECT_FALSE(passwordFieldMatches(h, "abcdefghijklmn"));
}

}  // namespace
}  // namespace shell::testing
