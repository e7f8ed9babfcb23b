// Parser and validator of the host configuration file, the machine-folder options,
// and the active configuration that the platform's modules consult.
#include "platform/host/host.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

namespace host {
namespace {

std::string trimmed(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r')) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string uppered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Drops an inline comment: ';' or '#' that follows a blank.
std::string_view withoutComment(std::string_view line) {
  for (size_t i = 1; i < line.size(); ++i)
    if ((line[i] == ';' || line[i] == '#') && (line[i - 1] == ' ' || line[i - 1] == '\t'))
      return line.substr(0, i);
  return line;
}

class Parser {
 public:
  Parser(const std::string& file, const std::string& home) : file_(file) {
    config_.file = file;
    config_.home = home;
  }

  base::ErrorOr<HostConfig> run(std::string_view text);

 private:
  struct Entry {
    std::string key;  // lower-cased
    std::string value;
    int line;
  };
  struct Section {
    std::string name;  // lower-cased
    int line;
    std::vector<Entry> entries;
  };

  base::Error fail(int line, const std::string& what) const {
    return base::makeError(1, file_ + ":" + std::to_string(line) + ": " + what);
  }
  std::optional<base::Error> readDrives(const Section& s);
  std::optional<base::Error> readDriveFacts(const Section& s, char letter);
  std::optional<base::Error> readSection(const Section& s);
  std::optional<base::Error> checkWhole();

  std::optional<bool> boolean(const std::string& value) const {
    std::string v = lowered(value);
    if (v == "yes" || v == "true" || v == "on" || v == "1") return true;
    if (v == "no" || v == "false" || v == "off" || v == "0") return false;
    return std::nullopt;
  }
  static std::optional<uint64_t> number(const std::string& value) {
    if (value.empty() || value.size() > 19) return std::nullopt;
    uint64_t n = 0;
    for (char c : value) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    return n;
  }

  std::string file_;
  HostConfig config_;
  std::map<char, int> driveLines_;
  int windowsLine_ = 0;
  int bootLine_ = 0;
};

base::ErrorOr<HostConfig> Parser::run(std::string_view text) {
  std::vector<Section> sections;
  std::map<std::string, int> seen;
  int lineNumber = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(at, end - at);
    at = end + 1;
    ++lineNumber;
    std::string line = trimmed(raw);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    line = trimmed(withoutComment(line));
    if (line[0] == '[') {
      if (line.back() != ']') return fail(lineNumber, "section header '" + line + "' lacks its ']'");
      std::string name = lowered(trimmed(std::string_view(line).substr(1, line.size() - 2)));
      if (auto it = seen.find(name); it != seen.end())
        return fail(lineNumber, "section [" + name + "] appears twice (first on line " +
                                    std::to_string(it->second) + ")");
      seen[name] = lineNumber;
      sections.push_back(Section{name, lineNumber, {}});
      continue;
    }
    size_t equals = line.find('=');
    if (equals == std::string::npos || equals == 0)
      return fail(lineNumber, "expected 'key = value', found '" + line + "'");
    if (sections.empty()) return fail(lineNumber, "'" + line + "' comes before any section");
    std::string key = lowered(trimmed(std::string_view(line).substr(0, equals)));
    std::string value = trimmed(std::string_view(line).substr(equals + 1));
    for (const Entry& e : sections.back().entries)
      if (e.key == key)
        return fail(lineNumber, "key '" + key + "' appears twice in [" + sections.back().name +
                                    "] (first on line " + std::to_string(e.line) + ")");
    sections.back().entries.push_back(Entry{key, value, lineNumber});
  }

  // [drives] first, so that [drive.X] sections can be checked against it wherever they are.
  for (const Section& s : sections)
    if (s.name == "drives")
      if (auto error = readDrives(s)) return *error;
  for (const Section& s : sections) {
    if (s.name == "drives") continue;
    if (s.name.size() == 7 && s.name.compare(0, 6, "drive.") == 0) {
      char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(s.name[6])));
      if (letter < 'A' || letter > 'Z')
        return fail(s.line, "[" + s.name + "] does not name a drive letter A-Z");
      if (auto error = readDriveFacts(s, letter)) return *error;
      continue;
    }
    if (auto error = readSection(s)) return *error;
  }
  if (auto error = checkWhole()) return *error;
  return std::move(config_);
}

