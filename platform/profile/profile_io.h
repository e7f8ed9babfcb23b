// File access of the profile functions: DOS path to host file through the DOS layer,
// whole-file reads under a shared lock and in-place rewrites under an exclusive lock,
// both on a gate byte far above any DOS offset so no DOS lock can meet it.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace profile {

constexpr long long kGateOffset = 1LL << 39;
constexpr int kGateWaitMs = 5000;  // a hung holder cannot stall a profile call longer

// The DOS path of a profile file: names without a path are taken from the Windows directory.
std::string profilePath(const char* file);

// The file's bytes, or nullopt when it does not exist or cannot be read.
std::optional<std::string> readProfileFile(const std::string& dosPath);

// Reads the file (empty when absent) under the exclusive gate, asks `edit` for the new
// text (nullopt: leave the file as it is) and rewrites the file in place. A file is
// created only when `edit` gives text for it. False when the file could not be written.
bool editProfileFile(const std::string& dosPath,
                     const std::function<std::optional<std::string>(const std::string& text)>& edit);

}  // namespace profile
