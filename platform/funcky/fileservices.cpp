// File services of the function library over the DOS layer: handles or -1, nonzero
// success, the DOS error in lastDosError(). Open and create retry through the DOS
// layer's critical-error callback (it repeats the media check while asked to retry).
#include <cstdlib>
#include <cstring>

#include "dosapi/dos.h"
#include "funcky/funcky.h"

namespace funcky {
namespace {

template <typename T>
int handleOr(const dos::Result<T>& result) {
  return result ? static_cast<int>(*result) : -1;
}

}  // namespace

int fileOpen(const char* path, int mode) {
  if (!path) return dos::setLastError(dos::DosError::PathNotFound), -1;
  if (mode < 0 || mode > 0xFF) return dos::setLastError(dos::DosError::InvalidAccess), -1;
  return handleOr(dos::openFile(path, static_cast<uint8_t>(mode)));
}

int fileCreate(const char* path, int attributes) {
  if (!path) return dos::setLastError(dos::DosError::PathNotFound), -1;
  return handleOr(dos::createFile(path, static_cast<uint8_t>(attributes)));
}

int fileCreateNew(const char* path, int attributes) {
  if (!path) return dos::setLastError(dos::DosError::PathNotFound), -1;
  return handleOr(dos::createNewFile(path, static_cast<uint8_t>(attributes)));
}

int fileClose(int handle) {
  if (handle < 0 || handle > 0xFFFF) return dos::setLastError(dos::DosError::InvalidHandle), 0;
  return dos::closeFile(static_cast<dos::Handle>(handle)) ? 1 : 0;
}

int32_t fileRead(int handle, void* buffer, uint32_t count) {
  if (handle < 0 || handle > 0xFFFF) return dos::setLastError(dos::DosError::InvalidHandle), -1;
  if (count > 0x7FFFFFFF) count = 0x7FFFFFFF;
  auto result = dos::readFile(static_cast<dos::Handle>(handle), buffer, count);
  return result ? static_cast<int32_t>(*result) : -1;
}

int32_t fileWrite(int handle, const void* buffer, uint32_t count) {
  if (handle < 0 || handle > 0xFFFF) return dos::setLastError(dos::DosError::InvalidHandle), -1;
  if (count == 0) {  // the library writes nothing (DOS would truncate); still checks the handle
    auto position = dos::seekFile(static_cast<dos::Handle>(handle), 0, 1);
    return position ? 0 : -1;
  }
  if (count > 0x7FFFFFFF) count = 0x7FFFFFFF;
  auto result = dos::writeFile(static_cast<dos::Handle>(handle), buffer, count);
  return result ? static_cast<int32_t>(*result) : -1;
}

int32_t fileSeek(int handle, int32_t offset, int origin) {
  if (handle < 0 || handle > 0xFFFF) return dos::setLastError(dos::DosError::InvalidHandle), -1;
  if (origin < 0 || origin > 2) return dos::setLastError(dos::DosError::InvalidParameter), -1;
  // A position the result cannot carry is refused without moving: DOS would take a
  // negative offset from the start as one beyond 2 GB, and a handle left there would
  // fail every later relative seek and size query.
  if (origin == kSeekStart && offset < 0) return dos::setLastError(dos::DosError::InvalidParameter), -1;
  auto h = static_cast<dos::Handle>(handle);
  uint32_t before = 0;
  if (origin == kSeekEnd) {
    auto position = dos::seekFile(h, 0, kSeekCurrent);
    if (!position) return -1;
    before = *position;
  }
  auto result = dos::seekFile(h, offset, static_cast<uint8_t>(origin));
  if (!result) return -1;
  if (*result > 0x7FFFFFFF) {
    if (origin == kSeekCurrent) before = *result - static_cast<uint32_t>(offset);
    (void)dos::seekFile(h, static_cast<int32_t>(before), kSeekStart);
    return dos::setLastError(dos::DosError::InvalidParameter), -1;
  }
  return static_cast<int32_t>(*result);
}

int32_t fileSize(int handle) {
  if (handle < 0 || handle > 0xFFFF) return dos::setLastError(dos::DosError::InvalidHandle), -1;
  auto h = static_cast<dos::Handle>(handle);
  auto position = dos::seekFile(h, 0, 1);
  if (!position) return -1;
  auto end = dos::seekFile(h, 0, 2);
  auto back = dos::seekFile(h, static_cast<int32_t>(*position), 0);
  if (!end || !back) return -1;
  return *end > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(*end);
}

int lockRange(int handle, uint32_t offset, uint32_t length, int lock) {
  if (handle < 0 || handle > 0xFFFF) return dos::setLastError(dos::DosError::InvalidHandle), 0;
  auto h = static_cast<dos::Handle>(handle);
  auto result = lock ? dos::lockRegion(h, offset, length) : dos::unlockRegion(h, offset, length);
  return result ? 1 : 0;
}

int commitFile(int handle) {
  if (handle < 0 || handle > 0xFFFF) return dos::setLastError(dos::DosError::InvalidHandle), 0;
  return dos::commitFile(static_cast<dos::Handle>(handle)) ? 1 : 0;
}

int shareLoaded(int) {
  return dos::version().major >= 3 && dos::shareLoaded() ? 1 : 0;
}

int lastDosError() {
  return static_cast<int>(dos::lastError());
}

int driveGet() {
  return dos::currentDrive();
}

int driveSet(int drive) {
  if (drive < 0 || drive > 25 || !dos::isDriveMapped(static_cast<char>('A' + drive)))
    return dos::setLastError(dos::DosError::InvalidDrive), 0;
  (void)dos::selectDrive(drive);
  return dos::currentDrive() == drive ? 1 : 0;
}

int dirGet(int drive, char* out) {
  if (!out) return dos::setLastError(dos::DosError::InvalidParameter), 0;
  out[0] = '\0';
  int index = drive < 0 ? dos::currentDrive() : drive;
  auto dir = dos::currentDirectory(index + 1);
  if (!dir) return 0;
  std::string full = std::string(1, static_cast<char>('A' + index)) + ":\\" + *dir;
  // 3 + 63 + 1 bytes at most; a restored context with a longer directory is refused.
  if (full.size() > 3 + dos::kMaxCurrentDir) return dos::setLastError(dos::DosError::PathNotFound), 0;
  std::memcpy(out, full.c_str(), full.size() + 1);
  return 1;
}

int dirSet(const char* path) {
  if (!path) return dos::setLastError(dos::DosError::PathNotFound), 0;
  return dos::changeDirectory(path) ? 1 : 0;
}

void* farAlloc(uint32_t size) {
  return std::malloc(size ? size : 1);
}
void farFree(void* block) {
  std::free(block);
}

DosDate todayDate() {
  dos::DosDateTime now = dos::getDateTime();
  return {now.year, now.month, now.day};
}

}  // namespace funcky
