// Work areas: an open table with up to 16 orders (keyed files whose data is the 4-byte
// record number), moved in the controlling order or in record order. Every change of a
// record is bracketed by a key snapshot (before the first change) and the pending key
// changes (applied by the next move, seek, append, index operation, unlock or close), so
// all orders follow the table. Record numbers are 32-bit; results follow the engine's
// conventions (a record number, 1 / 0, a pointer or null).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "storage/keyed.h"
#include "storage/table.h"

namespace storage {

inline constexpr int kMaxOrders = 16;

// What a key function computed: `length` bytes at `data` (cut or NUL-padded to the
// order's key length). A null `data` means the key could not be computed.
struct KeyBytes {
  const void* data = nullptr;
  size_t length = 0;
};
// Computes the key of the table's current record for an order; the bytes may live in a
// buffer of the function's own until its next call.
using KeyFunc = std::function<KeyBytes(TableFile& table, KeyedFile& order)>;

enum class WorkAreaError {
  None,
  KeyFunction,   // a key function failed: the operation was refused or stopped
  Index,         // an order could not be changed (damaged keyed file)
  NeedsReindex,  // an order was left mid-change by a writer that stopped and is not rebuilt
};

struct WorkArea {
  TablePtr table;
  std::array<KeyedPtr, kMaxOrders> orders;
  uint8_t found = 0;  // the last seek found its key
  uint16_t orderCount = 0;
  uint16_t controllingOrder = 0;  // 0: record order
  std::array<KeyFunc, kMaxOrders> keyFunctions;

  // The key snapshot of the current record, taken before its first change.
  bool snapshotTaken = false;
  std::array<std::vector<uint8_t>, kMaxOrders> snapshotKeys;
  std::array<bool, kMaxOrders> snapshotFound{};  // the record had its entry in the order
  WorkAreaError lastError = WorkAreaError::None;
};

using WorkAreaPtr = std::unique_ptr<WorkArea>;

// ---- Open, close and orders -----------------------------------------------------------
[[nodiscard]] WorkAreaPtr dbOpen(const char* path);  // table opened 0x42, on record 1; null when it cannot be
int dbClose(WorkAreaPtr area);                       // applies pending keys, closes table and orders; 1
// Opens a keyed file shared as a new controlling order, positioned on the current record.
// Null when 16 orders are open, the file cannot be opened or its data is not 4 bytes.
WorkArea* dbOpenIndex(WorkArea& area, const char* path, KeyFunc key);
// Creates an order over every record (deleted ones included) and makes it controlling.
// 1 / 0; on failure the orders stay as they were.
[[nodiscard]] int dbCreateIndex(WorkArea& area, const char* path, const char* keyText, int keyLength,
                                int descending, KeyFunc key);
int dbSetOrder(WorkArea& area, int order);  // -> the previous controlling order
int dbReindex(WorkArea& area);              // rebuilds every order; 1, 0 when a key failed
void dbCloseIndexes(WorkArea& area);        // closes every order; record order

// ---- Seeks and moves -----------------------------------------------------------------------
int32_t dbseek(WorkArea& area, const char* key);  // prefix of the string's length
int32_t dbSeekLen(WorkArea& area, const void* key, size_t length);
int32_t dbGoto(WorkArea& area, int32_t record);
int dbGoTop(WorkArea& area);
int dbGoBottom(WorkArea& area);
int32_t dbSkip(WorkArea& area, int32_t count);
[[nodiscard]] int dbEof(const WorkArea& area);
[[nodiscard]] int dbBof(const WorkArea& area);
[[nodiscard]] int32_t dbRecNo(const WorkArea& area);
[[nodiscard]] uint32_t dbLastRec(WorkArea& area);
[[nodiscard]] int dbDeleted(const WorkArea& area);
[[nodiscard]] int dbFound(const WorkArea& area);
[[nodiscard]] int dbIsFirst(WorkArea& area);  // on the first entry of the order (record 1)
[[nodiscard]] int dbIsLast(WorkArea& area);

// ---- Records and fields ----------------------------------------------------------------------
int32_t dbAppend(WorkArea& area);  // the new record number, 0 when it failed
int32_t dbGetField(WorkArea& area, int field, std::span<char> out);
int32_t dbGetFieldPart(WorkArea& area, int field, std::span<char> out, uint32_t offset, uint32_t length);
int dbPutField(WorkArea& area, int field, const char* value, int32_t length);  // 1 / 0
int dbGetRecord(WorkArea& area, std::span<char> out);
int dbPutRecord(WorkArea& area, std::span<const char> image);
int dbDelete(WorkArea& area);
int dbRecall(WorkArea& area);
[[nodiscard]] int32_t dbFieldSize(WorkArea& area, int field);
[[nodiscard]] int dbFieldDec(WorkArea& area, int field);
[[nodiscard]] char dbFieldType(WorkArea& area, int field);
[[nodiscard]] int dbFieldPos(WorkArea& area, const char* name);

// ---- Locks ------------------------------------------------------------------------------------
// dbRLock writes pending changes, locks the current record and reads it again from the
// file; dbUnlock writes the record and its key changes before it releases the lock.
[[nodiscard]] int dbRLock(WorkArea& area);
[[nodiscard]] int dbFLock(WorkArea& area);
int dbUnlock(WorkArea& area);

// Drops the table's record cache and reads the current record again (a change not yet
// written is written first). 1, or 0 when the write failed.
int tableReread(TableFile& table);

}  // namespace storage
