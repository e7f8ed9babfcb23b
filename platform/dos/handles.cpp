// The DOS handle services: the handle table, create and open in their variants, read,
// write, seek, duplicate, commit, file stamps, byte-range locks as open-file-description
// locks, DOS share modes kept as OFD locks in a registry far above every DOS offset,
// and the device names (NUL sink, recording sinks for the others).
//
// Invariants:
//  1. A handle names one Description; duplicates share it (and so share its locks).
//  2. A Description's `locks` lists exactly the ranges it holds through its fd.
//  3. Per file (device, inode) this process keeps one registry fd whose read locks on
//     kShareBase + 0..4 are the union of the share bytes of its open descriptions, so
//     F_OFD_GETLK through it sees only other processes.
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "base/clock.h"
#include "dosapi/dos.h"
#include "dosint.h"

namespace dos {
namespace {

constexpr off_t kShareBase = off_t(1) << 40;
enum ShareByte { kHasRead = 0, kHasWrite = 1, kDeniesRead = 2, kDeniesWrite = 3, kCompat = 4, kGate = 5 };
constexpr int kGateTries = 5000;  // 100 µs apart: the gate is held only for an open

enum class Access : uint8_t { Read = 0, Write = 1, ReadWrite = 2 };
enum class Sharing : uint8_t { Compat = 0, DenyAll = 1, DenyWrite = 2, DenyRead = 3, DenyNone = 4 };

struct FileKey {
  dev_t device;
  ino_t inode;
  auto operator<=>(const FileKey&) const = default;
};

struct Description {
  int fd = -1;
  std::string device;  // for device handles
  Access access = Access::ReadWrite;
  Sharing sharing = Sharing::Compat;
  FileKey key{};
  bool registered = false;
  std::vector<std::pair<uint32_t, uint32_t>> locks;  // offset, length

