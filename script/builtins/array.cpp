// The array built-ins: AMAXI and AMINI give the highest and lowest index of an array.
#include "script/builtins/array.h"

#include "script/engine.h"
#include "script/variables.h"

namespace script {
namespace {

RoutineResult arrayBound(BuiltinFrame& frame, bool last) {
  Engine& engine = frame.engine;
  ValueCell* argument = GetArgument(engine, 1);
  if (BaseType(*argument) != kTypeArray) {
    engine.result = NilValue();
    return {};
  }
  int32_t index = 0;
  if (ValueCell* node = argument->payload.cell) {
    if (last)
      while (node->aux.cell) node = node->aux.cell;
    index = node->length;  // the index as an unsigned 16-bit number
  }
  engine.result = LongValue(index);
  return {};
}

RoutineResult AMAXI(BuiltinFrame& frame) {
  return arrayBound(frame, true);
}
RoutineResult AMINI(BuiltinFrame& frame) {
  return arrayBound(frame, false);
}

}  // namespace

const BuiltinRow kArrayBuiltins[2] = {
    {"AMAXI", "*V", AMAXI},
    {"AMINI", "*V", AMINI},
};

int RegisterArrayBuiltins(Engine& engine) {
  return RegisterBuiltinTable(engine, kArrayBuiltins);
}

}  // namespace script
