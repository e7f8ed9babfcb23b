// The keyed work of the storage benchmarks (inserts in scrambled key order, seeks, one
// ordered scan) done on a table with an index over its KEY C(10) field, once from C++
// through the work-area interface and once from a QSC script through the database
// built-ins, so that one run shows the script engine's overhead per row. Both sides
// build the same key texts: "K" and nine digits of (i * 7919) mod 1000003. 5,000 rows: a
// work area opens its table shared, so every append goes to the file under the header lock.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "dosapi/dos.h"
#include "script/builtins/core.h"
#include "script/db/workareas.h"
#include "script/engine.h"
#include "script/units.h"
#include "script/vm/run.h"
#include "storage/table.h"
#include "storage/workarea.h"
#include "testsupport/testsupport.h"

namespace {

constexpr int kRows = 5000;

std::string keyOf(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "K%09d", int(int64_t(i) * 7919 % 1000003));
  return text;
}

// The key function a C++ caller gives an order over the KEY field.
storage::KeyBytes keyField(storage::TableFile& table, storage::KeyedFile&) {
  static char buffer[16];
  (void)storage::getFieldText(table, 1, buffer);
  return {buffer, 10};
}

// A table KEY C(10) with an index over KEY, open in a work area.
storage::WorkAreaPtr emptyIndexedTable(const testsupport::TempDrive& drive) {
  storage::FieldSpec fields[] = {storage::makeFieldSpec("KEY", 'C', 10)};
  storage::TablePtr table = storage::newTable(drive.path("KEYS.DBF").c_str(), fields);
  if (!table || storage::createTableFiles(*table) != 0 || storage::closeTable(std::move(table)) != 0)
    return nullptr;
  storage::WorkAreaPtr area = storage::dbOpen(drive.path("KEYS.DBF").c_str());
  if (!area || !storage::dbCreateIndex(*area, drive.path("KEYS.DX").c_str(), "KEY", 10, 0, keyField))
    return nullptr;
  return area;
}

bool insertAll(storage::WorkArea& area) {
  for (int i = 0; i < kRows; ++i) {
    const std::string key = keyOf(i);
    if (storage::dbAppend(area) == 0 || !storage::dbPutField(area, 1, key.c_str(), 10)) return false;
  }
  return true;
}

// A fresh drive with the filled table and its index, closed.
bool buildFilled(const testsupport::TempDrive& drive) {
  storage::WorkAreaPtr area = emptyIndexedTable(drive);
  return area && insertAll(*area) && storage::dbClose(std::move(area)) == 1;
}

// The filled table opened with its index, on a fresh drive; null when it could not be made.
storage::WorkAreaPtr openFilled(const testsupport::TempDrive& drive) {
  if (!buildFilled(drive)) return nullptr;
  storage::WorkAreaPtr area = storage::dbOpen(drive.path("KEYS.DBF").c_str());
  if (!area || !storage::dbOpenIndex(*area, drive.path("KEYS.DX").c_str(), keyField)) return nullptr;
  return area;
}

