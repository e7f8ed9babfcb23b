// Text routines of the function library: case, trimming, padding, search and tokens.
#include "funcky/text.h"

#include <algorithm>

namespace funcky {
namespace {

char upperByte(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}
char lowerByte(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}
bool isWordByte(char c) {
  auto u = static_cast<unsigned char>(c);
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u >= 0x80;
}
bool sameByte(char a, char b, CaseRule rule) {
  return rule == CaseRule::Exact ? a == b : upperByte(a) == upperByte(b);
}

// Start and length of the n-th token, or false.
bool locateToken(std::string_view text, std::string_view delimiters, int n, size_t& start, size_t& length) {
  if (delimiters.empty()) delimiters = " \t\r\n";
  if (n < 1) return false;
  size_t at = 0;
  for (int k = 1;; ++k) {
    at = text.find_first_not_of(delimiters, at);
    if (at == std::string_view::npos) return false;
    size_t end = text.find_first_of(delimiters, at);
    if (end == std::string_view::npos) end = text.size();
    if (k == n) {
      start = at;
      length = end - at;
      return true;
    }
    at = end;
  }
}

}  // namespace

std::string textUpper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), upperByte);
  return out;
}

std::string textLower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), lowerByte);
  return out;
}

std::string_view trimLeft(std::string_view text) {
  size_t skip = text.find_first_not_of(' ');
  return skip == std::string_view::npos ? std::string_view() : text.substr(skip);
}

std::string_view trimRight(std::string_view text) {
  size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string_view trimBoth(std::string_view text) {
  return trimRight(trimLeft(text));
}

std::string justifyLeft(std::string_view text) {
  std::string out(trimLeft(text));
  out.append(text.size() - out.size(), ' ');
  return out;
}

std::string justifyRight(std::string_view text) {
  std::string_view kept = trimRight(text);
  std::string out(text.size() - kept.size(), ' ');
  out.append(kept);
  return out;
}

std::string untrim(std::string_view text, size_t width) {
  return padRight(text, width, ' ');
}

std::string_view trimPunct(std::string_view text) {
  while (!text.empty() && !isWordByte(text.front())) text.remove_prefix(1);
  while (!text.empty() && !isWordByte(text.back())) text.remove_suffix(1);
  return text;
}

std::string padRight(std::string_view text, size_t width, char fill) {
  std::string out(text.substr(0, width));
  out.append(width - out.size(), fill);
  return out;
}

std::string padLeft(std::string_view text, size_t width, char fill) {
  std::string_view kept = text.substr(0, width);
  std::string out(width - kept.size(), fill);
  out.append(kept);
  return out;
}

std::string padCenter(std::string_view text, size_t width, char fill) {
  std::string_view kept = text.substr(0, width);
  size_t missing = width - kept.size();
  std::string out(missing / 2, fill);
  out.append(kept);
  out.append(missing - missing / 2, fill);
  return out;
}

int findText(std::string_view needle, std::string_view text, CaseRule rule) {
  if (needle.empty() || needle.size() > text.size()) return -1;
  for (size_t at = 0; at + needle.size() <= text.size(); ++at) {
    size_t k = 0;
    while (k < needle.size() && sameByte(text[at + k], needle[k], rule)) ++k;
    if (k == needle.size()) return static_cast<int>(at);
  }
  return -1;
}

int findLastByte(char c, std::string_view text, CaseRule rule) {
  for (size_t at = text.size(); at-- > 0;)
    if (sameByte(text[at], c, rule)) return static_cast<int>(at);
  return -1;
}

int findNthByte(char c, std::string_view text, int n, CaseRule rule) {
  if (n < 1) return -1;
  for (size_t at = 0; at < text.size(); ++at)
    if (sameByte(text[at], c, rule) && --n == 0) return static_cast<int>(at);
  return -1;
}

int firstDifference(std::string_view a, std::string_view b) {
  size_t common = std::min(a.size(), b.size());
  for (size_t at = 0; at < common; ++at)
    if (a[at] != b[at]) return static_cast<int>(at + 1);
  return a.size() == b.size() ? 0 : static_cast<int>(common + 1);
}

std::string_view token(std::string_view text, std::string_view delimiters, int n) {
  size_t start = 0, length = 0;
  return locateToken(text, delimiters, n, start, length) ? text.substr(start, length) : std::string_view();
}

int tokenOffset(std::string_view text, std::string_view delimiters, int n) {
  size_t start = 0, length = 0;
  return locateToken(text, delimiters, n, start, length) ? static_cast<int>(start) : -1;
}

}  // namespace funcky
