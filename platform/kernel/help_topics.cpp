// The text help file reader (see help_topics.h).
#include "platform/kernel/help_topics.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

namespace kernel {

namespace {

std::string trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

std::vector<Topic> parseHelpTopics(const std::string& file) {
  std::vector<Topic> topics;
  size_t pos = 0;
  while (pos < file.size()) {
    size_t end = file.find('\n', pos);
    if (end == std::string::npos) end = file.size();
    std::string_view line(file.data() + pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = end + 1;
    if (!line.empty() && line.front() == '@') {
      Topic t;
      std::string_view rest = line.substr(1);
      while (!rest.empty()) {
        size_t semi = rest.find(';');
        std::string key = trim(rest.substr(0, semi));
        rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
        if (key.size() > 1 && key.front() == '#')
          t.context = std::strtol(key.c_str() + 1, nullptr, 10);
        else if (!key.empty())
          t.keys.push_back(key);
      }
      topics.push_back(std::move(t));
    } else if (!topics.empty()) {
      topics.back().text.append(line).append("\r\n");
    }
  }
  return topics;
}

}  // namespace kernel
