// The DOS file and directory services: delete, rename, attributes (read-only from the
// owner's write bit, hidden/system/archive in the user.DOSATTRIB extended attribute),
// find first/next through the DTA, the volume label, and the directory services
// against the current context's directories.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>

#include "base/clock.h"
#include "dosapi/dos.h"
#include "dosint.h"

namespace dos {
namespace {

constexpr const char* kAttrName = "user.DOSATTRIB";
constexpr uint8_t kXattrBits = kAttrHidden | kAttrSystem | kAttrArchive;

// DTA layout: the search state in the reserved bytes, then the found entry.
constexpr size_t kDtaDrive = 0;    // u8: drive index + 1
constexpr size_t kDtaPattern = 1;  // 11 bytes: name and extension, '?' for wildcards
constexpr size_t kDtaSearchAttr = 12;
constexpr size_t kDtaIndex = 13;       // u16: position of the next entry in the listing
constexpr size_t kDtaDirectory = 15;   // u16: search directory id
constexpr size_t kDtaMagic = 17;       // u8
constexpr size_t kDtaGeneration = 18;  // u8: of the search directory table
constexpr size_t kDtaAttr = 21, kDtaTime = 22, kDtaDate = 24, kDtaSize = 26, kDtaName = 30;
constexpr uint8_t kMagic = 0xC5;

struct SearchDirectory {
  std::string host;
  bool root;
  int drive;
  // The visible entries as last listed. Find next would otherwise list the whole
  // directory once per entry. File times are coarse (a few ms), so a listing is reused
  // only when the directory had not changed for a while before it was taken.
  std::vector<internal::Entry> entries;
  timespec listedMtime{-1, 0};
  bool reusable = false;
};

std::deque<SearchDirectory>& searchDirectories();  // a deque: entries never move
std::deque<SearchDirectory*> keptListings;
uint8_t tableGeneration = 0;

// Listings are kept for the few directories searched last (a scan of a whole disk
// must not keep every directory's names).
constexpr size_t kKeptListings = 8;

const std::vector<internal::Entry>& visibleEntries(SearchDirectory& directory) {
  struct stat st;
  if (::stat(directory.host.c_str(), &st) != 0) {
    directory.entries.clear();
    directory.reusable = false;
    return directory.entries;
  }
  if (directory.reusable && st.st_mtim.tv_sec == directory.listedMtime.tv_sec &&
      st.st_mtim.tv_nsec == directory.listedMtime.tv_nsec)
    return directory.entries;
  auto& kept = keptListings;
  std::erase(kept, &directory);
  kept.push_back(&directory);
  if (kept.size() > kKeptListings) {
    kept.front()->entries = {};
    kept.front()->reusable = false;
    kept.pop_front();
  }
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  directory.entries = internal::listVisible(directory.host);
  directory.listedMtime = st.st_mtim;
  double quietSeconds =
      double(now.tv_sec - st.st_mtim.tv_sec) + double(now.tv_nsec - st.st_mtim.tv_nsec) / 1e9;
  directory.reusable = quietSeconds > 0.1;
  return directory.entries;
}

std::deque<SearchDirectory>& searchDirectories() {
  static std::deque<SearchDirectory> table;
  return table;
}

uint16_t searchDirectoryId(const std::string& host, bool root, int drive) {
  auto& table = searchDirectories();
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i].host == host && table[i].drive == drive) return static_cast<uint16_t>(i);
  if (table.size() >= 0xFFFF) {  // the DTA holds a 16-bit id: start again (old searches end)
    keptListings.clear();
    table.clear();
    ++tableGeneration;
  }
  SearchDirectory entry;
  entry.host = host;
  entry.root = root;
  entry.drive = drive;
  table.push_back(std::move(entry));
  return static_cast<uint16_t>(table.size() - 1);
}

