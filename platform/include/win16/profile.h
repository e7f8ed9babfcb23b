// Profile (INI) files: CORVA.INI, WIN.INI, SYSTEM.INI and the others the system reads
// and writes. A file name without a path is taken from the Windows directory; the
// GetProfile/WriteProfile forms use WIN.INI there. Every call reads the file afresh
// (several shells share one file); writes rewrite it in place under a short lock.
#pragma once

#include "win16/types.h"

namespace w16 {

// Copies the trimmed value (or `defaultValue`, trailing blanks trimmed) into `buffer`,
// cut to size - 1 characters; returns the characters copied. With `key` null: every key
// of the section, each NUL-terminated, one more NUL at the end, cut at size - 2 (and the
// result is then size - 2).
int16_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                                int16_t size, const char* file);
// Sets a key (value null deletes it; key null deletes the section; all null flushes,
// which does nothing since nothing is cached). Other lines are kept byte for byte; a new
// key goes after the last key of its section, a new section at the end. FALSE when the
// file cannot be written or a name would break the file's lines.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file);
// The value's leading decimal digits (modulo 65536), else `defaultValue`.
UINT GetPrivateProfileInt(const char* section, const char* key, int16_t defaultValue, const char* file);

int16_t GetProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                         int16_t size);
BOOL WriteProfileString(const char* section, const char* key, const char* value);
UINT GetProfileInt(const char* section, const char* key, int16_t defaultValue);

}  // namespace w16