std::optional<base::Error> Parser::readDrives(const Section& s) {
  for (const Entry& e : s.entries) {
    if (e.key.size() != 1 || e.key[0] < 'a' || e.key[0] > 'z')
      return fail(e.line, "'" + e.key + "' is not a drive letter A-Z");
    if (e.value.empty()) return fail(e.line, "drive " + uppered(e.key) + ": has no host directory");
    DriveConfig drive;
    drive.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(e.key[0])));
    drive.hostDirectory = e.value[0] == '/' || config_.home.empty() ? e.value : config_.home + "/" + e.value;
    while (drive.hostDirectory.size() > 1 && drive.hostDirectory.back() == '/')
      drive.hostDirectory.pop_back();
    drive.type = drive.letter <= 'B' ? DriveKind::Floppy : DriveKind::Hard;
    drive.removable = drive.type == DriveKind::Floppy;
    drive.label = std::string("CORVANE_") + drive.letter;
    drive.line = e.line;
    driveLines_[drive.letter] = e.line;
    config_.drives.push_back(drive);
  }
  std::sort(config_.drives.begin(), config_.drives.end(),
            [](const DriveConfig& a, const DriveConfig& b) { return a.letter < b.letter; });
  return std::nullopt;
}

std::optional<base::Error> Parser::readDriveFacts(const Section& s, char letter) {
  DriveConfig* drive = nullptr;
  for (DriveConfig& d : config_.drives)
    if (d.letter == letter) drive = &d;
  if (!drive)
    return fail(s.line, "[" + s.name + "] describes drive " + std::string(1, letter) +
                            ": which [drives] does not map");
  bool removableSet = false, remoteSet = false;
  for (const Entry& e : s.entries) {
    if (e.key == "type") {
      static const std::pair<const char*, DriveKind> kinds[] = {
          {"floppy", DriveKind::Floppy}, {"hard", DriveKind::Hard}, {"network", DriveKind::Network},
          {"cdrom", DriveKind::CdRom},   {"ram", DriveKind::Ram},   {"subst", DriveKind::Subst}};
      bool found = false;
      for (const auto& [name, kind] : kinds)
        if (lowered(e.value) == name) {
          drive->type = kind;
          found = true;
        }
      if (!found)
        return fail(e.line, "drive type '" + e.value + "' is not floppy, hard, network, cdrom, ram or subst");
    } else if (e.key == "label") {
      if (e.value.empty() || e.value.size() > 11) return fail(e.line, "a drive label has 1 to 11 characters");
      drive->label = uppered(e.value);
    } else if (e.key == "removable" || e.key == "remote" || e.key == "trustlocks") {
      std::optional<bool> flag = boolean(e.value);
      if (!flag) return fail(e.line, "'" + e.key + "' must be yes or no, not '" + e.value + "'");
      if (e.key == "removable")
        drive->removable = *flag, removableSet = true;
      else if (e.key == "remote")
        drive->remote = *flag, remoteSet = true;
      else
        drive->trustLocks = *flag;
    } else if (e.key == "size" || e.key == "free") {
      std::optional<uint64_t> bytes;
      if (lowered(e.value) != "auto") {
        bytes = number(e.value);
        if (!bytes)
          return fail(e.line, "'" + e.key + "' must be auto or a byte count, not '" + e.value + "'");
      }
      (e.key == "size" ? drive->size : drive->free) = bytes;
    } else if (e.key == "cmos") {
      std::optional<uint64_t> type = number(e.value);
      if (!type || *type > 4)
        return fail(e.line, "'cmos' must be a diskette type 0-4, not '" + e.value + "'");
      drive->cmos = static_cast<int>(*type);
    } else if (e.key == "media") {
      std::string v = lowered(e.value);
      if (v != "present" && v != "absent")
        return fail(e.line, "'media' must be present or absent, not '" + e.value + "'");
      drive->mediaPresent = v == "present";
    } else {
      return fail(e.line, "unknown key '" + e.key + "' in [" + s.name + "]");
    }
  }
  // Removable and remote follow the type unless given.
  if (!removableSet) drive->removable = drive->type == DriveKind::Floppy || drive->type == DriveKind::CdRom;
  if (!remoteSet) drive->remote = drive->type == DriveKind::Network;
  return std::nullopt;
}

