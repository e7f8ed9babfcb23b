// The statement compiler: turns a whole QSC source text into script units (procedures,
// functions and the implicit top-level unit) with line markers, and reports compile errors
// by code and line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "script/engine.h"

namespace script {

// Flag of CompileScript: write a line marker before every statement.
inline constexpr uint16_t kCompileLineMarkers = 8;

// Limits of one compilation.
inline constexpr int kMaxControlEntries = 20;  // the unit entry included
inline constexpr int kMaxLabels = 32;

// Compiles `text` (modified in place: comments and joined line ends become blanks). Top-level
// statements form the unit `unitName`; a null unit name compiles a library, where they are
// error 19. Units are defined with `moduleName` (kept, not copied: it must outlive them) and
// owned by `owner`. 1 on success; -1 with the error code and line set on the first error
// (units completed before it stay defined).
[[nodiscard]] int CompileScript(Engine& engine, const char* moduleName, char* text, const char* unitName,
                                uint16_t flags, bool privateByDefault, uint32_t owner);
// The same for a text of `length` bytes (text[length] must be NUL): a NUL byte before the end
// (and before any Ctrl-Z) is error 39 on the line it stands on.
[[nodiscard]] int CompileScript(Engine& engine, const char* moduleName, char* text, size_t length,
                                const char* unitName, uint16_t flags, bool privateByDefault, uint32_t owner);

// "(line) error Ecode: text." for the engine's current error.
[[nodiscard]] std::string FormatScriptError(uint16_t line, uint16_t code);

}  // namespace script
