// Opening a machine: pick the machine folder and host file, create the default machine
// on first use, validate the host file, apply its drive map and DOS facts through the
// DOS layer, and report what the machine holds (Windows directory, BASEDIR of CORVA.INI).
#pragma once

#include <string>

#include "platform/host/host.h"

namespace host {

struct MachineInfo {
  StartOptions options;
  bool created = false;  // the default machine was made by this call
  HostConfig config;
  std::string corvaIni;  // DOS path of CORVA.INI in the Windows directory
  bool corvaIniFound = false;
  std::string baseDir;  // [CONFIG] BASEDIR, "" when absent
  bool baseDirExists = false;
  std::string baseDirHost;  // host path of BASEDIR when it resolves
};

// Maps the configuration's drives (each directory must exist unless its media is
// absent), sets SHARE, the DOS version and the boot drive, and makes it the active one.
base::ErrorOr<void> applyHostConfig(const HostConfig& config);

// A base directory on NFS or SMB is refused unless its drive trusts the locks there:
// several workstations meet through byte-range locks, which those may not honour.
bool isNetworkFileSystem(long fileSystemType);
base::ErrorOr<void> checkBaseDirectoryTrust(const DriveConfig& drive, long fileSystemType,
                                            const std::string& baseDir);

// Opens (creating on first use when no host file was named) the machine of `options`.
base::ErrorOr<MachineInfo> openMachine(const StartOptions& options);

}  // namespace host
