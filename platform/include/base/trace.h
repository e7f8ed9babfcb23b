// The trace switch: CORVANE_TRACE=msg,dos,gdi,... names the topics the layer traces.
// The variable is read once, on first use; lines go to a sink (stderr by default).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace base {

bool traceEnabled(std::string_view topic);  // topic named in CORVANE_TRACE (case ignored)
// Writes "[topic] text" to the sink when the topic is enabled.
void trace(std::string_view topic, std::string_view text);

using TraceSink = std::function<void(std::string_view topic, std::string_view text)>;
void setTraceSink(TraceSink sink);  // empty restores stderr
// Replaces the topic list (a comma-separated list as in CORVANE_TRACE); for tests.
void setTraceTopics(std::string_view topics);

}  // namespace base
