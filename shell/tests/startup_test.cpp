// The shell program run in-process on the headless screen: the start-up and shut-down
// order as the recorded calls of the services, each start-up failure with its boxes,
// the message loop running script slices, the primary window's commands, the function
// keys, CORVA_DEBUG and CWSECURE, and the blocks a first run leaves in the system file.
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "script/tasks/tasks.h"
#include "shell/caches.h"
#include "shell/config.h"
#include "shell/desktop_records.h"
#include "shell/event_scripts.h"
#include "shell/pictures.h"
#include "shell/startup_trace.h"
#include "shell_fixture.h"
#include "storage/store.h"
#include "win16/profile.h"
#include "win16/user.h"

namespace shell::testing {
namespace {

using namespace w16;

// The services above the shell, each call noted in one list.
struct Recorder : SecurityServices, HookServices, FileServices, ToolServices {
  explicit Recorder(std::vector<std::string>& calls) : calls(calls) {}
  int CWMONITOR(HWND) override { return note("CWMONITOR"), 1; }
  void CWSECUREENABLE() override { note("CWSECUREENABLE"); }
  void CWSECUREDISABLE() override { note("CWSECUREDISABLE"); }
  void SETWM_GETWINDOWTYPE(uint16_t) override { note("SETWM_GETWINDOWTYPE"); }
  int SUBCLASSDESKTOPWINDOW(HWND, int flag) override {
    return note("SUBCLASSDESKTOPWINDOW(" + std::to_string(flag) + ")"), 1;
  }
  int fmInit() override { return note("fmInit"), fmInitResult; }
  void fmExit() override { note("fmExit"); }
  void FileStatusInit(int flag) override { note("FileStatusInit(" + std::to_string(flag) + ")"); }
  int SWINIT(const char* port) override { return note(std::string("SWINIT(") + port + ")"), 0; }
  void SWCLOSE() override { note("SWCLOSE"); }
  void CloseFmWindows() override { note("CloseFmWindows"); }
  void CloseGfxWindows() override { note("CloseGfxWindows"); }
  WNDPROC GFXCLASSPROC() override { return DefWindowProc; }
  void InitScriptEditor(int flag) override { note("InitScriptEditor(" + std::to_string(flag) + ")"); }
  void RegisterTextWindowClass(HINSTANCE) override { note("RegisterTextWindowClass"); }
  void UnregisterTextWindowClass(HINSTANCE) override { note("UnregisterTextWindowClass"); }
  void EVALCLOSEWINDOW() override { note("EVALCLOSEWINDOW"); }
  void DestroyScriptDialogs() override { note("DestroyScriptDialogs"); }
  WNDPROC DLGCLASSPROC() override { return DefWindowProc; }
  void note(const std::string& call) { calls.push_back(call); }
  std::vector<std::string>& calls;
  int fmInitResult = 1;
};

// The administration services of the fixture, with a logon that does what the shell
// relies on (ReturnToLogon cleared, the user filled, enforcement switched on).
struct LogonAdmin : RecordingAdmin {
  using RecordingAdmin::RecordingAdmin;
  int LogonToSystem() override {
    RecordingAdmin::LogonToSystem();
    if (!logonResult) return 0;
    GlobalState& g = globals();
    if (clearReturnToLogon) g.system.setWord(sysblock::kReturnToLogon, 0);
    g.user.name = "DEFAULT";
    g.userAddress = 1;
    if (g.securityOn && services().security) services().security->CWSECUREENABLE();
    if (afterLogon) afterLogon();
    return 1;
  }
  bool clearReturnToLogon = true;
  std::function<void()> afterLogon;
};

// Object services that show an object as a plain window and note each user event run,
// with whether the desktop's windows were still there when it ran.
struct EventObjects : ObjectServices {
  int SetObjectComponents(uint8_t*, const char*, const uint8_t*) override { return 1; }
  int GetDesktopItem(const char* id, DesktopEntry& entry, LOGFONT&) override {
    entry = DesktopEntry{};
    entry.id = id;
    entry.rect = {10, 10, 60, 60};
    return 1;
  }
  int CreateObjectWindow(const char* id, uint16_t index) override {
    HWND window =
        CreateWindow("static", id, WS_POPUP, 10, 10, 50, 50, HWND(), HMENU(), globals().instance, nullptr);
    globals().currentDesktop->entries[index].window = window;
    windows.push_back(window);
    return window ? 1 : 0;
  }
  int RunObjectAction(HWND, const char* id, uint16_t, int) override {
    const bool shown = !windows.empty() && IsWindow(windows.back());
    runs.push_back(std::string(id) + " " + std::to_string(GETEVENT()) + (shown ? " shown" : ""));
    return 1;
  }
  std::vector<HWND> windows;
  std::vector<std::string> runs;
};

struct Box {
  std::string caption, text;
  bool cancel;
  bool operator==(const Box&) const = default;
  friend void PrintTo(const Box& b, std::ostream* os) {
    *os << "{" << b.caption << " | " << b.text << " | " << b.cancel << "}";
  }
};

class Shell : public ::testing::Test {
 protected:
  void SetUp() override {
    resetGlobals();
    ::unsetenv("CORVA_DEBUG");
    ::unsetenv("CWSECURE");
    ASSERT_TRUE(h.write_file("F:\\CORVA\\DATA\\KEEP", ""));
    services() = ShellServices{};
    services().admin = &admin;
    services().security = &recorder;
    services().hook = &recorder;
    services().files = &recorder;
    services().tools = &recorder;
    services().onIdle = [] { current->idle(); };
    current = this;
    h.allow_stall();  // the loop sleeps in WaitMessage when it has nothing to do
    h.on_dialog(
        "MSGDLG",
        [this](plat::testing::DialogDriver& d) {
          boxes.push_back({d.caption(), d.text(268), IsWindowVisible(d.item(IDCANCEL)) != 0});
          d.click(boxAnswer);
        },
        plat::testing::Answer::Always);
  }
  void TearDown() override {
    services() = ShellServices{};
    ::unsetenv("CORVA_DEBUG");
    ::unsetenv("CWSECURE");
    resetGlobals();
  }
  void writeIni(const std::string& text = "[CONFIG]\r\nBASEDIR=F:\\CORVA\r\n[CORV]\r\nPORT=COM2\r\n") {
    ASSERT_TRUE(h.write_file("C:\\WINDOWS\\CORVA.INI", text));
  }
  // Runs the program; `step(n)` runs at the n-th idle moment of the message loop.
  int run(std::function<void(int)> step = {}) {
    steps = std::move(step);
    idles = 0;
    return WinMain(ShellInstance(), HINSTANCE(), "", SW_SHOWNORMAL);
  }
  void idle() {
    ++idles;
    if (steps) steps(idles);
    if (idles == 1000) PostMessage(globals().mainWindow, WM_COMMAND, IDM_ENDSESSION, 0);  // a stuck test ends
  }
  // Exits through the exit command at the first idle moment.
  static void exitAtFirstIdle(int n) {
    if (n == 1) PostMessage(globals().mainWindow, WM_COMMAND, IDM_LOGOFF, 0);
  }
  std::vector<uint8_t> systemBlock(const char* name) {
    storage::ResourceStore* store = storage::dmOpen("F:\\CORVA\\data\\system.dat", 1);
    if (!store) return {};
    void* data = nullptr;
    const uint32_t n = storage::dmget(store, name, &data);
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n);
    if (data) funcky::farFree(data);
    storage::closeResourceStore(store);
    funcky::farFree(store);
    return bytes;
  }

