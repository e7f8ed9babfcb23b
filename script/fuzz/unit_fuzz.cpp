// Fuzz target of the statement executor and the decoder of units: the input is a ProcCode
// block (after one byte giving the number of plain locals and whether to run without a
// switch hook), defined as a unit and called on two engines, one running it from its decoded
// form and one from its bytes. Both must end alike (status, error code and line, result type
// and integer, switch points), with the value stack at its entry depth and object memory
// sound. Without a hook only a unit whose decoded form has a short body (no loop) runs, so
// that a damaged block cannot loop for ever. Built with clang's libFuzzer only.
#include <cstdlib>
#include <cstring>
#include <string>

#include "script/builtins/array.h"
#include "script/engine.h"
#include "script/procode.h"
#include "script/units.h"
#include "script/vm/decoded.h"
#include "script/vm/exec.h"

namespace {

constexpr uint32_t kOwner = 1;
// Switch points a run may take before its task is ended (a damaged block may loop).
constexpr int kSwitchBudget = 200;
int gSwitches = 0;

int countSwitch(script::Engine&) {
  return ++gSwitches < kSwitchBudget;
}

script::Engine* makeEngine(bool reference) {
  auto* engine = new script::Engine;
  if (script::InitEngine(*engine) != 1 || script::RegisterArrayBuiltins(*engine) != 1) std::abort();
  engine->runningTaskId = kOwner;
  engine->referencePath = reference;
  engine->switchTask = &countSwitch;
  return engine;
}

struct Outcome {
  int status = 0;
  uint16_t errorCode = 0;
  uint16_t errorLine = 0;
  uint8_t resultType = 0;
  int32_t resultInteger = 0;
  int switches = 0;
  bool operator==(const Outcome&) const = default;
};

// Defines the unit: its slot, or 0 when the block is refused.
uint16_t define(script::Engine& engine, const uint8_t* code, size_t size, int locals) {
  script::LocalList list;
  for (int i = 0; i < locals; ++i)
    list.push_back({script::kLocalDeclared, "L" + std::to_string(i), false, true});
  script::ClearScriptError(engine);
  if (!script::DefineScriptFunction(engine, "FUZZ", "UNIT", {reinterpret_cast<const std::byte*>(code), size},
                                    static_cast<uint8_t>(locals > 0 ? 1 : 0), false, 1, kOwner, list))
    return 0;
  return script::FindOwnUnit(engine, "UNIT", kOwner);
}

// Whether the unit of `slot`, decoded, has a short body.
bool hasShortBody(script::Engine& engine, uint16_t slot) {
  auto* record = static_cast<script::FunctionRecord*>(script::GetSymbolData(engine.names, slot));
  const script::DecodedUnit* unit = record != nullptr ? script::DecodedUnitOf(*record) : nullptr;
  return unit != nullptr && unit->shortBody.present;
}

Outcome run(script::Engine& engine, uint16_t slot, int locals, bool hook) {
  Outcome o;
  if (slot == 0) return o;
  engine.switchTask = hook ? &countSwitch : nullptr;
  gSwitches = 0;
  if (locals > 0) engine.stack[engine.depth++] = script::LongValue(7);
  const uint16_t entry = engine.depth;
  o.status = script::CallScriptFunction(engine, slot, locals > 0 ? 1 : 0);
  if (engine.depth != entry) std::abort();
  engine.depth = 0;
  o.errorCode = engine.errorCode;
  o.errorLine = engine.errorLine;
  o.resultType = script::BaseType(engine.result);
  if (o.resultType == script::kTypeLong) o.resultInteger = engine.result.payload.integer;
  o.switches = gSwitches;
  engine.result = script::NilValue();
  engine.switchValue = script::NilValue();
  (void)script::ReleaseOwnerSymbols(engine, kOwner);
  if (script::CheckObjectMemory(engine) != 1) std::abort();
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static script::Engine* decoded = makeEngine(false);
  static script::Engine* reference = makeEngine(true);
  if (size < 1 + script::proccode::kHeaderSize) return 0;
  const int locals = data[0] % 4;
  // The header's size field must describe the block: DefineScriptFunction copies that much.
  if (size - 1 < static_cast<size_t>(data[1] | data[2] << 8)) return 0;
  const uint16_t decodedSlot = define(*decoded, data + 1, size - 1, locals);
  const uint16_t referenceSlot = define(*reference, data + 1, size - 1, locals);
  const bool hook = (data[0] & 4) == 0 || decodedSlot == 0 || !hasShortBody(*decoded, decodedSlot);
  const Outcome a = run(*decoded, decodedSlot, locals, hook);
  const Outcome b = run(*reference, referenceSlot, locals, hook);
  if (!(a == b)) std::abort();
  return 0;
}
