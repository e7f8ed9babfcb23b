// Trace topics parsed once from CORVANE_TRACE, and the sink the trace lines go to.
#include "base/trace.h"

#include <cstdio>
#include <cstdlib>
#include <set>

namespace base {
namespace {

std::string folded(std::string_view text) {
  std::string out;
  for (char c : text) out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c;
  return out;
}

std::set<std::string> parseTopics(std::string_view list) {
  std::set<std::string> topics;
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) comma = list.size();
    std::string_view item = list.substr(start, comma - start);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    if (!item.empty()) topics.insert(folded(item));
    start = comma + 1;
  }
  return topics;
}

struct TraceState {
  std::set<std::string> topics;
  TraceSink sink;
  TraceState() {
    if (const char* env = std::getenv("CORVANE_TRACE")) topics = parseTopics(env);
  }
};

TraceState& state() {
  static TraceState s;
  return s;
}

}  // namespace

bool traceEnabled(std::string_view topic) {
  const auto& topics = state().topics;
  return !topics.empty() && topics.count(folded(topic)) != 0;
}

void trace(std::string_view topic, std::string_view text) {
  if (!traceEnabled(topic)) return;
  TraceState& s = state();
  if (s.sink) {
    s.sink(topic, text);
    return;
  }
  std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(topic.size()), topic.data(),
               static_cast<int>(text.size()), text.data());
}

void setTraceSink(TraceSink sink) {
  state().sink = std::move(sink);
}
void setTraceTopics(std::string_view topics) {
  state().topics = parseTopics(topics);
}

}  // namespace base
