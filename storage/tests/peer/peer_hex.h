// Hex-encoded field values of the peer programs: the checkers pass bytes on the command
// line or in a file as hex, so that any byte (NUL, non-ASCII) gets through.
#pragma once

#include <string>

inline std::string fromHex(const std::string& hex) {
  std::string out;
  for (size_t at = 0; at + 1 < hex.size(); at += 2)
    out += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
  return out;
}
