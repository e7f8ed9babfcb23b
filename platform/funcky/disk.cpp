// Drive, directory and file tests of the function library, over the DOS layer.
#include "funcky/disk.h"

#include <array>
#include <vector>

#include "dosapi/dos.h"
#include "funcky/funcky.h"

namespace funcky {
namespace {

constexpr int kReportedBuffers = 30;  // the BUFFERS= line the installer writes

std::string_view pathOf(const char* path) {
  return path ? std::string_view(path) : std::string_view();
}

int okOf(const dos::Status& status) {
  return status ? 1 : 0;
}

// Byte offsets of the starts of the lines of the file, with the length of the file last.
bool lineStarts(int handle, std::vector<int32_t>& starts) {
  const int32_t size = fileSize(handle);
  if (size < 0 || fileSeek(handle, 0, kSeekStart) < 0) return false;
  starts.assign(1, 0);
  std::array<char, 4096> chunk;
  for (int32_t at = 0; at < size;) {
    const int32_t got = fileRead(handle, chunk.data(), chunk.size());
    if (got <= 0) return false;
    for (int32_t k = 0; k < got; ++k)
      if (chunk[static_cast<size_t>(k)] == '\n' && at + k + 1 < size) starts.push_back(at + k + 1);
    at += got;
  }
  starts.push_back(size);
  return true;
}

}  // namespace

int driveOfSpec(std::string_view spec) {
  if (spec.empty()) return dos::currentDrive();
  unsigned char c = static_cast<unsigned char>(spec[0]);
  if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
  return c >= 'A' && c <= 'Z' ? c - 'A' : -1;
}

int driveCount() {
  return static_cast<int>(driveLetters().size());
}

std::string driveLetters() {
  std::string letters;
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    if (dos::isDriveMapped(letter)) letters += letter;
  return letters;
}

int driveValid(int drive) {
  return drive >= 0 && drive < 26 && dos::isDriveMapped(static_cast<char>('A' + drive)) ? 1 : 0;
}

int driveIsFloppy(int drive) {
  if (!driveValid(drive)) return 0;
  auto info = dos::driveInfo(static_cast<char>('A' + drive));
  return info && info->type == dos::DriveType::Floppy ? 1 : 0;
}

int driveStatus(int drive) {
  if (!driveValid(drive)) return static_cast<int>(dos::DosError::InvalidDrive);
  std::array<uint8_t, 512> sector;
  auto read = dos::absoluteRead(drive, 0, sector.data());
  return read ? 0 : static_cast<int>(read.error());
}

int bootDriveNumber() {
  return dos::bootDrive() - 1;
}

int dosBuffers() {
  return kReportedBuffers;
}

int64_t driveTotalBytes(int drive) {
  if (drive < 0 || drive > 25) return dos::setLastError(dos::DosError::InvalidDrive), -1;
  auto space = dos::diskFreeSpace(drive + 1);
  if (!space) return -1;
  return int64_t{space->sectorsPerCluster} * space->bytesPerSector * space->totalClusters;
}

int64_t driveFreeBytes(int drive) {
  if (drive < 0 || drive > 25) return dos::setLastError(dos::DosError::InvalidDrive), -1;
  auto space = dos::diskFreeSpace(drive + 1);
  if (!space) return -1;
  return int64_t{space->sectorsPerCluster} * space->bytesPerSector * space->availableClusters;
}

std::string driveDirectory(int drive) {
  if (!driveValid(drive)) return dos::setLastError(dos::DosError::InvalidDrive), std::string();
  std::array<char, 3 + dos::kMaxCurrentDir + 1> text{};
  return dirGet(drive, text.data()) ? std::string(text.data()) : std::string();
}

int dirMake(const char* path) {
  return okOf(dos::makeDirectory(pathOf(path)));
}
int dirRemove(const char* path) {
  return okOf(dos::removeDirectory(pathOf(path)));
}
int dirRename(const char* from, const char* to) {
  return okOf(dos::renameFile(pathOf(from), pathOf(to)));
}
int fileErase(const char* path) {
  return okOf(dos::deleteFile(pathOf(path)));
}

int dirExists(const char* path) {
  auto resolved = dos::resolvePath(pathOf(path));
  return resolved && resolved->exists && resolved->isDirectory ? 1 : 0;
}

int fileExists(const char* pattern, int attributes) {
  // The search runs in a transfer area of its own, so a FINDFIRST/FINDNEXT walk of the
  // caller goes on where it was.
  dos::DosContext& context = dos::currentContext();
  std::array<uint8_t, 128> area{};
  uint8_t* saved = context.dta;
  context.dta = area.data();
  const uint8_t mask =
      static_cast<uint8_t>(attributes & (dos::kAttrHidden | dos::kAttrSystem | dos::kAttrDirectory));
  auto found = dos::findFirst(pathOf(pattern), mask);
  context.dta = saved;
  return found ? 1 : 0;
}

int fileAtEnd(int handle) {
  const int32_t position = fileSeek(handle, 0, kSeekCurrent);
  const int32_t size = fileSize(handle);
  return position < 0 || size < 0 || position >= size ? 1 : 0;
}

int32_t fileTell(int handle) {
  return fileSeek(handle, 0, kSeekCurrent);
}

bool fileReadLine(int handle, std::string& line) {
  line.clear();
  const int32_t start = fileTell(handle);
  if (start < 0) return false;
  // One byte beyond the line length shows whether the line ends right after the piece.
  std::array<char, kLineLength + 2> buffer;
  const int32_t got = fileRead(handle, buffer.data(), buffer.size());
  if (got <= 0) return false;
  int32_t end = 0;
  while (end < got && end < kLineLength && buffer[static_cast<size_t>(end)] != '\n') ++end;
  int32_t consumed = end;
  int32_t length = end;
  if (end < got && buffer[static_cast<size_t>(end)] == '\n') {
    consumed = end + 1;
    if (end > 0 && buffer[static_cast<size_t>(end) - 1] == '\r') --length;  // CR LF
  } else if (end == kLineLength && end + 1 < got && buffer[static_cast<size_t>(end)] == '\r' &&
             buffer[static_cast<size_t>(end) + 1] == '\n') {
    consumed = end + 2;  // a line of exactly the line length, ended by CR LF: its own bytes stay
  }
  if (fileSeek(handle, start + consumed, kSeekStart) < 0) return false;
  line.assign(buffer.data(), static_cast<size_t>(length));
  return true;
}

int fileSeekLine(int handle, int32_t n, int origin) {
  if (origin < 0 || origin > 2) return dos::setLastError(dos::DosError::InvalidParameter), 0;
  const int32_t before = fileTell(handle);
  std::vector<int32_t> starts;  // line starts, then the length of the file
  if (before < 0 || !lineStarts(handle, starts)) {
    if (before >= 0) (void)fileSeek(handle, before, kSeekStart);
    return 0;
  }
  const auto lines = static_cast<int64_t>(starts.size()) - 1 - (starts.back() == 0 ? 1 : 0);
  int64_t target = -1;  // index of the line, from 0
  if (origin == 0) {
    target = int64_t{n} - 1;
  } else if (origin == 2) {
    target = lines - n;
  } else {
    int64_t current = 0;
    while (current + 1 < static_cast<int64_t>(starts.size()) - 1 &&
           starts[static_cast<size_t>(current) + 1] <= before)
      ++current;
    target = current + n;
  }
  if (target < 0 || target >= lines) {
    (void)fileSeek(handle, starts.back(), kSeekStart);
    return 0;
  }
  return fileSeek(handle, starts[static_cast<size_t>(target)], kSeekStart) >= 0 ? 1 : 0;
}

}  // namespace funcky
