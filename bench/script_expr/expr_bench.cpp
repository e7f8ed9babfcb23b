// Throughput of the expression compiler and the validating ExprCode reader on a few
// representative expressions (a condition, a call chain, a code block, an array constant).
#include <benchmark/benchmark.h>

#include "script/compiler/expr.h"
#include "script/exprcode.h"
#include "script/symbols.h"

namespace {

const char* const kTexts[] = {
    "i < 10 && name != 'x'",
    "total += price(item[i], qty) * (1 + rate / 100)",
    "{|a, b| IIF(a > b, a - b, b - a)}",
    "{1, 'two', {3, 4}, , x + 1, {|p| p * 2}}",
};

void compileExpressions(benchmark::State& state) {
  script::NameTable names;
  if (script::InitNameTable(names, 4000) != 1) state.SkipWithError("no name table");
  const char* text = kTexts[state.range(0)];
  for (auto _ : state) {
    const char* cursor = text;
    script::CompiledExpr result =
        script::CompileExpressionText(script::ExprContext{names, script::OperatorTableId::CLike, 0}, cursor,
                                      script::CommaMode::Allowed, script::AssignMode::Allowed);
    benchmark::DoNotOptimize(result.block.data());
  }
  script::FreeNameTable(names);
}
BENCHMARK(compileExpressions)->DenseRange(0, 3);

void readExprCode(benchmark::State& state) {
  script::NameTable names;
  if (script::InitNameTable(names, 4000) != 1) state.SkipWithError("no name table");
  const char* cursor = kTexts[state.range(0)];
  script::CompiledExpr result =
      script::CompileExpressionText(script::ExprContext{names, script::OperatorTableId::CLike, 0}, cursor,
                                    script::CommaMode::Allowed, script::AssignMode::Allowed);
  for (auto _ : state) {
    script::ExprCodeView view;
    benchmark::DoNotOptimize(script::ReadExprCode(result.block, view));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * result.block.size()));
  script::FreeNameTable(names);
}
BENCHMARK(readExprCode)->DenseRange(0, 3);

}  // namespace

BENCHMARK_MAIN();
