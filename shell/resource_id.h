// The shape of a resource identifier as the system makes it: a kind letter, a scope digit
// ('1' shared, '2' public, '3' private) and the decimal counter value. Identifiers that go
// into broadcast lines or generated script lines are checked against it first.
#pragma once

#include <string_view>

namespace shell {

// `id` is a kind letter from `kinds` (upper case), a scope digit 1-3 and at least one
// further decimal digit, and fits the 16-byte ID fields.
[[nodiscard]] inline bool IsResourceId(std::string_view id, std::string_view kinds) {
  if (id.size() < 3 || id.size() > 15) return false;
  if (kinds.find(id[0]) == std::string_view::npos) return false;
  if (id[1] < '1' || id[1] > '3') return false;
  for (char c : id.substr(2))
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace shell
