// The shell's test fixture: a headless screen with drive C (the Windows directory) and a
// network drive F holding the base directory F:\CORVA named by CORVA.INI, the shell's
// instance and display record, its text buffers, and administration services that record
// the audit lines.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "funcky/funcky.h"
#include "platform/testing/harness.h"
#include "shell/display.h"
#include "shell/globals.h"
#include "shell/instance.h"
#include "shell/report.h"
#include "shell/resource.h"
#include "shell/services.h"
#include "shell/sysblock.h"
#include "storage/store.h"

namespace shell::testing {

struct AuditLine {
  int category;
  uint32_t address;
  std::string text;
  bool operator==(const AuditLine&) const = default;
};

// Records every call as a line in `calls` and every audit line in `audit`.
class RecordingAdmin : public AdminServices {
 public:
  explicit RecordingAdmin(std::vector<std::string>& calls) : calls_(calls) {}
  int LogonToSystem() override { return note("LogonToSystem"), logonResult; }
  int userPutData() override { return note("userPutData"), 1; }
  void OpenMessageQueues(int f) override { note("OpenMessageQueues(" + std::to_string(f) + ")"); }
  void CloseMessageQueues(int f) override { note("CloseMessageQueues(" + std::to_string(f) + ")"); }
  void OpenScheduleFiles(int f) override { note("OpenScheduleFiles(" + std::to_string(f) + ")"); }
  void CloseScheduleFiles(int f) override { note("CloseScheduleFiles(" + std::to_string(f) + ")"); }
  void StartScheduler() override { note("StartScheduler"); }
  void StopScheduler() override { note("StopScheduler"); }
  void OpenAuditLog(int capacity) override { note("OpenAuditLog(" + std::to_string(capacity) + ")"); }
  void CloseAuditLog() override { note("CloseAuditLog"); }
  void logAuditEvent(int category, uint32_t address, const char* text) override {
    audit.push_back({category, address, text});
  }
  void LoadNetworkDriver() override { note("LoadNetworkDriver"); }
  void FreeNetworkDriver() override { note("FreeNetworkDriver"); }
  uint32_t wsLookup(const char* id) override { return note(std::string("wsLookup(") + id + ")"), wsAddress; }
  void ClearRightsTable() override { note("ClearRightsTable"); }
  int BroadcastCommand(const char* line) override {
    broadcasts.emplace_back(line);
    return 1;
  }
  void AdminOverride(w16::HWND) override { note("AdminOverride"); }
  int SYSCONFIG(w16::HWND) override { return note("SYSCONFIG"), sysconfigResult; }
  int PaintGradient(w16::HDC, const w16::RECT&, int) override { return 1; }

  std::vector<AuditLine> audit;
  std::vector<std::string> broadcasts;
  int logonResult = 1;
  int sysconfigResult = 1;
  uint32_t wsAddress = 0x10000001;

 private:
  void note(const std::string& call) { calls_.push_back(call); }
  std::vector<std::string>& calls_;
};

class ShellFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    resetGlobals();
    ASSERT_TRUE(h.write_file("C:\\WINDOWS\\CORVA.INI", corvaIni()));
    ASSERT_TRUE(h.write_file("F:\\CORVA\\DATA\\KEEP", ""));
    GlobalState& g = globals();
    g.instance = ShellInstance();
    ASSERT_TRUE(g.instance);
    InitDisplayInfo(g.display, g.instance);
    ASSERT_TRUE(AllocShellTextBuffers(1));
    std::snprintf(g.baseDir, sizeof g.baseDir, "F:\\CORVA");
    services() = ShellServices{};
    services().admin = &admin;
  }
  void TearDown() override {
    GlobalState& g = globals();
    if (g.systemFile) {
      storage::closeResourceStore(g.systemFile);
      funcky::farFree(g.systemFile);
    }
    for (w16::HPEN pen : {g.shadowPen, g.highlightPen})
      if (pen) w16::DeleteObject(pen);
    for (w16::HBRUSH brush : {g.darkBrush, g.lightBrush})
      if (brush) w16::DeleteObject(brush);
    delete[] g.dropBuffer;
    AllocSetupData(0);
    FreeDisplayObjects(g.display);
    (void)AllocShellTextBuffers(0);
    services() = ShellServices{};
    resetGlobals();
  }
  virtual std::string corvaIni() { return "[CONFIG]\r\nBASEDIR=F:\\CORVA\r\n"; }

  // The text of every message box shown, answered with `answer` (IDOK by default), or
  // with whatever boxAnswer holds by the time a box shows.
  void recordBoxes(int answer = w16::IDOK) {
    boxAnswer = answer;
    h.on_dialog(
        "MSGDLG",
        [this](plat::testing::DialogDriver& d) {
          boxes.emplace_back(d.caption(), d.text(268));
          d.click(boxAnswer);
        },
        plat::testing::Answer::Always);
  }

  plat::testing::Harness h{{.drives = {{'C', "hard"}, {'F', "network"}}}};
  std::vector<std::string> calls;
  RecordingAdmin admin{calls};
  std::vector<std::pair<std::string, std::string>> boxes;  // caption, text
  int boxAnswer = w16::IDOK;
};

// A session's stores besides: the system file, the user file F:\CORVA\USR\TEST.USR open
// as globals().userFile, and the resource table.
class SessionFixture : public ShellFixture {
 protected:
  static constexpr const char* kUserFilePath = "F:\\CORVA\\USR\\TEST.USR";
  void SetUp() override {
    ShellFixture::SetUp();
    ASSERT_EQ(GetStartupParams(), 1);
    ASSERT_TRUE(h.write_file("F:\\CORVA\\USR\\KEEP", ""));
    ASSERT_EQ(storage::createResourceStore(kUserFilePath, 500), 1);
    globals().userFile = storage::dmOpen(kUserFilePath, 1);
    ASSERT_NE(globals().userFile, nullptr);
    ASSERT_EQ(AccessResourceFiles(1), 1);
  }
  void TearDown() override {
    (void)AccessResourceFiles(0);
    if (globals().userFile) {
      storage::closeResourceStore(globals().userFile);
      funcky::farFree(globals().userFile);
      globals().userFile = nullptr;
    }
    ShellFixture::TearDown();
  }
};

}  // namespace shell::testing