std::optional<base::Error> Parser::readSection(const Section& s) {
  auto unknown = [&](const Entry& e) {
    return fail(e.line, "unknown key '" + e.key + "' in [" + s.name + "]");
  };
  auto keep = [&](KeyValues& into) {
    for (const Entry& e : s.entries) into.emplace_back(e.key, e.value);
  };
  if (s.name == "windows") {
    for (const Entry& e : s.entries) {
      if (e.key == "dir")
        config_.windowsDirectory = uppered(e.value), windowsLine_ = e.line;
      else if (e.key == "system")
        config_.systemDirectory = uppered(e.value);
      else
        return unknown(e);
    }
  } else if (s.name == "dos") {
    for (const Entry& e : s.entries) {
      if (e.key == "path")
        config_.dosPath = uppered(e.value);
      else if (e.key == "comspec")
        config_.comspec = uppered(e.value);
      else if (e.key == "boot") {
        std::string v = uppered(e.value);
        if (v.size() == 2 && v[1] == ':') v.pop_back();
        if (v.size() != 1 || v[0] < 'A' || v[0] > 'Z')
          return fail(e.line, "'boot' must be a drive letter, not '" + e.value + "'");
        config_.bootDrive = v[0];
        bootLine_ = e.line;
      } else if (e.key == "version") {
        size_t dot = e.value.find('.');
        auto major = number(e.value.substr(0, dot));
        auto minor = dot == std::string::npos ? std::optional<uint64_t>(0) : number(e.value.substr(dot + 1));
        if (!major || !minor || *major < 2 || *major > 9 || *minor > 99)
          return fail(e.line, "'version' must read like 6.22, not '" + e.value + "'");
        config_.dosMajor = static_cast<int>(*major);
        config_.dosMinor = static_cast<int>(*minor);
      } else if (e.key == "share") {
        std::optional<bool> flag = boolean(e.value);
        if (!flag) return fail(e.line, "'share' must be yes or no, not '" + e.value + "'");
        config_.share = *flag;
      } else {
        return unknown(e);
      }
    }
  } else if (s.name == "screen") {
    for (const Entry& e : s.entries) {
      std::optional<uint64_t> n = number(e.value);
      if (e.key == "width" || e.key == "height") {
        if (!n || *n < 320 || *n > 4096)
          return fail(e.line, "screen " + e.key + " must be 320-4096, not '" + e.value + "'");
        (e.key == "width" ? config_.screenWidth : config_.screenHeight) = static_cast<int>(*n);
      } else if (e.key == "colors") {
        if (!n || (*n != 2 && *n != 16 && *n != 256))
          return fail(e.line, "screen colors must be 2, 16 or 256, not '" + e.value + "'");
        config_.colors = static_cast<int>(*n);
      } else {
        return unknown(e);
      }
    }
  } else if (s.name == "fonts") {
    for (const Entry& e : s.entries) {
      if (e.key == "mode") {
        std::string v = lowered(e.value);
        if (v != "metric" && v != "host")
          return fail(e.line, "font mode must be metric or host, not '" + e.value + "'");
        config_.fontMode = v == "metric" ? FontMode::Metric : FontMode::Host;
      } else {
        config_.fontAliases.emplace_back(e.key, e.value);
      }
    }
  } else if (s.name == "sound") {
    for (const Entry& e : s.entries) {
      if (e.key == "player")
        config_.soundPlayer = e.value;
      else
        return unknown(e);
    }
  } else if (s.name == "comm") {
    for (const Entry& e : s.entries) {
      if (e.key.size() != 4 || e.key.compare(0, 3, "com") != 0 || e.key[3] < '1' || e.key[3] > '4')
        return fail(e.line, "'" + e.key + "' is not a serial port COM1-COM4");
      config_.comm.emplace_back(uppered(e.key), e.value);
    }
  } else if (s.name == "printers") {
    keep(config_.printers);
  } else if (s.name == "exec") {
    keep(config_.exec);
  } else if (s.name == "netware") {
    keep(config_.netware);
  } else if (s.name == "machine") {
    keep(config_.machine);
  } else {
    return fail(s.line, "unknown section [" + s.name + "]");
  }
  return std::nullopt;
}

// A DOS directory the callers keep in 65-byte buffers: "X:\NAME..." on a mapped drive.
bool validDosDirectory(const std::string& path) {
  return path.size() >= 3 && path.size() <= 64 && std::isalpha(static_cast<unsigned char>(path[0])) &&
         path[1] == ':' && path[2] == '\\';
}

std::optional<base::Error> Parser::checkWhole() {
  if (config_.drives.empty()) return fail(1, "no drive is mapped ([drives] is missing or empty)");
  for (size_t i = 0; i < config_.drives.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (config_.drives[i].label == config_.drives[j].label)
        return fail(config_.drives[i].line, "drive " + std::string(1, config_.drives[i].letter) +
                                                ": has the same label as drive " + config_.drives[j].letter +
                                                ": (" + config_.drives[i].label + ")");
  for (std::string* dir : {&config_.windowsDirectory, &config_.systemDirectory})
    while (dir->size() > 3 && dir->back() == '\\') dir->pop_back();  // "C:\WINDOWS\" -> "C:\WINDOWS"
  if (config_.systemDirectory.empty()) config_.systemDirectory = config_.windowsDirectory + "\\SYSTEM";
  for (const std::string* dir : {&config_.windowsDirectory, &config_.systemDirectory}) {
    const char* what = dir == &config_.windowsDirectory ? "Windows directory" : "system directory";
    if (!validDosDirectory(*dir))
      return fail(
          windowsLine_ ? windowsLine_ : 1,
          std::string(what) + " '" + *dir + "' is not a DOS path like C:\\WINDOWS of at most 64 characters");
    if (!config_.drive((*dir)[0]))
      return fail(windowsLine_ ? windowsLine_ : 1,
                  std::string(what) + " " + *dir + " is on drive " + (*dir)[0] + ":, which is not mapped");
  }
  if (!config_.drive(config_.bootDrive))
    return fail(bootLine_ ? bootLine_ : 1,
                std::string("boot drive ") + config_.bootDrive + ": is not mapped");
  return std::nullopt;
}

HostConfig& active() {
  static HostConfig config;
  return config;
}

}  // namespace

