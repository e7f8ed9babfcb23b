#include "testsupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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

}  // namespace testsupport
