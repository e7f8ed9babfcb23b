// The logon stand-in over the real stores, resource table and object records: a first
// logon makes the user's file, the "Main" desktop with the default objects and the user
// event object, and runs the first-logon event; the next logon opens the same file and
// runs the logon event.
#include "admin/least_admin.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "funcky/disk.h"
#include "funcky/text.h"
#include "menus/object_records.h"
#include "menus/object_services.h"
#include "shell/caches.h"
#include "shell/desktop_records.h"
#include "shell/event_scripts.h"
#include "shell/pictures.h"
#include "shell/resource.h"
#include "shell/tests/shell_fixture.h"

namespace admin {
namespace {

// The real object services, with each run of an object noted as its ID, the event code
// and the first line of its stored source.
class NotingObjects : public shell::ObjectServices {
 public:
  explicit NotingObjects(shell::ObjectServices* real) : real_(real) {}
  int SetObjectComponents(uint8_t* header, const char* source, const uint8_t* token) override {
    return real_->SetObjectComponents(header, source, token);
  }
  int GetDesktopItem(const char* id, shell::DesktopEntry& entry, w16::LOGFONT& font) override {
    return real_->GetDesktopItem(id, entry, font);
  }
  int RunObjectAction(w16::HWND, const char* id, uint16_t, int) override {
    corvane::menus::ObjectHeader header;
    std::optional<std::string> source;
    std::vector<uint8_t> token;
    const int read = corvane::menus::GetObjectComponents(id, header, source, token);
    runs.push_back(std::string(id) + " " + std::to_string(shell::GETEVENT()) + " " +
                   (read && source ? source->substr(0, source->find('\r')) : "(none)"));
    return read;
  }
  std::vector<std::string> runs;

 private:
  shell::ObjectServices* real_;
};

struct LeastAdmin : shell::testing::ShellFixture {
  void SetUp() override {
    ShellFixture::SetUp();
    ASSERT_EQ(shell::GetStartupParams(), 1);
    ASSERT_TRUE(h.write_file("F:\\CORVA\\USR\\KEEP", ""));
    ASSERT_EQ(shell::InstallStockPictures("F:\\CORVA"), 1);
    ASSERT_EQ(shell::InitIconCache(1), 1);
    ASSERT_EQ(shell::InitImageCache(1), 1);
    std::snprintf(shell::globals().wsId, sizeof shell::globals().wsId, "PC");
    corvane::menus::InstallObjectServices();
    objects.emplace(shell::services().objects);
    shell::services().objects = &*objects;
    ASSERT_EQ(shell::AccessResourceFiles(1), 1);  // a new table: the default objects
  }
  void TearDown() override {
    closeUserFile();
    (void)shell::AccessResourceFiles(0);
    (void)shell::InitIconCache(0);
    (void)shell::InitImageCache(0);
    ShellFixture::TearDown();
  }
  static void closeUserFile() {
    shell::GlobalState& g = shell::globals();
    if (!g.userFile) return;
    storage::closeResourceStore(g.userFile);
    funcky::farFree(g.userFile);
    g.userFile = nullptr;
  }

  LeastAdminServices logon;
  std::optional<NotingObjects> objects;
};

TEST_F(LeastAdmin, TheFirstLogonMakesTheUsersFileDesktopAndEventObject) {
  const std::vector<std::string> defaults = shell::ListResourceIds('O');
  ASSERT_EQ(defaults.size(), 3u);
  shell::GlobalState& g = shell::globals();
  ASSERT_EQ(logon.LogonToSystem(), 1);
  EXPECT_EQ(funcky::fileExists("F:\\CORVA\\USR\\U000001.USR", 0), 1);
  ASSERT_NE(g.userFile, nullptr);
  const std::string desktopId = g.user.curDesktop;
  shell::DesktopRecord desktop;
  ASSERT_EQ(shell::GetDesktopRecord(desktopId, desktop), 1);
  EXPECT_EQ(desktopId.substr(0, 2), "D3");
  EXPECT_EQ(desktop.description, "Main");
  EXPECT_EQ(desktop.tile, 1);
  ASSERT_EQ(desktop.entries.size(), 3u);
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(desktop.entries[i].id, std::string(funcky::trimRight(defaults[i])));
  // Side by side, not on top of each other.
  EXPECT_LT(desktop.entries[0].rect.right, desktop.entries[1].rect.left);
  EXPECT_LT(desktop.entries[1].rect.right, desktop.entries[2].rect.left);
  EXPECT_EQ(objects->runs, std::vector<std::string>{"_USER_EVENT 1 switch(GetEvent())"});

  closeUserFile();
  ASSERT_EQ(logon.LogonToSystem(), 1);
  EXPECT_EQ(g.user.curDesktop, desktopId);
  EXPECT_EQ(objects->runs.back(), "_USER_EVENT 2 switch(GetEvent())");
  EXPECT_EQ(shell::FindFallbackDesktop(desktopId, desktop.id), 0);  // no second desktop was made
}

}  // namespace
}  // namespace admin
