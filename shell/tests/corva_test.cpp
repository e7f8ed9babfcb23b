// The corva program as `make run` starts it: --info reports a fresh machine folder (and
// finds it again), a bad host file ends it with status 1 naming the file and line, the
// command line is checked, and the shell itself starts, writes its screen and ends with 18;
// on a fresh machine that screen is the default user's desktop with its objects.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/backend/headless/headless.h"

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
  CorvaRun first = runCorva("--info --home '" + home + "'");
  EXPECT_EQ(first.status, 0) << first.output;
  EXPECT_NE(first.output.find("Corvane machine folder: " + home + " (created)"), std::string::npos)
      << first.output;
  EXPECT_NE(first.output.find("BASEDIR: F:\\CORVA (exists"), std::string::npos) << first.output;
  EXPECT_TRUE(std::filesystem::is_regular_file(root / "machine" / "c" / "WINDOWS" / "CORVA.INI"));

  CorvaRun second = runCorva("--home '" + home + "' --info");
  EXPECT_EQ(second.status, 0) << second.output;
  EXPECT_EQ(second.output.find("(created)"), std::string::npos) << second.output;
  EXPECT_NE(second.output.find("BASEDIR: F:\\CORVA (exists"), std::string::npos) << second.output;
}

TEST_F(Corva, BadHostFileStopsItNamingFileAndLine) {
  const std::string hostFile = (root / "bad.ini").string();
  std::ofstream(hostFile) << "[drives]\nC = c\n[screen]\ncolors = 7\n";
  CorvaRun run = runCorva("--info --home '" + (root / "machine").string() + "' --host '" + hostFile + "'");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find(hostFile + ":4:"), std::string::npos) << run.output;
}

TEST_F(Corva, HelpAndUnknownOptions) {
  CorvaRun help = runCorva("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.output.rfind("usage: corva", 0), 0u) << help.output;
  for (const char* bad : {"--bogus", "extra", "--exit-after-png"}) {
    CorvaRun run = runCorva(std::string("--home '") + (root / "m").string() + "' " + bad);
    EXPECT_EQ(run.status, 2) << bad;
    EXPECT_NE(run.output.find("unknown option"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("usage: corva"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(root / "m")) << bad;  // refused before the machine is made
  }
}

TEST_F(Corva, ShellStartsOnAFreshMachineWritesItsScreenAndEnds) {
  const std::string png = (root / "screen.png").string();
  CorvaRun run =
      runCorva("--home '" + (root / "machine").string() + "' --png '" + png + "' --exit-after-png");
  EXPECT_EQ(run.status, 18) << run.output;
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(backend::headless::loadPng(png, pixels, width, height)) << run.output;
  ASSERT_GT(width * height, 0);
  auto blue = [&](int x, int y) { return pixels[static_cast<size_t>(y) * width + x] & 0xFF; };
  EXPECT_GT(blue(width - 1, 0), 0xF0u);           // the gradient starts bright blue at the top
  EXPECT_LT(blue(width - 1, height - 1), 0x20u);  // and falls towards the bottom
  // The first start made the system file in the base directory.
  EXPECT_TRUE(
      std::filesystem::is_regular_file(root / "machine" / "shared" / "CORVA" / "DATA" / "SYSTEM.DAT") ||
      std::filesystem::is_regular_file(root / "machine" / "shared" / "CORVA" / "data" / "SYSTEM.DAT"));
}

// `make run` on a fresh machine: the default user's first desktop with the three default
// objects, as a person checked it once (real fonts).
TEST_F(Corva, AFreshMachineShowsTheDefaultUsersDesktopWithItsObjects) {
  const std::string png = (root / "desktop.png").string();
  CorvaRun run =
      runCorva("--home '" + (root / "machine").string() + "' --png '" + png + "' --exit-after-png");
  ASSERT_EQ(run.status, 18) << run.output;
  int width = 0, height = 0, goldenWidth = 0, goldenHeight = 0;
  std::vector<uint32_t> pixels, golden;
  ASSERT_TRUE(backend::headless::loadPng(png, pixels, width, height));
  ASSERT_TRUE(backend::headless::loadPng(CORVANE_TEST_DATA "/default_desktop.png", golden, goldenWidth,
                                         goldenHeight));
  ASSERT_EQ(width, goldenWidth);
  ASSERT_EQ(height, goldenHeight);
  size_t differing = 0;
  for (size_t i = 0; i < pixels.size(); ++i) differing += pixels[i] != golden[i];
  EXPECT_EQ(differing, 0u);
}

}  // namespace
