// The function library's drive, directory and file tests over the DOS layer: drive
// numbers (0 = A) and drive specifications, drive facts and space, directory services,
// file tests, and line-wise reading and positioning of open files. Failures come back
// through the results (0, -1, ""), with the DOS error in lastDosError().
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace funcky {

// The drive of a specification: its first character as a letter ("D:", "d", "D:\X"),
// or -1 for one that does not start with a letter. The empty text is the current drive.
int driveOfSpec(std::string_view spec);

int driveCount();                    // mapped drives
std::string driveLetters();          // the letters of the mapped drives, in order ("ACT")
int driveValid(int drive);           // 1 when mapped
int driveIsFloppy(int drive);        // 1 for a mapped diskette drive
int driveStatus(int drive);          // 0 ready, 15 not mapped, 21 no media
int bootDriveNumber();               // the boot drive (0 = A)
int dosBuffers();                    // the BUFFERS= count DOS reports
int64_t driveTotalBytes(int drive);  // sectors/cluster x bytes/sector x clusters; -1 failed
int64_t driveFreeBytes(int drive);   // the same with the available clusters; -1 failed
// "X:\DIR" of a drive into a text; "" (and the error) when the drive is not valid.
std::string driveDirectory(int drive);

int dirMake(const char* path);                    // 1 ok, 0 failed
int dirRemove(const char* path);                  // 1 ok, 0 failed
int dirRename(const char* from, const char* to);  // 1 ok, 0 failed
int dirExists(const char* path);                  // 1 when the path names a directory
int fileErase(const char* path);                  // 1 ok, 0 failed
// 1 when a file matching `pattern` (wildcards allowed) with at most the extra attributes
// (hidden 2, system 4, directory 0x10) exists; the running search of the caller is kept.
int fileExists(const char* pattern, int attributes);

int fileAtEnd(int handle);     // 1 when the position is at or past the end (also on error)
int32_t fileTell(int handle);  // position, -1 on error

// Lines end with LF (a CR before it is dropped). Longer lines come in pieces of the line
// length; nothing is skipped.
constexpr int kLineLength = 255;
// The next line (without its end) into `line`; false at the end of the file or on error.
bool fileReadLine(int handle, std::string& line);
// Positions the file at the start of a line: origin 0 line n (1 = the first) of the file;
// 1 n lines after the current one; 2 line n counted from the end (1 = the last). 1 when the
// line exists; 0 (position at the end, or unchanged after an error) when it does not.
int fileSeekLine(int handle, int32_t n, int origin);

}  // namespace funcky