const DriveConfig* HostConfig::drive(char letter) const {
  char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (const DriveConfig& d : drives)
    if (d.letter == upper) return &d;
  return nullptr;
}

base::ErrorOr<HostConfig> parseHostConfig(std::string_view text, const std::string& fileName,
                                          const std::string& home) {
  return Parser(fileName, home).run(text);
}

base::ErrorOr<HostConfig> loadHostConfig(const std::string& path, const std::string& home) {
  // Plain stdio: a program that reads its machine this way needs no stream library.
  FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return base::makeError(2, path + ": cannot read the host configuration file");
  std::string text;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, got);
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) return base::makeError(5, path + ": error while reading the host configuration file");
  return parseHostConfig(text, path, home);
}

std::string defaultHostConfigText() {
  return "; Host configuration of this Corvane machine: which host directory plays each\n"
         "; DOS drive, and the facts the platform reports about the machine.\n"
         "[drives]\n"
         "C = c\n"
         "F = shared            ; the shared base directory of all workstations\n"
         "\n"
         "[drive.C]\n"
         "type = hard\n"
         "label = CORVANE_C\n"
         "\n"
         "[drive.F]\n"
         "type = network\n"
         "label = CORVANE_F\n"
         "remote = yes\n"
         "\n"
         "[windows]\n"
         "dir = C:\\WINDOWS\n"
         "system = C:\\WINDOWS\\SYSTEM\n"
         "\n"
         "[dos]\n"
         "path = C:\\WINDOWS;C:\\DOS\n"
         "comspec = C:\\COMMAND.COM\n"
         "boot = C\n"
         "version = 6.22\n"
         "share = yes\n"
         "\n"
         "[screen]\n"
         "width = 1024\n"
         "height = 768\n"
         "colors = 16\n"
         "\n"
         "[fonts]\n"
         "mode = host           ; Debian's fonts on the real screen; metric = the pinned test font\n";
}

base::ErrorOr<StartOptions> startOptions(int argc, const char* const* argv,
                                         const std::string& compiledDefault) {
  StartOptions options;
  std::optional<std::string> home, hostFile;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    for (const char* name : {"--home", "--host"}) {
      std::string_view n = name;
      std::optional<std::string>& slot = n == "--home" ? home : hostFile;
      if (arg == n) {
        if (i + 1 >= argc || argv[i + 1][0] == '\0')
          return base::makeError(1, std::string(name) + " needs a value");
        slot = argv[++i];
      } else if (arg.size() > n.size() && arg.substr(0, n.size()) == n && arg[n.size()] == '=') {
        if (arg.size() == n.size() + 1) return base::makeError(1, std::string(name) + " needs a value");
        slot = std::string(arg.substr(n.size() + 1));
      }
    }
  }
  if (!home)
    if (const char* env = std::getenv("CORVANE_HOME"); env && *env) home = env;
  // Absolute, so that drive directories and messages do not depend on where corva started.
  auto absolute = [](const std::string& path) {
    std::error_code ignored;
    std::filesystem::path full = std::filesystem::absolute(path, ignored).lexically_normal();
    std::string text = full.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
  };
  options.home = absolute(home ? *home : compiledDefault);
  if (!hostFile)
    if (const char* env = std::getenv("CORVANE_HOST"); env && *env) hostFile = env;
  options.hostFileNamed = hostFile.has_value();
  options.hostFile = hostFile ? absolute(*hostFile) : options.home + "/" + kHostFileName;
  return options;
}

void setActiveConfig(HostConfig config) {
  active() = std::move(config);
}
const HostConfig& activeConfig() {
  return active();
}

const char* driveKindName(DriveKind kind) {
  switch (kind) {
    case DriveKind::Floppy:
      return "floppy";
    case DriveKind::Hard:
      return "hard";
    case DriveKind::Network:
      return "network";
    case DriveKind::CdRom:
      return "cdrom";
    case DriveKind::Ram:
      return "ram";
    case DriveKind::Subst:
      return "subst";
  }
  return "hard";
}

}  // namespace host
