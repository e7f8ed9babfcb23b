// Text help files from arbitrary bytes: never a crash, and every topic found has come from an
// "@" line of the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/kernel/help_topics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<kernel::Topic> topics = kernel::parseHelpTopics(text);
  size_t ats = 0;
  for (size_t i = 0; i < size; ++i)
    if (data[i] == '@' && (i == 0 || data[i - 1] == '\n')) ++ats;
  if (topics.size() != ats) std::abort();
  return 0;
}
