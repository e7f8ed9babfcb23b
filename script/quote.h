// Turning outside text (file names, descriptions, user input) into QSC source that reads
// back as exactly that text, so a generated script line never changes meaning with what
// the text holds.
#pragma once

#include <string>
#include <string_view>

namespace script {

// A QSC string expression whose value is `text`: one single-quoted literal with its
// quotes and backslashes escaped, and each control character (CR, LF, tab, DEL, ...)
// joined in as chr(n), which a literal cannot hold. "" gives ''.
[[nodiscard]] std::string QuoteQscString(std::string_view text);

}  // namespace script
