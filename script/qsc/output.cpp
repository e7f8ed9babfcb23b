// PRINT / PRINTLN for the command-line runner: each argument's text to the sink, then
// "\r\n" for PRINTLN.
#include "script/qsc/output.h"

#include <cstdio>

#include "script/registry.h"
#include "script/vm.h"

namespace script {
namespace {

OutputSink gSink = nullptr;
void* gContext = nullptr;

void emit(std::string_view text) {
  if (gSink != nullptr) gSink(gContext, text);
}

// Writes every argument; the length of the last piece.
int32_t printArguments(BuiltinFrame& frame) {
  const auto count = static_cast<uint16_t>(frame.args[0].integer);
  int32_t last = 0;
  for (uint16_t k = 1; k <= count; ++k) {
    const std::string text = PrintText(*GetArgument(frame.engine, k));
    emit(text);
    last = static_cast<int32_t>(text.size());
  }
  return last;
}

RoutineResult print(BuiltinFrame& frame) {
  RoutineResult r;
  r.integer = printArguments(frame);
  return r;
}

RoutineResult println(BuiltinFrame& frame) {
  RoutineResult r;
  r.integer = printArguments(frame) + 2;
  emit("\r\n");
  return r;
}

}  // namespace

std::string PrintText(const ValueCell& cell) {
  // A result holds an array (and a value passed with `@`) through a reference.
  const ValueCell* followed = FollowReferences(const_cast<ValueCell*>(&cell));
  const ValueCell& value = followed != nullptr ? *followed : cell;
  switch (BaseType(value)) {
    case kTypeNil:
      return "(NULL)";
    case kTypeLong:
      return std::to_string(value.payload.integer);
    case kTypeString:
      return value.payload.text != nullptr ? std::string(value.payload.text, value.length) : std::string();
    case kTypeDouble: {
      char text[64];
      const size_t n = DoubleToText(value.payload.real, text, sizeof text);
      return std::string(text, n < sizeof text ? n : sizeof text - 1);
    }
    case kTypeArray:
      return "(ARRAY)";
    case kTypeCodeBlock:
      return "(BLOCK)";
    default:
      return {};
  }
}

int RegisterOutputBuiltins(Engine& engine, OutputSink sink, void* context) {
  gSink = sink;
  gContext = context;
  int ok = 1;
  ok &= RegisterBuiltin(engine, print, "PRINT", "I*");
  ok &= RegisterBuiltin(engine, print, "QQOUT", "I*");
  ok &= RegisterBuiltin(engine, println, "PRINTLN", "I*");
  ok &= RegisterBuiltin(engine, println, "QOUT", "I*");
  return ok;
}

}  // namespace script
