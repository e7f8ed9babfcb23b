// Fuzz target of the compiled-image checker and loader: any bytes are refused cleanly or
// loaded and run in a bare engine.
#include <cstddef>
#include <cstdint>
#include <span>

#include "script/image/image.h"
#include "script/units.h"
#include "script/vm/exec.h"

namespace {
// An accepted image may loop for ever: its switch points end the run after a bound.
int switchBudget = 0;
int boundedSwitch(script::Engine&) {
  return --switchBudget > 0 ? 1 : 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  script::Engine engine;
  if (!script::InitEngine(engine, 256)) return 0;
  engine.switchTask = boundedSwitch;
  switchBudget = 1000;
  const std::span<const std::byte> image(reinterpret_cast<const std::byte*>(data), size);
  (void)script::LoadCompiledImage(engine, image, "FUZZ", 7);
  script::FreeScriptUnits(engine);
  script::FreeEngine(engine);
  return 0;
}
