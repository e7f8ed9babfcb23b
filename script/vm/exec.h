// The statement executor: calling a script unit with its arguments on the value stack and
// running its ProcCode, statement by statement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "script/engine.h"

namespace script {

struct FunctionRecord;  // units.h
struct DecodedUnit;     // decoded.h

// Calls unit `slot` with `argumentCount` arguments on the stack (argument 1 on top, NIL
// pushed for missing parameters). 1 with the result in engine.result, or 0 with the error
// set. The stack top is the same on return as on entry.
[[nodiscard]] int CallScriptFunction(Engine& engine, uint16_t slot, uint16_t argumentCount);
// CallScriptFunction once the slot is known to hold `record`, a unit whose owner is
// `unitOwner` that the running code may call: the same frame, run and result.
[[nodiscard]] int CallScriptUnit(Engine& engine, uint16_t slot, uint32_t unitOwner, FunctionRecord& record,
                                 uint16_t argumentCount);
// CallScriptUnit for a unit whose decoded form is `unit` (DecodedUnitOf) when that has no
// SWITCH and the reference path is off: the same frame, run and result.
[[nodiscard]] int CallDecodedUnit(Engine& engine, uint16_t slot, uint32_t unitOwner, FunctionRecord& record,
                                  const DecodedUnit& unit, uint16_t argumentCount);
// Runs a unit's statements on a frame already built. 1 after a RETURN, 0 on error or when
// the task is ending.
[[nodiscard]] int RunStatements(Engine& engine, const char* moduleName, uint16_t slot, std::byte* procCode,
                                const std::byte* localNames, uint16_t frameBase);

// Whether a CASE value matches the switch value (same type; equal integers, doubles or bytes).
[[nodiscard]] bool CaseMatches(const ValueCell& caseValue, const ValueCell& switchValue);

}  // namespace script