  bool reads() const { return access != Access::Write; }
  bool writes() const { return access != Access::Read; }
  bool deniesRead() const { return sharing == Sharing::DenyAll || sharing == Sharing::DenyRead; }
  bool deniesWrite() const { return sharing == Sharing::DenyAll || sharing == Sharing::DenyWrite; }
  bool compat() const { return sharing == Sharing::Compat; }
  bool holds(int byte) const {
    switch (byte) {
      case kHasRead:
        return reads();
      case kHasWrite:
        return writes();
      case kDeniesRead:
        return deniesRead();
      case kDeniesWrite:
        return deniesWrite();
      case kCompat:
        return compat();
    }
    return false;
  }
};

struct Registry {
  int fd = -1;
  bool writable = false;
  std::vector<Description*> members;
};

struct State {
  bool ready = false;
  std::array<std::shared_ptr<Description>, kMaxHandles> handles;
  std::map<FileKey, Registry> registries;
  std::map<std::string, std::string> deviceOutput;
  std::map<std::string, DeviceSink, std::less<>> deviceSinks;
};

State& state();

std::shared_ptr<Description> deviceDescription(const std::string& name) {
  auto description = std::make_shared<Description>();
  description->device = name;
  return description;
}

void installStandardHandles(State& s) {
  auto console = deviceDescription("CON");
  s.handles[0] = s.handles[1] = s.handles[2] = console;
  s.handles[3] = deviceDescription("AUX");
  s.handles[4] = deviceDescription("PRN");
}

// A forked child (a second workstation in tests) starts with a table of its own: the
// inherited descriptions belong to the parent.
bool forkedChild = false;

State& state() {
  static State s;
  static const bool watching = [] {
    ::pthread_atfork(nullptr, nullptr, [] { forkedChild = true; });
    return true;
  }();
  if (!s.ready || forkedChild) {
    for (auto& handle : s.handles) {
      if (handle && handle.use_count() == 1 && handle->fd >= 0) ::close(handle->fd);
      handle.reset();
    }
    for (auto& [key, registry] : s.registries) ::close(registry.fd);
    s.registries.clear();
    s.ready = watching;
    forkedChild = false;
    installStandardHandles(s);
  }
  return s;
}

bool setOfdLock(int fd, short type, off_t start, off_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Whether another open description (of another process, through the registry) holds `byte`.
bool othersHold(int fd, int byte) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kShareBase + byte;
  lock.l_len = 1;
  if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
  return lock.l_type != F_UNLCK;
}

// DOS sharing rules between two openers of one file, neither in compatibility mode.
bool denyConflict(const Description& a, bool bReads, bool bWrites, bool bDeniesRead, bool bDeniesWrite) {
  return (a.deniesRead() && bReads) || (a.deniesWrite() && bWrites) || (bDeniesRead && a.reads()) ||
         (bDeniesWrite && a.writes());
}

void syncRegistry(Registry& registry) {
  for (int byte = kHasRead; byte <= kCompat; ++byte) {
    bool wanted = std::any_of(registry.members.begin(), registry.members.end(),
                              [&](const Description* d) { return d->holds(byte); });
    (void)setOfdLock(registry.fd, wanted ? F_RDLCK : F_UNLCK, kShareBase + byte, 1);
  }
}

void unregister(Description& description) {
  if (!description.registered) return;
  State& s = state();
  auto it = s.registries.find(description.key);
  description.registered = false;
  if (it == s.registries.end()) return;
  Registry& registry = it->second;
  std::erase(registry.members, &description);
  if (registry.members.empty()) {
    ::close(registry.fd);
    s.registries.erase(it);
  } else {
    syncRegistry(registry);
  }
}

// Checks the new description against every other opener and enters it in the registry.
DosError registerShare(Description& description, const std::string& hostPath) {
  if (!shareLoaded()) return DosError::None;
  State& s = state();
  auto [it, fresh] = s.registries.try_emplace(description.key);
  Registry& registry = it->second;
  if (fresh) {
    registry.fd = ::open(hostPath.c_str(), O_RDWR | O_CLOEXEC);
    registry.writable = registry.fd >= 0;
    if (registry.fd < 0) registry.fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (registry.fd < 0) {
      s.registries.erase(it);
      return errorFromErrno(errno);
    }
  }
  // The gate orders concurrent opens across processes. A file nobody may write cannot
  // take it (F_WRLCK needs a writable descriptor); those opens only check.
  bool gated = false;
  bool noLocks = false;  // a file system without byte-range locks: no share modes either
  if (registry.writable) {
    for (int tries = 0; tries < kGateTries && !gated && !noLocks; ++tries) {
      gated = setOfdLock(registry.fd, F_WRLCK, kShareBase + kGate, 1);
      if (!gated && errno != EAGAIN && errno != EACCES) noLocks = true;
      if (!gated && !noLocks) ::usleep(100);
    }
    if (!gated) {
      if (registry.members.empty()) {
        ::close(registry.fd);
        s.registries.erase(it);
      }
      return noLocks ? DosError::None : DosError::SharingViolation;
    }
  }
  const Description& d = description;
  bool conflict;
  if (d.compat()) {
    conflict = othersHold(registry.fd, kHasRead) || othersHold(registry.fd, kHasWrite);
  } else {
    conflict = othersHold(registry.fd, kCompat) || (d.reads() && othersHold(registry.fd, kDeniesRead)) ||
               (d.writes() && othersHold(registry.fd, kDeniesWrite)) ||
               (d.deniesRead() && othersHold(registry.fd, kHasRead)) ||
               (d.deniesWrite() && othersHold(registry.fd, kHasWrite));
    for (const Description* own : registry.members)
      if (!own->compat() && denyConflict(*own, d.reads(), d.writes(), d.deniesRead(), d.deniesWrite()))
        conflict = true;
  }
  if (!conflict) {
    registry.members.push_back(&description);
    description.registered = true;
    syncRegistry(registry);
  }
  if (gated) (void)setOfdLock(registry.fd, F_UNLCK, kShareBase + kGate, 1);
  if (registry.members.empty()) {
    ::close(registry.fd);
    s.registries.erase(it);
  }
  return conflict ? DosError::SharingViolation : DosError::None;
}

void release(std::shared_ptr<Description>& handle) {
  if (handle.use_count() == 1) {
    unregister(*handle);
    if (handle->fd >= 0) ::close(handle->fd);
  }
  handle.reset();
}

int freeSlot() {
  State& s = state();
  for (int i = 0; i < kMaxHandles; ++i)
    if (!s.handles[i]) return i;
  return -1;
}

Description* lookup(Handle handle) {
  State& s = state();
  if (handle >= kMaxHandles) return nullptr;
  return s.handles[handle].get();
}

Result<Handle> install(std::shared_ptr<Description> description) {
  int slot = freeSlot();
  if (slot < 0) {
    release(description);
    return internal::fail<Handle>(DosError::TooManyOpenFiles);
  }
  state().handles[slot] = std::move(description);
  return internal::succeed(static_cast<Handle>(slot));
}

// Runs the hook for a handle service and finds the handle: the refusal or error 6.
Result<Description*> beginHandleCall(DosCall call, Handle handle) {
  call.bx = handle;
  if (DosError refused = internal::runHook(call); refused != DosError::None) return refused;
  Description* d = lookup(handle);
  if (!d) return internal::fail<Description*>(DosError::InvalidHandle);
  return d;
}

bool ownerMayWrite(const struct stat& st) {
  return (st.st_mode & S_IWUSR) != 0;
}

enum class Disposition { OpenExisting, Truncate, CreateOrTruncate, CreateNew };

// Opens (or creates) a resolved path with DOS access and sharing. `attributes` apply to
// a file this call creates.
Result<Handle> openResolved(const internal::Resolution& resolution, Access access, Sharing sharing,
                            Disposition disposition, uint8_t attributes) {
  const ResolvedPath& path = resolution.path;
  if (!path.device.empty()) return install(deviceDescription(path.device));
  if (path.isDirectory || resolution.lastName.empty()) return internal::fail<Handle>(DosError::AccessDenied);
  if (path.exists && disposition == Disposition::CreateNew)
    return internal::fail<Handle>(DosError::FileExists);
  if (!path.exists && disposition == Disposition::OpenExisting)
    return internal::fail<Handle>(DosError::FileNotFound);
  if (resolution.lastName.find_first_of("?*") != std::string::npos)
    return internal::fail<Handle>(DosError::FileNotFound);
  if (freeSlot() < 0) return internal::fail<Handle>(DosError::TooManyOpenFiles);

  struct stat st {};
  if (path.exists) {
    if (::stat(path.hostPath.c_str(), &st) != 0) return internal::fail<Handle>(errorFromErrno(errno));
    bool needsWrite = access != Access::Read || disposition != Disposition::OpenExisting;
    if (needsWrite && !ownerMayWrite(st)) return internal::fail<Handle>(DosError::AccessDenied);
    // DOS opens a read-only file in compatibility mode as read, deny write, so that every
    // workstation can read it at once.
    if (!ownerMayWrite(st) && sharing == Sharing::Compat) sharing = Sharing::DenyWrite;
  }
  // The host file is opened read/write where possible so that locks work on read-only
  // DOS handles too; DOS access is enforced by read and write.
  // A file counts as made by this call only when O_EXCL says so: a refused share check
  // removes what this call made and never a file that someone else created meanwhile.
  bool creating =
      !path.exists && disposition != Disposition::OpenExisting && disposition != Disposition::Truncate;
  int flags = O_RDWR | O_CLOEXEC | (creating ? O_CREAT | O_EXCL : 0);
  int fd = ::open(path.hostPath.c_str(), flags, 0666);
  bool made = fd >= 0 && creating;
  if (fd < 0 && errno == EEXIST && disposition == Disposition::CreateOrTruncate)
    fd = ::open(path.hostPath.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && errno == EACCES && access == Access::Read && disposition == Disposition::OpenExisting)
    fd = ::open(path.hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    DosError error = errno == EEXIST ? DosError::FileExists : errorFromErrno(errno);
    return internal::fail<Handle>(error);
  }
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return internal::fail<Handle>(errorFromErrno(errno));
  }
  auto description = std::make_shared<Description>();
  description->fd = fd;
  description->access = access;
  description->sharing = sharing;
  description->key = {st.st_dev, st.st_ino};
  if (DosError shared = registerShare(*description, path.hostPath); shared != DosError::None) {
    ::close(fd);
    if (made) ::unlink(path.hostPath.c_str());
    return internal::fail<Handle>(shared);
  }
  if (disposition == Disposition::Truncate || (disposition == Disposition::CreateOrTruncate && !made)) {
    if (::ftruncate(fd, 0) != 0) {
      DosError error = errorFromErrno(errno);
      release(description);
      return internal::fail<Handle>(error);
    }
  }
  if (made && attributes != 0) {
    // DOS creates a read-only file with a writable handle: only the file's mode changes.
    if (attributes & kAttrReadOnly) (void)::fchmod(fd, st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH) & 07777);
    if (attributes & (kAttrHidden | kAttrSystem)) (void)setAttributes(path.dosPath, attributes);
  }
  return install(std::move(description));
}

