// DOS names and paths over the host file system: CP437 names, 8.3 cutting and
// validity, the visibility of host names, case-insensitive lookup, resolution of a
// path against the current context, and the reverse map from host paths.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include "base/codepage.h"
#include "dosapi/dos.h"
#include "dosint.h"

namespace dos {
namespace {

constexpr std::string_view kDevices[] = {"NUL",  "CON",  "AUX",  "PRN",  "LPT1", "LPT2",  "LPT3",
                                         "LPT4", "COM1", "COM2", "COM3", "COM4", "CLOCK$"};

bool validNameByte(unsigned char c) {
  if (c >= 0x80) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_{}~`").find(static_cast<char>(c)) != std::string_view::npos;
}

// Decodes UTF-8 into CP437 bytes; false when a character has no CP437 form.
bool utf8ToCp437(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    char32_t code;
    size_t length;
    if ((c & 0xE0) == 0xC0) {
      code = c & 0x1F;
      length = 2;
    } else if ((c & 0xF0) == 0xE0) {
      code = c & 0x0F;
      length = 3;
    } else
      return false;
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if ((length == 2 && code < 0x80) || (length == 3 && code < 0x800)) return false;  // overlong
    std::optional<uint8_t> byte = base::unicodeToCp437(code);
    if (!byte || *byte < 0x80) return false;
    out += static_cast<char>(*byte);
    i += length;
  }
  return true;
}

// A name that is already a complete, valid 8.3 name (nothing to cut).
bool isExact83(std::string_view name) {
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  for (char c : base)
    if (!validNameByte(static_cast<unsigned char>(c))) return false;
  for (char c : ext)
    if (!validNameByte(static_cast<unsigned char>(c))) return false;
  return true;
}

void reportHiddenDuplicate(const std::string& directory, const std::string& hidden,
                           const std::string& shown) {
  static std::set<std::string> reported;
  if (reported.insert(directory + "/" + hidden).second)
    std::fprintf(stderr, "dos: %s/%s is hidden by %s (names differ only in case)\n", directory.c_str(),
                 hidden.c_str(), shown.c_str());
}

bool isHostDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

unsigned char upperCp437(unsigned char c) {
  return base::cp437Upper(c);
}

std::optional<std::string> visibleDosName(std::string_view hostName) {
  std::string name;
  if (!utf8ToCp437(hostName, name)) return std::nullopt;
  for (char& c : name) c = static_cast<char>(upperCp437(static_cast<unsigned char>(c)));
  if (!isExact83(name)) return std::nullopt;
  return name;
}

namespace internal {

std::string cutName83(std::string_view component, bool allowWildcards) {
  std::string upper;
  for (char c : component) upper += static_cast<char>(upperCp437(static_cast<unsigned char>(c)));
  size_t dot = upper.find('.');
  if (dot != std::string::npos && upper.find('.', dot + 1) != std::string::npos) return {};
  std::string base = upper.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : upper.substr(dot + 1);
  auto valid = [&](const std::string& part) {
    for (char c : part) {
      unsigned char byte = static_cast<unsigned char>(c);
      if (validNameByte(byte)) continue;
      if (allowWildcards && (c == '?' || c == '*')) continue;
      return false;
    }
    return true;
  };
  if (base.empty() || !valid(base) || !valid(ext)) return {};
  if (base.size() > 8) base.resize(8);
  if (ext.size() > 3) ext.resize(3);
  return ext.empty() ? base : base + "." + ext;
}

std::string deviceOf(std::string_view dosName) {
  std::string_view base = dosName.substr(0, dosName.find('.'));
  for (std::string_view device : kDevices)
    if (base == device) return std::string(device);
  return {};
}

bool isDeviceName(std::string_view dosName) {
  return !deviceOf(dosName).empty();
}

std::string hostNameFromDos(std::string_view dosName) {
  std::string out;
  for (char ch : dosName) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
      continue;
    }
    char32_t code = base::cp437ToUnicode(c);
    if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
    } else {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

std::vector<Entry> listVisible(const std::string& hostDirectory) {
  std::vector<Entry> entries;
  DIR* dir = ::opendir(hostDirectory.c_str());
  if (!dir) return entries;
  while (dirent* item = ::readdir(dir)) {
    std::string_view name = item->d_name;
    if (name == "." || name == "..") continue;
    if (auto dosName = visibleDosName(name)) entries.push_back({*dosName, std::string(name)});
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.dosName != b.dosName ? a.dosName < b.dosName : a.hostName < b.hostName;
  });
  // Keep the first host name of each DOS name; report the ones it hides.
  std::vector<Entry> unique;
  for (Entry& entry : entries) {
    if (!unique.empty() && unique.back().dosName == entry.dosName) {
      reportHiddenDuplicate(hostDirectory, entry.hostName, unique.back().hostName);
      continue;
    }
    unique.push_back(std::move(entry));
  }
  return unique;
}

std::string lookupEntry(const std::string& hostDirectory, const std::string& dosName) {
  // The all-capitals spelling is the first in byte order among case variants.
  std::string exact = hostNameFromDos(dosName);
  struct stat st;
  if (::lstat((hostDirectory + "/" + exact).c_str(), &st) == 0) return exact;
  DIR* dir = ::opendir(hostDirectory.c_str());
  if (!dir) return {};
  std::string best;
  while (dirent* item = ::readdir(dir)) {
    std::string_view name = item->d_name;
    if (name == "." || name == "..") continue;
    auto visible = visibleDosName(name);
    if (!visible || *visible != dosName) continue;
    if (best.empty() || name < best) best = std::string(name);
  }
  ::closedir(dir);
  return best;
}

Result<Resolution> resolve(std::string_view input, PathUse use) {
  std::string text(input);
  std::replace(text.begin(), text.end(), '/', '\\');
  if (text.empty()) return fail<Resolution>(DosError::FileNotFound);
  if (text.size() > kMaxPath || text.find('\0') != std::string::npos)
    return fail<Resolution>(DosError::PathNotFound);
  if (text.starts_with("\\\\")) return fail<Resolution>(DosError::PathNotFound);  // UNC

  const DosContext& context = currentContext();
  int index = context.currentDrive;
  std::string_view rest = text;
  if (text.size() >= 2 && text[1] == ':') {
    index = driveIndex(text[0]);
    if (index < 0) return fail<Resolution>(DosError::InvalidDrive);
    rest.remove_prefix(2);
  }
  Drive* mapped = drive(index);
  if (!mapped) return fail<Resolution>(DosError::InvalidDrive);
  if (DosError media = checkMedia(index); media != DosError::None) return fail<Resolution>(media);

  std::vector<std::string_view> raw;
  std::string_view base = context.currentDirs[index];
  if (rest.starts_with('\\')) base = {};
  for (std::string_view part : {base, rest}) {
    while (!part.empty()) {
      size_t cut = part.find('\\');
      std::string_view piece = part.substr(0, cut);
      if (!piece.empty()) raw.push_back(piece);
      if (cut == std::string_view::npos) break;
      part.remove_prefix(cut + 1);
    }
  }

  Resolution result;
  for (size_t i = 0; i < raw.size(); ++i) {
    bool last = i + 1 == raw.size();
    if (raw[i] == ".") continue;
    if (raw[i] == "..") {
      if (!result.components.empty()) result.components.pop_back();
      continue;
    }
    std::string name = cutName83(raw[i], last && use == PathUse::Wildcard);
    if (name.empty()) return fail<Resolution>(last ? DosError::FileNotFound : DosError::PathNotFound);
    result.components.push_back(std::move(name));
  }

  ResolvedPath& path = result.path;
  path.drive = index;
  path.dosPath = std::string(1, static_cast<char>('A' + index)) + ":\\";
  for (size_t i = 0; i < result.components.size(); ++i)
    path.dosPath += (i ? "\\" : "") + result.components[i];
  if (path.dosPath.size() > kMaxPath) return fail<Resolution>(DosError::PathNotFound);

  std::string host = mapped->root;
  if (result.components.empty()) {
    result.parentHost = host;
    path.hostPath = host;
    path.exists = true;
    path.isDirectory = true;
    return succeed(std::move(result));
  }
  for (size_t i = 0; i + 1 < result.components.size(); ++i) {
    std::string found = lookupEntry(host, result.components[i]);
    if (found.empty()) return fail<Resolution>(DosError::PathNotFound);
    host += "/" + found;
    if (!isHostDirectory(host)) return fail<Resolution>(DosError::PathNotFound);
  }
  result.parentHost = host;
  result.lastName = result.components.back();
  path.device = deviceOf(result.lastName);
  if (!path.device.empty()) return succeed(std::move(result));
  bool wildcard = result.lastName.find_first_of("?*") != std::string::npos;
  std::string found = wildcard ? std::string() : lookupEntry(host, result.lastName);
  if (found.empty()) {
    path.hostPath = host + "/" + hostNameFromDos(result.lastName);
  } else {
    path.hostPath = host + "/" + found;
    struct stat st;
    path.exists = ::stat(path.hostPath.c_str(), &st) == 0;
    path.isDirectory = path.exists && S_ISDIR(st.st_mode);
  }
  return succeed(std::move(result));
}

Result<Resolution> beginPathCall(const DosCall& call, PathUse use) {
  if (DosError refused = runHook(call); refused != DosError::None) return refused;
  return resolve(call.path, use);
}

}  // namespace internal

Result<ResolvedPath> resolvePath(std::string_view dosPath, PathUse use) {
  auto resolution = internal::resolve(dosPath, use);
  if (!resolution) return resolution.error();
  return resolution->path;
}

std::optional<std::string> dosPathFromHost(const std::string& rawHostPath) {
  if (rawHostPath.empty() || rawHostPath[0] != '/') return std::nullopt;
  std::string hostPath = std::filesystem::path(rawHostPath).lexically_normal().string();
  while (hostPath.size() > 1 && hostPath.back() == '/') hostPath.pop_back();
  std::shared_lock lock(internal::driveMapLock());  // may run on the supervisor's thread
  int best = -1;
  size_t bestLength = 0;
  for (int i = 0; i < 26; ++i) {
    internal::Drive* d = internal::drive(i);
    if (!d) continue;
    const std::string& root = d->root;
    bool prefix =
        hostPath == root || (hostPath.starts_with(root) && (root == "/" || hostPath[root.size()] == '/'));
    if (prefix && root.size() >= bestLength) {
      best = i;
      bestLength = root.size();
    }
  }
  if (best < 0) return std::nullopt;
  std::string dir = internal::drive(best)->root;
  std::string result = std::string(1, static_cast<char>('A' + best)) + ":\\";
  std::string_view rest = std::string_view(hostPath).substr(bestLength);
  bool first = true;
  while (!rest.empty()) {
    if (rest[0] == '/') {
      rest.remove_prefix(1);
      continue;
    }
    size_t cut = rest.find('/');
    std::string component(rest.substr(0, cut));
    rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut);
    auto name = visibleDosName(component);
    // A case duplicate that lookup would not reach has no DOS form.
    if (!name || internal::lookupEntry(dir, *name) != component) return std::nullopt;
    dir += "/" + component;
    result += (first ? "" : "\\") + *name;
    first = false;
  }
  if (result.size() > kMaxPath) return std::nullopt;
  return result;
}

}  // namespace dos