void put16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}
uint16_t get16(const uint8_t* at) {
  return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

// "NAME.EXT" to the 11-byte blank-padded form; '*' fills the rest of its part with '?'.
std::array<char, 11> fcbForm(std::string_view name) {
  std::array<char, 11> out;
  out.fill(' ');
  if (name == "." || name == "..") {
    std::copy(name.begin(), name.end(), out.begin());
    return out;
  }
  size_t dot = name.find('.');
  auto fill = [&](std::string_view part, size_t at, size_t width) {
    for (size_t i = 0; i < part.size() && i < width; ++i) {
      if (part[i] == '*') {
        std::fill(out.begin() + at + i, out.begin() + at + width, '?');
        return;
      }
      out[at + i] = part[i];
    }
  };
  fill(name.substr(0, dot), 0, 8);
  if (dot != std::string_view::npos) fill(name.substr(dot + 1), 8, 3);
  return out;
}

bool matches(const std::array<char, 11>& pattern, std::string_view name) {
  std::array<char, 11> form = fcbForm(name);
  for (size_t i = 0; i < 11; ++i)
    if (pattern[i] != '?' && pattern[i] != form[i]) return false;
  return true;
}

uint8_t readXattr(const std::string& hostPath, bool directory) {
  char value[32] = {};
  ssize_t n = ::getxattr(hostPath.c_str(), kAttrName, value, sizeof value - 1);
  if (n <= 0) return directory ? 0 : kAttrArchive;
  unsigned bits = 0;
  if (std::sscanf(value, "0x%x", &bits) != 1) return directory ? 0 : kAttrArchive;
  return static_cast<uint8_t>(bits) & kXattrBits;
}

// Where the file system has no extended attributes, setting them succeeds without effect.
DosError writeXattr(const std::string& hostPath, uint8_t bits) {
  char value[16];
  int length = std::snprintf(value, sizeof value, "0x%x", bits & kXattrBits);
  if (::setxattr(hostPath.c_str(), kAttrName, value, static_cast<size_t>(length), 0) == 0)
    return DosError::None;
  if (errno == ENOTSUP || errno == EOPNOTSUPP || errno == EPERM) return DosError::None;
  return errorFromErrno(errno);
}

void writeDta(uint8_t* dta, const FindEntry& entry) {
  dta[kDtaAttr] = entry.attributes;
  put16(dta + kDtaTime, entry.stamp.time);
  put16(dta + kDtaDate, entry.stamp.date);
  put16(dta + kDtaSize, static_cast<uint16_t>(entry.size));
  put16(dta + kDtaSize + 2, static_cast<uint16_t>(entry.size >> 16));
  std::memset(dta + kDtaName, 0, 13);
  std::memcpy(dta + kDtaName, entry.name.data(), std::min<size_t>(entry.name.size(), 12));
}

// The find entry of a listed name; empty when it has gone since the listing.
std::optional<FindEntry> entryFor(const std::string& hostPath, const std::string& name) {
  FindEntry entry;
  entry.name = name;
  struct stat st;
  if (::stat(hostPath.c_str(), &st) != 0) return std::nullopt;
  entry.attributes = internal::hostAttributes(hostPath);
  entry.stamp = internal::stampFromTime(st.st_mtime);
  entry.size = S_ISDIR(st.st_mode) ? 0 : internal::clampSize(st.st_size);
  return entry;
}

// Continues the search the DTA describes: the next matching entry at or after its index.
Result<FindEntry> continueSearch(uint8_t* dta) {
  if (dta[kDtaMagic] != kMagic || dta[kDtaGeneration] != tableGeneration)
    return internal::fail<FindEntry>(DosError::NoMoreFiles);
  uint16_t id = get16(dta + kDtaDirectory);
  if (id >= searchDirectories().size()) return internal::fail<FindEntry>(DosError::NoMoreFiles);
  SearchDirectory& directory = searchDirectories()[id];
  std::array<char, 11> pattern;
  std::memcpy(pattern.data(), dta + kDtaPattern, 11);
  uint8_t mask = dta[kDtaSearchAttr];
  size_t index = get16(dta + kDtaIndex);

  // The listing: the volume label (root, attribute 08h), "." and "..", then the entries.
  std::vector<internal::Entry> prefix;
  if (mask & kAttrVolume) {
    internal::Drive* d = internal::drive(directory.drive);
    if (directory.root && d && !d->info.label.empty()) prefix.push_back({d->info.label, {}});
  }
  static const std::vector<internal::Entry> none;
  bool labelOnly = mask == kAttrVolume;
  if (!labelOnly && !directory.root) {
    prefix.push_back({".", "."});
    prefix.push_back({"..", ".."});
  }
  const std::vector<internal::Entry>& entries = labelOnly ? none : visibleEntries(directory);
  const size_t total = prefix.size() + entries.size();
  for (; index < total && index < 0xFFFF; ++index) {  // the DTA keeps a 16-bit position
    const internal::Entry& candidate = index < prefix.size() ? prefix[index] : entries[index - prefix.size()];
    FindEntry entry;
    if (candidate.hostName.empty()) {  // the label
      std::string label = candidate.dosName.substr(0, 11);
      std::array<char, 11> form;
      form.fill(' ');
      std::copy(label.begin(), label.end(), form.begin());
      bool hit = true;
      for (size_t i = 0; i < 11; ++i) hit &= pattern[i] == '?' || pattern[i] == form[i];
      if (!hit) continue;
      entry.name = label.size() > 8 ? label.substr(0, 8) + "." + label.substr(8) : label;
      entry.attributes = kAttrVolume;
    } else {
      if (!matches(pattern, candidate.dosName)) continue;
      auto found = entryFor(directory.host + "/" + candidate.hostName, candidate.dosName);
      if (!found) continue;
      entry = std::move(*found);
      if (entry.attributes & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~mask) continue;
    }
    put16(dta + kDtaIndex, static_cast<uint16_t>(index + 1));
    writeDta(dta, entry);
    return internal::succeed(std::move(entry));
  }
  put16(dta + kDtaIndex, static_cast<uint16_t>(std::min<size_t>(total, 0xFFFF)));
  return internal::fail<FindEntry>(DosError::NoMoreFiles);
}

bool isCurrentOrAbove(const std::string& dirs, const std::vector<std::string>& components) {
  std::string joined;
  for (size_t i = 0; i < components.size(); ++i) joined += (i ? "\\" : "") + components[i];
  return dirs == joined || dirs.starts_with(joined + "\\");
}

}  // namespace

