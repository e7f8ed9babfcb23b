// The whole program in-process on a fresh machine, with the services corva runs with (the
// logon stand-in, the object records and windows): the logon shows "Main", a double click
// on the "PanoGuide - Inside Your PC" object runs the pc.qsx the first run put in place as
// a task that shows its message box, and an object whose script runs notepad.exe starts the
// stub program.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "admin/least_admin.h"
#include "files/least_files.h"
#include "funcky/disk.h"
#include "hookdll/least_hook.h"
#include "menus/object_format.h"
#include "menus/object_records.h"
#include "menus/object_services.h"
#include "menus/objwindow.h"
#include "platform/testing/harness.h"
#include "script/tasks/tasks.h"
#include "secdll/least_security.h"
#include "shell/globals.h"
#include "shell/instance.h"
#include "shell/services.h"
#include "shell/startup.h"
#include "tools/least_tools.h"

namespace shell {
namespace {

using namespace w16;

struct SeenBox {
  std::string caption, text;
  std::vector<std::string> tasks;  // the script tasks running while it showed
};

class DefaultObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    resetGlobals();
    ASSERT_TRUE(h.write_file("C:\\WINDOWS\\CORVA.INI", "[CONFIG]\r\nBASEDIR=F:\\CORVA\r\n"));
    ASSERT_TRUE(h.write_file("F:\\CORVA\\DATA\\KEEP", ""));
    ShellServices& s = services();
    s = ShellServices{};
    s.admin = &adminServices;
    s.security = &securityServices;
    s.hook = &hookServices;
    s.files = &fileServices;
    s.tools = &toolServices;
    corvane::menus::InstallObjectServices();
    s.onIdle = [] { current->idle(); };
    current = this;
    h.allow_stall();  // the loop sleeps in WaitMessage when it has nothing to do
    h.launcher().fake(true);
    // The shell's own boxes (the exit's question) are answered yes.
    h.on_dialog(
        "MSGDLG", [](plat::testing::DialogDriver& d) { d.click(IDOK); }, plat::testing::Answer::Always);
    h.on_message_box(
        [this](const std::string& text, const std::string& caption, UINT) {
          SeenBox box{caption, text, {}};
          for (int i = 0; i < script::TaskCount(); ++i) box.tasks.push_back(script::TaskAt(i)->name);
          boxes.push_back(box);
          return IDOK;
        },
        plat::testing::Answer::Always);
  }
  void TearDown() override {
    h.launcher().fake(false);
    services() = ShellServices{};
    resetGlobals();
  }

  // Runs the program; `step(n)` runs at the n-th idle moment after the logon showed a
  // desktop. A stuck test logs off after 1000 idle moments.
  int run(std::function<void(int)> step) {
    steps = std::move(step);
    return WinMain(ShellInstance(), HINSTANCE(), "", SW_SHOWNORMAL);
  }
  void idle() {
    if (!globals().currentDesktop) return;
    if (shownDesktop.empty()) shownDesktop = globals().currentDesktop->description;
    ++idles;
    if (steps) steps(idles);
    if (idles == 1000) logOff();
  }
  static void logOff() { PostMessage(globals().mainWindow, WM_COMMAND, IDM_LOGOFF, 0); }

  // The window of the entry on the current desktop with that caption (null if none).
  static HWND entryWindow(const std::string& caption) {
    for (const DesktopEntry& entry : globals().currentDesktop->entries)
      if (entry.caption == caption) return entry.window;
    return HWND();
  }

  static inline DefaultObjects* current = nullptr;
  plat::testing::Harness h{{.drives = {{'C', "hard"}, {'F', "network"}}}};
  admin::LeastAdminServices adminServices;
  secdll::LeastSecurityServices securityServices;
  hookdll::LeastHookServices hookServices;
  files::LeastFileServices fileServices;
  tools::LeastToolServices toolServices;
  std::function<void(int)> steps;
  int idles = 0;
  std::string shownDesktop;
  std::vector<SeenBox> boxes;
};

TEST_F(DefaultObjects, ADoubleClickOnPanoGuideRunsItsScriptAndShowsTheFactsOfThisMachine) {
  bool clicked = false;
  EXPECT_EQ(run([&](int) {
              if (!clicked) {
                const HWND guide = entryWindow("PanoGuide - Inside Your PC");
                ASSERT_TRUE(IsWindow(guide));
                EXPECT_TRUE(boxes.empty()) << "nothing runs before the double click";
                h.double_click(guide, {10, 10});
                clicked = true;
              } else if (!boxes.empty()) {
                logOff();
              }
            }),
            kExitCode);
  EXPECT_EQ(shownDesktop, "Main");
  EXPECT_EQ(funcky::fileExists("F:\\CORVA\\SCRIPT\\PC.QSX", 0), 1) << "the first run put the script in place";
  ASSERT_EQ(boxes.size(), 1u);
  const SeenBox& box = boxes[0];
  EXPECT_EQ(box.caption, "PanoGuide - Inside Your PC");
  EXPECT_EQ(box.text.rfind("Today is ", 0), 0u) << box.text;
  for (const char* fact :
       {"\r\nCurrent directory: C:\\\r\n", "\r\nDrives: CF\r\n", "\r\nDrive C: ", " KB free of "})
    EXPECT_NE(box.text.find(fact), std::string::npos) << fact << " in " << box.text;
  EXPECT_EQ(box.tasks.size(), 2u) << "the program body and the object's task";
}

TEST_F(DefaultObjects, ADoubleClickOnAnObjectThatRunsNotepadStartsTheStubProgram) {
  bool clicked = false;
  std::vector<exec::LaunchRecord> started;
  EXPECT_EQ(run([&](int) {
              if (!clicked) {
                std::string id;
                ASSERT_EQ(
                    corvane::menus::CreateObjectFromAction(id, "Notes", '3', "corvrun('notepad.exe')", ""),
                    1);
                corvane::menus::ObjectHeader header;
                ASSERT_EQ(corvane::menus::GetObjectHeader(id, header), 1);
                header.setOptions(uint16_t(header.options() | corvane::menus::kEventDoubleClick));
                ASSERT_EQ(corvane::menus::SetObjectHeader(header), 1);
                DesktopEntry entry;
                entry.id = id;
                entry.caption = "Notes";
                entry.options = header.options();
                entry.style = header.style();
                entry.rect = RECT{300, 300, 380, 340};
                entry.showState = 1;
                auto& entries = globals().currentDesktop->entries;
                entries.push_back(entry);
                ASSERT_EQ(corvane::menus::CreateObjectWindow(id, uint16_t(entries.size() - 1)), 1);
                EXPECT_TRUE(h.launcher().runs().empty());
                h.double_click(entries.back().window, {10, 10});
                clicked = true;
              } else if (!h.launcher().runs().empty()) {
                started = h.launcher().runs();
                logOff();
              }
            }),
            kExitCode);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].commandLine, "C:\\WINDOWS\\notepad.exe") << "found in the Windows directory";
  EXPECT_EQ(started[0].kind, exec::ProgramKind::Native) << "the stub the first run installed";
  EXPECT_GE(started[0].result, 32u) << "started";
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace shell
