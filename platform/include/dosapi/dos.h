// The DOS view of the machine: drive letters mapped to host directories, DOS paths,
// per-context current drive and directory, share modes, byte-range locks, DOS errors.
#pragma once

#include <string>

namespace dos {

enum class DriveType { Floppy, Hard, Network, CdRom, Ram, Subst };

// Maps a drive letter (A-Z, any case) to a host directory, replacing an earlier mapping.
// The host configuration loader and the tests use it.
void mapDrive(char letter, const std::string& hostDirectory, DriveType type = DriveType::Hard);
void unmapDrive(char letter);

}  // namespace dos
