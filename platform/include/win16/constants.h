// The surface's numeric constants as constexpr values in namespace w16, expanded from
// the one table in constants.def (which the resource compiler reads as well).
#pragma once

#include "win16/types.h"

namespace w16 {

#define W16_CONST(type, name, value) inline constexpr type name = static_cast<type>(value);
#include "win16/constants.def"
#undef W16_CONST

}  // namespace w16
