#include "testsupport.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "dosapi/dos.h"

namespace testsupport {

namespace {

std::string temporaryFolder(DriveBacking backing) {
  std::error_code ignored;
  if (backing == DriveBacking::Memory && std::filesystem::is_directory("/dev/shm", ignored) &&
      ::access("/dev/shm", W_OK) == 0)
    return "/dev/shm";
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

}  // namespace

TempDrive::TempDrive(char letter, DriveBacking backing) : letter_(letter) {
  std::string pattern = temporaryFolder(backing) + "/corvane-drive-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  dos::mapDrive(letter_, root_);
}

TempDrive::~TempDrive() {
  dos::unmapDrive(letter_);
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::string TempDrive::path(const std::string& name) const {
  return std::string(1, letter_) + ":\\" + name;
}

std::string TempDrive::hostPath(const std::string& name) const {
  return root_ + "/" + name;
}

int startChild(const std::function<bool()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(body() ? 0 : 1);
  return static_cast<int>(pid);
}

int waitChild(int pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) < 0) return 100;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 200 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

int runInChild(const std::function<bool()>& body) {
  return waitChild(startChild(body));
}

std::vector<uint8_t> hostBytes(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string hostText(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void putHostBytes(const std::string& hostPath, std::span<const uint8_t> bytes) {
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& directory, ErrorOutput errors) {
  // The output goes to files rather than pipes, so a program that writes much to both
  // streams cannot block on one while the test reads the other.
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/corvane-run-XXXXXX";
  ProgramRun run;
  if (!::mkdtemp(folder.data())) return run;
  const std::string outPath = folder + "/out", errPath = folder + "/err";
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(127);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = errors == ErrorOutput::JoinedToOutput
                        ? out
                        : ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
    ::unsetenv("CORVANE_HOME");
    ::unsetenv("CORVANE_HOST");
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  run.out = hostText(outPath);
  run.err = hostText(errPath);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return run;
}

}  // namespace testsupport
