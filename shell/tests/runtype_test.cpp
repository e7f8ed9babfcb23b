// Running by file type with real children: a "#!" program writes its working directory and
// its arguments into a marker file, so each command line of the tables shows what WinExec
// was handed, where the child ran and what reached it. Then scripts started as tasks (and
// what they did), sounds on the recorder's device, the association prompt, CORVRUN's
// arguments, and the caller's current directory after every call.
#include "shell/runtype.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "dosapi/dos.h"
#include "script/builtins/core.h"
#include "script/compiler/compile.h"
#include "script/image/image.h"
#include "script/tasks/tasks.h"
#include "script/units.h"
#include "script/vm/run.h"
#include "shell/frame_builtins.h"
#include "shell_fixture.h"
#include "win16/exec.h"
#include "win16/mmsystem.h"
#include "win16/profile.h"

namespace shell::testing {
namespace {

namespace fs = std::filesystem;
using namespace w16;

constexpr const char* kEchoArgs =
    "#!/bin/sh\n"
    "{ pwd -P; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$CORVANE_MARKER.tmp\"\n"
    "mv \"$CORVANE_MARKER.tmp\" \"$CORVANE_MARKER\"\n";

class RunType : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    root = fs::canonical(h.host_path('C')).string();
    marker = root + "/MARKER.OUT";
    ::setenv("CORVANE_MARKER", marker.c_str(), 1);
    writeHost("C", "WINDOWS/ECHOARGS.EXE", kEchoArgs, 0755);
    writeHost("C", "DATA/README.TXT", "text", 0644);
    writeHost("C", "DATA/PLAIN.COM", "not a program", 0644);
    writeHost("C", "DATA/GO.BAT", "@echo off\r\n", 0644);
    std::vector<uint8_t> pif =
        exec::writePif({.title = "Run", .program = "ECHOARGS.EXE", .parameters = "p1"});
    writeHost("C", "WINDOWS/RUN.PIF", std::string(pif.begin(), pif.end()), 0644);
    ASSERT_TRUE(h.write_file("C:\\WINDOWS\\WIN.INI",
                             "[Extensions]\r\ndoc=winword.exe  ^.doc\r\ntxt=echoargs.exe ^.txt\r\n"));
    bool ok = false;
    std::string why;
    (void)exec::installStubPrograms(&ok, &why);  // DOSPRMPT.PIF among them
    ASSERT_TRUE(ok) << why;
    const std::string echo = root + "/WINDOWS/ECHOARGS.EXE";
    host::HostConfig c = savedConfig;
    c.exec = {{"batch", echo + " --bat"}, {"terminal", echo}};
    host::setActiveConfig(c);
    ASSERT_EQ(script::InitEngine(engine), 1);
    ASSERT_EQ(script::RegisterCoreBuiltins(engine), 1);
    ASSERT_EQ(RegisterFrameBuiltins(engine), 1);
    ASSERT_EQ(RegisterRunBuiltins(engine), 1);
    (void)h.launcher();  // records from here on
    setCurrent(2, "DATA");
  }
  void TearDown() override {
    script::FreeScriptUnits(engine);
    script::FreeEngine(engine);
    host::setActiveConfig(savedConfig);
    setCurrent(2, "");
    ShellFixture::TearDown();
  }

  void writeHost(const char* drive, const std::string& relative, const std::string& bytes, mode_t mode) {
    const std::string path = h.host_path(drive[0]) + "/" + relative;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    ::chmod(path.c_str(), mode);
  }

  static void setCurrent(uint8_t drive, const std::string& dir) {
    dos::currentContext().currentDrive = drive;
    dos::currentContext().currentDirs = {};
    dos::currentContext().currentDirs[drive] = dir;
  }
  // The current drive and directories, to compare before and after a call.
  static std::pair<uint8_t, std::array<std::string, 26>> current() {
    return {dos::currentContext().currentDrive, dos::currentContext().currentDirs};
  }