  static inline Shell* current = nullptr;
  plat::testing::Harness h{{.drives = {{'C', "hard"}, {'F', "network"}}}};
  std::vector<std::string> calls;
  LogonAdmin admin{calls};
  Recorder recorder{calls};
  std::vector<Box> boxes;
  int boxAnswer = IDOK;
  std::function<void(int)> steps;
  int idles = 0;
};

TEST_F(Shell, StartUpAndShutDownInOrder) {
  writeIni();
  EXPECT_EQ(run(exitAtFirstIdle), kExitCode);
  const std::vector<std::string> expected = {
      // program body and first phase
      "SETWM_GETWINDOWTYPE", "InitScriptEditor(1)", "FileStatusInit(1)", "SYSCONFIG",
      // second phase: the audit log before the system file, the identity before the queues
      "SWINIT(COM2)", "OpenAuditLog(100)", "wsLookup(PC)", "OpenMessageQueues(5)", "OpenScheduleFiles(1)",
      "StartScheduler", "RegisterTextWindowClass", "LoadNetworkDriver", "fmInit",
      // attaching and logon
      "SUBCLASSDESKTOPWINDOW(1)", "CWMONITOR", "LogonToSystem", "CWSECUREENABLE",
      // exit and logoff
      "CloseFmWindows", "CloseGfxWindows", "EVALCLOSEWINDOW", "DestroyScriptDialogs", "CloseMessageQueues(2)",
      "CloseScheduleFiles(2)", "userPutData", "ClearRightsTable", "SUBCLASSDESKTOPWINDOW(0)",
      // shut-down
      "SWCLOSE", "FreeNetworkDriver", "InitScriptEditor(0)", "FileStatusInit(0)", "StopScheduler",
      "CloseAuditLog", "CloseMessageQueues(7)", "CloseScheduleFiles(1)", "UnregisterTextWindowClass",
      "fmExit", "CWSECUREDISABLE"};
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(boxes,
            (std::vector<Box>{{"Exit Corvane?", "Select OK to exit Corvane, or CANCEL to continue.", true}}));

  std::vector<std::string> audit;
  for (const AuditLine& line : admin.audit) audit.push_back(std::to_string(line.category) + " " + line.text);
  EXPECT_EQ(
      audit,
      (std::vector<std::string>{
          "5 Corvane first time initialization performed.", "5 SYSTEM.DAT not found. Creating new file.",
          "5 Adding default SYSTEM data block to SYSTEM.DAT", "5 System configuration data initialized.",
          "6 Workstation LOGON",
          "5 Datafile file F:\\CORVA\\data\\resource.db (RESOURCE) not found. Creating new file.",
          "5 Index file F:\\CORVA\\data\\resource.dx (RESOURCE) not found. Creating new file.",
          "5 User LOGOFF (DEFAULT) at workstation (1)", "6 Workstation LOGOFF"}));
  // The first run leaves SETUPDATA; the SYSTEM block goes back with ReturnToLogon cleared.
  EXPECT_EQ(systemBlock("SETUPDATA"), std::vector<uint8_t>(212, 0));
  // It also puts the stock pictures in the base directory; the caches end with the shell.
  for (const StockPicture& picture : StockPictures())
    EXPECT_EQ(h.read_file(std::string("F:\\CORVA\\") + picture.name),
              std::string(picture.bytes.begin(), picture.bytes.end()))
        << picture.name;
  EXPECT_EQ(CacheCapacity(CacheKind::Icons), 0u);
  EXPECT_EQ(CacheCapacity(CacheKind::Images), 0u);
  const std::vector<uint8_t> system = systemBlock("SYSTEM");
  ASSERT_EQ(system.size(), 219u);
  EXPECT_EQ(system[0], 0);
  EXPECT_FALSE(globals().mainWindow);
  EXPECT_EQ(globals().systemFile, nullptr);
  EXPECT_EQ(LoadStr(420), nullptr);  // the string buffers are gone
}

TEST_F(Shell, CancelledExitKeepsRunningAndASecondStartIsNoFirstRun) {
  writeIni();
  ASSERT_EQ(run(exitAtFirstIdle), kExitCode);
  calls.clear();
  boxes.clear();
  boxAnswer = IDCANCEL;
  EXPECT_EQ(run([this](int n) {
              if (n == 1 || n == 3) PostMessage(globals().mainWindow, WM_COMMAND, IDM_LOGOFF, 0);
              if (n == 2) boxAnswer = IDOK;
            }),
            kExitCode);
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "SYSCONFIG"), 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "CloseFmWindows"), 1);
}

