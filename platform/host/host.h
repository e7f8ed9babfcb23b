// The host configuration: the platform's own settings for one machine (drive map and
// drive facts, Windows directory, DOS facts, screen, fonts, printers, sound, serial
// ports, external runners, NetWare fixture, machine facts), read from an INI-style file
// in the machine folder. Only the platform layer reads it; the system never does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace host {

enum class DriveKind { Floppy, Hard, Network, CdRom, Ram, Subst };
enum class FontMode { Metric, Host };

using KeyValues = std::vector<std::pair<std::string, std::string>>;  // in file order

struct DriveConfig {
  char letter = 'C';          // 'A'-'Z'
  std::string hostDirectory;  // absolute; relative entries are taken from the machine folder
  DriveKind type = DriveKind::Hard;
  std::string label;  // at most 11 characters, unique per machine
  bool removable = false;
  bool remote = false;           // IOCTL 4409h bit 12
  std::optional<uint64_t> size;  // nullopt: measured from the host file system
  std::optional<uint64_t> free;
  int cmos = 0;  // diskette type 1-4 for floppies
  bool mediaPresent = true;
  bool trustLocks = false;  // allow the base directory on NFS/SMB
  int line = 0;             // line of its [drives] entry
};

struct HostConfig {
  std::string file;                 // where it was read from (for messages)
  std::string home;                 // the machine folder
  std::vector<DriveConfig> drives;  // ordered by letter
  std::string windowsDirectory = "C:\\WINDOWS";
  std::string systemDirectory;  // default: windowsDirectory + "\SYSTEM"
  std::string dosPath = "C:\\WINDOWS;C:\\DOS";
  std::string comspec = "C:\\COMMAND.COM";
  char bootDrive = 'C';
  int dosMajor = 6;
  int dosMinor = 22;
  bool share = true;
  int screenWidth = 1024;
  int screenHeight = 768;
  int colors = 16;  // 2, 16 or 256
  FontMode fontMode = FontMode::Metric;
  KeyValues fontAliases;  // old face name -> host family
  KeyValues printers;
  std::string soundPlayer;
  KeyValues comm;  // "COM1".."COM4" -> host device
  KeyValues exec;
  KeyValues netware;
  KeyValues machine;

  const DriveConfig* drive(char letter) const;  // null when the letter is not mapped
};

// Parses and validates host-file text. Errors read "<file>:<line>: <what>".
base::ErrorOr<HostConfig> parseHostConfig(std::string_view text, const std::string& fileName,
                                          const std::string& home);
// Reads and parses a host file.
base::ErrorOr<HostConfig> loadHostConfig(const std::string& path, const std::string& home);

// The host file of a new machine: drive C (hard, "c") and F (network, "shared").
std::string defaultHostConfigText();
constexpr const char* kHostFileName = "host.ini";

// Where the machine lives: --home DIR (or --home=DIR), else $CORVANE_HOME, else the
// compiled-in default; the host file is --host FILE, else $CORVANE_HOST, else
// <home>/host.ini; both made absolute. Unknown arguments are left for the caller.
struct StartOptions {
  std::string home;
  std::string hostFile;
  bool hostFileNamed = false;  // given by --host or CORVANE_HOST (never created)
};
base::ErrorOr<StartOptions> startOptions(int argc, const char* const* argv,
                                         const std::string& compiledDefault);

// The configuration of the running machine, installed by the machine start-up (or a
// test); the platform's modules read it. Before any is installed it is the default one.
void setActiveConfig(HostConfig config);
const HostConfig& activeConfig();

const char* driveKindName(DriveKind kind);

}  // namespace host
