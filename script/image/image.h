// Compiled script images (.QSX): a module compiled once and packed into one block of bytes
// with its units' code and the name of every symbol slot the code refers to; loading binds
// each name to a slot of the loading task again and rewrites the slot numbers in the code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "script/engine.h"

namespace script {

// Compiles `text` (modified in place) as unit MAIN of module `moduleName` under the fresh
// compile owner `owner` and packs every unit of that owner, and every symbol their code
// names, into an image. The owner's symbols are released again. Empty with the script error
// set on a compile error, or with error 1 and `problem` filled when the image would not fit
// its 16-bit fields.
[[nodiscard]] std::vector<std::byte> BuildCompiledImage(Engine& engine, const char* moduleName, char* text,
                                                        uint32_t owner, std::string* problem = nullptr);

// Checks an image from outside: header, every entry, name, local-name block and ProcCode in
// bounds and consistent, every symbol reference naming an entry. True, or false with the
// reason in `problem`.
[[nodiscard]] bool CheckCompiledImage(std::span<const std::byte> image, std::string* problem = nullptr);

// Loads the image as units of `owner` named `moduleName` (kept, not copied) and runs its MAIN
// with `owner` as the running owner: 1 completed (also when there is no MAIN), 0 with the
// error set. An owner other than the running task's (a fresh one for a load in task 0, whose
// units would otherwise be global) has its units and STATICs released after the run. A damaged image is
// refused with error 40 before anything is defined; lack of memory while loading stops with nothing run and
// result 1, as the stored format's users expect. The image stays the caller's.
int LoadCompiledImage(Engine& engine, std::span<const std::byte> image, const char* moduleName,
                      uint32_t owner, std::string* problem = nullptr);

}  // namespace script