TEST_F(Shell, StartUpFailuresShowTheirBoxesAndEndTheProgram) {
  const Box failure{"MISC ERROR", kStartupFailureText, false};
  // No CORVA.INI.
  EXPECT_EQ(run(), kExitCode);
  EXPECT_EQ(boxes,
            (std::vector<Box>{{"Unable to Locate Initialization File",
                               "The CORVA.INI file contains important startup information and should be "
                               "located somewhere in the DOS search path or the main Windows directory.",
                               false},
                              failure}));
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "fmInit"), 0);

  // A base directory that does not exist.
  boxes.clear();
  calls.clear();
  writeIni("[CONFIG]\r\nBASEDIR=F:\\NOWHERE\r\n");
  EXPECT_EQ(run(), kExitCode);
  EXPECT_EQ(boxes,
            (std::vector<Box>{
                {"F:\\NOWHERE", "The specified base directory is unavailable or invalid.", false}, failure}));

  // Refusing the first-run configuration ends without a report.
  boxes.clear();
  writeIni();
  admin.sysconfigResult = 0;
  EXPECT_EQ(run(), kExitCode);
  EXPECT_TRUE(boxes.empty());
  admin.sysconfigResult = 1;

  // A failed second-phase step: the report, then one shut-down that releases everything.
  for (int step = 0; step < 2; ++step) {
    boxes.clear();
    calls.clear();
    admin.wsAddress = step == 0 ? 0 : 0x10000001;
    recorder.fmInitResult = step == 0 ? 1 : 0;
    EXPECT_EQ(run(), kExitCode);
    EXPECT_EQ(boxes, std::vector<Box>{failure}) << step;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "LogonToSystem"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "CloseAuditLog"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "fmExit"), 1);
  }
  // A failed logon destroys the window (the logon reports why itself).
  boxes.clear();
  admin.wsAddress = 0x10000001;
  recorder.fmInitResult = 1;
  admin.logonResult = 0;
  EXPECT_EQ(run(), kExitCode);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Shell, IdleLoopRunsScriptSlices) {
  writeIni();
  int finishedAt = 0;
  EXPECT_EQ(run([&](int n) {
              if (n == 1) {
                RunScriptText("i = 0\nWHILE (i < 200)\ni++\nEND");
                EXPECT_EQ(script::TaskCount(), 2);
              } else if (!finishedAt && script::TaskCount() == 1) {
                finishedAt = n;
                boxAnswer = IDOK;
                PostMessage(globals().mainWindow, WM_COMMAND, IDM_LOGOFF, 0);
              }
            }),
            kExitCode);
  EXPECT_GT(finishedAt, 1);
}

