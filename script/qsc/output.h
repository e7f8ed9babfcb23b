// The output built-ins of the command-line runner: PRINT, PRINTLN and their aliases QQOUT
// and QOUT write each argument's text, byte for byte as a task's text window would receive
// it, to a sink (standard output for `qsc`, a string in tests).
#pragma once

#include <string>
#include <string_view>

#include "script/engine.h"

namespace script {

// Receives every piece of text written.
using OutputSink = void (*)(void* context, std::string_view text);

// Registers PRINT, QQOUT, PRINTLN and QOUT ("I*") writing to `sink`. 1 when all four are
// registered. The sink is program-wide (the last registration wins).
int RegisterOutputBuiltins(Engine& engine, OutputSink sink, void* context);

// The text PRINT writes for a value: NIL "(NULL)", a long in decimal, a string as it is, a
// double as in concatenation, an array "(ARRAY)", a code block "(BLOCK)", else nothing.
// References are followed to the value they end at.
[[nodiscard]] std::string PrintText(const ValueCell& value);

}  // namespace script
