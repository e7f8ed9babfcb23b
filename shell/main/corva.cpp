// corva: the shell program. Until the shell frame exists it opens the machine (creating
// the default one on first use), reports what it holds and exits. A bad host file or
// an unusable machine folder ends it with a message and status 1.
#include <iostream>
#include <string>

#include "platform/host/setup/machine.h"

namespace {

void report(const host::MachineInfo& m) {
  std::cout << "Corvane machine folder: " << m.options.home << (m.created ? " (created)" : "") << "\n";
  std::cout << "Host configuration: " << m.config.file << "\n";
  std::cout << "Drives:\n";
  for (const host::DriveConfig& d : m.config.drives)
    std::cout << "  " << d.letter << ":  " << host::driveKindName(d.type) << "  " << d.hostDirectory << "  ["
              << d.label << "]" << (d.mediaPresent ? "" : "  (no media)") << "\n";
  std::cout << "Windows directory: " << m.config.windowsDirectory << "\n";
  std::cout << "System directory: " << m.config.systemDirectory << "\n";
  std::cout << "CORVA.INI: " << m.corvaIni << (m.corvaIniFound ? "" : " (missing)") << "\n";
  if (m.baseDir.empty()) {
    std::cout << "BASEDIR: (not set)\n";
  } else {
    std::cout << "BASEDIR: " << m.baseDir << (m.baseDirExists ? " (exists" : " (does not exist");
    if (!m.baseDirHost.empty()) std::cout << ", " << m.baseDirHost;
    std::cout << ")\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  base::ErrorOr<host::StartOptions> options = host::startOptions(argc, argv, CORVANE_DEFAULT_HOME);
  if (!options) {
    std::cerr << "corva: " << options.error().message << "\n";
    return 1;
  }
  base::ErrorOr<host::MachineInfo> machine = host::openMachine(*options);
  if (!machine) {
    std::cerr << "corva: " << machine.error().message << "\n";
    return 1;
  }
  report(*machine);
  return 0;
}
