// Costs of the task scheduler: one task switch (task 0 and a task that only switches back),
// a raw fiber switch beside it, and the programs of bench/script run by task 0 alone and
// with two background tasks alive (each running a script loop), so the ratio of one run
// shows what sharing the processor costs.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "base/fiber.h"
#include "script/builtins/output.h"
#include "script/builtins/tasks.h"
#include "script/registry.h"
#include "script/tasks/tasks.h"
#include "script/units.h"
#include "script/vm/run.h"

namespace {

using namespace script;

// SPIN(): switches until the task is ended.
int16_t spin(Engine& engine) {
  while (SwitchTask(engine)) {
  }
  return 0;
}

struct Context {
  benchmark::State* state;
  std::string program;
  int background = 0;
};

void taskSwitch(benchmark::State& state) {
  Engine engine;
  if (InitEngine(engine) != 1 || RegisterRoutine<&spin>(engine, "SPIN", "I") != 1)
    state.SkipWithError("no engine");
  Context context{&state, {}, 0};
  (void)RunSystemTask(
      engine,
      [](Engine& e, void* argument) {
        benchmark::State& s = *static_cast<Context*>(argument)->state;
        const uint32_t id = StartExpressionTask(e, "SPIN", "SPIN()");
        (void)SwitchTask(e);  // the task starts and reaches its loop
        for (auto _ : s) (void)SwitchTask(e);
        (void)KillScriptTask(e, id + kScriptIdBase);
      },
      &context);
  // Each iteration is two switches: to the spinning task and back.
  state.counters["per_switch_ns"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * 2, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  FreeScriptUnits(engine);
  FreeEngine(engine);
}
BENCHMARK(taskSwitch);

struct PingPong {
  base::Fiber main;
  std::unique_ptr<base::Fiber> other;
};

void fiberSwitch(benchmark::State& state) {
  PingPong pair;
  pair.other = base::Fiber::create(
      [](void* argument) {
        auto* p = static_cast<PingPong*>(argument);
        for (;;) base::switchFiber(*p->other, p->main);
      },
      &pair);
  for (auto _ : state) base::switchFiber(pair.main, *pair.other);
  state.counters["per_switch_ns"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * 2, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(fiberSwitch);

void dropOutput(void*, std::string_view) {}

std::string readProgram(const char* name) {
  std::ifstream in(std::string(CORVANE_BENCH_SCRIPTS) + "/" + name + ".qsc", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One run of a bench/script program in task 0, with `background` tasks each counting in a
// script loop for as long as the program runs.
void programWithTasks(benchmark::State& state, const char* name) {
  Context context{&state, readProgram(name), static_cast<int>(state.range(0))};
  if (context.program.empty()) state.SkipWithError("program not found");
  for (auto _ : state) {
    Engine engine;
    if (InitEngine(engine) != 1 || RegisterOutputBuiltins(engine, dropOutput, nullptr) != 1 ||
        RegisterTaskBuiltins(engine) != 1) {
      state.SkipWithError("no engine");
      break;
    }
    (void)RunSystemTask(
        engine,
        [](Engine& e, void* argument) {
          auto& c = *static_cast<Context*>(argument);
          uint32_t ids[2] = {};
          for (int i = 0; i < c.background; ++i)
            ids[i] = StartSourceTask(e, "BACKGROUND", "n = 0\nWHILE (1)\nn++\nEND");
          e.runningTaskId = NewTaskId();
          std::string text = c.program;
          if (RunScriptText(e, "BENCH", text) != RunStatus::Done) c.state->SkipWithError("program failed");
          for (int i = 0; i < c.background; ++i) (void)KillScriptTask(e, ids[i] + kScriptIdBase);
        },
        &context);
    FreeScriptUnits(engine);
    FreeEngine(engine);
  }
}
BENCHMARK_CAPTURE(programWithTasks, fib, "fib")->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(programWithTasks, loop, "loop")->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(programWithTasks, concat, "concat")->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(programWithTasks, sparse, "sparse")->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(programWithTasks, strings, "strings")->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
