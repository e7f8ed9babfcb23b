// Benchmarks of the named-block store (writing and reading many small blocks in a
// shared store) and of one lock / unlock pair of the locking protocol.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "funcky/funcky.h"
#include "storage/lock.h"
#include "storage/store.h"
#include "testsupport/testsupport.h"

namespace {

std::vector<std::string> blockNames(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back("Ublock" + std::to_string(i));
  return names;
}

// Writes `range(0)` blocks of 64 bytes into a fresh 500-slot store, as a user file holds.
void BM_StoreWriteSmallBlocks(benchmark::State& state) {
  testsupport::TempDrive drive('B');
  const auto names = blockNames(static_cast<int>(state.range(0)));
  const std::string data(64, 'd');
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string path = drive.path("W" + std::to_string(round++) + ".USR");
    if (!storage::createResourceStore(path.c_str(), 500)) state.SkipWithError("create failed");
    storage::ResourceStore* store = storage::dmOpen(path.c_str(), 1);
    state.ResumeTiming();
    for (const std::string& name : names)
      benchmark::DoNotOptimize(storage::writeResource(store, name.c_str(), data.data(), 64, 0));
    state.PauseTiming();
    storage::closeResourceStore(store);
    funcky::farFree(store);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StoreWriteSmallBlocks)->Arg(100)->Arg(450);

// Reads every block of a store holding `range(0)` blocks of 64 bytes.
void BM_StoreReadSmallBlocks(benchmark::State& state) {
  testsupport::TempDrive drive('B');
  const auto names = blockNames(static_cast<int>(state.range(0)));
  const std::string path = drive.path("R.USR");
  if (!storage::createResourceStore(path.c_str(), 500)) state.SkipWithError("create failed");
  storage::ResourceStore* store = storage::dmOpen(path.c_str(), 1);
  const std::string data(64, 'r');
  for (const std::string& name : names)
    (void)storage::writeResource(store, name.c_str(), data.data(), 64, storage::kResourceScrambled);
  for (auto _ : state) {
    for (const std::string& name : names) {
      void* block = nullptr;
      benchmark::DoNotOptimize(storage::dmget(store, name.c_str(), &block));
      funcky::farFree(block);
    }
  }
  storage::closeResourceStore(store);
  funcky::farFree(store);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StoreReadSmallBlocks)->Arg(100)->Arg(450);

// One uncontended lock and unlock pair: moving a record lock releases the old region
// and locks the new one.
void BM_LockUnlockPair(benchmark::State& state) {
  testsupport::TempDrive drive('B');
  const std::string path = drive.path("LOCK.DB");
  int file = funcky::fileCreate(path.c_str(), 0);
  storage::TableLockState table;
  table.shared = 1;
  uint32_t record = 0;
  for (auto _ : state) benchmark::DoNotOptimize(storage::lockRecords(file, table, ++record & 1023, 1));
  (void)funcky::fileClose(file);
}
BENCHMARK(BM_LockUnlockPair);

// A record lock released with unlockTable, which commits (fsync) before unlocking.
void BM_LockAndCommittedUnlock(benchmark::State& state) {
  testsupport::TempDrive drive('B');
  const std::string path = drive.path("LOCK.DB");
  int file = funcky::fileCreate(path.c_str(), 0);
  storage::TableLockState table;
  table.shared = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(storage::lockRecords(file, table, 5, 1));
    benchmark::DoNotOptimize(storage::unlockTable(file, table));
  }
  (void)funcky::fileClose(file);
}
BENCHMARK(BM_LockAndCommittedUnlock);

// Entering and leaving one reader section (gate, reader byte, gate).
void BM_ReaderSection(benchmark::State& state) {
  testsupport::TempDrive drive('B');
  const std::string path = drive.path("LOCK.DX");
  int file = funcky::fileCreate(path.c_str(), 0);
  const uint32_t slot = storage::takeSessionSlot(file);
  for (auto _ : state) {
    benchmark::DoNotOptimize(storage::enterReader(file, slot));
    storage::leaveReader(file, slot);
  }
  storage::releaseSessionSlot(file, slot);
  (void)funcky::fileClose(file);
}
BENCHMARK(BM_ReaderSection);

}  // namespace

BENCHMARK_MAIN();
