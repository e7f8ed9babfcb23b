// Fuzz target of the VM over compiled code as a damaged image could hold it: the input is an
// ExprCode block, run with one NIL local per name it declares. Whatever the bytes, the run
// must end with a result or an error code, the value stack at its entry depth and object
// memory sound. Built with clang's libFuzzer only.
#include <cstdlib>
#include <vector>

#include "script/builtins/array.h"
#include "script/engine.h"
#include "script/vm/array.h"
#include "script/vm/vm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static script::Engine* engine = [] {
    auto* made = new script::Engine;
    if (script::InitEngine(*made) != 1 || script::RegisterArrayBuiltins(*made) != 1) std::abort();
    return made;
  }();
  // A copy of exactly the input, so any read past it is caught.
  const std::vector<std::byte> block(reinterpret_cast<const std::byte*>(data),
                                     reinterpret_cast<const std::byte*>(data + size));
  const uint16_t locals = size >= 2 ? script::ExprCodeLocalCount(block.data()) : 0;
  if (locals > 64) return 0;
  for (uint16_t i = 0; i < locals; ++i) engine->stack[i] = script::NilValue();
  engine->depth = locals;
  script::ClearScriptError(*engine);
  const int ok = script::RunExprCode(*engine, block.data(), block.size(), 0);
  if (engine->depth != locals || (!ok && engine->errorCode == 0)) std::abort();
  engine->depth = 0;
  engine->result = script::NilValue();
  if (script::CheckObjectMemory(*engine) != 1) std::abort();
  return 0;
}
