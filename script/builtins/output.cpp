// PRINT / PRINTLN: each argument's text to the engine's output sink, then "\r\n" for
// PRINTLN.
#include "script/builtins/output.h"

#include "script/registry.h"
#include "script/vm/operators.h"

namespace script {
namespace {

// Writes every argument; the length of the last piece.
int32_t printArguments(BuiltinFrame& frame) {
  const auto count = static_cast<uint16_t>(frame.args[0].integer);
  int32_t last = 0;
  for (uint16_t k = 1; k <= count; ++k) {
    const std::string text = PrintText(*GetArgument(frame.engine, k));
    WriteOutput(frame.engine, text);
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
  WriteOutput(frame.engine, "\r\n");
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

const BuiltinRow kOutputBuiltins[] = {
    {"PRINT", "I*", print},
    {"QQOUT", "I*", print},
    {"PRINTLN", "I*", println},
    {"QOUT", "I*", println},
};

int RegisterOutputBuiltins(Engine& engine, OutputSink sink, void* context) {
  engine.output = sink;
  engine.outputContext = context;
  return RegisterBuiltinTable(engine, kOutputBuiltins);
}

}  // namespace script