TEST_F(Shell, CommandsMakeTheirCallsAndScriptLines) {
  writeIni();
  struct Row {
    WPARAM command;
    const char* line;  // the script task it starts, or the call it makes ("" = neither)
  };
  const Row rows[] = {
      {1920, "userSelect('')"},
      {1921, "groupSelect('')"},
      {1922, "wsSelect('')"},
      {1923, "LoadMonitor(0)"},
      {1924, "TaskManager()"},
      {1925, "CommandLine()"},
      {1926, "DriveManager(0,'',25,25,0)"},
      {1927, "netParams()"},
      {1928, "corvrun('control.exe')"},
      {1929, "corvrun('setup.exe')"},
      {1930, "corvrun('notepad.exe win.ini')"},
      {1931, "corvrun('notepad.exe system.ini')"},
      {1932, "corvrun('notepad.exe c:\\\\config.sys')"},
      {1933, "corvrun('notepad.exe c:\\\\autoexec.bat')"},
      {1934, "driveAccessControl('')"},
      {1935, "driveAccessRightsList(0)"},
      {1936, "driveAccessBrowser(0)"},
      {1937, "InstallAssistant()"},
      {1938, "scriptEditor('_fm_event')"},
      {1941, "corvrun('pifedit.exe')"},
  };
  std::vector<std::string> started;
  int popup1 = 0, popup15 = 0;
  size_t callsBefore = 0;
  std::vector<std::string> f9Calls;
  EXPECT_EQ(run([&](int n) {
              HWND main = globals().mainWindow;
              // Ten lines at a time: at most 20 tasks exist, and each ends at once (the
              // functions they call belong to later subsystems).
              if (n == 1 || n == 50) {
                for (size_t i = n == 1 ? 0 : 10; i < (n == 1 ? 10 : std::size(rows)); ++i) {
                  const Row& row = rows[i];
                  const int before = script::TaskCount();
                  SendMessage(main, WM_COMMAND, row.command, 0);
                  started.push_back(
                      script::TaskCount() > before ? script::TaskAt(script::TaskCount() - 1)->name : "");
                }
                return;
              }
              if (n != 51) return;
              SendMessage(main, WM_COMMAND, 2025, 0);
              popup1 = GetPopupSelection();
              SendMessage(main, WM_COMMAND, 2039, 0);
              popup15 = GetPopupSelection();
              callsBefore = calls.size();
              SendMessage(main, WM_COMMAND, 1939, 0);
              SendMessage(main, WM_KEYDOWN, VK_F9, 0);
              EXPECT_EQ(SendMessage(main, WM_KEYDOWN, VK_F3, 0), 0);
              f9Calls.assign(calls.begin() + static_cast<long>(callsBefore), calls.end());
              globals().adminMode = 1;
              globals().system.setWord(sysblock::kTrackingOn, 1);
              SendMessage(main, WM_COMMAND, IDM_ENDADMINMODE, 0);
              EXPECT_EQ(globals().adminMode, 0);
              PostMessage(main, WM_KEYDOWN, VK_F10, 0);  // F10 is the exit
            }),
            kExitCode);
  for (size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(started[i], rows[i].line) << rows[i].command;
  EXPECT_EQ(popup1, 1);
  EXPECT_EQ(popup15, 15);
  EXPECT_EQ(f9Calls, (std::vector<std::string>{"AdminOverride", "AdminOverride"}));
  EXPECT_NE(std::find_if(admin.audit.begin(), admin.audit.end(),
                         [](const AuditLine& l) {
                           return l.category == 6 &&
                                  l.text ==
                                      "User 'DEFAULT' [1] exiting ADMIN MODE at workstation [268435457]";
                         }),
            admin.audit.end());
  EXPECT_EQ(boxes.size(), 1u);  // the exit question of F10
}

TEST_F(Shell, WithReturnToLogonTheExitLogsOnAgainWithoutAskingAndEndsTheOverride) {
  writeIni();
  admin.clearReturnToLogon = false;
  int logonsBeforeQuit = 0;
  EXPECT_EQ(run([&](int n) {
              if (n == 1) {
                globals().adminMode = 1;  // the override ends with the session
                PostMessage(globals().mainWindow, WM_COMMAND, IDM_LOGOFF, 0);
              }
              if (n == 2) {
                EXPECT_EQ(globals().adminMode, 0);
                logonsBeforeQuit = static_cast<int>(std::count(calls.begin(), calls.end(), "LogonToSystem"));
                PostMessage(globals().mainWindow, WM_COMMAND, IDM_QUIT, 0);
              }
            }),
            kExitCode);
  EXPECT_EQ(logonsBeforeQuit, 2);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Shell, TheLogonShowsTheUsersDesktopAndTheExitRunsTheLogoffEventBeforeItCloses) {
  writeIni();
  EventObjects objects;
  services().objects = &objects;
  admin.afterLogon = [] {
    GlobalState& g = globals();
    ASSERT_EQ(storage::createResourceStore("F:\\CORVA\\USR\\U000001.USR", 50), 1);
    g.userFile = storage::dmOpen("F:\\CORVA\\USR\\U000001.USR", 1);
    DesktopRecord desktop;
    desktop.id = "D3001";
    desktop.wallpaper = "letter.bmp";
    desktop.entries.resize(1);
    desktop.entries[0].id = "O3101";
    ASSERT_EQ(SaveDesktopRecord(desktop), 1);
    g.user.curDesktop = "D3001";
  };
  std::string shownAtFirstIdle;
  EXPECT_EQ(run([&](int n) {
              if (n != 1) return;
              if (globals().currentDesktop) shownAtFirstIdle = globals().currentDesktop->id;
              PostMessage(globals().mainWindow, WM_COMMAND, IDM_LOGOFF, 0);
            }),
            kExitCode);
  EXPECT_EQ(shownAtFirstIdle, "D3001");
  ASSERT_EQ(objects.windows.size(), 1u);
  EXPECT_FALSE(IsWindow(objects.windows[0]));
  EXPECT_EQ(objects.runs, std::vector<std::string>{"_USER_EVENT 3 shown"});
  EXPECT_EQ(globals().user.curDesktop, "D3001");
  EXPECT_FALSE(globals().currentDesktop);
  char wallpaper[130] = {};
  GetProfileString("Desktop", "Wallpaper", "?", wallpaper, sizeof wallpaper);
  EXPECT_STREQ(wallpaper, "");  // the logoff clears the window system's wallpaper
}

TEST_F(Shell, TopLevelWindowsAreTrackedByTitleExceptTheShellsOwn) {
  writeIni();
  std::vector<std::string> lines;
  EXPECT_EQ(run([&](int n) {
              if (n != 1) return;
              GlobalState& g = globals();
              g.system.setWord(sysblock::kTrackingOn, 1);
              HWND other = CreateWindow("STATIC", "Notepad - README.TXT", WS_POPUP, 0, 0, 10, 10, HWND(),
                                        HMENU(), HINSTANCE(), nullptr);
              const size_t before = admin.audit.size();
              SendMessage(g.mainWindow, WM_COMMAND, 1624, MAKELPARAM(other.value, 0));
              SendMessage(g.mainWindow, WM_COMMAND, 1624, MAKELPARAM(g.mainWindow.value, 0));
              SetWindowTracking(0);
              SendMessage(g.mainWindow, WM_COMMAND, 1625, MAKELPARAM(other.value, 0));
              SetWindowTracking(1);
              SendMessage(g.mainWindow, WM_COMMAND, 1625, MAKELPARAM(other.value, 0));
              for (size_t i = before; i < admin.audit.size(); ++i)
                lines.push_back(std::to_string(admin.audit[i].category) + " " + admin.audit[i].text);
              DestroyWindow(other);
              PostMessage(g.mainWindow, WM_COMMAND, IDM_ENDSESSION, 0);
              (void)other;
            }),
            kExitCode);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("6 Accessing 'Notepad - README.TXT' (", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("6 Exiting 'Notepad - README.TXT' (", 0), 0u) << lines[1];
}

TEST_F(Shell, SessionEndSavesTheUserAndTheSystemBlockBeforeAnswering) {
  writeIni();
  std::vector<uint8_t> storedAtAnswer;
  size_t userSaves = 0;
  EXPECT_EQ(run([&](int n) {
              if (n != 1) return;
              globals().system.setWord(sysblock::kTimerInterval, 1234);
              EXPECT_EQ(SendMessage(globals().mainWindow, WM_QUERYENDSESSION, 0, 0), 1);
              userSaves = std::count(calls.begin(), calls.end(), "userPutData");
              storedAtAnswer = systemBlock("SYSTEM");
            }),
            kExitCode);
  EXPECT_EQ(userSaves, 1u);
  ASSERT_EQ(storedAtAnswer.size(), 219u);
  EXPECT_EQ(storedAtAnswer[8] | (storedAtAnswer[9] << 8), 1234);
  EXPECT_TRUE(boxes.empty());  // the session end does not ask
}

TEST_F(Shell, CwsecureZeroKeepsEnforcementUntouched) {
  writeIni();
  for (const char* value : {"0", "0ff", "1", ""}) {
    calls.clear();
    ::setenv("CWSECURE", value, 1);
    EXPECT_EQ(run(exitAtFirstIdle), kExitCode);
    const bool on = value[0] != '0';
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "CWSECUREENABLE"), on ? 1 : 0) << value;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "CWSECUREDISABLE"), on ? 1 : 0) << value;
  }
}