  // The marker's lines (working directory first, "{C}" for drive C's host root), once the
  // child has written them.
  std::vector<std::string> waitForMarker() {
    for (int i = 0; i < 2000 && !fs::exists(marker); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::ifstream in(marker);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(root, 0) == 0) line.replace(0, root.size(), "{C}");
      lines.push_back(line);
    }
    fs::remove(marker);
    return lines;
  }

  // Runs a script's MAIN; the values it MSGPOSTs with category 1 come back, in order.
  std::vector<std::string> runScript(std::string source) {
    admin.audit.clear();
    script::FreeScriptUnits(engine);
    EXPECT_EQ(script::CompileAndRunMain(engine, "TEST", source.data()), 1)
        << source << ": " << script::FormatScriptError(engine.errorLine, engine.errorCode);
    std::vector<std::string> posted;
    for (const AuditLine& line : admin.audit) {
      std::string text = line.text;
      text.erase(0, text.find_first_not_of(' '));
      if (line.category == 1) posted.push_back(text);
    }
    return posted;
  }

  script::Engine engine;
  host::HostConfig savedConfig = host::activeConfig();
  std::string root;
  std::string marker;
};

struct LaunchCase {
  const char* command;
  const char* workingDirectory;
  const char* winExec;             // what WinExec was handed ("" when it was not called)
  bool started;                    // WinExec started a child
  std::vector<std::string> child;  // its working directory, then its arguments
};

TEST_F(RunType, CommandLinesReachTheLauncherLiterallyAndTheCurrentDirectoryComesBack) {
  const LaunchCase cases[] = {
      // The added ".EXE" does not move the arguments: the full path, a blank, and the rest of
      // the command with its own blank. No shell sees ";", "$()" or quotes.
      {"echoargs a;b $(id) \"q r\" 'x'",
       "",
       "C:\\WINDOWS\\echoargs.EXE  a;b $(id) \"q r\" 'x'",
       true,
       {"{C}/WINDOWS", "a;b", "$(id)", "\"q", "r\"", "'x'"}},
      // A working directory is where the child runs, and DOS paths there become host paths.
      {"echoargs readme.txt C:\\DATA\\README.TXT Z:\\X",
       "C:\\DATA",
       "C:\\WINDOWS\\echoargs.EXE  readme.txt C:\\DATA\\README.TXT Z:\\X",
       true,
       {"{C}/DATA", "{C}/DATA/README.TXT", "{C}/DATA/README.TXT", "Z:\\X"}},
      // One that does not exist gives way to the program's own directory.
      {"C:\\WINDOWS\\ECHOARGS.EXE", "C:\\NOPE", "C:\\WINDOWS\\ECHOARGS.EXE", true, {"{C}/WINDOWS"}},
      {"run.pif", "", "C:\\WINDOWS\\run.pif", true, {"{C}/WINDOWS", "p1"}},
      {"go.bat a", "", "C:\\DATA\\go.bat  a", true, {"{C}/DATA", "--bat", "{C}/DATA/GO.BAT", "a"}},
      // Documents: the associated program and the whole command line.
      {"readme.txt", "", "echoargs.exe readme.txt", true, {"{C}/DATA", "{C}/DATA/README.TXT"}},
      {"letter.txt.bak", "", "echoargs.exe letter.txt.bak", true, {"{C}/DATA", "letter.txt.bak"}},
      {"report.combined.txt",
       "",
       "echoargs.exe report.combined.txt",
       true,
       {"{C}/DATA", "report.combined.txt"}},
      {"readme.txt -x",
       "C:\\WINDOWS",
       "echoargs.exe readme.txt -x",
       true,
       {"{C}/WINDOWS", "readme.txt", "-x"}},
      // Nothing to run: an empty first word, a program not found, one the launcher refuses.
      {" echoargs", "", "", false, {}},
      {"nosuch.exe", "", "", false, {}},
      {"plain.com", "", "C:\\DATA\\plain.com", false, {}},
  };
  plat::testing::LauncherRecorder& launcher = h.launcher();
  for (const LaunchCase& c : cases) {
    launcher.clear();
    const auto before = current();
    const uint16_t result = RunByFileType(engine, c.command, c.workingDirectory);
    EXPECT_EQ(current(), before) << c.command;
    if (!*c.winExec) {
      EXPECT_EQ(result, 0) << c.command;
      EXPECT_TRUE(launcher.runs().empty()) << c.command;
      continue;
    }
    ASSERT_EQ(launcher.runs().size(), 1u) << c.command;
    const exec::LaunchRecord& run = launcher.last();
    EXPECT_EQ(run.commandLine, c.winExec);
    if (!c.started) {
      EXPECT_LT(run.result, 32u) << c.command;
      EXPECT_EQ(result, 0) << c.command;
      continue;
    }
    EXPECT_EQ(result, run.window.value) << c.command << ": the window of the instance started";
    EXPECT_NE(result, 0) << c.command;
    EXPECT_EQ(waitForMarker(), c.child) << c.command;
  }
}

