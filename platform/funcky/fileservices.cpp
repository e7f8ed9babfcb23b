// File services of the function library over POSIX: DOS handles, open modes,
// byte-range locks as open-file-description locks, commit as fsync, DOS errors.
#include "funcky/funcky.h"

#include "../dos/resolve.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <map>
#include <utility>
#include <vector>

namespace funcky {
namespace {

struct OpenFile {
  int fd = -1;
  std::vector<std::pair<uint32_t, uint32_t>> locks;  // ranges locked through this handle
};

std::map<int, OpenFile>& handles() {
  static std::map<int, OpenFile> table;
  return table;
}

int lastError = 0;

int dosErrorFromErrno(int error) {
  switch (error) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE: case ENFILE: return 4;
    case EACCES: case EPERM: case EROFS: case EISDIR: return 5;
    case EBADF: return 6;
    case ENOMEM: return 8;
    case EXDEV: return 17;
    case EAGAIN: return 33;
    case ENOLCK: return 36;
    case EEXIST: return 80;
    case EOPNOTSUPP: case EINVAL: return 1;
    default: return 5;
  }
}

int fail(int dosError) {
  lastError = dosError;
  return -1;
}

OpenFile* find(int handle) {
  auto it = handles().find(handle);
  return it == handles().end() ? nullptr : &it->second;
}

int addHandle(int fd) {
  int handle = 5;  // 0-4 are the standard DOS devices
  while (handles().count(handle)) ++handle;
  if (handle > 254) {
    ::close(fd);
    return fail(4);
  }
  handles()[handle] = OpenFile{fd, {}};
  return handle;
}

int openHost(const char* path, int flags) {
  lastError = 0;
  std::string host;
  if (int error = dos::resolveHostPath(path, host)) return fail(error);
  int fd = ::open(host.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return fail(dosErrorFromErrno(errno));
  return addHandle(fd);
}

bool overlaps(uint32_t a, uint32_t alen, uint32_t b, uint32_t blen) {
  uint64_t aend = uint64_t(a) + alen, bend = uint64_t(b) + blen;
  return a < bend && b < aend;
}

}  // namespace

int fileOpen(const char* path, int mode) {
  int access = mode & 7;
  int flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
  return openHost(path, flags);
}

int fileCreate(const char* path, int) { return openHost(path, O_RDWR | O_CREAT | O_TRUNC); }

int fileCreateNew(const char* path, int) { return openHost(path, O_RDWR | O_CREAT | O_EXCL); }

int fileClose(int handle) {
  lastError = 0;
  OpenFile* file = find(handle);
  if (!file) return fail(6), 0;
  ::close(file->fd);
  handles().erase(handle);
  return 1;
}

int32_t fileRead(int handle, void* buffer, uint32_t count) {
  lastError = 0;
  OpenFile* file = find(handle);
  if (!file) return fail(6);
  ssize_t n = ::read(file->fd, buffer, count);
  if (n < 0) return fail(dosErrorFromErrno(errno));
  return static_cast<int32_t>(n);
}

int32_t fileWrite(int handle, const void* buffer, uint32_t count) {
  lastError = 0;
  OpenFile* file = find(handle);
  if (!file) return fail(6);
  if (count == 0) return 0;
  ssize_t n = ::write(file->fd, buffer, count);
  if (n < 0) return fail(dosErrorFromErrno(errno));
  return static_cast<int32_t>(n);
}

int32_t fileSeek(int handle, int32_t offset, int origin) {
  lastError = 0;
  OpenFile* file = find(handle);
  if (!file) return fail(6);
  int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
  if (whence < 0) return fail(1);
  off_t position = ::lseek(file->fd, offset, whence);
  if (position < 0) return fail(dosErrorFromErrno(errno));
  return static_cast<int32_t>(position);
}

int32_t fileSize(int handle) {
  lastError = 0;
  OpenFile* file = find(handle);
  if (!file) return fail(6);
  struct stat st;
  if (::fstat(file->fd, &st) != 0) return fail(dosErrorFromErrno(errno));
  return st.st_size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(st.st_size);
}

int lockRange(int handle, uint32_t offset, uint32_t length, int lock) {
  lastError = 0;
  OpenFile* file = find(handle);
  if (!file) return fail(6), 0;
  if (length == 0) return fail(1), 0;
  auto& ranges = file->locks;
  if (lock) {
    for (auto& [start, len] : ranges)
      if (overlaps(start, len, offset, length)) return fail(33), 0;
  } else {
    bool held = false;
    for (auto& [start, len] : ranges) held |= (start == offset && len == length);
    if (!held) return fail(33), 0;
  }
  struct flock fl {};
  fl.l_type = lock ? F_WRLCK : F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = length;
  if (::fcntl(file->fd, F_OFD_SETLK, &fl) != 0) {
    int error = errno;
    return fail(error == EAGAIN || error == EACCES ? 33 : dosErrorFromErrno(error)), 0;
  }
  if (lock) {
    ranges.emplace_back(offset, length);
  } else {
    std::erase(ranges, std::pair<uint32_t, uint32_t>{offset, length});
  }
  return 1;
}

int commitFile(int handle) {
  lastError = 0;
  OpenFile* file = find(handle);
  if (!file) return fail(6), 0;
  if (::fsync(file->fd) != 0) return fail(dosErrorFromErrno(errno)), 0;
  return 1;
}

int shareLoaded(int handle) { return find(handle) ? 1 : 0; }

int lastDosError() { return lastError; }

void* farAlloc(uint32_t size) { return std::malloc(size ? size : 1); }
void farFree(void* block) { std::free(block); }

DosDate todayDate() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace funcky
