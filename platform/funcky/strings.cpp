// String and memory helpers of the function library.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "funcky/funcky.h"

namespace funcky {
namespace {

int upper(int c) {
  return (c >= 'a' && c <= 'z') ? c - 32 : c;
}

// Copies [begin, end) into dest (size bytes with the NUL); false when it does not fit,
// leaving dest empty: a part is refused, never cut.
bool copyPart(char* dest, size_t size, const char* begin, const char* end) {
  if (!dest) return true;
  size_t n = static_cast<size_t>(end - begin);
  if (n >= size) {
    dest[0] = '\0';
    return false;
  }
  std::memcpy(dest, begin, n);
  dest[n] = '\0';
  return true;
}

}  // namespace

int pathSplit(const char* path, char* drive, char* dir, char* name, char* ext) {
  if (!path) path = "";
  const char* driveEnd = path;
  if (path[0] && path[1] == ':') driveEnd = path + 2;
  const char* lastSep = nullptr;
  for (const char* q = driveEnd; *q; ++q)
    if (*q == '\\' || *q == '/') lastSep = q;
  const char* nameStart = lastSep ? lastSep + 1 : driveEnd;
  const char* end = nameStart + std::strlen(nameStart);
  // "." and ".." are names without an extension.
  bool dots = std::strcmp(nameStart, ".") == 0 || std::strcmp(nameStart, "..") == 0;
  const char* dot = dots ? nullptr : std::strrchr(nameStart, '.');
  const char* nameEnd = dot ? dot : end;
  bool fits = copyPart(drive, 3, path, driveEnd);
  fits &= copyPart(dir, 66, driveEnd, nameStart);
  fits &= copyPart(name, 9, nameStart, nameEnd);
  fits &= copyPart(ext, 5, nameEnd, end);
  return fits ? 1 : 0;
}

char* pathMake(char* out, const char* drive, const char* dir, const char* name, const char* ext) {
  std::string result;
  if (drive && *drive) {
    result += drive;
    if (result.back() != ':') result += ':';
  }
  if (dir && *dir) {
    result += dir;
    if (result.back() != '\\' && result.back() != '/') result += '\\';
  }
  if (name) result += name;
  if (ext && *ext) {
    if (*ext != '.') result += '.';
    result += ext;
  }
  if (result.size() > 127) {
    out[0] = '\0';
    return nullptr;
  }
  std::memcpy(out, result.c_str(), result.size() + 1);
  return out;
}

char* strUpperCopy(char* dest, const char* src) {
  char* d = dest;
  while ((*d++ = static_cast<char>(upper(static_cast<unsigned char>(*src++))))) {
  }
  return dest;
}

int memCompareFold(const void* a, const void* b, size_t n) {
  auto* x = static_cast<const unsigned char*>(a);
  auto* y = static_cast<const unsigned char*>(b);
  for (size_t i = 0; i < n; ++i) {
    int d = upper(x[i]) - upper(y[i]);
    if (d) return d;
  }
  return 0;
}

int memCompare(const void* a, const void* b, size_t n) {
  return n ? std::memcmp(a, b, n) : 0;
}
void* memCopy(void* dest, const void* src, size_t n) {
  return n ? std::memmove(dest, src, n) : dest;
}
void* memFill(void* dest, int byte, size_t n) {
  return n ? std::memset(dest, byte, n) : dest;
}
const void* memFind(const void* haystack, int byte, size_t n) {
  return n ? std::memchr(haystack, byte, n) : nullptr;
}

char* strRTrim(char* text) {
  size_t n = std::strlen(text);
  while (n && text[n - 1] == ' ') text[--n] = '\0';
  return text;
}

char* strLTrim(char* text) {
  size_t skip = std::strspn(text, " ");
  if (skip) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
  return text;
}

char* strTrim(char* text) {
  return strLTrim(strRTrim(text));
}

int32_t atoi32(const char* text) {
  while (*text == ' ') ++text;
  bool negative = false;
  if (*text == '-' || *text == '+') negative = (*text++ == '-');
  uint32_t value = 0;
  while (*text >= '0' && *text <= '9') value = value * 10 + static_cast<uint32_t>(*text++ - '0');
  return static_cast<int32_t>(negative ? 0u - value : value);
}

int16_t atoi16(const char* text) {
  return static_cast<int16_t>(atoi32(text));
}

char* itoa32(int32_t value, char* out) {
  std::snprintf(out, 12, "%d", static_cast<int>(value));
  return out;
}

char* itoa16(int16_t value, char* out) {
  return itoa32(value, out);
}

}  // namespace funcky
