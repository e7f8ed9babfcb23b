// The profile functions of the windowing surface over the profile-file text model.
#include "win16/profile.h"

#include <cstring>
#include <string>

#include "platform/profile/inifile.h"
#include "platform/profile/profile_io.h"

namespace w16 {
namespace {

// Copies `text` cut to size - 1 characters and NUL-terminates it.
int16_t copyValue(const std::string& text, char* buffer, int16_t size) {
  if (!buffer || size <= 0) return 0;
  size_t count = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
  return static_cast<int16_t>(count);
}

// The key list: each key NUL-terminated, one more NUL; cut at size - 2 when it does not fit.
int16_t copyKeyList(const std::vector<std::string>& keys, char* buffer, int16_t size) {
  if (!buffer || size <= 0) return 0;
  std::string list;
  for (const std::string& key : keys) list += key + '\0';
  size_t room = static_cast<size_t>(size);
  if (list.size() + 1 <= room) {
    std::memcpy(buffer, list.data(), list.size());
    buffer[list.size()] = '\0';
    if (list.empty() && room >= 2) buffer[1] = '\0';  // an empty list still reads as a double NUL
    return static_cast<int16_t>(list.size());
  }
  if (room < 2) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, list.data(), room - 2);
  buffer[room - 2] = '\0';
  buffer[room - 1] = '\0';
  return static_cast<int16_t>(room - 2);
}

std::string trailingTrimmed(const char* text) {
  std::string s = text ? text : "";
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

// A name or value that would split a line, or a key or section name the file could not
// hold, is refused rather than written into the file as extra lines.
bool breaksLine(const char* text) {
  return text && std::strpbrk(text, "\r\n") != nullptr;
}

std::optional<std::string> lookup(const char* section, const char* key, const char* file) {
  std::optional<std::string> text = profile::readProfileFile(profile::profilePath(file));
  if (!text) return std::nullopt;
  return profile::IniText(*text).value(profile::trimBlanks(section), profile::trimBlanks(key));
}

}  // namespace

int16_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                                int16_t size, const char* file) {
  if (!buffer || size <= 0) return 0;
  if (!section || !file) return copyValue(trailingTrimmed(defaultValue), buffer, size);
  if (!key) {
    std::optional<std::string> text = profile::readProfileFile(profile::profilePath(file));
    std::optional<std::vector<std::string>> keys;
    if (text) keys = profile::IniText(*text).keys(profile::trimBlanks(section));
    return copyKeyList(keys ? *keys : std::vector<std::string>{}, buffer, size);
  }
  std::optional<std::string> value = lookup(section, key, file);
  return copyValue(value ? *value : trailingTrimmed(defaultValue), buffer, size);
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file) {
  if (!section && !key && !value) return TRUE;  // flush: nothing is cached
  if (!section || !file || !*file) return FALSE;
  if (breaksLine(section) || breaksLine(key) || breaksLine(value)) return FALSE;
  if (std::strchr(section, ']') || (key && std::strchr(key, '='))) return FALSE;
  std::string sectionName = profile::trimBlanks(section);
  std::string keyName = key ? profile::trimBlanks(key) : std::string();
  bool ok = profile::editProfileFile(profile::profilePath(file),
                                     [&](const std::string& old) -> std::optional<std::string> {
                                       profile::IniText ini(old);
                                       bool changed = !key     ? ini.deleteSection(sectionName)
                                                      : !value ? ini.deleteKey(sectionName, keyName)
                                                               : ini.setValue(sectionName, keyName, value);
                                       if (!changed) return std::nullopt;
                                       return ini.str();
                                     });
  return ok ? TRUE : FALSE;
}

UINT GetPrivateProfileInt(const char* section, const char* key, int16_t defaultValue, const char* file) {
  std::optional<std::string> value;
  if (section && key && file) value = lookup(section, key, file);
  if (!value || value->empty() || (*value)[0] < '0' || (*value)[0] > '9')
    return static_cast<UINT>(defaultValue);
  uint32_t number = 0;
  for (char c : *value) {
    if (c < '0' || c > '9') break;
    number = (number * 10 + static_cast<uint32_t>(c - '0')) & 0xFFFF;
  }
  return static_cast<UINT>(number);
}

int16_t GetProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                         int16_t size) {
  return GetPrivateProfileString(section, key, defaultValue, buffer, size, "WIN.INI");
}

BOOL WriteProfileString(const char* section, const char* key, const char* value) {
  return WritePrivateProfileString(section, key, value, "WIN.INI");
}

UINT GetProfileInt(const char* section, const char* key, int16_t defaultValue) {
  return GetPrivateProfileInt(section, key, defaultValue, "WIN.INI");
}

}  // namespace w16
