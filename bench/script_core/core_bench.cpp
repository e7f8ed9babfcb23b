// Costs on the engine core's hot paths: a name lookup in a table of built-in size, a
// built-in call through its signature, allocation with the collections it triggers, and a
// collection of a given amount of live array data.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/engine.h"

namespace {

using namespace script;

// 600 names of 4 to 11 letters, like the built-ins' (numbered names such as "F1", "F2", ...
// hash to few start indexes and would measure the worst case instead).
std::vector<std::string> builtinLikeNames() {
  std::vector<std::string> names;
  uint32_t seed = 1;
  for (int i = 0; i < 600; ++i) {
    std::string name;
    seed = seed * 1103515245u + 12345u;
    size_t length = 4 + (seed >> 16) % 8;
    for (size_t k = 0; k < length; ++k) {
      seed = seed * 1103515245u + 12345u;
      name += static_cast<char>('A' + (seed >> 16) % 26);
    }
    names.push_back(name);
  }
  return names;
}

void lookupSymbol(benchmark::State& state) {
  NameTable table;
  if (InitNameTable(table, 4000) != 1) state.SkipWithError("no table");
  std::vector<std::string> names = builtinLikeNames();
  for (const auto& name : names) (void)AddSymbol(table, name, 'C', 0, nullptr, 0);
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(LookupSymbol(table, names[i++ % names.size()], 0));
  FreeNameTable(table);
}
BENCHMARK(lookupSymbol);

int16_t compare(const char* a, const char* b) {
  return static_cast<int16_t>(std::strcmp(a, b));
}

void callBuiltin(benchmark::State& state) {
  Engine engine;
  if (InitEngine(engine) != 1 || RegisterRoutine<&compare>(engine, "CMP", "ICC") != 1)
    state.SkipWithError("no engine");
  uint16_t slot = LookupSymbol(engine.names, "CMP", 0);
  ValueCell text = ConstStringValue("some text");
  (void)PushValue(engine, text);
  (void)PushValue(engine, text);
  for (auto _ : state) benchmark::DoNotOptimize(CallBuiltin(engine, slot, 2));
  FreeEngine(engine);
}
BENCHMARK(callBuiltin);

void allocateGarbage(benchmark::State& state) {
  Engine engine;
  if (InitEngine(engine) != 1) state.SkipWithError("no engine");
  for (auto _ : state) benchmark::DoNotOptimize(AllocObject(engine, static_cast<size_t>(state.range(0))));
  state.counters["collections"] = engine.memory.collections;
  FreeEngine(engine);
}
BENCHMARK(allocateGarbage)->Arg(24)->Arg(1000);

// A global array of n elements, each a short owned string.
void collectLiveArray(benchmark::State& state) {
  Engine engine;
  if (InitEngine(engine) != 1) state.SkipWithError("no engine");
  ValueCell* global = LookupGlobalVar(engine, "LIST", kLocalGlobal);
  ValueCell* array = AllocObjectCell(engine);
  array->type = kTypeArray;
  *global = ReferenceValue(array);
  ValueCell* last = nullptr;
  for (int64_t i = 0; i < state.range(0); ++i) {
    ValueCell* node = AllocObjectCell(engine);
    ValueCell* element = AllocObjectCell(engine);
    char* text = DupObjectString(engine, "element");
    if (!node || !element || !text) {
      state.SkipWithError("out of object memory");
      break;
    }
    element->type = kTypeString;
    element->payload.text = text;
    element->length = 7;
    node->type = kTypeNode;
    node->length = static_cast<uint16_t>(i);
    node->payload.cell = element;
    (last ? last->aux.cell : array->payload.cell) = node;
    last = node;
  }
  for (auto _ : state) benchmark::DoNotOptimize(OMCOLLECT(engine));
  FreeEngine(engine);
}
BENCHMARK(collectLiveArray)->Arg(100)->Arg(5000);

}  // namespace

BENCHMARK_MAIN();