TEST_F(RunType, ScriptsStartAsTasksNamedByTheCommandOrThePath) {
  ASSERT_TRUE(h.write_file("F:\\CORVA\\SCRIPT\\FOO.QSC",
                           "MSGPOST(3, 'a\tb\x80"
                           "c\x7f"
                           "d')\r\n"));
  ASSERT_TRUE(
      h.write_file("F:\\CORVA\\SCRIPT\\ENDS.QSC", std::string("MSGPOST(3, 'before')\n") + '\0' + "garbage("));
  std::string edge = "MSGPOST(3, 'edge')\n";
  edge.resize(kRunSourceLimit, ' ');
  ASSERT_TRUE(h.write_file("F:\\CORVA\\SCRIPT\\EDGE.QSC", edge));
  ASSERT_TRUE(h.write_file("F:\\CORVA\\SCRIPT\\BIG.QSC", edge + " "));
  ASSERT_TRUE(h.write_file("F:\\CORVA\\SCRIPT\\EMPTY.QSC", ""));
  ASSERT_TRUE(h.write_file("F:\\CORVA\\SCRIPT\\BIG.QSX", std::string(kRunImageLimit + 1, 'x')));

  struct Run {
    plat::testing::Harness* harness;
    std::vector<uint16_t> results;
    std::vector<std::string> names, codes;
  } run{&h, {}, {}, {}};
  (void)script::RunSystemTask(
      engine,
      [](script::Engine& e, void* argument) {
        auto& r = *static_cast<Run*>(argument);
        std::string image = "MSGPOST(3, 'image')\n";
        std::vector<std::byte> bytes =
            script::BuildCompiledImage(e, "BAR", image.data(), script::NewTaskId());
        ASSERT_FALSE(bytes.empty());
        ASSERT_TRUE(
            r.harness->write_file("F:\\CORVA\\SCRIPT\\BAR.QSX",
                                  std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
        const auto before = current();
        for (const char* command : {"foo.qsc one two", "bar.qsx", "ends.qsc", "edge.qsc", "empty.qsc",
                                    "big.qsc", "big.qsx", "none.qsc"}) {
          r.results.push_back(RunByFileType(e, command, ""));
          EXPECT_EQ(current(), before) << command;
        }
        for (int i = 1; i < script::TaskCount(); ++i) {
          r.names.push_back(script::TaskAt(i)->name);
          r.codes.push_back(script::TaskAt(i)->code);
        }
      },
      &run);
  ASSERT_EQ(run.results.size(), 8u);
  EXPECT_EQ(run.results[0], 1);
  EXPECT_NE(run.results[1], 0) << "an image answers the task start";
  EXPECT_EQ(std::vector<uint16_t>(run.results.begin() + 2, run.results.end()),
            (std::vector<uint16_t>{1, 1, 1, 0, 0, 0}));
  EXPECT_EQ(run.names, (std::vector<std::string>{"foo.qsc one two", "F:\\CORVA\\script\\bar.qsx", "ends.qsc",
                                                 "edge.qsc", "empty.qsc"}));
  ASSERT_EQ(run.codes.size(), 5u);
  EXPECT_EQ(run.codes[0], "MSGPOST(3, 'a b c d')\r\n") << "tab, 0x80 and DEL become blanks";
  EXPECT_EQ(run.codes[2], "MSGPOST(3, 'before')\n") << "the text ends at its first NUL";
  std::vector<std::string> ran;
  for (const AuditLine& line : admin.audit) ran.push_back(line.text);
  std::sort(ran.begin(), ran.end());
  EXPECT_EQ(ran, (std::vector<std::string>{"a b c d", "before", "edge", "image"}));
}

TEST_F(RunType, SoundsPlayAsynchronouslyWithoutTheDefault) {
  mm::Wave wave;
  wave.samples.assign(100, 0x80);
  std::vector<uint8_t> bytes = mm::writeWave(wave);
  ASSERT_TRUE(h.write_file("F:\\CORVA\\SOUND\\DING.WAV", std::string(bytes.begin(), bytes.end())));
  plat::testing::SoundRecorder& sound = h.sound();
  const auto before = current();
  EXPECT_EQ(RunByFileType(engine, "ding.wav", ""), 1);
  EXPECT_EQ(RunByFileType(engine, "none.wav", ""), 0);
  sound.set_device_present(false);
  EXPECT_EQ(RunByFileType(engine, "ding.wav extra", ""), 0);
  EXPECT_EQ(current(), before);
  ASSERT_EQ(sound.calls().size(), 2u) << "a sound not found is not asked for";
  EXPECT_EQ(sound.calls()[0].name, "F:\\CORVA\\sound\\ding.wav");
  EXPECT_EQ(sound.calls()[0].flags, SND_ASYNC | SND_NODEFAULT);
  ASSERT_EQ(sound.played().size(), 1u);
  EXPECT_EQ(sound.played()[0].bytes, 100u);
  EXPECT_FALSE(sound.played()[0].waited);
  EXPECT_TRUE(h.launcher().runs().empty());
}

TEST_F(RunType, AnUnassociatedDocumentAsksForAProgramAndRunsNothing) {
  struct Case {
    const char* command;
    const char* typed;  // null: the prompt is cancelled
    const char* key;
    const char* line;  // what [Extensions] then holds for the key ("" none)
  };
  const Case cases[] = {
      {"memo.wri", "write.exe", "wri", "write.exe ^.wri"},
      {"C:\\DATA\\NOTES.Lst x", "  viewer.exe ", "Lst", "viewer.exe ^.Lst"},
      {"readme.doc", nullptr, "doc", "winword.exe  ^.doc"},  // its value's second word is empty
      {"other.new", "", "new", ""},                          // an empty entry is a cancel
  };
  for (const Case& c : cases) {
    std::string caption = "(not asked)";
    h.on_dialog("PROMPTDLG", [&](plat::testing::DialogDriver& d) {
      caption = d.caption();
      if (c.typed) {
        d.set_text(268, c.typed);
        d.click(IDOK);
      } else {
        d.click(IDCANCEL);
      }
    });
    const auto before = current();
    EXPECT_EQ(RunByFileType(engine, c.command, ""), 0) << c.command;
    EXPECT_EQ(current(), before) << c.command;
    EXPECT_EQ(caption, "Enter file association:") << c.command;
    char value[130];
    GetProfileString("Extensions", c.key, "", value, sizeof value);
    EXPECT_EQ(std::string(value), c.line) << c.command;
  }
  EXPECT_TRUE(h.launcher().runs().empty());
}

TEST_F(RunType, CorvrunTakesACommandAndAnOptionalWorkingDirectory) {
  const char* shellPath = std::getenv("SHELL");
  const std::string userShell = shellPath && *shellPath ? shellPath : "/bin/sh";
  plat::testing::LauncherRecorder& launcher = h.launcher();
  struct Case {
    const char* call;
    std::vector<std::string> child;  // empty: nothing runs and the result is 0
  };
  const Case cases[] = {
      {"CORVRUN()", {"{C}/WINDOWS", "-e", userShell}},  // the DOS prompt, in the directory of its PIF
      {"CORVRUN('echoargs x', 'C:\\DATA')", {"{C}/DATA", "x"}},
      {"CORVRUN('echoargs', 7)", {"{C}/WINDOWS"}},
      {"CORVRUN(5)", {}},
      {"CORVRUN('echoargs', '', 'x')", {}},
  };
  for (const Case& c : cases) {
    launcher.clear();
    const auto before = current();
    const std::vector<std::string> posted = runScript(std::string("MSGPOST(1, STR(") + c.call + "))\n");
    EXPECT_EQ(current(), before) << c.call;
    ASSERT_EQ(posted.size(), 1u) << c.call;
    if (c.child.empty()) {
      EXPECT_EQ(posted[0], "0") << c.call;
      EXPECT_TRUE(launcher.runs().empty()) << c.call;
      continue;
    }
    ASSERT_EQ(launcher.runs().size(), 1u) << c.call;
    EXPECT_EQ(posted[0], std::to_string(launcher.last().window.value)) << c.call;
    EXPECT_EQ(waitForMarker(), c.child) << c.call;
  }
}

}  // namespace
}  // namespace shell::testing
