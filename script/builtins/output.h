// The output built-ins: PRINT, PRINTLN and their aliases QQOUT and QOUT write each
// argument's text to the engine's output sink (Engine::output).
#pragma once

#include <string>
#include <string_view>

#include "script/engine.h"
#include "script/registry.h"

namespace script {

// PRINT, QQOUT, PRINTLN and QOUT ("I*"), all written to the engine's output sink.
extern const BuiltinRow kOutputBuiltins[4];

// Makes `sink` the engine's output sink and registers kOutputBuiltins. 1 when all are
// registered.
int RegisterOutputBuiltins(Engine& engine, OutputSink sink, void* context);

// The text PRINT writes for a value: NIL "(NULL)", a long in decimal, a string as it is, a
// double as in concatenation, an array "(ARRAY)", a code block "(BLOCK)", else nothing.
// References are followed to the value they end at.
[[nodiscard]] std::string PrintText(const ValueCell& value);

}  // namespace script
