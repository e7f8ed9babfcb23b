// The shell frame's own script built-ins: MSGDLG, MSGPOPUP, MSGDELAY, MSGPOST, HELP and
// SELECTCOLOR, registered from one table.
#pragma once

#include <span>

#include "script/registry.h"

namespace shell {

[[nodiscard]] std::span<const script::BuiltinRow> FrameBuiltinTable();
// 1 when every row was registered.
int RegisterFrameBuiltins(script::Engine& engine);

}  // namespace shell
