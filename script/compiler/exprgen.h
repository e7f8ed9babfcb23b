// The ExprCode generator: a parsed postfix node list to a complete ExprCode block.
#pragma once

#include <string>
#include <vector>

#include "script/compiler/exprnodes.h"

namespace script {

// Generates a full ExprCode block from `nodes`; `initialNames` are the first locals
// (the reversed parameters of a code block).
[[nodiscard]] ScriptError GenerateExprCode(const ExprContext& context, NodeList& nodes,
                                           const std::vector<std::string>& initialNames,
                                           std::vector<std::byte>& block);

}  // namespace script