TEST(DebugSwitch, OnlyANonzeroNumberSwitchesTracesOn) {
  const std::pair<const char*, int> cases[] = {{nullptr, 0}, {"", 0},  {"0", 0},
                                               {"abc", 0},   {"1", 1}, {"12", 1}};
  for (auto [value, on] : cases) {
    if (value) {
      ::setenv("CORVA_DEBUG", value, 1);
    } else {
      ::unsetenv("CORVA_DEBUG");
    }
    ReadDebugSwitch();
    EXPECT_EQ(flags().debugOn, on) << (value ? value : "(unset)");
  }
  ::unsetenv("CORVA_DEBUG");
  flags() = ShellFlags{};
}

using Traces = ShellFixture;

TEST_F(Traces, ATraceLineShowsForItsWaitWhileDebugIsOn) {
  static plat::testing::Harness* harness;
  static std::string seen;
  harness = &h;
  seen.clear();
  services().switchTask = [] {
    if (globals().popupWindow) seen = globals().popupText;
    harness->clock().advance(50);
  };
  StartupTrace(kTraceCorvaIni);
  EXPECT_EQ(seen, "");
  flags().debugOn = 1;
  const uint32_t start = h.now();
  StartupTrace(kTraceClassesCreated);
  EXPECT_EQ(seen, "DEBUG: Classes created and initial memory allocated.");
  EXPECT_EQ(h.now() - start, 2000u);
}

}  // namespace
}  // namespace shell::testing
