#include "platform/host/host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace host;

TEST(HostConfig, DefaultTextGivesTheDefaultMachine) {
  auto config = parseHostConfig(defaultHostConfigText(), "host.ini", "/m");
  ASSERT_TRUE(config.ok()) << config.error().message;
  ASSERT_EQ(config->drives.size(), 2u);
  const DriveConfig* c = config->drive('c');
  const DriveConfig* f = config->drive('F');
  ASSERT_TRUE(c && f);
  EXPECT_EQ(c->hostDirectory, "/m/c");
  EXPECT_EQ(c->type, DriveKind::Hard);
  EXPECT_FALSE(c->remote);
  EXPECT_EQ(f->hostDirectory, "/m/shared");
  EXPECT_EQ(f->type, DriveKind::Network);
  EXPECT_TRUE(f->remote);
  EXPECT_NE(c->label, f->label);
  EXPECT_EQ(config->windowsDirectory, "C:\\WINDOWS");
  EXPECT_EQ(config->systemDirectory, "C:\\WINDOWS\\SYSTEM");
  EXPECT_TRUE(config->share);
  EXPECT_EQ(config->dosMajor * 100 + config->dosMinor, 622);
  EXPECT_EQ(config->fontMode, FontMode::Host);  // a new machine shows real fonts
  EXPECT_EQ(HostConfig{}.fontMode,
            FontMode::Metric);  // a configuration made in code (tests) keeps the pinned font
}

TEST(HostConfig, EverySectionIsRead) {
  const char* text =
      "; a machine\n"
      "[Drives]\r\n"
      "a = /media/floppy/\r\n"
      "c=c\n"
      "D = cd   ; the CD\n"
      "[drive.A]\n"
      "cmos = 4\n"
      "media = absent\n"
      "[DRIVE.d]\n"
      "type = cdrom\n"
      "label = disc one\n"
      "size = 650000000\n"
      "free = auto\n"
      "[drive.C]\n"
      "type = network\n"
      "remote = no\n"
      "trustlocks = yes\n"
      "[windows]\n"
      "dir = c:\\win31\\\n"
      "[dos]\n"
      "path = C:\\WIN31;C:\\DOS\n"
      "boot = c:\n"
      "version = 5.0\n"
      "share = no\n"
      "[screen]\nwidth = 1024\nheight = 768\ncolors = 256\n"
      "[fonts]\nmode = host\nMS Sans Serif = Liberation Sans\n"
      "[printers]\nPDF = /tmp/out.pdf\n"
      "[sound]\nplayer = aplay -q\n"
      "[comm]\ncom2 = /dev/ttyUSB0\n"
      "[exec]\nexe = wine\n"
      "[netware]\nfixture = bindery.db\n"
      "[machine]\nmemory = 4096\n";
  auto config = parseHostConfig(text, "h.ini", "/m");
  ASSERT_TRUE(config.ok()) << config.error().message;
  const DriveConfig* a = config->drive('A');
  ASSERT_TRUE(a);
  EXPECT_EQ(a->hostDirectory, "/media/floppy");
  EXPECT_EQ(a->type, DriveKind::Floppy);
  EXPECT_TRUE(a->removable);
  EXPECT_FALSE(a->mediaPresent);
  EXPECT_EQ(a->cmos, 4);
  const DriveConfig* d = config->drive('D');
  EXPECT_EQ(d->hostDirectory, "/m/cd");
  EXPECT_EQ(d->type, DriveKind::CdRom);
  EXPECT_TRUE(d->removable);
  EXPECT_EQ(d->label, "DISC ONE");
  EXPECT_EQ(d->size, 650000000u);
  EXPECT_FALSE(d->free.has_value());
  const DriveConfig* c = config->drive('C');
  EXPECT_EQ(c->type, DriveKind::Network);
  EXPECT_FALSE(c->remote);  // given explicitly, not from the type
  EXPECT_TRUE(c->trustLocks);
  EXPECT_EQ(config->windowsDirectory, "C:\\WIN31");
  EXPECT_EQ(config->systemDirectory, "C:\\WIN31\\SYSTEM");
  EXPECT_EQ(config->dosPath, "C:\\WIN31;C:\\DOS");
  EXPECT_EQ(config->bootDrive, 'C');
  EXPECT_EQ(config->dosMajor, 5);
  EXPECT_EQ(config->dosMinor, 0);
  EXPECT_FALSE(config->share);
  EXPECT_EQ(config->screenWidth, 1024);
  EXPECT_EQ(config->colors, 256);
  EXPECT_EQ(config->fontMode, FontMode::Host);
  EXPECT_EQ(config->fontAliases, (KeyValues{{"ms sans serif", "Liberation Sans"}}));
  EXPECT_EQ(config->printers, (KeyValues{{"pdf", "/tmp/out.pdf"}}));
  EXPECT_EQ(config->soundPlayer, "aplay -q");
  EXPECT_EQ(config->comm, (KeyValues{{"COM2", "/dev/ttyUSB0"}}));
  EXPECT_EQ(config->exec, (KeyValues{{"exe", "wine"}}));
  EXPECT_EQ(config->netware, (KeyValues{{"fixture", "bindery.db"}}));
  EXPECT_EQ(config->machine, (KeyValues{{"memory", "4096"}}));
}

