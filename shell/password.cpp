// Password fields as salted Argon2id hashes that fit the old 16-byte text fields:
//   byte 0      0x01, which no typed password starts with, marks a hash
//   bytes 1-6   salt (zero-padded to the library's 16 bytes when hashing)
//   bytes 7-15  the first 9 bytes of the hash
// 72 bits of hash are what the field holds; the slow hash is what makes guessing costly.
#include "shell/password.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "win16/ansi.h"

namespace shell {
namespace {

constexpr uint8_t kHashMarker = 0x01;
constexpr size_t kSaltAt = 1;
constexpr size_t kSaltSize = 6;
constexpr size_t kHashAt = kSaltAt + kSaltSize;
constexpr size_t kHashSize = kPasswordFieldSize - kHashAt;
// The library's interactive cost in passes and a 16 MiB block: slow enough to make
// guessing expensive, quick enough for a logon.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t kMemLimit = 16u * 1024u * 1024u;

bool ready() {
  static const bool initialised = sodium_init() >= 0;
  return initialised;
}

std::string normalised(std::string_view password) {
  std::string text(password.substr(0, std::min(password.size(), kPasswordMaxLength)));
  if (auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  w16::AnsiUpper(text.data());
  return text;
}

bool hashInto(std::string_view password, const uint8_t* salt, uint8_t* out) {
  if (!ready()) return false;
  std::array<unsigned char, crypto_pwhash_SALTBYTES> fullSalt{};
  std::memcpy(fullSalt.data(), salt, kSaltSize);
  std::array<unsigned char, crypto_pwhash_BYTES_MIN> hash{};
  const std::string text = normalised(password);
  if (crypto_pwhash(hash.data(), hash.size(), text.data(), text.size(), fullSalt.data(), kOpsLimit, kMemLimit,
                    crypto_pwhash_ALG_ARGON2ID13) != 0)
    return false;
  std::memcpy(out, hash.data(), kHashSize);
  sodium_memzero(hash.data(), hash.size());
  return true;
}

}  // namespace

bool isPasswordHash(std::span<const uint8_t, kPasswordFieldSize> field) {
  return field[0] == kHashMarker;
}

bool encodePasswordField(std::string_view password, std::span<uint8_t, kPasswordFieldSize> field) {
  std::fill(field.begin(), field.end(), 0);
  if (!ready()) return false;
  uint8_t salt[kSaltSize];
  randombytes_buf(salt, sizeof salt);
  uint8_t hash[kHashSize];
  if (!hashInto(password, salt, hash)) return false;
  field[0] = kHashMarker;
  std::memcpy(field.data() + kSaltAt, salt, kSaltSize);
  std::memcpy(field.data() + kHashAt, hash, kHashSize);
  return true;
}

bool passwordFieldMatches(std::span<const uint8_t, kPasswordFieldSize> field, std::string_view entry) {
  if (field[0] == 0) return false;
  if (!isPasswordHash(field)) {
    // Old clear text: at most 15 characters and a NUL.
    const char* stored = reinterpret_cast<const char*>(field.data());
    const std::string text(stored, strnlen(stored, kPasswordFieldSize - 1));
    return normalised(text) == normalised(entry);
  }
  uint8_t hash[kHashSize];
  if (!hashInto(entry, field.data() + kSaltAt, hash)) return false;
  return sodium_memcmp(hash, field.data() + kHashAt, kHashSize) == 0;
}

}  // namespace shell
