// The drive map (letters to host directories with their facts) and the drive
// services: current and selected drive, free space and allocation facts, IOCTL
// removable and remote, boot drive, CD-ROM answers and the one-sector absolute read.
#include <sys/statvfs.h>

#include <array>
#include <cstring>
#include <mutex>

#include "dosapi/dos.h"
#include "dosint.h"

namespace dos {
namespace {

std::array<internal::Drive, 26>& drives() {
  static std::array<internal::Drive, 26> table;
  return table;
}

int bootDriveNumber = 3;  // C

// DOS reported totals below 2 GB: at most 65,535 clusters of at most 64 sectors of 512 bytes.
constexpr uint64_t kBytesPerSector = 512;
constexpr uint64_t kMaxClusters = 65535;
constexpr uint64_t kMaxReported = kMaxClusters * 64 * kBytesPerSector;  // 0x7FFF8000

struct Geometry {
  uint16_t sectorsPerCluster;
  uint16_t totalClusters;
  uint16_t freeClusters;
};

// Size and free bytes of a drive: configured, else from the host file system.
Geometry geometryOf(const internal::Drive& d) {
  uint64_t total = 0, available = 0;
  struct statvfs fs {};
  bool host = ::statvfs(d.root.c_str(), &fs) == 0;
  total = d.info.size ? *d.info.size : host ? uint64_t(fs.f_blocks) * fs.f_frsize : 0;
  available = d.info.freeBytes ? *d.info.freeBytes : host ? uint64_t(fs.f_bavail) * fs.f_frsize : 0;
  total = std::min(total, kMaxReported);
  available = std::min(available, total);
  uint16_t spc = 1;
  while (spc < 64 && total / (kBytesPerSector * spc) > kMaxClusters) spc = static_cast<uint16_t>(spc * 2);
  uint64_t cluster = kBytesPerSector * spc;
  return {spc, static_cast<uint16_t>(total / cluster), static_cast<uint16_t>(available / cluster)};
}

// Runs the hook for a drive service and turns its drive number (0 = current, 1 = A)
// into a mapped drive's index: the refusal or error 15.
Result<int> beginDriveCall(uint8_t ah, uint8_t al, int number) {
  DosCall call = internal::makeCall(ah, al);
  call.dx = static_cast<uint16_t>(number);
  if (DosError refused = internal::runHook(call); refused != DosError::None) return refused;
  int index = number == 0 ? currentContext().currentDrive : number - 1;
  if (!internal::drive(index)) return internal::fail<int>(DosError::InvalidDrive);
  return index;
}

// As beginDriveCall, then the media check of services that read the disk.
Result<int> beginDiskCall(uint8_t ah, uint8_t al, int number) {
  auto begun = beginDriveCall(ah, al, number);
  if (!begun) return begun;
  int index = *begun;
  if (DosError media = internal::checkMedia(index); media != DosError::None)
    return internal::fail<int>(media);
  return index;
}

}  // namespace

namespace internal {

std::shared_mutex& driveMapLock() {
  static std::shared_mutex lock;
  return lock;
}

Drive* drive(int index) {
  if (index < 0 || index >= 26 || !drives()[index].mapped) return nullptr;
  return &drives()[index];
}

int driveIndex(char letter) {
  unsigned char c = static_cast<unsigned char>(letter);
  if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
  return (c >= 'A' && c <= 'Z') ? c - 'A' : -1;
}

}  // namespace internal

DriveInfo defaultDriveInfo(DriveType type) {
  DriveInfo info;
  info.type = type;
  info.removable = type == DriveType::Floppy;
  info.remote = type == DriveType::Network;
  return info;
}

void mapDrive(char letter, const std::string& hostDirectory, DriveType type) {
  mapDrive(letter, hostDirectory, defaultDriveInfo(type));
}

void mapDrive(char letter, const std::string& hostDirectory, const DriveInfo& info) {
  int index = internal::driveIndex(letter);
  if (index < 0) return;
  std::string root = hostDirectory;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  std::unique_lock lock(internal::driveMapLock());
  drives()[index] = internal::Drive{root, info, true};
}

void unmapDrive(char letter) {
  int index = internal::driveIndex(letter);
  std::unique_lock lock(internal::driveMapLock());
  if (index >= 0) drives()[index] = internal::Drive{};
}

bool isDriveMapped(char letter) {
  return internal::drive(internal::driveIndex(letter)) != nullptr;
}

std::optional<DriveInfo> driveInfo(char letter) {
  internal::Drive* d = internal::drive(internal::driveIndex(letter));
  if (!d) return std::nullopt;
  return d->info;
}

std::optional<std::string> driveRoot(char letter) {
  internal::Drive* d = internal::drive(internal::driveIndex(letter));
  if (!d) return std::nullopt;
  return d->root;
}

void setMediaPresent(char letter, bool present) {
  std::unique_lock lock(internal::driveMapLock());
  if (internal::Drive* d = internal::drive(internal::driveIndex(letter))) d->info.mediaPresent = present;
}

int currentDrive() {
  internal::clearError();
  return currentContext().currentDrive;
}

int selectDrive(int index) {
  internal::clearError();
  DosCall call = internal::makeCall(0x0E, 0);
  call.dx = static_cast<uint16_t>(index);
  if (internal::runHook(call) == DosError::None && internal::drive(index))
    currentContext().currentDrive = static_cast<uint8_t>(index);
  return 26;
}

Result<DiskSpace> diskFreeSpace(int number) {
  auto index = beginDiskCall(0x36, 0, number);
  if (!index) return index.error();
  Geometry g = geometryOf(*internal::drive(*index));
  return internal::succeed(DiskSpace{g.sectorsPerCluster, g.freeClusters,
                                     static_cast<uint16_t>(kBytesPerSector), g.totalClusters});
}

Result<AllocationInfo> allocationInfo(int number) {
  auto index = beginDiskCall(0x1C, 0, number);
  if (!index) return index.error();
  const internal::Drive& d = *internal::drive(*index);
  Geometry g = geometryOf(d);
  uint8_t media = d.info.type == DriveType::Floppy ? 0xF0 : 0xF8;
  return internal::succeed(AllocationInfo{static_cast<uint8_t>(g.sectorsPerCluster), media,
                                          static_cast<uint16_t>(kBytesPerSector), g.totalClusters});
}

Result<bool> isRemovable(int number) {
  auto index = beginDriveCall(0x44, 0x08, number);
  if (!index) return index.error();
  return internal::succeed(internal::drive(*index)->info.removable);
}

Result<uint16_t> deviceAttributes(int number) {
  auto index = beginDriveCall(0x44, 0x09, number);
  if (!index) return index.error();
  return internal::succeed<uint16_t>(internal::drive(*index)->info.remote ? 0x1000 : 0);
}

int bootDrive() {
  return bootDriveNumber;
}
void setBootDrive(int number) {
  bootDriveNumber = number;
}

CdRomInfo cdromInfo() {
  CdRomInfo info{0, 0};
  for (int i = 25; i >= 0; --i) {
    internal::Drive* d = internal::drive(i);
    if (d && d->info.type == DriveType::CdRom) {
      ++info.count;
      info.first = i;
    }
  }
  return info;
}

bool isCdRom(int index) {
  internal::Drive* d = internal::drive(index);
  return d && d->info.type == DriveType::CdRom;
}

Status absoluteRead(int index, uint32_t, void* buffer512) {
  if (!internal::drive(index)) return internal::fail<Done>(DosError::InvalidDrive);
  if (DosError media = internal::checkMedia(index); media != DosError::None)
    return internal::fail<Done>(media);
  std::memset(buffer512, 0, kBytesPerSector);
  return internal::succeed();
}

}  // namespace dos
