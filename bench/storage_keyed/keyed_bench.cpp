// 200,000 keyed inserts in random order, 200,000 random seeks and one ordered scan of a
// keyed file, beside the same work done by SQLite on a table with an index on (key,
// record) that answers seeks and the scan by itself, as the keyed file does (prepared
// statements), so that one run gives the ratios. Each runs with the system's cache (20
// page buffers; SQLite given the same 21 KiB) and with SQLite's default 2,000 KiB
// (2,000 page buffers). Seeks and scans run twice on each side, like for like: our file
// opened exclusive ('A', no locks) beside SQLite inside one read transaction, and our
// file opened shared ('B', a reader section per call) beside SQLite in autocommit (a
// file lock per statement). Inserts run in one transaction.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "storage/keyed.h"
#include "storage/pagecache.h"
#include "testsupport/testsupport.h"

namespace {

constexpr int kEntries = 200'000;
constexpr int kKeyLength = 10;

struct Key {
  char bytes[kKeyLength];
};

// Key i is "K" and nine digits of a scrambled number, so keys are distinct and their
// insertion order is random.
const std::vector<Key>& keys() {
  static const std::vector<Key> all = [] {
    std::vector<Key> out(kEntries);
    for (int i = 0; i < kEntries; ++i) {
      char text[16];
      std::snprintf(text, sizeof text, "K%09u", unsigned(uint64_t(i) * 2654435761u % 1000000007u));
      std::copy(text, text + kKeyLength, out[size_t(i)].bytes);
    }
    return out;
  }();
  return all;
}

std::vector<int> seekOrder() {
  std::vector<int> order(kEntries);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), std::mt19937(42));
  return order;
}

uint8_t* record(int i, uint8_t (&out)[4]) {
  const uint32_t value = uint32_t(i) + 1;
  for (int b = 0; b < 4; ++b) out[b] = uint8_t(value >> (8 * b));
  return out;
}

storage::KeyedPtr buildKeyed(const std::string& path) {
  storage::KeyedPtr file = storage::idxCreate(path.c_str(), "KEY", 'A', kKeyLength, 4, 0);
  if (!file) return nullptr;
  uint8_t data[4];
  for (int i = 0; i < kEntries; ++i)
    if (storage::idxInsert(*file, keys()[size_t(i)].bytes, record(i, data)) != 1) return nullptr;
  return file;
}

