// Appending 200,000 records to a table and reading them back in record order, beside the
// same work done by SQLite (one transaction, a prepared insert, a full scan; its cache
// 21 KiB or its default 2,000 KiB), so that one run gives the ratio. Appends open the
// table exclusive, as bulk loaders do; the scan runs both exclusive (0x12) and shared
// (0x42, as work areas open tables). SQLite's scan is one statement, so one read
// transaction whether in autocommit or not.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>

#include "funcky/funcky.h"
#include "storage/table.h"
#include "testsupport/testsupport.h"

namespace {

constexpr int kRecords = 200'000;

struct Row {
  char id[9];
  char name[21];
  char amount[16];
};

Row rowOf(int index) {
  Row row;
  std::snprintf(row.id, sizeof row.id, "%d", index);
  std::snprintf(row.name, sizeof row.name, "name %d", index * 7);
  std::snprintf(row.amount, sizeof row.amount, "%d.%02d", index / 100, index % 100);
  return row;
}

bool makeTable(const std::string& path) {
  storage::FieldSpec fields[] = {storage::makeFieldSpec("ID", 'N', 8),
                                 storage::makeFieldSpec("NAME", 'C', 20),
                                 storage::makeFieldSpec("AMOUNT", 'N', 10, 2)};
  storage::TablePtr table = storage::newTable(path.c_str(), fields);
  return table && storage::createTableFiles(*table) == 0 && storage::closeTable(std::move(table)) == 0;
}

bool appendAll(const std::string& path) {
  storage::TablePtr table = storage::openTable(path.c_str(), funcky::kOpenReadWriteExclusive);
  if (!table) return false;
  for (int index = 1; index <= kRecords; ++index) {
    const Row row = rowOf(index);
    if (storage::appendRecords(*table, 1) != 1) return false;
    (void)storage::putField(*table, 1, row.id, storage::kNulTerminated);
    (void)storage::putField(*table, 2, row.name, storage::kNulTerminated);
    (void)storage::putField(*table, 3, row.amount, storage::kNulTerminated);
  }
  return storage::closeTable(std::move(table)) == 0;
}

int64_t scanAll(const std::string& path, int mode) {
  storage::TablePtr table = storage::openTable(path.c_str(), mode);
  if (!table) return -1;
  int64_t checksum = 0;
  char buffer[32];
  for (storage::gotoRecord(*table, 1); !storage::tableEof(*table); storage::skipRecords(*table, 1)) {
    storage::getFieldText(*table, 1, buffer);
    checksum += std::atoi(buffer);
    storage::getFieldText(*table, 2, buffer);
    checksum += buffer[5];
    storage::getFieldText(*table, 3, buffer);
    checksum += buffer[9];
  }
  (void)storage::closeTable(std::move(table));
  return checksum;
}

void BM_TableAppend(benchmark::State& state) {
  testsupport::TempDrive drive('B');
  int round = 0;
  for (auto _ : state) {
    const std::string path = drive.path("APPEND" + std::to_string(round++) + ".DB");
    if (!makeTable(path) || !appendAll(path)) state.SkipWithError("append failed");
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_TableScan(benchmark::State& state) {
  testsupport::TempDrive drive('B');
  const std::string path = drive.path("SCAN.DB");
  if (!makeTable(path) || !appendAll(path)) {
    state.SkipWithError("setup failed");
    return;
  }
  // Exclusive opens cache about 2 KB of records per read; shared ones (work areas) one.
  const int mode = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(scanAll(path, mode));
  state.SetItemsProcessed(state.iterations() * kRecords);
}

sqlite3* openSqlite(const std::string& file, int64_t buffers) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return nullptr;
  char pragma[64];
  std::snprintf(pragma, sizeof pragma, "PRAGMA cache_size = -%lld",
                static_cast<long long>(buffers == 20 ? 21 : 2000));
  sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
  sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS t (id INTEGER, name TEXT, amount REAL)", nullptr, nullptr,
               nullptr);
  return db;
}

bool sqliteAppendAll(sqlite3* db) {
  sqlite3_stmt* insert = nullptr;
  if (sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?)", -1, &insert, nullptr) != SQLITE_OK)
    return false;
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  bool ok = true;
  for (int index = 1; ok && index <= kRecords; ++index) {
    const Row row = rowOf(index);
    sqlite3_bind_int(insert, 1, index);
    sqlite3_bind_text(insert, 2, row.name, -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(insert, 3, std::atof(row.amount));
    ok = sqlite3_step(insert) == SQLITE_DONE;
    sqlite3_reset(insert);
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(insert);
  return ok;
}

void BM_SqliteAppend(benchmark::State& state) {
  testsupport::TempDrive drive('B');
  int round = 0;
  for (auto _ : state) {
    sqlite3* db = openSqlite(drive.hostPath("append" + std::to_string(round++) + ".sqlite"), state.range(0));
    if (!db || !sqliteAppendAll(db)) state.SkipWithError("sqlite append failed");
    sqlite3_close(db);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_SqliteScan(benchmark::State& state) {
  testsupport::TempDrive drive('B');
  sqlite3* db = openSqlite(drive.hostPath("scan.sqlite"), state.range(0));
  if (!db || !sqliteAppendAll(db)) {
    state.SkipWithError("setup failed");
    sqlite3_close(db);
    return;
  }
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, "SELECT id, name, amount FROM t ORDER BY rowid", -1, &select, nullptr);
  for (auto _ : state) {
    int64_t checksum = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
      checksum += sqlite3_column_int(select, 0);
      checksum += sqlite3_column_text(select, 1)[0];
      checksum += static_cast<int64_t>(sqlite3_column_double(select, 2));
    }
    sqlite3_reset(select);
    benchmark::DoNotOptimize(checksum);
  }
  sqlite3_finalize(select);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kRecords);
}

BENCHMARK(BM_TableAppend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteAppend)->Arg(20)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableScan)
    ->Arg(funcky::kOpenReadWriteExclusive)
    ->Arg(funcky::kOpenReadWriteDenyNone)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteScan)->Arg(20)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
