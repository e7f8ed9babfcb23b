// Profile files over POSIX: host paths from the DOS drive map, open-file-description
// locks on the gate byte with a bounded wait, pread/pwrite/ftruncate for the rewrite.
#include "platform/profile/profile_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "dosapi/dos.h"
#include "platform/host/host.h"

namespace profile {
namespace {

// Takes the gate byte (shared for readers, exclusive for writers). File systems without
// OFD locks count as taken: there is nothing to serialise against on them.
bool lockGate(int fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kGateOffset;
  lock.l_len = 1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGateWaitMs);
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
    if (errno != EAGAIN && errno != EACCES && errno != EINTR)
      return errno == EINVAL || errno == ENOLCK || errno == EOPNOTSUPP;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool readAll(int fd, std::string& out) {
  out.clear();
  char chunk[8192];
  off_t at = 0;
  for (;;) {
    ssize_t n = ::pread(fd, chunk, sizeof chunk, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    out.append(chunk, static_cast<size_t>(n));
    at += n;
  }
}

bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    done += static_cast<size_t>(n);
  }
  return ::ftruncate(fd, static_cast<off_t>(text.size())) == 0;
}

// Devices (NUL, CON, ...) are no profile files.
bool hostPathOf(const std::string& dosPath, std::string& hostPath) {
  dos::Result<dos::ResolvedPath> resolved = dos::resolvePath(dosPath);
  if (!resolved || !resolved->device.empty() || resolved->isDirectory) return false;
  hostPath = resolved->hostPath;
  return true;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string profilePath(const char* file) {
  std::string name = file ? file : "";
  if (name.find_first_of("\\/:") != std::string::npos) return name;
  std::string dir = host::activeConfig().windowsDirectory;
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
  return dir + name;
}

std::optional<std::string> readProfileFile(const std::string& dosPath) {
  std::string hostPath;
  if (!hostPathOf(dosPath, hostPath)) return std::nullopt;
  Fd fd(::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (!lockGate(fd.get(), F_RDLCK)) return std::nullopt;
  std::string text;
  if (!readAll(fd.get(), text)) return std::nullopt;
  return text;  // closing the descriptor releases the gate
}

bool editProfileFile(const std::string& dosPath,
                     const std::function<std::optional<std::string>(const std::string& text)>& edit) {
  std::string hostPath;
  if (!hostPathOf(dosPath, hostPath)) return false;
  for (int flags : {O_RDWR, O_RDWR | O_CREAT}) {
    Fd fd(::open(hostPath.c_str(), flags | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
      if (errno == ENOENT && !(flags & O_CREAT)) {
        // Absent: only create it when the edit has something to write.
        if (!edit(std::string())) return true;
        continue;
      }
      return false;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (!lockGate(fd.get(), F_WRLCK)) return false;
    std::string text;
    if (!readAll(fd.get(), text)) return false;
    std::optional<std::string> next = edit(text);
    if (!next) return true;
    return writeAll(fd.get(), *next);
  }
  return false;
}

}  // namespace profile
