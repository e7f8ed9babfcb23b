// Date and time built-ins over Julian day numbers: today, the time of day, weekdays, names,
// the parts of a date, and the MM/DD/YY and YYYYMMDD texts.
#pragma once

#include "script/registry.h"

namespace script {

extern const BuiltinRow kDateBuiltins[15];

}  // namespace script
