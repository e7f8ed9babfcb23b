// A base directory with the real system file, a user file, this workstation's data file
// and the resource table, a logged-on user with no rights, and the object services
// installed; helpers to read and plant raw blocks.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "funcky/funcky.h"
#include "funcky/text.h"
#include "menus/object_records.h"
#include "menus/object_services.h"
#include "shell/globals.h"
#include "shell/resource.h"
#include "shell/sysblock.h"
#include "shell/tests/shell_fixture.h"
#include "storage/store.h"

namespace corvane::menus::testing {

struct RecordsFixture : shell::testing::ShellFixture {
  void SetUp() override {
    ShellFixture::SetUp();
    ASSERT_EQ(shell::GetStartupParams(), 1);
    shell::GlobalState& g = shell::globals();
    g.user.userId = "TESTER";
    std::snprintf(g.wsId, sizeof g.wsId, "PC");
    g.wsAddress = 0x10000001;
    ASSERT_TRUE(h.write_file("F:\\CORVA\\USR\\KEEP", ""));
    ASSERT_TRUE(h.write_file("F:\\CORVA\\WS\\KEEP", ""));
    ASSERT_EQ(storage::createResourceStore("F:\\CORVA\\USR\\TESTER.USR", 500), 1);
    g.userFile = storage::dmOpen("F:\\CORVA\\USR\\TESTER.USR", 1);
    ASSERT_NE(g.userFile, nullptr);
    ASSERT_EQ(storage::createResourceStore(WsDataFilePath().c_str(), 300), 1);
    ASSERT_EQ(shell::AccessResourceFiles(1), 1);
    InstallObjectServices();
    admin.audit.clear();
  }
  void TearDown() override {
    (void)shell::AccessResourceFiles(0);
    shell::GlobalState& g = shell::globals();
    if (g.userFile) {
      storage::closeResourceStore(g.userFile);
      funcky::farFree(g.userFile);
      g.userFile = nullptr;
    }
    ShellFixture::TearDown();
  }

  static std::vector<uint8_t> readBlock(storage::ResourceStore* store, const std::string& name) {
    std::vector<uint8_t> out;
    (void)ReadStoreBlock(store, name, out);
    return out;
  }
  static void plantBlock(storage::ResourceStore* store, const std::string& name,
                         const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(WriteStoreBlock(store, name, bytes), 1);
  }
  std::vector<std::string> auditTexts() const {
    std::vector<std::string> out;
    for (const auto& line : admin.audit) out.push_back(line.text);
    return out;
  }
  // Rights of the logged-on user, and the administrative override.
  static void grant(uint16_t access, bool adminMode = false) {
    shell::globals().user.access = access;
    shell::globals().adminMode = adminMode ? 1 : 0;
  }
};

}  // namespace corvane::menus::testing
