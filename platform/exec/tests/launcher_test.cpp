// WinExec with real child processes: a small "#!" program writes its working directory and
// its arguments, one a line, into a marker file; the tables check what each command line
// ran, where, and with which arguments. Then the pseudo task and window of a child, its exit
// notices, the end it is asked for, fake children, the enforcement guard and the stubs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "dosapi/dos.h"
#include "platform/testing/harness.h"
#include "vmm/vmm.h"
#include "win16/exec.h"
#include "win16/kernel.h"
#include "win16/user.h"

using namespace w16;
namespace fs = std::filesystem;

namespace {

constexpr const char* kEchoArgs =
    "#!/bin/sh\n"
    "{ pwd -P; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$CORVANE_MARKER.tmp\"\n"
    "mv \"$CORVANE_MARKER.tmp\" \"$CORVANE_MARKER\"\n";

std::vector<std::pair<WORD, DWORD>> g_notices;
BOOL onNotify(WORD id, DWORD data) {
  g_notices.emplace_back(id, data);
  return FALSE;
}

std::vector<std::pair<int, HWND>> g_shell;
LRESULT onShell(int code, WPARAM wParam, LPARAM) {
  g_shell.emplace_back(code, HWND(wParam));
  return 0;
}

class Launcher : public ::testing::Test {
 public:
  void SetUp() override {
    root = fs::canonical(h.host_path('C')).string();
    marker = root + "/MARKER.OUT";
    ::setenv("CORVANE_MARKER", marker.c_str(), 1);
    dos::currentContext().currentDrive = 2;
    dos::currentContext().currentDirs = {};
    kernel::setWindowsDirectory("C:\\WINDOWS");
    kernel::setSystemDirectory("C:\\WINDOWS\\SYSTEM");
    kernel::setDosEnvironment({{"PATH", "C:\\BIN;C:\\DOS"}});
    writeHost("BIN/ECHOARGS.EXE", kEchoArgs, 0755);
    writeHost("DATA/README.TXT", "text", 0644);
    fs::create_directories(root + "/WORK");
    g_notices.clear();
    g_shell.clear();
  }

  void TearDown() override {
    exec::resetForTests();
    host::setActiveConfig(savedConfig);
    vmm::SetVmNotices(nullptr, nullptr);
  }

  void writeHost(const std::string& relative, const std::string& bytes, mode_t mode) {
    std::string path = root + "/" + relative;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    ::chmod(path.c_str(), mode);
  }

  void setExec(host::KeyValues exec) {
    host::HostConfig c = savedConfig;
    c.exec = std::move(exec);
    host::setActiveConfig(c);
  }