std::optional<Access> accessOf(uint8_t mode) {
  if ((mode & 7) > 2) return std::nullopt;
  return static_cast<Access>(mode & 7);
}

std::optional<Sharing> sharingOf(uint8_t mode) {
  uint8_t sharing = (mode >> 4) & 7;
  if (sharing > 4) return std::nullopt;
  return static_cast<Sharing>(sharing);
}

bool overlaps(uint32_t a, uint32_t aLength, uint32_t b, uint32_t bLength) {
  uint64_t aEnd = uint64_t(a) + aLength, bEnd = uint64_t(b) + bLength;
  return a < bEnd && b < aEnd;
}

Status changeLock(Handle handle, uint32_t offset, uint32_t length, bool lock) {
  DosCall call = internal::makeCall(0x5C, lock ? 0 : 1);
  call.cx = static_cast<uint16_t>(offset >> 16);
  call.dx = static_cast<uint16_t>(offset);
  call.si = static_cast<uint16_t>(length >> 16);
  call.di = static_cast<uint16_t>(length);
  auto begun = beginHandleCall(call, handle);
  if (!begun) return begun.error();
  Description* d = *begun;
  if (!shareLoaded() || length == 0) return internal::fail<Done>(DosError::InvalidFunction);
  if (d->fd < 0) return internal::fail<Done>(DosError::AccessDenied);
  auto& ranges = d->locks;
  if (lock) {
    for (auto& [start, size] : ranges)
      if (overlaps(start, size, offset, length)) return internal::fail<Done>(DosError::LockViolation);
  } else if (std::find(ranges.begin(), ranges.end(), std::pair{offset, length}) == ranges.end()) {
    return internal::fail<Done>(DosError::LockViolation);
  }
  if (!setOfdLock(d->fd, lock ? F_WRLCK : F_UNLCK, offset, length))
    return internal::fail<Done>(errorFromErrno(errno, ErrnoUse::Lock));
  if (lock)
    ranges.emplace_back(offset, length);
  else
    std::erase(ranges, std::pair{offset, length});
  return internal::succeed();
}

}  // namespace

