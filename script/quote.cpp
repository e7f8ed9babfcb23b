// QSC string expressions from arbitrary text: the tokenizer reads \\, \' and \" inside a
// literal as the escaped character, and a line end inside one would end the statement,
// so control characters go outside the quotes as chr(n) pieces joined with +.
#include "script/quote.h"

namespace script {

std::string QuoteQscString(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  bool open = false;  // inside a literal
  auto join = [&out]() {
    if (!out.empty()) out += '+';
  };
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      if (open) out += '\'';
      open = false;
      join();
      out += "chr(" + std::to_string(byte) + ")";
      continue;
    }
    if (!open) {
      join();
      out += '\'';
      open = true;
    }
    if (c == '\'' || c == '\\' || c == '"') out += '\\';
    out += c;
  }
  if (open) out += '\'';
  if (out.empty()) out = "''";
  return out;
}

}  // namespace script
