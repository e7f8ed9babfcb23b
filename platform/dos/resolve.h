// Interim path resolution used by the file services until the full DOS layer lands:
// "X:\DIR\NAME" (or "X:/dir/name") through the drive map to a host path.
#pragma once

#include <string>

namespace dos {

// Resolves a DOS path to a host path. Returns 0, or the DOS error (2, 3, 15).
int resolveHostPath(const char* dosPath, std::string& hostPath);

}  // namespace dos