void BM_KeyedInsert(benchmark::State& state) {
  testsupport::TempDrive drive('B');
  (void)storage::initIndexPaging(int(state.range(0)));
  int round = 0;
  for (auto _ : state) {
    storage::KeyedPtr file = buildKeyed(drive.path("I" + std::to_string(round++) + ".DX"));
    if (!file) state.SkipWithError("insert failed");
    storage::idxClose(std::move(file));
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}

// Builds the file, then opens it again exclusive (range(1) 0) or shared (1).
storage::KeyedPtr buildAndReopen(const std::string& path, const benchmark::State& state) {
  storage::KeyedPtr built = buildKeyed(path);
  if (!built) return nullptr;
  storage::idxClose(std::move(built));
  return storage::idxOpen(path.c_str(), state.range(1) ? 'B' : 'A');
}

void BM_KeyedSeek(benchmark::State& state) {
  testsupport::TempDrive drive('B');
  (void)storage::initIndexPaging(int(state.range(0)));
  storage::KeyedPtr file = buildAndReopen(drive.path("S.DX"), state);
  if (!file) return state.SkipWithError("setup failed");
  const std::vector<int> order = seekOrder();
  for (auto _ : state) {
    int64_t checksum = 0;
    for (int i : order) {
      const uint8_t* data = storage::idxSeek(*file, keys()[size_t(i)].bytes, kKeyLength);
      if (!data) return state.SkipWithError("seek failed");
      checksum += data[0];
    }
    benchmark::DoNotOptimize(checksum);
  }
  storage::idxClose(std::move(file));
  state.SetItemsProcessed(state.iterations() * kEntries);
}

void BM_KeyedScan(benchmark::State& state) {
  testsupport::TempDrive drive('B');
  (void)storage::initIndexPaging(int(state.range(0)));
  storage::KeyedPtr file = buildAndReopen(drive.path("O.DX"), state);
  if (!file) return state.SkipWithError("setup failed");
  for (auto _ : state) {
    int64_t count = 0;
    for (const uint8_t* at = storage::idxFirst(*file); at; at = storage::idxSkip(*file, 1))
      count += at[0] != 0;
    if (count == 0) state.SkipWithError("scan failed");
    benchmark::DoNotOptimize(count);
  }
  storage::idxClose(std::move(file));
  state.SetItemsProcessed(state.iterations() * kEntries);
}

// cacheKiB: SQLite's page cache in KiB (its default is 2,000).
sqlite3* buildSqlite(const std::string& path, int64_t cacheKiB) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return nullptr;
  char pragma[64];
  std::snprintf(pragma, sizeof pragma, "PRAGMA cache_size = -%lld", static_cast<long long>(cacheKiB));
  sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
  sqlite3_exec(db, "CREATE TABLE k (key BLOB, rec INTEGER); CREATE INDEX k_key ON k (key, rec)", nullptr,
               nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO k VALUES (?, ?)", -1, &insert, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  bool ok = insert != nullptr;
  for (int i = 0; ok && i < kEntries; ++i) {
    sqlite3_bind_blob(insert, 1, keys()[size_t(i)].bytes, kKeyLength, SQLITE_STATIC);
    sqlite3_bind_int(insert, 2, i + 1);
    ok = sqlite3_step(insert) == SQLITE_DONE;
    sqlite3_reset(insert);
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(insert);
  if (!ok) {
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

void BM_SqliteInsert(benchmark::State& state) {
  testsupport::TempDrive drive('B');
  int round = 0;
  for (auto _ : state) {
    sqlite3* db = buildSqlite(drive.hostPath("i" + std::to_string(round++) + ".sqlite"),
                              state.range(0) == 20 ? 21 : 2000);
    if (!db) state.SkipWithError("sqlite insert failed");
    sqlite3_close(db);
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}

void BM_SqliteSeek(benchmark::State& state) {
  testsupport::TempDrive drive('B');
  sqlite3* db = buildSqlite(drive.hostPath("s.sqlite"), state.range(0) == 20 ? 21 : 2000);
  if (!db) return state.SkipWithError("setup failed");
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, "SELECT rec FROM k WHERE key = ? LIMIT 1", -1, &select, nullptr);
  const std::vector<int> order = seekOrder();
  for (auto _ : state) {
    int64_t checksum = 0;
    if (state.range(1) == 0) sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i : order) {
      sqlite3_bind_blob(select, 1, keys()[size_t(i)].bytes, kKeyLength, SQLITE_STATIC);
      if (sqlite3_step(select) != SQLITE_ROW) return state.SkipWithError("sqlite seek failed");
      checksum += sqlite3_column_int(select, 0);
      sqlite3_reset(select);
    }
    if (state.range(1) == 0) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    benchmark::DoNotOptimize(checksum);
  }
  sqlite3_finalize(select);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kEntries);
}

void BM_SqliteScan(benchmark::State& state) {
  testsupport::TempDrive drive('B');
  sqlite3* db = buildSqlite(drive.hostPath("o.sqlite"), state.range(0) == 20 ? 21 : 2000);
  if (!db) return state.SkipWithError("setup failed");
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, "SELECT key, rec FROM k ORDER BY key", -1, &select, nullptr);
  for (auto _ : state) {
    int64_t count = 0;
    // One statement is one read transaction either way; the explicit one changes nothing
    // but is kept so that both columns say the same thing.
    if (state.range(1) == 0) sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    while (sqlite3_step(select) == SQLITE_ROW) count += sqlite3_column_int(select, 1) != 0;
    sqlite3_reset(select);
    if (state.range(1) == 0) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    benchmark::DoNotOptimize(count);
  }
  sqlite3_finalize(select);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kEntries);
}

BENCHMARK(BM_KeyedInsert)->Arg(20)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteInsert)->Arg(20)->Arg(2000)->Unit(benchmark::kMillisecond);
// Arguments: buffers, then 0 = ours exclusive / SQLite in a read transaction, 1 = ours
// shared / SQLite in autocommit.
#define CORVANE_READ_ARGS ArgsProduct({{20, 2000}, {0, 1}})->ArgNames({"buffers", "shared"})
BENCHMARK(BM_KeyedSeek)->CORVANE_READ_ARGS->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteSeek)->CORVANE_READ_ARGS->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyedScan)->CORVANE_READ_ARGS->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteScan)->CORVANE_READ_ARGS->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