namespace internal {

uint8_t hostAttributes(const std::string& hostPath) {
  struct stat st;
  if (::stat(hostPath.c_str(), &st) != 0) return 0xFF;
  bool directory = S_ISDIR(st.st_mode);
  uint8_t attributes = readXattr(hostPath, directory);
  if (!(st.st_mode & S_IWUSR)) attributes |= kAttrReadOnly;
  if (directory) attributes |= kAttrDirectory;
  return attributes;
}

FileStamp stampFromTime(time_t when) {
  std::tm local{};
  ::localtime_r(&when, &local);
  base::LocalDateTime at{
      local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, 0,
      local.tm_wday};
  return {base::dosTimeWord(at), base::dosDateWord(at)};
}

uint32_t clampSize(off_t size) {
  return size > 0x7FFFFFFF ? 0x7FFFFFFFu : static_cast<uint32_t>(size);
}

}  // namespace internal

Status deleteFile(std::string_view path) {
  auto resolution = internal::beginPathCall(internal::makeCall(0x41, 0, path), PathUse::File);
  if (!resolution) return resolution.error();
  const ResolvedPath& p = resolution->path;
  if (!p.device.empty() || p.isDirectory) return internal::fail<Done>(DosError::AccessDenied);
  if (!p.exists) return internal::fail<Done>(DosError::FileNotFound);
  if (internal::hostAttributes(p.hostPath) & kAttrReadOnly)
    return internal::fail<Done>(DosError::AccessDenied);
  if (::unlink(p.hostPath.c_str()) != 0) return internal::fail<Done>(errorFromErrno(errno));
  return internal::succeed();
}

