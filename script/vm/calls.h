// Calls, decided in one place: what a call op or a built-in names (a script unit, a
// built-in, a code block) is looked up here and handed to the executor, the registry or
// the VM's code-block runner. Inline: every script call passes through here.
#pragma once

#include <cstdint>

#include "script/engine.h"
#include "script/registry.h"
#include "script/units.h"
#include "script/value.h"
#include "script/vm/decoded_expr.h"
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

// CallSiteUnit's look-up when `site` is stale: the record of the unit `slot` holds when the
// running code may call it (as CallFunctionSymbol decides), else null; either is kept in
// `site` for the table's current generation.
[[gnu::noinline]] inline FunctionRecord* FillCallSite(Engine& engine, CallSite& site, uint16_t slot) {
  const SymbolSlot* symbol = InUseSlot(engine.names, slot);
  const bool unit = symbol != nullptr &&
                    (symbol->kind == kSymbolPublicFunction || symbol->kind == kSymbolPrivateFunction) &&
                    symbol->data != nullptr && (symbol->owner == 0 || symbol->owner == engine.codeOwner);
  site.generation = engine.names.generation;
  site.slot = slot;
  site.codeOwner = engine.codeOwner;
  site.record = unit ? static_cast<FunctionRecord*>(symbol->data) : nullptr;
  site.unitOwner = unit ? symbol->owner : 0;
  site.expected = unit ? symbol->value : 0;
  return site.record;
}

// The script unit a call of `slot` from the running code reaches, through the call site's
// cache: its record, or null when the slot holds anything else (the call then takes the
// general way). While the name table's generation stays the same the record stays valid.
[[gnu::always_inline]] inline FunctionRecord* CallSiteUnit(Engine& engine, CallSite& site, uint16_t slot) {
  if (site.generation == engine.names.generation && site.slot == slot && site.codeOwner == engine.codeOwner)
    return site.record;
  return FillCallSite(engine, site, slot);
}

// Calls what a call op found in its callee cell: the code block it holds, else the symbol
// `slot` the op names. 1 / 0 as CallFunctionSymbol.
[[nodiscard]] inline int CallCallee(Engine& engine, const ValueCell& callee, uint16_t slot,
                                    uint16_t argumentCount) {
  if (BaseType(callee) == kTypeCodeBlock) return CallCodeBlock(engine, callee, argumentCount);
  return CallFunctionSymbol(engine, slot, argumentCount);
}

}  // namespace script
