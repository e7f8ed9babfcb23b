// Configuration: the directory builders (and single-user mode), FixPath, the data-file
// search order from fixture files, and two processes drawing identifiers from one
// counter without ever getting the same value.
#include "shell/config.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "funcky/disk.h"
#include "funcky/funcky.h"
#include "shell/sysblock.h"
#include "shell_fixture.h"
#include "storage/store.h"

namespace shell::testing {
namespace {

using Config = ShellFixture;

TEST_F(Config, DirectoryBuildersAndSingleUserMode) {
  char buffer[kDirBufferSize];
  const std::pair<char* (*)(char*), const char*> builders[] = {
      {GetDataDir, "F:\\CORVA\\data"},   {GetDataDir2, "F:\\CORVA\\data"},
      {GetImageDir, "F:\\CORVA\\image"}, {GetScriptDir, "F:\\CORVA\\script"},
      {GetSoundDir, "F:\\CORVA\\sound"}, {GetSchUsrDir, "F:\\CORVA\\schusr"},
      {GetSchWsDir, "F:\\CORVA\\schws"}, {GetUsrDir, "F:\\CORVA\\usr"},
      {GetWsDir, "F:\\CORVA\\ws"},       {GetMsgUsrDir, "F:\\CORVA\\msgusr"},
      {GetMsgWsDir, "F:\\CORVA\\msgws"},
  };
  for (auto [builder, expected] : builders) EXPECT_STREQ(builder(buffer), expected);
  globals().system.setWord(sysblock::kSingleUserMode, 1);
  for (auto [builder, expected] : builders) EXPECT_STREQ(builder(buffer), "F:\\CORVA");
  globals().baseDir[0] = '\0';
  globals().system.setWord(sysblock::kSingleUserMode, 0);
  EXPECT_STREQ(GetScriptDir(buffer), "\\script");
}

TEST_F(Config, FirstStartMakesTheBaseDirectories) {
  EXPECT_EQ(MakeBaseDirectories(), 1);
  for (const char* name :
       {"data", "image", "script", "sound", "schusr", "schws", "usr", "ws", "msgusr", "msgws"})
    EXPECT_EQ(funcky::dirExists((std::string("F:\\CORVA\\") + name).c_str()), 1) << name;
  globals().system.setWord(sysblock::kSingleUserMode, 1);
  EXPECT_EQ(MakeBaseDirectories(), 1);
}

TEST(FixPathRule, PairsBecomeOneWithoutRescanning) {
  const std::pair<const char*, const char*> cases[] = {{"C:\\\\WIN\\\\X", "C:\\WIN\\X"},
                                                       {"a\\\\\\b", "a\\\\b"},
                                                       {"\\\\\\\\", "\\\\"},
                                                       {"plain", "plain"},
                                                       {"", ""}};
  for (auto [in, out] : cases) {
    std::string text = in;
    FixPath(text);
    EXPECT_EQ(text, out) << in;
  }
}

TEST_F(Config, DataFileSearchOrder) {
  ASSERT_TRUE(h.write_file("C:\\WINDOWS\\PIC.BMP", "w"));
  ASSERT_TRUE(h.write_file("F:\\CORVA\\IMAGE\\PIC.BMP", "i"));
  ASSERT_TRUE(h.write_file("F:\\CORVA\\SCRIPT\\RUN.QSC", "s"));
  ASSERT_TRUE(h.write_file("F:\\CORVA\\DATA\\RUN.QSC", "d"));
  ASSERT_TRUE(h.write_file("F:\\CORVA\\USR\\NOTE.TXT", "u"));
  ASSERT_TRUE(h.write_file("F:\\CORVA\\DATA\\NOTE.TXT", "d"));
  ASSERT_TRUE(h.write_file("F:\\PRIV\\MINE.TXT", "p"));
  ASSERT_TRUE(h.write_file("F:\\CORVA\\BASE.TXT", "b"));
  ASSERT_TRUE(h.write_file("C:\\WINDOWS\\WIN.TXT", "w"));
  ASSERT_TRUE(h.write_file("C:\\TOOLS\\ONPATH.EXE", "x"));
  ASSERT_TRUE(h.write_file("F:\\CORVA\\SOUND\\DING.WAV", "x"));
  globals().user.privateDir = "F:\\PRIV";

  struct Case {
    const char* name;
    const char* found;  // "" = not found
  };
  const Case cases[] = {
      {"PIC.BMP", "F:\\CORVA\\image\\PIC.BMP"},  // the image directory before the Windows directory
      {"run.qsc", "F:\\CORVA\\script\\run.qsc"},
      {"NOTE.TXT", "F:\\CORVA\\data\\NOTE.TXT"},
      {"MINE.TXT", "F:\\PRIV\\MINE.TXT"},
      {"BASE.TXT", "F:\\CORVA\\BASE.TXT"},
      {"WIN.TXT", "C:\\WINDOWS\\WIN.TXT"},
      {"DING.WAV", "F:\\CORVA\\sound\\DING.WAV"},
      {"F:\\\\CORVA\\\\BASE.TXT", "F:\\CORVA\\BASE.TXT"},   // doubled backslashes cleaned
      {"Z:\\GONE\\NOTE.TXT", "F:\\CORVA\\data\\NOTE.TXT"},  // a missing path searched by its name
      {"*.TXT", ""},
      {"NOWHERE.TXT", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    char path[kPathBufferSize] = "junk";
    EXPECT_EQ(FindDataFile(c.name, path), *c.found ? 1 : 0) << c.name;
    EXPECT_STREQ(path, c.found) << c.name;
  }
  EXPECT_EQ(FindDataFile("PIC.BMP", nullptr), 1);

  globals().system.setWord(sysblock::kSingleUserMode, 1);
  char path[kPathBufferSize];
  EXPECT_EQ(FindDataFile("PIC.BMP", path), 1);
  EXPECT_STREQ(path, "C:\\WINDOWS\\PIC.BMP");  // only base, current, Windows and PATH
  EXPECT_EQ(FindDataFile("NOTE.TXT", path), 0);
}

TEST_F(Config, TwoProcessesNeverShareAnIdentifier) {
  ASSERT_EQ(GetStartupParams(), 1);
  constexpr int kEach = 150;
  // Each process takes its own open file description, as a second workstation would.
  auto draw = [](std::vector<uint32_t>& values) {
    storage::ResourceStore* own = storage::dmOpen(SystemFilePath().c_str(), 1);
    if (!own) return false;
    storage::ResourceStore* previous = globals().systemFile;
    globals().systemFile = own;
    for (int i = 0; i < kEach; ++i) values.push_back(GetSysDataCounter());
    globals().systemFile = previous;
    storage::closeResourceStore(own);
    funcky::farFree(own);
    return true;
  };
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeEnds[0]);
    std::vector<uint32_t> values;
    const bool ok = draw(values);
    const ssize_t written = ::write(pipeEnds[1], values.data(), values.size() * sizeof(uint32_t));
    std::_Exit(ok && written == static_cast<ssize_t>(kEach * sizeof(uint32_t)) ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  std::vector<uint32_t> mine;
  ASSERT_TRUE(draw(mine));
  std::vector<uint32_t> theirs(kEach);
  size_t got = 0;
  while (got < theirs.size() * sizeof(uint32_t)) {
    const ssize_t n = ::read(pipeEnds[0], reinterpret_cast<char*>(theirs.data()) + got,
                             theirs.size() * sizeof(uint32_t) - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(got, theirs.size() * sizeof(uint32_t));
  std::set<uint32_t> all(mine.begin(), mine.end());
  all.insert(theirs.begin(), theirs.end());
  EXPECT_EQ(all.size(), 2u * kEach);
  EXPECT_EQ(std::count(mine.begin(), mine.end(), 0u), 0);
  EXPECT_EQ(*all.rbegin(), 1000u + 2 * kEach);
}

}  // namespace
}  // namespace shell::testing
