// Machine start-up: default machine creation, drive map application, the CORVA.INI
// base directory and the network file-system check on it.
#include "platform/host/setup/machine.h"

#include <sys/stat.h>
#include <sys/vfs.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "dosapi/dos.h"
#include "win16/profile.h"

namespace host {
namespace {

namespace fs = std::filesystem;

constexpr long kNfsMagic = 0x6969;
constexpr long kSmbMagic = 0x517B;
constexpr long kCifsMagic = 0xFF534D42;
constexpr long kSmb2Magic = 0xFE534D42;

dos::DriveType dosType(DriveKind kind) {
  switch (kind) {
    case DriveKind::Floppy:
      return dos::DriveType::Floppy;
    case DriveKind::Hard:
      return dos::DriveType::Hard;
    case DriveKind::Network:
      return dos::DriveType::Network;
    case DriveKind::CdRom:
      return dos::DriveType::CdRom;
    case DriveKind::Ram:
      return dos::DriveType::Ram;
    case DriveKind::Subst:
      return dos::DriveType::Subst;
  }
  return dos::DriveType::Hard;
}

std::set<char>& mappedByUs() {
  static std::set<char> letters;
  return letters;
}

base::Error fileError(const std::string& what, const std::error_code& error) {
  return base::makeError(5, what + ": " + error.message());
}

// The Windows directory, its system directory, WIN.INI, SYSTEM.INI and CORVA.INI of a
// new machine, and the base directory CORVA.INI names. Existing files are left alone.
base::ErrorOr<void> populateDefaultMachine(const HostConfig& config) {
  for (const std::string& dir : {config.windowsDirectory, config.systemDirectory, std::string("F:\\CORVA")}) {
    dos::Result<dos::ResolvedPath> resolved = dos::resolvePath(dir);
    if (resolved && resolved->exists) continue;
    if (!dos::makeDirectory(dir))
      return base::makeError(
          static_cast<int>(dos::lastError()),
          "cannot create " + dir + " (DOS error " + std::to_string(static_cast<int>(dos::lastError())) + ")");
  }
  struct Entry {
    const char* file;
    const char* section;
    const char* key;
    const char* value;
  };
  static const Entry entries[] = {
      {"WIN.INI", "windows", "load", ""},
      {"WIN.INI", "windows", "run", ""},
      {"WIN.INI", "Desktop", "Wallpaper", "(None)"},
      {"WIN.INI", "Desktop", "TileWallpaper", "0"},
      {"SYSTEM.INI", "boot", "shell", "progman.exe"},
      {"CORVA.INI", "CONFIG", "BASEDIR", "F:\\CORVA"},
  };
  std::set<std::string> existing;
  for (const Entry& e : entries) {
    dos::Result<dos::ResolvedPath> resolved = dos::resolvePath(config.windowsDirectory + "\\" + e.file);
    if (resolved && resolved->exists) existing.insert(e.file);
  }
  for (const Entry& e : entries) {
    if (existing.count(e.file)) continue;
    if (!w16::WritePrivateProfileString(e.section, e.key, e.value, e.file))
      return base::makeError(5, "cannot write " + config.windowsDirectory + "\\" + e.file);
  }
  return {};
}

}  // namespace

base::ErrorOr<void> applyHostConfig(const HostConfig& config) {
  for (const DriveConfig& drive : config.drives) {
    if (!drive.mediaPresent) continue;
    struct stat st {};
    if (::stat(drive.hostDirectory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      return base::makeError(3, config.file + ":" + std::to_string(drive.line) + ": drive " + drive.letter +
                                    ": host directory " + drive.hostDirectory + " does not exist");
  }
  for (char letter : mappedByUs()) dos::unmapDrive(letter);
  mappedByUs().clear();
  for (const DriveConfig& drive : config.drives) {
    dos::DriveInfo info;
    info.type = dosType(drive.type);
    info.label = drive.label;
    info.removable = drive.removable;
    info.remote = drive.remote;
    info.size = drive.size;
    info.freeBytes = drive.free;
    info.cmos = drive.cmos;
    info.mediaPresent = drive.mediaPresent;
    dos::mapDrive(drive.letter, drive.hostDirectory, info);
    mappedByUs().insert(drive.letter);
  }
  dos::setShareLoaded(config.share);
  dos::setDosVersion(static_cast<uint8_t>(config.dosMajor), static_cast<uint8_t>(config.dosMinor));
  dos::setBootDrive(config.bootDrive - 'A' + 1);
  setActiveConfig(config);
  return {};
}

bool isNetworkFileSystem(long fileSystemType) {
  long type = fileSystemType & 0xFFFFFFFFL;
  return type == kNfsMagic || type == kSmbMagic || type == kCifsMagic || type == kSmb2Magic;
}

base::ErrorOr<void> checkBaseDirectoryTrust(const DriveConfig& drive, long fileSystemType,
                                            const std::string& baseDir) {
  if (!isNetworkFileSystem(fileSystemType) || drive.trustLocks) return {};
  return base::makeError(
      1, "the base directory " + baseDir + " is on drive " + drive.letter + ": (" + drive.hostDirectory +
             "), a network file system whose byte-range locks are not trusted; put it on a "
             "local file system or set 'trustlocks = yes' in [drive." +
             drive.letter + "] of the host file");
}

base::ErrorOr<MachineInfo> openMachine(const StartOptions& options) {
  MachineInfo info;
  info.options = options;
  std::error_code error;
  if (!fs::exists(options.hostFile, error)) {
    if (options.hostFileNamed)
      return base::makeError(2, options.hostFile + ": host configuration file not found");
    // First use: the default machine.
    fs::create_directories(options.home, error);
    if (error) return fileError("cannot create the machine folder " + options.home, error);
    for (const char* dir : {"c", "shared"}) {
      fs::create_directories(fs::path(options.home) / dir, error);
      if (error) return fileError("cannot create " + (fs::path(options.home) / dir).string(), error);
    }
    const std::string text = defaultHostConfigText();
    FILE* out = std::fopen(options.hostFile.c_str(), "wb");
    bool written = out && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (out && std::fclose(out) != 0) written = false;
    if (!written) return base::makeError(5, options.hostFile + ": cannot write the host configuration file");
    info.created = true;
  }
  base::ErrorOr<HostConfig> config = loadHostConfig(options.hostFile, options.home);
  if (!config) return config.error();
  info.config = *config;
  if (auto applied = applyHostConfig(info.config); !applied) return applied.error();
  if (info.created)
    if (auto populated = populateDefaultMachine(info.config); !populated) return populated.error();

  info.corvaIni = info.config.windowsDirectory + "\\CORVA.INI";
  dos::Result<dos::ResolvedPath> ini = dos::resolvePath(info.corvaIni);
  info.corvaIniFound = ini && ini->exists && !ini->isDirectory;
  char baseDir[65] = {};
  w16::GetPrivateProfileString("CONFIG", "BASEDIR", "", baseDir, sizeof baseDir, "CORVA.INI");
  info.baseDir = baseDir;
  if (!info.baseDir.empty()) {
    dos::Result<dos::ResolvedPath> resolved = dos::resolvePath(info.baseDir);
    if (resolved) {
      info.baseDirHost = resolved->hostPath;
      info.baseDirExists = resolved->exists && resolved->isDirectory;
      const DriveConfig* drive = info.config.drive(static_cast<char>('A' + resolved->drive));
      struct statfs fsInfo {};
      if (drive && info.baseDirExists && ::statfs(info.baseDirHost.c_str(), &fsInfo) == 0)
        if (auto trusted = checkBaseDirectoryTrust(*drive, static_cast<long>(fsInfo.f_type), info.baseDir);
            !trusted)
          return base::makeError(1, info.config.file + ": " + trusted.error().message);
    }
  }
  return info;
}

}  // namespace host
