// Fuzz target of the whole-script compiler: the input is a source text, compiled with
// CompileScript and, when it compiles, its MAIN run with a limit of switch points (line
// markers and backward jumps) so loops end. Whatever the text, compiling and running end
// in success or an error code and line, with the value stack back at zero and object
// memory sound once the script's units and variables are released.
#include <cstdlib>
#include <string>

#include "script/builtins/array.h"
#include "script/builtins/output.h"
#include "script/compiler/compile.h"
#include "script/engine.h"
#include "script/objmem.h"
#include "script/units.h"
#include "script/variables.h"
#include "script/vm/exec.h"

namespace {

constexpr uint32_t kOwner = 1;
constexpr int kSwitchPointLimit = 20'000;
int switchPointsLeft = 0;

// Stands in for the task scheduler: 0 ends the running script.
int countSwitchPoint(script::Engine&) {
  return --switchPointsLeft > 0 ? 1 : 0;
}

void discardOutput(void*, std::string_view) {}

script::Engine& fuzzEngine() {
  static script::Engine* engine = [] {
    auto* made = new script::Engine;
    if (!script::InitEngine(*made) || !script::RegisterOutputBuiltins(*made, discardOutput, nullptr) ||
        !script::RegisterArrayBuiltins(*made))
      std::abort();
    made->runningTaskId = kOwner;
    made->switchTask = countSwitchPoint;
    return made;
  }();
  return *engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  script::Engine& engine = fuzzEngine();
  // CompileScript edits the text in place; a NUL byte inside it is an error on its line.
  std::string text(reinterpret_cast<const char*>(data), size);
  script::ClearScriptError(engine);
  const int compiled = script::CompileScript(engine, "FUZZ", text.data(), text.size(), "MAIN",
                                             script::kCompileLineMarkers, true, kOwner);
  if (compiled < 0 && engine.errorCode == 0) std::abort();
  if (compiled > 0) {
    if (const uint16_t slot = script::FindOwnUnit(engine, "MAIN", kOwner)) {
      switchPointsLeft = kSwitchPointLimit;
      script::ClearScriptError(engine);
      const int ran = script::CallScriptFunction(engine, slot, 0);
      if (engine.depth != 0) std::abort();
      if (!ran && engine.errorCode == 0 && switchPointsLeft > 0) std::abort();
    }
  }
  engine.depth = 0;
  engine.result = script::NilValue();
  script::ReleaseOwnerSymbols(engine, kOwner);
  script::ReleaseOwnerVariables(engine, kOwner);
  if (script::CheckObjectMemory(engine) != 1) std::abort();
  return 0;
}
