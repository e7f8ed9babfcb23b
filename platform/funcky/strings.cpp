// String and memory helpers of the function library.
#include "funcky/funcky.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace funcky {
namespace {

int upper(int c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

void copyPart(char* dest, size_t size, const char* begin, const char* end) {
  if (!dest) return;
  size_t n = static_cast<size_t>(end - begin);
  if (n >= size) n = size - 1;
  std::memcpy(dest, begin, n);
  dest[n] = '\0';
}

}  // namespace

void pathSplit(const char* path, char* drive, char* dir, char* name, char* ext) {
  const char* p = path;
  const char* driveEnd = p;
  if (p[0] && p[1] == ':') driveEnd = p + 2;
  copyPart(drive, 3, p, driveEnd);
  const char* lastSep = nullptr;
  for (const char* q = driveEnd; *q; ++q)
    if (*q == '\\' || *q == '/') lastSep = q;
  const char* nameStart = lastSep ? lastSep + 1 : driveEnd;
  copyPart(dir, 66, driveEnd, nameStart);
  const char* dot = std::strrchr(nameStart, '.');
  const char* nameEnd = dot ? dot : nameStart + std::strlen(nameStart);
  copyPart(name, 9, nameStart, nameEnd);
  copyPart(ext, 5, nameEnd, nameEnd + std::strlen(nameEnd));
}

char* pathMake(char* out, const char* drive, const char* dir, const char* name, const char* ext) {
  std::string result;
  if (drive && *drive) result += drive;
  if (dir && *dir) {
    result += dir;
    if (result.back() != '\\' && result.back() != '/') result += '\\';
  }
  if (name) result += name;
  if (ext && *ext) {
    if (*ext != '.') result += '.';
    result += ext;
  }
  if (result.size() > 127) result.resize(127);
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

int memCompare(const void* a, const void* b, size_t n) { return n ? std::memcmp(a, b, n) : 0; }
void* memCopy(void* dest, const void* src, size_t n) { return n ? std::memmove(dest, src, n) : dest; }
void* memFill(void* dest, int byte, size_t n) { return std::memset(dest, byte, n); }
const void* memFind(const void* haystack, int byte, size_t n) { return std::memchr(haystack, byte, n); }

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

char* strTrim(char* text) { return strLTrim(strRTrim(text)); }

int32_t atoi32(const char* text) {
  while (*text == ' ') ++text;
  bool negative = false;
  if (*text == '-' || *text == '+') negative = (*text++ == '-');
  uint32_t value = 0;
  while (*text >= '0' && *text <= '9') value = value * 10 + static_cast<uint32_t>(*text++ - '0');
  return static_cast<int32_t>(negative ? 0u - value : value);
}

int16_t atoi16(const char* text) { return static_cast<int16_t>(atoi32(text)); }

char* itoa32(int32_t value, char* out) {
  std::snprintf(out, 12, "%d", static_cast<int>(value));
  return out;
}

char* itoa16(int16_t value, char* out) { return itoa32(value, out); }

}  // namespace funcky
