// Text help files: a line "@KEY;OTHER KEY;#12" starts a topic, named by its first keyword,
// found by any of its keywords (ignoring case) and by its context number (#12); the lines up
// to the next "@" line are its text (CR LF or LF lines). Text before the first "@" is ignored.
#pragma once

#include <string>
#include <vector>

namespace kernel {

struct Topic {
  std::vector<std::string> keys;
  long context = -1;
  std::string text;
};

std::vector<Topic> parseHelpTopics(const std::string& file);

}  // namespace kernel
