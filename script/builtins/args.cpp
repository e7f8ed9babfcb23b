// The argument built-ins PCOUNT and PARAM: what the running script function was passed,
// read from the nearest call-frame marker on the value stack.
#include "script/builtins/args.h"

#include "script/builtins/support.h"
#include "script/variables.h"

namespace script {
namespace {

using namespace builtins;

// The nearest call-frame marker at or below the top of the stack, or null outside any function.
const ValueCell* nearestFrame(const Engine& engine) {
  if (!engine.stack) return nullptr;
  for (uint16_t i = engine.depth; i-- > 0;)
    if (BaseType(engine.stack[i]) == kTypeFrameMarker) return &engine.stack[i];
  return nullptr;
}

// "I": the number of arguments passed.
RoutineResult ParameterCount(BuiltinFrame& frame) {
  const ValueCell* marker = nearestFrame(frame.engine);
  return IntegerResult(marker ? marker->binding : 0);
}

// "*I": (n) a copy of argument n, NIL when there is none.
RoutineResult Parameter(BuiltinFrame& frame) {
  Engine& engine = frame.engine;
  const int32_t n = frame.args[0].integer;
  const ValueCell* marker = nearestFrame(engine);
  engine.result = NilValue();
  if (!marker || n < 1 || n > marker->binding || static_cast<uint32_t>(n) > marker->aux.number) return {};
  // Argument n lies n cells below the depth the frame was entered with.
  ValueCell* cell = &engine.stack[marker->aux.number - static_cast<uint32_t>(n)];
  ValueCell* value = FollowReferences(cell);
  if (!value) return {};
  if (BaseType(*value) == kTypeArray && cell != value) {
    engine.result = *cell;  // arrays are passed on shared, through their reference
    return {};
  }
  (void)CopyValueInto(engine, &engine.result, value);
  return {};
}

}  // namespace

const BuiltinRow kArgumentBuiltins[2] = {
    {"PCOUNT", "I", ParameterCount},
    {"PARAM", "*I", Parameter},
};

}  // namespace script
