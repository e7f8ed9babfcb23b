// The program's instance with its compiled resources (string table, dialog templates,
// bitmaps) bound to it.
#pragma once

#include "win16/types.h"

namespace shell {

// The instance bound to the shell's resource bundle (made once); 0 when it cannot be bound.
w16::HINSTANCE ShellInstance();

}  // namespace shell