TEST(HostConfig, BadInputNamesFileAndLine) {
  const std::string drives = "[drives]\nC = c\nF = shared\n";  // lines 1-3
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {drives + "[bogus]\n", "h.ini:4: unknown section [bogus]"},
      {drives + "[screen]\ncolors = 17\n", "h.ini:5: screen colors must be 2, 16 or 256, not '17'"},
      {drives + "[screen]\nwidth = wide\n", "h.ini:5: screen width must be 320-4096, not 'wide'"},
      {drives + "[screen]\ndepth = 8\n", "h.ini:5: unknown key 'depth' in [screen]"},
      {drives + "just words\n", "h.ini:4: expected 'key = value', found 'just words'"},
      {drives + "[screen\n", "h.ini:4: section header '[screen' lacks its ']'"},
      {"C = c\n", "h.ini:1: 'C = c' comes before any section"},
      {"[drives]\nCC = c\n", "h.ini:2: 'cc' is not a drive letter A-Z"},
      {"[drives]\nC =\n", "h.ini:2: drive C: has no host directory"},
      {"[drives]\nC = c\nc = d\n", "h.ini:3: key 'c' appears twice in [drives] (first on line 2)"},
      {drives + "[drives]\n", "h.ini:4: section [drives] appears twice (first on line 1)"},
      {drives + "[drive.G]\n", "h.ini:4: [drive.g] describes drive G: which [drives] does not map"},
      {drives + "[drive.1]\n", "h.ini:4: [drive.1] does not name a drive letter A-Z"},
      {drives + "[drive.F]\ntype = tape\n",
       "h.ini:5: drive type 'tape' is not floppy, hard, network, cdrom, ram or subst"},
      {drives + "[drive.F]\nlabel = TWELVE_CHARS\n", "h.ini:5: a drive label has 1 to 11 characters"},
      {drives + "[drive.F]\nlabel = corvane_c\n",
       "h.ini:3: drive F: has the same label as drive C: (CORVANE_C)"},
      {drives + "[drive.F]\nremote = perhaps\n", "h.ini:5: 'remote' must be yes or no, not 'perhaps'"},
      {drives + "[drive.F]\nsize = -1\n", "h.ini:5: 'size' must be auto or a byte count, not '-1'"},
      {drives + "[drive.F]\ncmos = 5\n", "h.ini:5: 'cmos' must be a diskette type 0-4, not '5'"},
      {drives + "[drive.F]\nmedia = gone\n", "h.ini:5: 'media' must be present or absent, not 'gone'"},
      {drives + "[windows]\ndir = WINDOWS\n",
       "h.ini:5: Windows directory 'WINDOWS' is not a DOS path like C:\\WINDOWS of at most 64 characters"},
      {drives + "[windows]\ndir = D:\\WINDOWS\n",
       "h.ini:5: Windows directory D:\\WINDOWS is on drive D:, which is not mapped"},
      {drives + "[windows]\ndir = C:\\" + std::string(62, 'W') + "\n",
       "h.ini:5: Windows directory 'C:\\" + std::string(62, 'W') +
           "' is not a DOS path like C:\\WINDOWS of at most 64 characters"},
      {drives + "[dos]\nboot = Q\n", "h.ini:5: boot drive Q: is not mapped"},
      {drives + "[dos]\nboot = CD\n", "h.ini:5: 'boot' must be a drive letter, not 'CD'"},
      {drives + "[dos]\nversion = six\n", "h.ini:5: 'version' must read like 6.22, not 'six'"},
      {drives + "[dos]\nshare = maybe\n", "h.ini:5: 'share' must be yes or no, not 'maybe'"},
      {drives + "[fonts]\nmode = bitmap\n", "h.ini:5: font mode must be metric or host, not 'bitmap'"},
      {drives + "[comm]\nCOM5 = /dev/ttyS4\n", "h.ini:5: 'com5' is not a serial port COM1-COM4"},
      {drives + "[sound]\nvolume = 3\n", "h.ini:5: unknown key 'volume' in [sound]"},
      {"[screen]\ncolors = 16\n", "h.ini:1: no drive is mapped ([drives] is missing or empty)"},
  };
  for (const Case& c : cases) {
    auto config = parseHostConfig(c.text, "h.ini", "/m");
    ASSERT_FALSE(config.ok()) << c.text;
    EXPECT_EQ(config.error().message, c.message) << c.text;
  }
}

TEST(HostConfig, StartOptionsFollowArgumentsThenEnvironmentThenDefault) {
  ::unsetenv("CORVANE_HOME");
  ::unsetenv("CORVANE_HOST");
  auto run = [](std::initializer_list<const char*> args) {
    std::vector<const char*> argv{"corva"};
    argv.insert(argv.end(), args);
    return startOptions(static_cast<int>(argv.size()), argv.data(), "/default");
  };
  auto plain = run({});
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain->home, "/default");
  EXPECT_EQ(plain->hostFile, "/default/host.ini");
  EXPECT_FALSE(plain->hostFileNamed);

  ::setenv("CORVANE_HOME", "/env-home", 1);
  EXPECT_EQ(run({})->home, "/env-home");
  auto given = run({"--home", "/arg-home", "--other"});
  EXPECT_EQ(given->home, "/arg-home");
  EXPECT_EQ(given->hostFile, "/arg-home/host.ini");
  EXPECT_EQ(run({"--home=/eq-home/"})->home, "/eq-home");
  EXPECT_EQ(run({"--home", "rel/../m"})->home, (std::filesystem::current_path() / "m").string());

  ::setenv("CORVANE_HOST", "/env.ini", 1);
  auto envHost = run({});
  EXPECT_EQ(envHost->hostFile, "/env.ini");
  EXPECT_TRUE(envHost->hostFileNamed);
  EXPECT_EQ(run({"--host", "/arg.ini"})->hostFile, "/arg.ini");

  for (auto args : {std::vector<const char*>{"--home"}, {"--host="}, {"--home", ""}}) {
    std::vector<const char*> argv{"corva"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto bad = startOptions(static_cast<int>(argv.size()), argv.data(), "/default");
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.error().message.find("needs a value"), std::string::npos);
  }
  ::unsetenv("CORVANE_HOME");
  ::unsetenv("CORVANE_HOST");
}