void resetHandles() {
  State& s = state();
  for (auto& handle : s.handles)
    if (handle) release(handle);
  s.deviceOutput.clear();
  installStandardHandles(s);
}

namespace {

Result<Handle> createWith(uint8_t ah, std::string_view path, uint8_t attributes, Disposition disposition) {
  DosCall call = internal::makeCall(ah, 0, path);
  call.cx = attributes;
  auto resolution = internal::beginPathCall(call, PathUse::File);
  if (!resolution) return resolution.error();
  if (attributes & (kAttrVolume | kAttrDirectory)) return internal::fail<Handle>(DosError::AccessDenied);
  return openResolved(*resolution, Access::ReadWrite, Sharing::Compat, disposition, attributes);
}

}  // namespace

Result<Handle> createFile(std::string_view path, uint8_t attributes) {
  return createWith(0x3C, path, attributes, Disposition::CreateOrTruncate);
}

Result<Handle> createNewFile(std::string_view path, uint8_t attributes) {
  return createWith(0x5B, path, attributes, Disposition::CreateNew);
}

Result<Handle> openFile(std::string_view path, uint8_t mode) {
  auto access = accessOf(mode);
  auto sharing = sharingOf(mode);
  if (!access || !sharing) return internal::fail<Handle>(DosError::InvalidAccess);
  auto resolution = internal::beginPathCall(internal::makeCall(0x3D, mode, path), PathUse::File);
  if (!resolution) return resolution.error();
  return openResolved(*resolution, *access, *sharing, Disposition::OpenExisting, 0);
}

