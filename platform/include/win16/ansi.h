// Character-set services of the windowing surface: case mapping of "ANSI" (CP1252)
// text and conversion between ANSI and the DOS "OEM" code page (CP437).
#pragma once

#include "win16/types.h"

namespace w16 {

// Upper-/lower-cases the NUL-terminated CP1252 string in place; returns it (null stays null).
char* AnsiUpper(char* text);
char* AnsiLower(char* text);
// Converts a NUL-terminated string; source and destination may be the same buffer.
// Characters the target lacks become a best-fit letter or '?'. TRUE unless an argument is null.
BOOL AnsiToOem(const char* ansi, char* oem);
BOOL OemToAnsi(const char* oem, char* ansi);

}  // namespace w16
