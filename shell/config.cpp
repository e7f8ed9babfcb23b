// Base directories, the data-file search and the system counter. Paths are DOS paths
// resolved through the platform's drive map; a path that does not exist is searched for by
// its file-name part alone.
#include "shell/config.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "funcky/disk.h"
#include "funcky/funcky.h"
#include "shell/globals.h"
#include "shell/report.h"
#include "shell/sysblock_format.h"
#include "storage/store.h"
#include "win16/ansi.h"
#include "win16/kernel.h"
#include "win16/profile.h"

namespace shell {

namespace {

char* buildDir(char* buffer, const char* name) {
  const GlobalState& g = globals();
  std::string path = g.baseDir;
  if (!g.system.singleUserMode()) path += std::string("\\") + name;
  const size_t n = std::min(path.size(), kDirBufferSize - 1);
  std::memcpy(buffer, path.data(), n);
  buffer[n] = '\0';
  return buffer;
}

std::string dirOf(char* (*builder)(char*)) {
  char buffer[kDirBufferSize];
  return builder(buffer);
}

bool containsNoCase(std::string_view text, std::string_view what) {
  auto it = std::search(text.begin(), text.end(), what.begin(), what.end(), [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
  });
  return it != text.end();
}

bool fileThere(const std::string& path) {
  return path.size() < kPathBufferSize && funcky::fileExists(path.c_str(), 0) == 1;
}

// The file-name part of a path: after the last backslash or colon, blanks removed, at
// most 8 characters before the dot and 3 after it.
std::string fileNamePart(std::string_view path) {
  const size_t cut = path.find_last_of("\\:");
  std::string name;
  for (char c : cut == std::string_view::npos ? path : path.substr(cut + 1))
    if (c != ' ') name += c;
  const size_t dot = name.find('.');
  std::string stem = name.substr(0, dot), extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  stem.resize(std::min<size_t>(stem.size(), 8));
  extension.resize(std::min<size_t>(extension.size(), 3));
  return extension.empty() && dot == std::string::npos ? stem : stem + "." + extension;
}

}  // namespace

std::string CorvaIniPath() {
  char windows[66] = {};
  w16::GetWindowsDirectory(windows, sizeof windows);
  std::string path = std::string(windows) + "\\" + kCorvaIniName;
  FixPath(path);
  return path;
}

std::string ReadBaseDir() {
  char value[kBaseDirLength + 1] = {};
  w16::GetPrivateProfileString("CONFIG", "BASEDIR", "", value, sizeof value, CorvaIniPath().c_str());
  return value;
}

std::string SystemFilePath() {
  std::string path = dirOf(GetDataDir) + "\\" + kSystemFileName;
  FixPath(path);
  return path;
}

char* GetDataDir(char* buffer) {
  return buildDir(buffer, "data");
}
char* GetDataDir2(char* buffer) {
  return buildDir(buffer, "data");
}
char* GetImageDir(char* buffer) {
  return buildDir(buffer, "image");
}
char* GetScriptDir(char* buffer) {
  return buildDir(buffer, "script");
}
char* GetSoundDir(char* buffer) {
  return buildDir(buffer, "sound");
}
char* GetSchUsrDir(char* buffer) {
  return buildDir(buffer, "schusr");
}
char* GetSchWsDir(char* buffer) {
  return buildDir(buffer, "schws");
}
char* GetUsrDir(char* buffer) {
  return buildDir(buffer, "usr");
}
char* GetWsDir(char* buffer) {
  return buildDir(buffer, "ws");
}
char* GetMsgUsrDir(char* buffer) {
  return buildDir(buffer, "msgusr");
}
char* GetMsgWsDir(char* buffer) {
  return buildDir(buffer, "msgws");
}

int MakeBaseDirectories() {
  int ok = 1;
  for (char* (*builder)(char*) : {GetDataDir, GetImageDir, GetScriptDir, GetSoundDir, GetSchUsrDir,
                                  GetSchWsDir, GetUsrDir, GetWsDir, GetMsgUsrDir, GetMsgWsDir}) {
    const std::string directory = dirOf(builder);
    if (funcky::dirExists(directory.c_str()) != 1 && funcky::dirMake(directory.c_str()) != 1) ok = 0;
  }
  return ok;
}

char* FixPath(char** path) {
  char* text = *path;
  if (!text) return text;
  char* to = text;
  for (const char* from = text; *from; ++from) {
    *to++ = *from;
    if (from[0] == '\\' && from[1] == '\\') ++from;  // the pair's second backslash is dropped
  }
  *to = '\0';
  return text;
}

void FixPath(std::string& path) {
  std::vector<char> buffer(path.begin(), path.end());
  buffer.push_back('\0');
  char* text = buffer.data();
  FixPath(&text);
  path = text;
}

int FindDataFile(const char* name, char* fullPath) {
  if (fullPath) fullPath[0] = '\0';
  if (!name || !*name) return 0;
  std::string wanted = name;
  if (wanted.find_first_of("*?") != std::string::npos) return 0;
  auto answer = [fullPath](const std::string& path) {
    if (fullPath) {
      const size_t n = std::min(path.size(), kPathBufferSize - 1);
      std::memcpy(fullPath, path.data(), n);
      fullPath[n] = '\0';
    }
    return 1;
  };
  if (wanted.find('\\') != std::string::npos) {
    FixPath(wanted);
    if (fileThere(wanted)) return answer(wanted);
    wanted = fileNamePart(wanted);
  } else if (wanted.size() > 41) {
    wanted.resize(41);
  }
  if (wanted.empty()) return 0;

  const GlobalState& g = globals();
  std::vector<std::string> directories;
  if (!g.system.singleUserMode()) {
    if (containsNoCase(wanted, ".QSC") || containsNoCase(wanted, ".QSX"))
      directories.push_back(dirOf(GetScriptDir));
    directories.push_back(dirOf(GetDataDir));
    directories.push_back(dirOf(GetUsrDir));
    if (!g.user.privateDir.empty()) directories.push_back(g.user.privateDir);
    if (containsNoCase(wanted, ".BMP") || containsNoCase(wanted, ".ICO") || containsNoCase(wanted, ".PCX"))
      directories.push_back(dirOf(GetImageDir));
    if (containsNoCase(wanted, ".WAV")) directories.push_back(dirOf(GetSoundDir));
  }
  directories.push_back(g.baseDir);
  char current[80] = {};
  if (funcky::dirGet(-1, current)) directories.push_back(current);
  char windows[66] = {};
  if (w16::GetWindowsDirectory(windows, sizeof windows) < sizeof windows) directories.push_back(windows);
  if (const char* pathVariable = w16x::DosGetEnv("PATH")) {
    std::string_view rest = pathVariable;
    while (!rest.empty()) {
      const size_t semicolon = rest.find(';');
      std::string entry(rest.substr(0, semicolon));
      funcky::strTrim(entry.data());
      entry.resize(std::strlen(entry.c_str()));
      if (!entry.empty()) directories.push_back(entry);
      if (semicolon == std::string_view::npos) break;
      rest.remove_prefix(semicolon + 1);
    }
  }
  for (const std::string& directory : directories) {
    std::string candidate = directory + "\\" + wanted;
    FixPath(candidate);
    if (fileThere(candidate)) return answer(candidate);
  }
  return 0;
}

namespace {

void advanceCounter(void* context, unsigned char* bytes, uint32_t size) {
  auto view = base::asBytes(bytes, size);
  const uint32_t value = base::getU32(view, 0) + 1;
  base::putU32(view, 0, value);
  *static_cast<uint32_t*>(context) = value;
}

}  // namespace

uint32_t GetSysDataCounter() {
  uint32_t value = 0;
  if (!storage::updateResource(globals().systemFile, sysblock::kCounterBlockName, sysblock::kCounterSize,
                               storage::kResourceScrambled, advanceCounter, &value)) {
    ReportError(kErrorFile, "GetSysDataCounter(): Unable to locate SYSCONFIGDATA information.");
    return 0;
  }
  return value;
}

}  // namespace shell
