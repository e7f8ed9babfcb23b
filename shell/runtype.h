// Running a command line by the type of the file its first word names: programs, PIFs and
// batch files through WinExec, QSC sources and compiled QSX images as script tasks, WAV
// sounds through sndPlaySound, any other document through the associations of WIN.INI
// [Extensions]. Behind the CORVRUN built-in, the Run dialog, file opening and the add-ins.
#pragma once

#include <cstdint>
#include <span>

#include "script/engine.h"
#include "script/registry.h"

namespace shell {

// The longest command line, and the longest command built from it.
inline constexpr size_t kRunCommandLimit = 255;
// Script files are read whole: a source of at most 65,534 bytes, an image of 65,535.
inline constexpr uint32_t kRunSourceLimit = 65534;
inline constexpr uint32_t kRunImageLimit = 65535;

// Runs `commandLine` (at most 255 characters) in `workingDirectory` (may be empty or null:
// the program's own directory). Answers, by type: a program or an association, the first
// top-level window of the instance started (0 when nothing started or it has no window);
// a script source, 1 when its task was created; a compiled image, the task's id (low 16
// bits, never 0) when created; a sound, sndPlaySound's answer; 0 when nothing ran. A
// document without an association asks for one (and writes it to WIN.INI) but runs
// nothing. The caller's current drive and directories are as they were on return.
uint16_t RunByFileType(script::Engine& engine, const char* commandLine, const char* workingDirectory);

// CORVRUN("I*"): no argument runs "dosprmpt.pif"; (command [, working directory]) runs the
// command; a first argument that is not a string, or more than two, runs nothing (0).
[[nodiscard]] std::span<const script::BuiltinRow> RunBuiltinTable();
// 1 when every row was registered.
int RegisterRunBuiltins(script::Engine& engine);

}  // namespace shell