Status renameFile(std::string_view from, std::string_view to) {
  if (DosError refused = internal::runHook(internal::makeCall(0x56, 0, from, to)); refused != DosError::None)
    return refused;
  auto source = internal::resolve(from, PathUse::File);
  if (!source) return source.error();
  auto target = internal::resolve(to, PathUse::File);
  if (!target) return target.error();
  if (!source->path.device.empty() || !target->path.device.empty())
    return internal::fail<Done>(DosError::AccessDenied);
  if (source->path.drive != target->path.drive) return internal::fail<Done>(DosError::NotSameDevice);
  if (!source->path.exists) return internal::fail<Done>(DosError::FileNotFound);
  if (target->path.exists) return internal::fail<Done>(DosError::AccessDenied);
  if (::renameat2(AT_FDCWD, source->path.hostPath.c_str(), AT_FDCWD, target->path.hostPath.c_str(),
                  RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return internal::fail<Done>(errorFromErrno(errno));
    // EINVAL: no RENAME_NOREPLACE here, or a directory moved into itself (refused below).
    if (::rename(source->path.hostPath.c_str(), target->path.hostPath.c_str()) != 0)
      return internal::fail<Done>(errorFromErrno(errno));
  }
  return internal::succeed();
}

Result<uint8_t> getAttributes(std::string_view path) {
  auto resolution = internal::beginPathCall(internal::makeCall(0x43, 0, path), PathUse::File);
  if (!resolution) return resolution.error();
  if (!resolution->path.device.empty()) return internal::succeed<uint8_t>(0);
  if (!resolution->path.exists) return internal::fail<uint8_t>(DosError::FileNotFound);
  return internal::succeed(internal::hostAttributes(resolution->path.hostPath));
}

Status setAttributes(std::string_view path, uint8_t attributes) {
  DosCall call = internal::makeCall(0x43, 1, path);
  call.cx = attributes;
  auto resolution = internal::beginPathCall(call, PathUse::File);
  if (!resolution) return resolution.error();
  if (attributes & (kAttrVolume | kAttrDirectory)) return internal::fail<Done>(DosError::AccessDenied);
  const ResolvedPath& p = resolution->path;
  if (!p.device.empty()) return internal::fail<Done>(DosError::AccessDenied);
  if (!p.exists) return internal::fail<Done>(DosError::FileNotFound);
  struct stat st;
  if (::stat(p.hostPath.c_str(), &st) != 0) return internal::fail<Done>(errorFromErrno(errno));
  mode_t mode = st.st_mode & 07777;
  mode = (attributes & kAttrReadOnly) ? mode & ~(S_IWUSR | S_IWGRP | S_IWOTH) : mode | S_IWUSR;
  if (mode != (st.st_mode & 07777) && ::chmod(p.hostPath.c_str(), mode) != 0)
    return internal::fail<Done>(errorFromErrno(errno));
  if (DosError error = writeXattr(p.hostPath, attributes); error != DosError::None)
    return internal::fail<Done>(error);
  return internal::succeed();
}

Result<FindEntry> findFirst(std::string_view pattern, uint8_t attributes) {
  DosCall call = internal::makeCall(0x4E, 0, pattern);
  call.cx = attributes;
  auto resolution = internal::beginPathCall(call, PathUse::Wildcard);
  if (!resolution) return resolution.error();
  if (resolution->lastName.empty()) return internal::fail<FindEntry>(DosError::PathNotFound);
  uint8_t* dta = currentContext().dta;
  std::memset(dta, 0, 43);
  dta[kDtaDrive] = static_cast<uint8_t>(resolution->path.drive + 1);
  std::array<char, 11> form = fcbForm(resolution->lastName);
  std::memcpy(dta + kDtaPattern, form.data(), 11);
  dta[kDtaSearchAttr] = attributes;
  put16(dta + kDtaIndex, 0);
  bool root = resolution->components.size() == 1;
  put16(dta + kDtaDirectory, searchDirectoryId(resolution->parentHost, root, resolution->path.drive));
  dta[kDtaMagic] = kMagic;
  dta[kDtaGeneration] = tableGeneration;
  return continueSearch(dta);
}

Result<FindEntry> findNext() {
  if (DosError refused = internal::runHook(internal::makeCall(0x4F, 0)); refused != DosError::None)
    return refused;
  return continueSearch(currentContext().dta);
}

FindEntry decodeFindData(const uint8_t* dta) {
  FindEntry entry;
  entry.attributes = dta[kDtaAttr];
  entry.stamp = {get16(dta + kDtaTime), get16(dta + kDtaDate)};
  entry.size = get16(dta + kDtaSize) | (uint32_t(get16(dta + kDtaSize + 2)) << 16);
  entry.name.assign(reinterpret_cast<const char*>(dta + kDtaName),
                    strnlen(reinterpret_cast<const char*>(dta + kDtaName), 13));
  return entry;
}

Result<std::string> volumeLabel(int index) {
  DosCall call = internal::makeCall(0x11, 0);
  call.fcb[0] = static_cast<uint8_t>(index + 1);
  std::fill(call.fcb.begin() + 1, call.fcb.end(), '?');
  if (DosError refused = internal::runHook(call); refused != DosError::None) return refused;
  internal::Drive* d = internal::drive(index);
  if (!d) return internal::fail<std::string>(DosError::InvalidDrive);
  if (DosError media = internal::checkMedia(index); media != DosError::None)
    return internal::fail<std::string>(media);
  if (d->info.label.empty()) return internal::fail<std::string>(DosError::NoMoreFiles);
  return internal::succeed(d->info.label.substr(0, 11));
}

Status makeDirectory(std::string_view path) {
  auto resolution = internal::beginPathCall(internal::makeCall(0x39, 0, path), PathUse::File);
  if (!resolution) return resolution.error();
  const ResolvedPath& p = resolution->path;
  if (resolution->lastName.empty()) return internal::fail<Done>(DosError::AccessDenied);
  if (resolution->lastName.find_first_of("?*") != std::string::npos)
    return internal::fail<Done>(DosError::PathNotFound);
  if (p.exists || !p.device.empty()) return internal::fail<Done>(DosError::AccessDenied);
  if (::mkdir(p.hostPath.c_str(), 0777) != 0) {
    DosError error = errno == EEXIST ? DosError::AccessDenied : errorFromErrno(errno);
    return internal::fail<Done>(error);
  }
  return internal::succeed();
}

Status removeDirectory(std::string_view path) {
  auto resolution = internal::beginPathCall(internal::makeCall(0x3A, 0, path), PathUse::File);
  if (!resolution) return resolution.error();
  const ResolvedPath& p = resolution->path;
  if (!p.exists || !p.isDirectory) return internal::fail<Done>(DosError::PathNotFound);
  if (resolution->components.empty()) return internal::fail<Done>(DosError::CurrentDirectory);
  if (isCurrentOrAbove(currentContext().currentDirs[p.drive], resolution->components))
    return internal::fail<Done>(DosError::CurrentDirectory);
  if (::rmdir(p.hostPath.c_str()) != 0) return internal::fail<Done>(errorFromErrno(errno));
  return internal::succeed();
}

Status changeDirectory(std::string_view path) {
  auto resolution = internal::beginPathCall(internal::makeCall(0x3B, 0, path), PathUse::File);
  if (!resolution) return resolution.error();
  const ResolvedPath& p = resolution->path;
  if (!p.exists || !p.isDirectory) return internal::fail<Done>(DosError::PathNotFound);
  std::string dirs = p.dosPath.substr(3);
  if (dirs.size() > kMaxCurrentDir) return internal::fail<Done>(DosError::PathNotFound);
  currentContext().currentDirs[p.drive] = dirs;
  return internal::succeed();
}

Result<std::string> currentDirectory(int number) {
  DosCall call = internal::makeCall(0x47, 0);
  call.dx = static_cast<uint16_t>(number);
  if (DosError refused = internal::runHook(call); refused != DosError::None) return refused;
  const DosContext& context = currentContext();
  int index = number == 0 ? context.currentDrive : number - 1;
  if (!internal::drive(index)) return internal::fail<std::string>(DosError::InvalidDrive);
  return internal::succeed(context.currentDirs[index]);
}

}  // namespace dos