void BM_WorkAreaInsert(benchmark::State& state) {
  for (auto _ : state) {
    testsupport::TempDrive drive('B');
    storage::WorkAreaPtr area = emptyIndexedTable(drive);
    if (!area || !insertAll(*area)) return state.SkipWithError("insert failed");
    (void)storage::dbClose(std::move(area));
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_WorkAreaSeek(benchmark::State& state) {
  testsupport::TempDrive drive('B');
  storage::WorkAreaPtr area = openFilled(drive);
  if (!area) return state.SkipWithError("setup failed");
  for (auto _ : state) {
    for (int i = 0; i < kRows; ++i) {
      const std::string key = keyOf(int(int64_t(i) * 7 % kRows));
      if (storage::dbSeekLen(*area, key.data(), 10) == 0) return state.SkipWithError("seek failed");
    }
  }
  (void)storage::dbClose(std::move(area));
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_WorkAreaScan(benchmark::State& state) {
  testsupport::TempDrive drive('B');
  storage::WorkAreaPtr area = openFilled(drive);
  if (!area) return state.SkipWithError("setup failed");
  for (auto _ : state) {
    int rows = 0;
    for (storage::dbGoTop(*area); !storage::dbEof(*area); storage::dbSkip(*area, 1)) ++rows;
    if (rows != kRows) return state.SkipWithError("scan failed");
  }
  (void)storage::dbClose(std::move(area));
  state.SetItemsProcessed(state.iterations() * kRows);
}

// An engine with the core built-ins whose current drive is `drive`.
struct ScriptEngine {
  script::Engine engine;
  explicit ScriptEngine(const testsupport::TempDrive& drive) {
    ok = script::InitEngine(engine) && script::RegisterCoreBuiltins(engine);
    engine.runningTaskId = 1;
    dos::currentContext().currentDrive = uint8_t(drive.letter() - 'A');
    dos::currentContext().currentDirs[size_t(drive.letter() - 'A')].clear();
  }
  ~ScriptEngine() { script::FreeEngine(engine); }
  // Runs a text as MAIN, the functions of the texts before it forgotten.
  bool run(std::string text) {
    (void)script::ReleaseOwnerSymbols(engine, 1);
    return ok && script::RunScriptText(engine, "BENCH", text) == script::RunStatus::Done &&
           engine.errorCode == 0;
  }
  bool ok = false;
};

// The script's key of i, as keyOf builds it.
constexpr const char* kKeyFunction =
    "FUNCTION keyof(i)\nRETURN 'K' + RIGHT('000000000' + LTRIM(STR((i * 7919) % 1000003)), 9)\nEND\n";

std::string rows() {
  return std::to_string(kRows);
}

void BM_ScriptInsert(benchmark::State& state) {
  for (auto _ : state) {
    testsupport::TempDrive drive('B');
    ScriptEngine qsc(drive);
    const bool done = qsc.run(std::string(kKeyFunction) +
                              "DBCREATE('KEYS.DBF', {{'KEY', 'C', 10}})\nDBUSE('KEYS')\n"
                              "DBCREATEINDEX('KEYS.DX', 'KEY', 0)\nFOR (i = 0; i < " +
                              rows() + "; i++)\nDBAPPEND()\nDBASSIGN('KEY', keyof(i))\nEND\nDBCLOSE()\n");
    if (!done) return state.SkipWithError("script failed");
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ScriptSeek(benchmark::State& state) {
  testsupport::TempDrive drive('B');
  if (!buildFilled(drive)) return state.SkipWithError("setup failed");
  ScriptEngine qsc(drive);
  if (!qsc.run("DBUSE('KEYS')\nDBOPENINDEX('KEYS.DX')\n")) return state.SkipWithError("open failed");
  const std::string loop = std::string(kKeyFunction) + "FOR (i = 0; i < " + rows() +
                           "; i++)\nIF (!DBSEEK(keyof((i * 7) % " + rows() + ")))\nx = 1 / 0\nEND\nEND\n";
  for (auto _ : state)
    if (!qsc.run(loop)) return state.SkipWithError("seek failed");
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ScriptScan(benchmark::State& state) {
  testsupport::TempDrive drive('B');
  if (!buildFilled(drive)) return state.SkipWithError("setup failed");
  ScriptEngine qsc(drive);
  if (!qsc.run("DBUSE('KEYS')\nDBOPENINDEX('KEYS.DX')\n")) return state.SkipWithError("open failed");
  const std::string loop =
      "n = 0\nDBGOTOP()\nWHILE (!DBEOF())\nn++\nDBSKIP()\nEND\nIF (n != " + rows() + ")\nx = 1 / 0\nEND\n";
  for (auto _ : state)
    if (!qsc.run(loop)) return state.SkipWithError("scan failed");
  state.SetItemsProcessed(state.iterations() * kRows);
}

}  // namespace

BENCHMARK(BM_WorkAreaInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkAreaSeek)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptSeek)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkAreaScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptScan)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
