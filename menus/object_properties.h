// The Object Properties dialog, opened from an object's popup and by OBJPROPERTIES.
#pragma once

#include <string_view>

#include "win16/types.h"

namespace corvane::menus {

// Runs Object Properties modally on object `id` (empty: a new object); 1 when it ended
// with OK. Until the dialog exists it opens nothing and answers 0, as a cancelled dialog.
int OpenObjectProperties(w16::HWND parent, std::string_view id);

}  // namespace corvane::menus
