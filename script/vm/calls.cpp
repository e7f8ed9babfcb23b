// Call dispatch by what the callee is.
#include "script/vm/calls.h"

#include "script/engine.h"
#include "script/registry.h"
#include "script/vm/exec.h"
#include "script/vm/vm.h"

namespace script {

int CallFunctionSymbol(Engine& engine, uint16_t slot, uint16_t argumentCount) {
  switch (GetSymbolKind(engine.names, slot)) {
    case kSymbolPublicFunction:
    case kSymbolPrivateFunction: {
      // Code reaches its own owner's units and global ones; any other is a slot reused
      // after the units the code was compiled against were released.
      const uint32_t owner = GetSymbolOwner(engine.names, slot);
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

int CallCallee(Engine& engine, const ValueCell& callee, uint16_t slot, uint16_t argumentCount) {
  if (BaseType(callee) == kTypeCodeBlock) return CallCodeBlock(engine, callee, argumentCount);
  return CallFunctionSymbol(engine, slot, argumentCount);
}

}  // namespace script