Result<ExtendedOpen> extendedOpen(std::string_view path, uint8_t mode, uint8_t attributes, uint8_t action) {
  DosCall call = internal::makeCall(0x6C, 0, path);
  call.bx = mode;
  call.cx = attributes;
  call.dx = action;
  auto resolution = internal::beginPathCall(call, PathUse::File);
  if (!resolution) return resolution.error();
  auto access = accessOf(mode);
  auto sharing = sharingOf(mode);
  uint8_t ifExists = action & 0x0F, ifMissing = action & 0xF0;
  if (!access || !sharing || ifExists > 2 || (ifMissing != 0 && ifMissing != kActionCreate))
    return internal::fail<ExtendedOpen>(DosError::InvalidParameter);
  bool exists = resolution->path.exists || !resolution->path.device.empty();
  Disposition disposition;
  uint8_t taken;
  if (exists) {
    if (ifExists == 0) return internal::fail<ExtendedOpen>(DosError::FileExists);
    disposition = ifExists == kActionOpen ? Disposition::OpenExisting : Disposition::Truncate;
    taken = ifExists == kActionOpen ? 1 : 3;
  } else {
    if (ifMissing == 0) return internal::fail<ExtendedOpen>(DosError::FileNotFound);
    disposition = Disposition::CreateNew;
    taken = 2;
  }
  auto handle = openResolved(*resolution, *access, *sharing, disposition, attributes);
  if (!handle) return handle.error();
  return internal::succeed(ExtendedOpen{*handle, taken});
}

Result<TempFile> createTempFile(std::string_view directory, uint8_t attributes) {
  if (DosError refused = internal::runHook(internal::makeCall(0x5A, 0, directory)); refused != DosError::None)
    return refused;
  std::string base(directory);
  if (!base.empty() && base.back() != '\\' && base.back() != '/' && base.back() != ':') base += '\\';
  static uint32_t counter = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    uint32_t seed = static_cast<uint32_t>(::time(nullptr)) * 2654435761u ^
                    static_cast<uint32_t>(::getpid()) * 40503u ^ ++counter * 97u;
    char name[9];
    std::snprintf(name, sizeof name, "%08X", seed);
    std::string candidate = base + name;
    auto resolution = internal::resolve(candidate, PathUse::File);
    if (!resolution) return resolution.error();
    if (resolution->path.exists) continue;
    auto handle =
        openResolved(*resolution, Access::ReadWrite, Sharing::Compat, Disposition::CreateNew, attributes);
    if (handle) return internal::succeed(TempFile{*handle, resolution->path.dosPath});
    if (handle.error() != DosError::FileExists) return handle.error();
  }
  return internal::fail<TempFile>(DosError::FileExists);
}

Status closeFile(Handle handle) {
  if (auto begun = beginHandleCall(internal::makeCall(0x3E, 0), handle); !begun) return begun.error();
  release(state().handles[handle]);
  return internal::succeed();
}

