// Type inspection and conversion built-ins: TYPE, EMPTY, LEN, VAL, STR and DESCEND.
#include "script/builtins/types.h"

#include <cstdlib>
#include <string>

#include "funcky/funcky.h"
#include "script/builtins/output.h"
#include "script/builtins/support.h"
#include "script/variables.h"

namespace script {
namespace {

using namespace builtins;

// The letter TYPE answers for each value type (types without a letter of their own: "E").
const char* typeLetter(uint8_t type) {
  switch (type) {
    case kTypeNil:
      return "U";
    case kTypeLong:
    case kTypeDouble:
      return "N";
    case kTypeString:
      return "C";
    case kTypeLocalRef:
      return "S";
    case kTypeArray:
      return "A";
    case kTypeCodeBlock:
      return "B";
    case kTypeReference:
      return "R";
    default:
      return "E";
  }
}

// "*V": a one-character string (a constant of the program, so nothing is allocated).
RoutineResult TypeOf(BuiltinFrame& frame) {
  frame.engine.result = ConstStringValue(typeLetter(BaseType(*GetArgument(frame.engine, 1))));
  return {};
}

// "IV": 1 for NIL, 0, 0.0, a blank or empty string and every type that is not a number or
// a string.
RoutineResult IsEmpty(BuiltinFrame& frame) {
  const ValueCell& v = *GetArgument(frame.engine, 1);
  switch (BaseType(v)) {
    case kTypeLong:
      return IntegerResult(v.payload.integer == 0);
    case kTypeDouble:
      return IntegerResult(v.payload.real == 0);
    case kTypeString:
      return IntegerResult(CellText(v).find_first_not_of(' ') == std::string_view::npos);
    default:
      return IntegerResult(1);
  }
}

// "UV": bytes of a number, a string's length, an array's highest index.
RoutineResult LengthOf(BuiltinFrame& frame) {
  const ValueCell& v = *GetArgument(frame.engine, 1);
  switch (BaseType(v)) {
    case kTypeLong:
      return IntegerResult(4);
    case kTypeDouble:
      return IntegerResult(8);
    case kTypeString:
      return IntegerResult(v.length);
    case kTypeArray: {
      int32_t last = 0;
      for (const ValueCell* node = v.payload.cell; node; node = node->aux.cell)
        last = static_cast<int16_t>(node->length);
      return IntegerResult(last);
    }
    default:
      return IntegerResult(0);
  }
}

// "*C": a double when the text holds a point, else a long.
RoutineResult ValueOfText(BuiltinFrame& frame) {
  const std::string text(ArgText(frame.args[0]));
  if (text.find('.') != std::string::npos) {
    const char* start = text.c_str();
    while (*start == ' ') ++start;
    frame.engine.result = DoubleValue(std::strtod(start, nullptr));
  } else {
    frame.engine.result = LongValue(funcky::atoi32(text.c_str()));
  }
  return {};
}

// "CV": the text PRINT writes.
RoutineResult TextOfValue(BuiltinFrame& frame) {
  return TextResult(PrintText(*GetArgument(frame.engine, 1)));
}

// "*V": the value that sorts the other way round.
RoutineResult Descend(BuiltinFrame& frame) {
  Engine& engine = frame.engine;
  const ValueCell& v = *GetArgument(engine, 1);
  switch (BaseType(v)) {
    case kTypeLong:
      engine.result = LongValue(static_cast<int32_t>(0u - static_cast<uint32_t>(v.payload.integer)));
      break;
    case kTypeDouble:
      engine.result = DoubleValue(-v.payload.real);
      break;
    case kTypeString: {
      std::string text(CellText(v));
      for (char& c : text) c = static_cast<char>(-static_cast<unsigned char>(c));
      (void)SetStringResult(engine, std::move(text));
      break;
    }
    default:
      engine.result = NilValue();
      break;
  }
  return {};
}

}  // namespace

const BuiltinRow kTypeBuiltins[6] = {
    {"TYPE", "*V", TypeOf},     {"EMPTY", "IV", IsEmpty},   {"LEN", "UV", LengthOf},
    {"VAL", "*C", ValueOfText}, {"STR", "CV", TextOfValue}, {"DESCEND", "*V", Descend},
};

}  // namespace script
