// Password fields: the 16-byte fields of the SYSTEM block (and of the user records) hold
// a salted Argon2id hash of the password, never the password. The check ignores case,
// as the password box always has, by hashing the upper-cased entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace shell {

inline constexpr size_t kPasswordFieldSize = 16;
inline constexpr size_t kPasswordMaxLength = 15;  // the password box accepts 15 characters

// Fills `field` with a fresh salt and the hash of `password` (its first 15 characters).
// false when the hash cannot be computed (out of memory); the field is then zeroed.
[[nodiscard]] bool encodePasswordField(std::string_view password,
                                       std::span<uint8_t, kPasswordFieldSize> field);

// Whether `entry` is the password of the field, ignoring case. A field that is not a hash
// (an old file holding the text itself) is compared as text; an empty field matches
// nothing.
[[nodiscard]] bool passwordFieldMatches(std::span<const uint8_t, kPasswordFieldSize> field,
                                        std::string_view entry);

// Whether the field holds a hash (rather than old clear text or nothing).
[[nodiscard]] bool isPasswordHash(std::span<const uint8_t, kPasswordFieldSize> field);

}  // namespace shell