Result<uint32_t> readFile(Handle handle, void* buffer, uint32_t count) {
  DosCall call = internal::makeCall(0x3F, 0);
  call.cx = static_cast<uint16_t>(count);
  auto begun = beginHandleCall(call, handle);
  if (!begun) return begun.error();
  Description* d = *begun;
  if (!d->reads()) return internal::fail<uint32_t>(DosError::AccessDenied);
  if (d->fd < 0) return internal::succeed<uint32_t>(0);  // devices read as empty
  uint32_t total = 0;
  auto* bytes = static_cast<char*>(buffer);
  while (total < count) {
    ssize_t n = ::read(d->fd, bytes + total, count - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return internal::fail<uint32_t>(errorFromErrno(errno));
    if (n == 0) break;
    total += static_cast<uint32_t>(n);
  }
  return internal::succeed(total);
}

Result<uint32_t> writeFile(Handle handle, const void* buffer, uint32_t count) {
  DosCall call = internal::makeCall(0x40, 0);
  call.cx = static_cast<uint16_t>(count);
  auto begun = beginHandleCall(call, handle);
  if (!begun) return begun.error();
  Description* d = *begun;
  if (!d->writes()) return internal::fail<uint32_t>(DosError::AccessDenied);
  if (d->fd < 0) {
    State& s = state();
    std::string_view bytes(static_cast<const char*>(buffer), count);
    if (auto sink = s.deviceSinks.find(d->device); sink != s.deviceSinks.end())
      sink->second(bytes);
    else if (d->device != "NUL")
      s.deviceOutput[d->device].append(bytes);
    return internal::succeed(count);
  }
  if (count == 0) {  // DOS: a write of 0 bytes sets the file's length to the position
    off_t position = ::lseek(d->fd, 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(d->fd, position) != 0)
      return internal::fail<uint32_t>(errorFromErrno(errno));
    return internal::succeed<uint32_t>(0);
  }
  uint32_t total = 0;
  auto* bytes = static_cast<const char*>(buffer);
  while (total < count) {
    ssize_t n = ::write(d->fd, bytes + total, count - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == ENOSPC || errno == EFBIG)) break;  // a full disk gives a short count
    if (n < 0) return internal::fail<uint32_t>(errorFromErrno(errno));
    total += static_cast<uint32_t>(n);
  }
  return internal::succeed(total);
}

Result<uint32_t> seekFile(Handle handle, int32_t offset, uint8_t origin) {
  DosCall call = internal::makeCall(0x42, origin);
  call.cx = static_cast<uint16_t>(static_cast<uint32_t>(offset) >> 16);
  call.dx = static_cast<uint16_t>(offset);
  auto begun = beginHandleCall(call, handle);
  if (!begun) return begun.error();
  Description* d = *begun;
  if (origin > 2) return internal::fail<uint32_t>(DosError::InvalidParameter);
  if (d->fd < 0) return internal::succeed<uint32_t>(0);
  off_t base = 0;
  if (origin == 1) base = ::lseek(d->fd, 0, SEEK_CUR);
  if (origin == 2) {
    struct stat st;
    base = ::fstat(d->fd, &st) == 0 ? st.st_size : -1;
  }
  if (base < 0) return internal::fail<uint32_t>(errorFromErrno(errno));
  // From the start the offset is the unsigned 32-bit CX:DX; otherwise it is signed.
  off_t target = origin == 0 ? off_t(static_cast<uint32_t>(offset)) : base + offset;
  if (target < 0 || target > off_t(0xFFFFFFFF)) return internal::fail<uint32_t>(DosError::InvalidParameter);
  if (::lseek(d->fd, target, SEEK_SET) < 0) return internal::fail<uint32_t>(errorFromErrno(errno));
  return internal::succeed(static_cast<uint32_t>(target));
}

Result<Handle> duplicateHandle(Handle handle) {
  if (auto begun = beginHandleCall(internal::makeCall(0x45, 0), handle); !begun) return begun.error();
  return install(state().handles[handle]);
}

Status commitFile(Handle handle) {
  DosCall call = internal::makeCall(0x68, 0);
  auto begun = beginHandleCall(call, handle);
  if (!begun) return begun.error();
  Description* d = *begun;
  if (d->fd >= 0 && ::fsync(d->fd) != 0 && errno != EINVAL)
    return internal::fail<Done>(errorFromErrno(errno));
  return internal::succeed();
}

