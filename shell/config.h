// Configuration: CORVA.INI in the Windows directory, the fixed subdirectories of the base
// directory and their path builders, the data-file search, the clean-up of doubled
// backslashes and the system counter that numbers new desktops, menus and objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace shell {

inline constexpr size_t kBaseDirLength = 64;    // [CONFIG] BASEDIR
inline constexpr size_t kDirBufferSize = 74;    // what a directory builder's caller provides
inline constexpr size_t kPathBufferSize = 130;  // the longest path: 129 characters and a NUL
inline constexpr const char* kCorvaIniName = "CORVA.INI";
inline constexpr const char* kSystemFileName = "system.dat";

// Windows directory + "\CORVA.INI".
[[nodiscard]] std::string CorvaIniPath();
// The base directory named in CORVA.INI (at most 64 characters, "" when absent).
[[nodiscard]] std::string ReadBaseDir();
// Data directory + "\system.dat".
[[nodiscard]] std::string SystemFilePath();

// Each copies the base directory into `buffer` (kDirBufferSize bytes at least) and
// appends "\" and its directory name, unless SingleUserMode is set. Returns the buffer.
char* GetDataDir(char* buffer);
char* GetDataDir2(char* buffer);
char* GetImageDir(char* buffer);
char* GetScriptDir(char* buffer);
char* GetSoundDir(char* buffer);
char* GetSchUsrDir(char* buffer);
char* GetSchWsDir(char* buffer);
char* GetUsrDir(char* buffer);
char* GetWsDir(char* buffer);
char* GetMsgUsrDir(char* buffer);
char* GetMsgWsDir(char* buffer);

// Makes each subdirectory of the base directory that does not exist yet (the first
// start on a fresh base directory). 1 when all exist afterwards.
int MakeBaseDirectories();

// Each pair of adjacent backslashes becomes one, in place, left to right without
// rescanning (three become two). Returns the path.
char* FixPath(char** path);
void FixPath(std::string& path);

// The full path (at most 129 characters) of the first existing file of that name, in the
// search order of the data, script, image and sound directories, the base directory, the
// current directory, the Windows directory and the PATH. 1 found, 0 not found (or an
// empty name, or one with wildcards). `fullPath` (kPathBufferSize bytes, may be null) gets
// the path or "".
int FindDataFile(const char* name, char* fullPath);

// Adds 1 to the counter block of the system file and answers the new value, read and
// written inside one writer section of the store; 0 when the block cannot be read.
[[nodiscard]] uint32_t GetSysDataCounter();

}  // namespace shell
