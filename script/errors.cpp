// The table of script error texts. The spellings are the system's own and are kept.
#include "script/errors.h"

#include <array>

namespace script {
namespace {

struct ErrorText {
  uint16_t code;
  const char* text;
};

constexpr std::array kErrorTexts = {
    ErrorText{1, "Out of memory"},
    ErrorText{130, "Missing '('"},
    ErrorText{3, "To many nested control statements"},
    ErrorText{132, "Missing ')'"},
    ErrorText{5, "Extra text on line"},
    ErrorText{134, "Missing matching IF statement"},
    ErrorText{7, "Missing ';' in FOR statement"},
    ErrorText{8, "No coresponding SWITCH statement"},
    ErrorText{9, "No coresponding control structure"},
    ErrorText{10, "Switch must have at leas one CASE/DEFAULT statement"},
    ErrorText{11, "Error in nesting control structures"},
    ErrorText{12, "Illegal label"},
    ErrorText{13, "Duplicate label"},
    ErrorText{14, "To many labels"},
    ErrorText{15, "Label not found"},
    ErrorText{16, "Procedures can not return values"},
    ErrorText{17, "Unsuported feature"},
    ErrorText{18, "Illegal Function/Procedure name"},
    ErrorText{19, "Direct statements not allow in libraries"},
    ErrorText{20, "Missing END statement"},
    ErrorText{21, "Duplicate Procedure/Function"},
    ErrorText{22, "To many Procedures/Functions"},
    ErrorText{23, "To many global/static variables"},
    ErrorText{24, "Illegal string expansion"},
    ErrorText{25, "Attept to assign an array element to a non-array"},
    ErrorText{26, "Attempting to expand an array through a non-array element"},
    ErrorText{27, "Attempting to access an array element in a non-array"},
    ErrorText{156, "Error in enumeration of array"},
    ErrorText{29, "Attempting to assign a variable as an array constant element"},
    ErrorText{30, "Unbalanced perentheses"},
    ErrorText{159, "Missing ']' in statement"},
    ErrorText{32, "Invalid operator in expression"},
    ErrorText{33, "Invalid operation for data type"},
    ErrorText{34, "Invalid array indice"},
    ErrorText{35, "Divide by zero"},
    ErrorText{36, "Illegal operand"},
    ErrorText{37, "Variable not found"},
    ErrorText{38, "Illegal assignment"},
    ErrorText{39, "Illegal expression"},
    ErrorText{40, "Internal error"},
    ErrorText{41, "Missing parameter"},
    ErrorText{42, "Invalid parameter"},
    ErrorText{43, "Unknown Procedure/Function"},
    ErrorText{44, "Invalid alias specifier"},
    ErrorText{45, "Invalid field specifier"},
    ErrorText{46, "Field does not exist in specified database"},
    ErrorText{47, "Alias does not exist"},
    ErrorText{49, "Unterminated string constant"},
    ErrorText{50, "Function/Procedure nesting not allowed"},
    ErrorText{51, "Too many tasks running at once"},
    ErrorText{52, "Duplicate procedure/function name"},
    ErrorText{53, "Illegal identifier"},
    ErrorText{54, "Attempting to redefine an identifier"},
    ErrorText{55, "Declaration statements must come before executable statements"},
    ErrorText{56, "Illegal parameter decleration in code block"},
    ErrorText{57, "Attempting to reference a non-variable"},
    ErrorText{58, "Attempting an invalid indirect function call"},
    ErrorText{59, "Message recipient is not an object"},
    ErrorText{60, "Invalid message sent to object"},
    ErrorText{61, "Internal error: to many grips"},
    ErrorText{62, "Internal error: attempting to free bad grip"},
    ErrorText{63, "Attempting to create a circular refference"},
    ErrorText{64, "Expression does not evaluate to a function or code block"},
    ErrorText{65, "Missing identifier in declaration"},
    ErrorText{66, "Static declarations must come before executable code"},
    ErrorText{195, "Missing symbol in expression"},
    ErrorText{196, "Missing comman in IF/IIF inline expression"},
};

}  // namespace

const char* ScriptErrorText(uint16_t code) {
  for (const ErrorText& entry : kErrorTexts)
    if (entry.code == code) return entry.text;
  return "Unknown error";
}

}  // namespace script