Status lockRegion(Handle handle, uint32_t offset, uint32_t length) {
  return changeLock(handle, offset, length, true);
}

Status unlockRegion(Handle handle, uint32_t offset, uint32_t length) {
  return changeLock(handle, offset, length, false);
}

Result<FileStamp> getFileStamp(Handle handle) {
  DosCall call = internal::makeCall(0x57, 0);
  auto begun = beginHandleCall(call, handle);
  if (!begun) return begun.error();
  Description* d = *begun;
  if (d->fd < 0) return internal::succeed(internal::stampFromTime(::time(nullptr)));
  struct stat st;
  if (::fstat(d->fd, &st) != 0) return internal::fail<FileStamp>(errorFromErrno(errno));
  return internal::succeed(internal::stampFromTime(st.st_mtime));
}

Status setFileStamp(Handle handle, FileStamp stamp) {
  DosCall call = internal::makeCall(0x57, 1);
  call.cx = stamp.time;
  call.dx = stamp.date;
  auto begun = beginHandleCall(call, handle);
  if (!begun) return begun.error();
  Description* d = *begun;
  if (d->fd < 0) return internal::succeed();
  base::LocalDateTime when = base::fromDosWords(stamp.date, stamp.time);
  std::tm local{};
  local.tm_year = when.year - 1900;
  local.tm_mon = when.month - 1;
  local.tm_mday = when.day;
  local.tm_hour = when.hour;
  local.tm_min = when.minute;
  local.tm_sec = when.second;
  local.tm_isdst = -1;
  if (when.month < 1 || when.month > 12 || when.day < 1 || when.hour > 23 || when.minute > 59 ||
      when.second > 59)
    return internal::fail<Done>(DosError::InvalidParameter);
  timespec times[2];
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = ::mktime(&local);
  times[1].tv_nsec = 0;
  if (::futimens(d->fd, times) != 0) return internal::fail<Done>(errorFromErrno(errno));
  return internal::succeed();
}

std::string internal::checkHandleInvariants() {
  State& s = state();
  std::set<const Description*> live;
  for (const auto& handle : s.handles)
    if (handle) live.insert(handle.get());
  for (const Description* d : live) {
    for (size_t i = 0; i < d->locks.size(); ++i)
      for (size_t j = i + 1; j < d->locks.size(); ++j)
        if (overlaps(d->locks[i].first, d->locks[i].second, d->locks[j].first, d->locks[j].second))
          return "a description lists overlapping locks";
    if (d->registered) {
      auto it = s.registries.find(d->key);
      if (it == s.registries.end() ||
          std::find(it->second.members.begin(), it->second.members.end(), d) == it->second.members.end())
        return "a registered description is missing from its registry";
    }
  }
  for (const auto& [key, registry] : s.registries) {
    if (registry.members.empty() || registry.fd < 0) return "an empty registry is still open";
    for (const Description* member : registry.members)
      if (!live.count(member) || !(member->key == key))
        return "a registry names a closed or foreign description";
  }
  return {};
}

void diskReset() {
  if (internal::runHook(internal::makeCall(0x0D, 0)) != DosError::None) return;
  for (auto& handle : state().handles)
    if (handle && handle->fd >= 0) (void)::fsync(handle->fd);
  internal::clearError();
}

void setDeviceSink(std::string_view device, DeviceSink sink) {
  auto& sinks = state().deviceSinks;
  if (sink)
    sinks.insert_or_assign(std::string(device), std::move(sink));
  else if (auto it = sinks.find(device); it != sinks.end())
    sinks.erase(it);
}

std::string takeDeviceOutput(std::string_view device) {
  auto& outputs = state().deviceOutput;
  auto it = outputs.find(std::string(device));
  if (it == outputs.end()) return {};
  std::string text = std::move(it->second);
  outputs.erase(it);
  return text;
}

}  // namespace dos
