// The system file's own blocks at start-up: the SYSTEM settings (read, or created with
// their defaults), the identifier counter (created from CORVA.INI's SERVERBASEADDRESS)
// and the first-run SETUPDATA block.
#pragma once

#include <string>

#include "shell/globals.h"

namespace shell {

// The SYSTEM block of a new system file. `green` is the display's green (the private
// resources' list colour); `defaultPassword` goes (hashed) into the four password slots.
[[nodiscard]] SystemParams DefaultSystemParams(uint32_t green, const std::string& defaultPassword);

// The built-in default password: CORVA.INI [CONFIG] DEFAULTPASSWORD, else the string
// table's (the old built-in value).
[[nodiscard]] std::string DefaultPassword();

// Opens the system file (creating it with 150 slots when missing, which sets firstRun),
// reads or creates SYSTEM and _syscfg, and fills globals().system, the SYSTEM pens and
// brushes and the drop buffer. 1 on success, 0 on failure (reported).
int GetStartupParams();

// Flag 1: a zero-filled SETUPDATA in globals().setupData; 0: frees it. 0.
int AllocSetupData(int flag);

// Writes globals().system back as the SYSTEM block (flag 2). 1 written.
int WriteSystemBlock();

}  // namespace shell
