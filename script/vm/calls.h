// Calls, decided in one place: what a call op or a built-in names (a script unit, a
// built-in, a code block) is looked up here and handed to the executor, the registry or
// the VM's code-block runner. Inline: every script call passes through here.
#pragma once

#include <cstdint>

#include "script/engine.h"
#include "script/registry.h"
#include "script/value.h"
#include "script/vm/exec.h"
#include "script/vm/vm.h"

namespace script {

// Calls the symbol of `slot` with the top `argumentCount` stack cells as arguments
// (argument 1 on top): script units through CallScriptFunction, built-ins through
// CallBuiltin; any other kind is error 43. 1 with the result in engine.result, or 0 with
// the error set. Arguments are not popped.
[[nodiscard]] inline int CallFunctionSymbol(Engine& engine, uint16_t slot, uint16_t argumentCount) {
  const SymbolSlot* symbol = InUseSlot(engine.names, slot);
  switch (symbol != nullptr ? symbol->kind : 0) {
    case kSymbolPublicFunction:
    case kSymbolPrivateFunction: {
      // Code reaches its own owner's units and global ones; any other is a slot reused
      // after the units the code was compiled against were released.
      const uint32_t owner = symbol->owner;
      if (owner != 0 && owner != engine.codeOwner) break;
      return CallScriptFunction(engine, slot, argumentCount);
    }
    case kSymbolBuiltin:
    case kSymbolBuiltinAlt:
      return CallBuiltin(engine, slot, argumentCount);
    default:
      break;
  }
  SetScriptError(engine, ScriptError::UnknownFunction);
  return 0;
}

// Calls what a call op found in its callee cell: the code block it holds, else the symbol
// `slot` the op names. 1 / 0 as CallFunctionSymbol.
[[nodiscard]] inline int CallCallee(Engine& engine, const ValueCell& callee, uint16_t slot,
                                    uint16_t argumentCount) {
  if (BaseType(callee) == kTypeCodeBlock) return CallCodeBlock(engine, callee, argumentCount);
  return CallFunctionSymbol(engine, slot, argumentCount);
}

}  // namespace script
