// Drive map and a first, minimal DOS path resolver (absolute paths with a drive letter,
// case-insensitive lookup of each component, new names upper-cased).
#include "dosapi/dos.h"
#include "resolve.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <array>
#include <cctype>
#include <cstring>

namespace dos {
namespace {

struct Drive {
  std::string root;
  DriveType type = DriveType::Hard;
  bool mapped = false;
};

std::array<Drive, 26>& drives() {
  static std::array<Drive, 26> table;
  return table;
}

// Finds `name` in host directory `dir` ignoring case; falls back to the upper-cased name.
std::string lookupComponent(const std::string& dir, const std::string& name) {
  std::string exact = dir + "/" + name;
  struct stat st;
  if (::stat(exact.c_str(), &st) == 0) return name;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* entry = ::readdir(d)) {
      if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
        std::string found = entry->d_name;
        ::closedir(d);
        return found;
      }
    }
    ::closedir(d);
  }
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

}  // namespace

void mapDrive(char letter, const std::string& hostDirectory, DriveType type) {
  int index = std::toupper(static_cast<unsigned char>(letter)) - 'A';
  if (index < 0 || index >= 26) return;
  drives()[index] = Drive{hostDirectory, type, true};
}

void unmapDrive(char letter) {
  int index = std::toupper(static_cast<unsigned char>(letter)) - 'A';
  if (index < 0 || index >= 26) return;
  drives()[index] = Drive{};
}

int resolveHostPath(const char* dosPath, std::string& hostPath) {
  if (dosPath == nullptr || std::strlen(dosPath) < 2 || dosPath[1] != ':') return 3;
  if (std::strlen(dosPath) > 127) return 3;
  int index = std::toupper(static_cast<unsigned char>(dosPath[0])) - 'A';
  if (index < 0 || index >= 26 || !drives()[index].mapped) return 15;
  std::string current = drives()[index].root;
  const char* p = dosPath + 2;
  std::string component;
  auto flush = [&](bool last) -> int {
    if (component.empty() || component == ".") return 0;
    std::string found = lookupComponent(current, component);
    current += "/" + found;
    component.clear();
    if (!last) {
      struct stat st;
      if (::stat(current.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 3;
    }
    return 0;
  };
  for (; *p; ++p) {
    if (*p == '\\' || *p == '/') {
      if (int error = flush(false)) return error;
    } else {
      component += *p;
    }
  }
  if (int error = flush(true)) return error;
  hostPath = current;
  return 0;
}

}  // namespace dos