  // The marker's lines (working directory first), once the child has written it.
  std::vector<std::string> waitForMarker() {
    for (int i = 0; i < 2000 && !fs::exists(marker); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::ifstream in(marker);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    fs::remove(marker);
    return lines;
  }

  // Pumps until every child has been reaped (or 10 s have passed).
  bool waitForExits() {
    for (int i = 0; i < 2000; ++i) {
      h.pump();
      if (exec::runningChildren() == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  std::string expand(std::string s) {
    for (size_t at; (at = s.find("{C}")) != std::string::npos;) s.replace(at, 3, root);
    return s;
  }

  plat::testing::Harness h{{.drives = {{'C', "hard"}}}};
  host::HostConfig savedConfig = host::activeConfig();
  std::string root;
  std::string marker;
};

struct RunCase {
  const char* commandLine;
  const char* currentDir;          // DOS current directory of drive C ("" = root)
  UINT error;                      // 0: started (an instance of 32 or more)
  std::vector<std::string> lines;  // working directory, then the arguments ({C} = drive C's host root)
};

void runTable(Launcher& t, const std::vector<RunCase>& cases);

TEST_F(Launcher, CommandLinesRunTheProgramFoundWithLiteralArgumentsInTheCurrentDirectory) {
  writeHost("WINDOWS/WINPROG.EXE", kEchoArgs, 0755);
  writeHost("DATA/PLAIN.EXE", "#!/bin/sh\necho no execute bit\n", 0644);
  writeHost("DATA/OLD.EXE", std::string("MZ") + std::string(100, '\0'), 0644);
  writeHost("DATA/GO.BAT", "@echo off\r\n", 0644);
  const std::vector<RunCase> cases = {
      {"ECHOARGS a;b $(id) \"q r\" 'x' `w` |&",
       "",
       0,
       {"{C}", "a;b", "$(id)", "\"q", "r\"", "'x'", "`w`", "|&"}},
      {"  echoargs", "", 0, {"{C}"}},
      {"C:\\BIN\\ECHOARGS.EXE C:\\DATA\\NEW.TXT c:/data/readme.txt",
       "",
       0,
       {"{C}", "{C}/DATA/NEW.TXT", "{C}/DATA/README.TXT"}},
      {"ECHOARGS readme.txt -x Z:\\FOO C:\\NODIR\\X",
       "DATA",
       0,
       {"{C}/DATA", "{C}/DATA/README.TXT", "-x", "Z:\\FOO", "C:\\NODIR\\X"}},
      {"..\\BIN\\ECHOARGS.EXE", "WORK", 0, {"{C}/WORK"}},
      {"WINPROG", "DATA", 0, {"{C}/DATA"}},
      {"NOSUCH", "", 2, {}},
      {"NOSUCH.COM arg", "", 2, {}},
      {"C:\\NODIR\\ECHOARGS.EXE", "", 3, {}},
      {"", "", 2, {}},
      {"   ", "", 2, {}},
      {"C:\\DATA\\README.TXT", "", 11, {}},
      {"C:\\DATA\\PLAIN.EXE", "", 11, {}},
      {"C:\\DATA\\OLD.EXE", "", 11, {}},
      {"GO.BAT", "DATA", 11, {}},
      {"C:\\DATA", "", 2, {}},
  };
  runTable(*this, cases);
}

TEST_F(Launcher, DosAndWindowsProgramsGoToTheRunnersOfTheHostFile) {
  writeHost("DATA/OLD.EXE", std::string("MZ") + std::string(100, '\0'), 0644);
  std::string pe = std::string("MZ") + std::string(0x3A, '\0') + std::string("\x40\0\0\0", 4) + "PE" +
                   std::string(2, '\0') + std::string(16, '\0');
  writeHost("DATA/NEW.EXE", pe, 0644);
  writeHost("DATA/GO.BAT", "@echo off\r\n", 0644);
  writeHost("DATA/TOOL.COM", "\xcd\x20", 0644);
  std::string runner = root + "/BIN/ECHOARGS.EXE";
  setExec({{"dos", runner + " --dos"}, {"windows", runner}});
  const std::vector<RunCase> cases = {
      {"C:\\DATA\\OLD.EXE x", "", 0, {"{C}", "--dos", "{C}/DATA/OLD.EXE", "x"}},
      {"C:\\DATA\\NEW.EXE readme.txt", "DATA", 0, {"{C}/DATA", "{C}/DATA/NEW.EXE", "{C}/DATA/README.TXT"}},
      {"GO.BAT a", "DATA", 0, {"{C}/DATA", "--dos", "{C}/DATA/GO.BAT", "a"}},
      {"TOOL.COM", "DATA", 0, {"{C}/DATA", "--dos", "{C}/DATA/TOOL.COM"}},
  };
  runTable(*this, cases);
  setExec({{"dos", "/no/such/runner"}});
  EXPECT_EQ(WinExec("C:\\DATA\\OLD.EXE", SW_SHOWNORMAL), 11u);
}

TEST_F(Launcher, PifFilesGiveProgramParametersDirectoryAndTitle) {
  auto pif = [&](const char* name, exec::PifInfo info) {
    std::vector<uint8_t> b = exec::writePif(info);
    writeHost(name, std::string(b.begin(), b.end()), 0644);
  };
  pif("DATA/RUN.PIF", {.title = "Pif Title",
                       .program = "ECHOARGS.EXE",
                       .parameters = "p1 C:\\DATA",
                       .directory = "C:\\WORK",
                       .closeOnExit = false});
  pif("DATA/HERE.PIF", {.title = "", .program = "C:\\BIN\\ECHOARGS.EXE", .parameters = "", .directory = ""});
  pif("DATA/NODIR.PIF",
      {.title = "T", .program = "ECHOARGS.EXE", .parameters = "", .directory = "C:\\NODIR"});
  pif("DATA/NOPROG.PIF", {.title = "T", .program = "NOSUCH.EXE", .parameters = "", .directory = ""});
  pif("DATA/LOOP.PIF", {.title = "T", .program = "C:\\DATA\\RUN.PIF", .parameters = "", .directory = ""});
  std::vector<uint8_t> blank =
      exec::writePif({.title = "T", .program = "", .parameters = "", .directory = ""});
  writeHost("DATA/BLANK.PIF", std::string(blank.begin(), blank.end()), 0644);
  writeHost("DATA/SHORT.PIF", std::string(0x100, 'x'), 0644);

  plat::testing::LauncherRecorder& rec = h.launcher();
  const std::vector<RunCase> cases = {
      {"C:\\DATA\\RUN.PIF", "", 0, {"{C}/WORK", "p1", "{C}/DATA"}},
      {"C:\\DATA\\RUN.PIF t1", "", 0, {"{C}/WORK", "t1"}},
      {"HERE.PIF x", "DATA", 0, {"{C}/DATA", "x"}},
      {"NODIR.PIF", "DATA", 3, {}},
      {"NOPROG.PIF", "DATA", 2, {}},
      {"LOOP.PIF", "DATA", 11, {}},
      {"BLANK.PIF", "DATA", 11, {}},
      {"SHORT.PIF", "DATA", 11, {}},
  };
  runTable(*this, cases);
  ASSERT_GE(rec.runs().size(), 2u);
  EXPECT_EQ(rec.runs()[0].title, "Pif Title");
  EXPECT_FALSE(rec.runs()[0].closeOnExit);
  EXPECT_EQ(rec.runs()[0].program, "C:\\DATA\\RUN.PIF");
  EXPECT_EQ(rec.runs()[2].title, "");
}

TEST_F(Launcher, TheDosPromptIsATerminalRunningTheUsersShellInTheCurrentDirectory) {
  std::string terminal = root + "/BIN/ECHOARGS.EXE";
  setExec({{"terminal", terminal}});
  const char* shell = std::getenv("SHELL");
  std::string userShell = shell && *shell ? shell : "/bin/sh";
  std::vector<uint8_t> b = exec::writePif({.title = "MS-DOS Prompt", .program = "C:\\COMMAND.COM"});
  writeHost("WINDOWS/DOSPRMPT.PIF", std::string(b.begin(), b.end()), 0644);
  runTable(*this, {
                      {"COMMAND.COM", "DATA", 0, {"{C}/DATA", "-e", userShell}},
                      {"command", "WORK", 0, {"{C}/WORK", "-e", userShell}},
                      {"DOSPRMPT.PIF", "DATA", 0, {"{C}/DATA", "-e", userShell}},
                  });
  EXPECT_EQ(h.launcher().runs().size(), 0u) << "the recorder starts when first asked for";

  // No terminal named and none on the Linux PATH: refused with the old code.
  setExec({});
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (root + "/WORK").c_str(), 1);
  UINT refused = WinExec("COMMAND.COM", SW_SHOWNORMAL);
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(refused, 11u);
}

void runTable(Launcher& t, const std::vector<RunCase>& cases) {
  for (const RunCase& c : cases) {
    dos::currentContext().currentDirs[2] = c.currentDir;
    UINT r = WinExec(c.commandLine, SW_SHOWNORMAL);
    EXPECT_EQ(dos::currentContext().currentDirs[2], c.currentDir) << c.commandLine;
    if (c.error) {
      EXPECT_EQ(r, c.error) << c.commandLine;
      continue;
    }
    ASSERT_GE(r, 32u) << c.commandLine;
    std::vector<std::string> expected;
    for (const std::string& line : c.lines) expected.push_back(t.expand(line));
    EXPECT_EQ(t.waitForMarker(), expected) << c.commandLine;
    EXPECT_TRUE(t.waitForExits()) << c.commandLine;
  }
}

TEST_F(Launcher, AChildHasAPseudoTaskAndWindowUntilItExits) {
  writeHost("BIN/EXIT3.EXE", "#!/bin/sh\nwhile [ ! -e \"$CORVANE_MARKER\" ]; do sleep 0.01; done\nexit 3\n",
            0755);
  ASSERT_TRUE(NotifyRegister(HTASK(), onNotify, NF_NORMAL));
  HHOOK hook = SetWindowsHookEx(WH_SHELL, onShell, HINSTANCE(), HTASK());
  std::vector<std::pair<char, uint16_t>> machines;
  vmm::SetVmNotices([&](uint16_t vm) { machines.emplace_back('+', vm); },
                    [&](uint16_t vm) { machines.emplace_back('-', vm); });
  plat::testing::LauncherRecorder& rec = h.launcher();

  UINT instance = WinExec("EXIT3", SW_SHOWNORMAL);
  ASSERT_GE(instance, 32u);
  const exec::LaunchRecord& run = rec.last();
  HWND window = run.window;
  EXPECT_EQ(instance, run.task.value);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_TRUE(IsTask(run.task));
  EXPECT_EQ(GetWindowTask(window), run.task);
  EXPECT_EQ(GetWindowWord(window, GWW_HINSTANCE), instance);
  char title[32] = "";
  GetWindowText(window, title, sizeof title);
  EXPECT_STREQ(title, "EXIT3");
  EXPECT_EQ(g_shell, (std::vector<std::pair<int, HWND>>{{HSHELL_WINDOWCREATED, window}}));
  EXPECT_EQ(g_notices, (std::vector<std::pair<WORD, DWORD>>{{NFY_STARTTASK, instance}}));
  ASSERT_EQ(machines.size(), 1u);
  EXPECT_EQ(machines[0].first, '+');
  EXPECT_GE(machines[0].second, 2) << "machine 1 is the system's own";

  h.pump();
  EXPECT_TRUE(IsWindow(window)) << "still running";
  writeHost("MARKER.OUT", "", 0644);  // lets the child end
  ASSERT_TRUE(waitForExits());
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(IsTask(run.task));
  EXPECT_EQ(g_shell.back(), (std::pair<int, HWND>{HSHELL_WINDOWDESTROYED, window}));
  EXPECT_EQ(g_notices.back(), (std::pair<WORD, DWORD>{NFY_EXITTASK, 3}));
  EXPECT_EQ(machines.back(), (std::pair<char, uint16_t>{'-', machines[0].second}));
  UnhookWindowsHookEx(hook);
  NotifyUnRegister(HTASK());
}

TEST_F(Launcher, CloseAndEndSessionAskTheChildToEnd) {
  writeHost("BIN/WAIT.EXE", "#!/bin/sh\nexec sleep 30\n", 0755);
  ASSERT_TRUE(NotifyRegister(HTASK(), onNotify, NF_NORMAL));
  plat::testing::LauncherRecorder& rec = h.launcher();
  for (UINT message : {UINT(WM_CLOSE), UINT(WM_QUERYENDSESSION)}) {
    g_notices.clear();
    ASSERT_GE(WinExec("WAIT", SW_SHOWNORMAL), 32u);
    HWND window = rec.last().window;
    LRESULT answer = SendMessage(window, message, 0, 0);
    EXPECT_EQ(answer, message == WM_QUERYENDSESSION ? TRUE : 0);
    ASSERT_TRUE(waitForExits()) << message;
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(g_notices.back(), (std::pair<WORD, DWORD>{NFY_EXITTASK, 128 + 15})) << "ended by SIGTERM";
  }
  NotifyUnRegister(HTASK());
}

TEST_F(Launcher, FakeChildrenLiveUntilTheTestEndsThem) {
  ASSERT_TRUE(NotifyRegister(HTASK(), onNotify, NF_NORMAL));
  plat::testing::LauncherRecorder& rec = h.launcher();
  rec.fake(true);
  UINT instance = WinExec("ECHOARGS one C:\\DATA\\README.TXT", SW_SHOWNORMAL);
  ASSERT_GE(instance, 32u);
  const exec::LaunchRecord run = rec.last();
  EXPECT_EQ(run.kind, exec::ProgramKind::Native);
  EXPECT_EQ(run.program, "C:\\BIN\\ECHOARGS.EXE");
  EXPECT_EQ(run.argv,
            (std::vector<std::string>{root + "/BIN/ECHOARGS.EXE", "one", root + "/DATA/README.TXT"}));
  EXPECT_EQ(run.workingDirectory, root);
  h.pump();
  EXPECT_TRUE(IsWindow(run.window));
  EXPECT_FALSE(fs::exists(marker)) << "no process was started";
  rec.end(run.task, 7);
  EXPECT_FALSE(IsWindow(run.window));
  EXPECT_FALSE(IsTask(run.task));
  EXPECT_EQ(g_notices.back(), (std::pair<WORD, DWORD>{NFY_EXITTASK, 7}));
  EXPECT_EQ(rec.runs().size(), 1u);
  NotifyUnRegister(HTASK());
}

int refuseToRun(void* calls) {
  ++*static_cast<int*>(calls);  // in the child's copy: the test's counter is untouched
  return 1;
}
int allowToRun(void*) {
  return 0;
}

TEST_F(Launcher, TheGuardRunsInTheChildBeforeTheProgram) {
  ASSERT_TRUE(NotifyRegister(HTASK(), onNotify, NF_NORMAL));
  int calls = 0;
  exec::setChildGuard(refuseToRun, &calls);
  ASSERT_GE(WinExec("ECHOARGS", SW_SHOWNORMAL), 32u);
  ASSERT_TRUE(waitForExits());
  EXPECT_EQ(g_notices.back(), (std::pair<WORD, DWORD>{NFY_EXITTASK, 126}));
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_EQ(calls, 0);

  exec::setChildGuard(allowToRun, nullptr);
  dos::currentContext().currentDirs[2] = "DATA";
  ASSERT_GE(WinExec("ECHOARGS a;b", SW_SHOWNORMAL), 32u);
  EXPECT_EQ(waitForMarker(), (std::vector<std::string>{root + "/DATA", "a;b"}));
  ASSERT_TRUE(waitForExits());
  NotifyUnRegister(HTASK());
}

TEST_F(Launcher, StubProgramsAreInstalledOnceAndRunAsNativePrograms) {
  bool ok = false;
  std::string why;
  std::vector<std::string> names = exec::stubProgramNames();
  EXPECT_EQ(exec::installStubPrograms(&ok, &why), int(names.size()));
  EXPECT_TRUE(ok) << why;
  for (const std::string& name : names) {
    std::string path = root + "/WINDOWS/" + name;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << name;
    if (name.ends_with(".EXE")) {
      EXPECT_TRUE(st.st_mode & S_IXUSR) << name;
      std::ifstream in(path);
      std::string first;
      std::getline(in, first);
      EXPECT_EQ(first, "#!/bin/sh") << name;
    }
  }
  writeHost("WINDOWS/CALC.EXE", "#!/bin/sh\n# the machine's own\n", 0755);
  EXPECT_EQ(exec::installStubPrograms(&ok, &why), 0) << "present files are kept";
  std::ifstream kept(root + "/WINDOWS/CALC.EXE");
  std::stringstream text;
  text << kept.rdbuf();
  EXPECT_NE(text.str().find("the machine's own"), std::string::npos);

  setExec({{"terminal", root + "/BIN/ECHOARGS.EXE"}});
  plat::testing::LauncherRecorder& rec = h.launcher();
  rec.fake(true);
  dos::currentContext().currentDirs[2] = "DATA";
  ASSERT_GE(WinExec("notepad readme.txt", SW_SHOWNORMAL), 32u);
  EXPECT_EQ(rec.last().kind, exec::ProgramKind::Native);
  EXPECT_EQ(rec.last().program, "C:\\WINDOWS\\NOTEPAD.EXE");
  EXPECT_EQ(rec.last().argv.back(), root + "/DATA/README.TXT");
  ASSERT_GE(WinExec("DOSPRMPT.PIF", SW_SHOWNORMAL), 32u);
  EXPECT_EQ(rec.last().kind, exec::ProgramKind::Prompt);
  EXPECT_EQ(rec.last().title, "MS-DOS Prompt");

  kernel::setWindowsDirectory("C:\\NOWINDIR");
  EXPECT_EQ(exec::installStubPrograms(&ok, &why), 0);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(why.empty());
}

}  // namespace
