// The corva program as `make run` starts it: a fresh machine folder is created and
// reported with exit status 0, a second start finds it again, and a bad host file ends
// it with status 1 and a message naming the file and line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct CorvaRun {
  int status;
  std::string output;
};

// Runs corva with `arguments` (stderr joined to stdout), outside any CORVANE_* setting.
CorvaRun runCorva(const std::string& arguments) {
  std::string command = "CORVANE_HOME= CORVANE_HOST= '" CORVANE_BIN_DIR "/corva' " + arguments + " 2>&1";
  CorvaRun run{-1, {}};
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char chunk[512];
  while (size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) run.output.append(chunk, n);
  int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class Corva : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/corvane-corva-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  std::filesystem::path root;
};

TEST_F(Corva, FirstStartCreatesTheMachineAndTheNextFindsIt) {
  const std::string home = (root / "machine").string();
  CorvaRun first = runCorva("--home '" + home + "'");
  EXPECT_EQ(first.status, 0) << first.output;
  EXPECT_NE(first.output.find("Corvane machine folder: " + home + " (created)"), std::string::npos)
      << first.output;
  EXPECT_NE(first.output.find("BASEDIR: F:\\CORVA (exists"), std::string::npos) << first.output;
  EXPECT_TRUE(std::filesystem::is_regular_file(root / "machine" / "c" / "WINDOWS" / "CORVA.INI"));

  CorvaRun second = runCorva("--home '" + home + "'");
  EXPECT_EQ(second.status, 0) << second.output;
  EXPECT_EQ(second.output.find("(created)"), std::string::npos) << second.output;
  EXPECT_NE(second.output.find("BASEDIR: F:\\CORVA (exists"), std::string::npos) << second.output;
}

TEST_F(Corva, BadHostFileStopsItNamingFileAndLine) {
  const std::string hostFile = (root / "bad.ini").string();
  std::ofstream(hostFile) << "[drives]\nC = c\n[screen]\ncolors = 7\n";
  CorvaRun run = runCorva("--home '" + (root / "machine").string() + "' --host '" + hostFile + "'");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find(hostFile + ":4:"), std::string::npos) << run.output;
}

}  // namespace
