// Work areas: a table with its orders, the key snapshot and pending key changes that keep
// the orders up to date, seeks and moves in the controlling order, and the record locks.
//
// Invariants (checked by the work-area tests after every operation):
//   W1 on disk, every record that is not marked deleted has exactly one entry (its key,
//      its number) in every order; no entry holds another key than its record's;
//   W2 a record marked deleted has at most that entry (kept only while it was deleted
//      when the order was created or rebuilt and has not changed since);
//   W3 with a controlling order, the order stands on the current record's entry after
//      every move that lands on a record.
#include "storage/workarea.h"

#include <algorithm>
#include <cstring>

#include "funcky/funcky.h"
#include "storage/notice.h"

namespace storage {
namespace {

std::vector<uint8_t> recordData(int32_t record) {
  const uint32_t value = static_cast<uint32_t>(record);
  return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

int32_t recordOf(const uint8_t* data) {
  return static_cast<int32_t>(uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                              uint32_t(data[3]) << 24);
}

bool hasRecord(const WorkArea& area) {
  return !tableIsBlank(*area.table);
}

// The current record's key in order `index` (0-based), cut or NUL-padded to the key
// length. False when the key function failed.
bool computeKey(WorkArea& area, int index, std::vector<uint8_t>& out) {
  KeyedFile& order = *area.orders[size_t(index)];
  out.assign(order.header.keyLength, 0);
  const KeyFunc& function = area.keyFunctions[size_t(index)];
  const KeyBytes key = function ? function(*area.table, order) : KeyBytes{};
  if (key.data == nullptr) {
    area.lastError = WorkAreaError::KeyFunction;
    return false;
  }
  std::memcpy(out.data(), key.data, std::min(out.size(), key.length));
  return true;
}

// Places the controlling order on the current record's entry.
bool positionOrder(WorkArea& area) {
  if (area.controllingOrder == 0 || !hasRecord(area)) return true;
  const int index = area.controllingOrder - 1;
  std::vector<uint8_t> key;
  if (!computeKey(area, index, key)) return false;
  (void)idxFind(*area.orders[size_t(index)], key.data(), recordData(tableRecNo(*area.table)).data());
  return true;
}

// Before the first change of the current record: each order's key of it, and whether the
// order holds its entry. False (nothing may change) when a key cannot be computed.
bool takeSnapshot(WorkArea& area) {
  if (area.snapshotTaken || !hasRecord(area)) return true;
  const std::vector<uint8_t> data = recordData(tableRecNo(*area.table));
  for (int i = 0; i < area.orderCount; ++i) {
    if (!computeKey(area, i, area.snapshotKeys[size_t(i)])) return false;
    KeyedFile& order = *area.orders[size_t(i)];
    area.snapshotFound[size_t(i)] = idxFind(order, area.snapshotKeys[size_t(i)].data(), data.data()) == 1;
    // A record not marked deleted always has its entry: without one (a page that could
    // not be read, an order already out of step) the order is rebuilt at the next open.
    if (!area.snapshotFound[size_t(i)] && isDeleted(*area.table) != 1) order.leftMidChange = true;
  }
  area.snapshotTaken = true;
  return true;
}

// After the changes of the current record: each order whose key changed (or whose record
// is now deleted) loses the old entry and gets the new one; a record that had no entry
// (recalled after its entries went) gets it back. The record is then written.
bool applyPendingKeys(WorkArea& area) {
  if (!area.snapshotTaken) return true;
  if (!hasRecord(area)) {
    area.snapshotTaken = false;
    return true;
  }
  const std::vector<uint8_t> data = recordData(tableRecNo(*area.table));
  const bool deleted = isDeleted(*area.table) == 1;
  std::vector<std::vector<uint8_t>> keys(area.orderCount);
  for (int i = 0; i < area.orderCount; ++i)
    if (!computeKey(area, i, keys[size_t(i)])) return false;  // stays pending: retried by the next move
  // Each order that changes carries its "change in progress" mark from before its first
  // entry change until the record is written, and gets the new entry before it loses the
  // old one: a writer stopped anywhere in between leaves orders that say so at open.
  std::array<bool, kMaxOrders> held{};
  for (int i = 0; i < area.orderCount; ++i) {
    KeyedFile& order = *area.orders[size_t(i)];
    const std::vector<uint8_t>& before = area.snapshotKeys[size_t(i)];
    const bool changed = keys[size_t(i)] != before;
    const bool remove = area.snapshotFound[size_t(i)] && (changed || deleted);
    const bool insert = !deleted && (changed || !area.snapshotFound[size_t(i)]);
    if (!remove && !insert) continue;
    held[size_t(i)] = idxHoldChangeMark(order) == 1;
    bool ok = held[size_t(i)];
    if (insert && idxInsert(order, keys[size_t(i)].data(), data.data()) != 1) ok = false;
    if (remove && idxDelete(order, before.data(), data.data()) != 1) ok = false;
    // An order that missed its change stays marked: the next open rebuilds it.
    if (!ok) {
      area.lastError = WorkAreaError::Index;
      order.leftMidChange = true;
    }
    // The removal left the order in the old entry's gap: it stands on the new one again,
    // as a skip in the controlling order moves from there.
    if (insert && remove && i + 1 == area.controllingOrder)
      (void)idxFind(order, keys[size_t(i)].data(), data.data());
  }
  area.snapshotTaken = false;
  // A record that could not be written leaves the orders holding its new keys: they stay
  // marked for the next open to rebuild.
  const bool written = flushTable(*area.table) == 1;
  for (int i = 0; i < area.orderCount; ++i) {
    if (!held[size_t(i)]) continue;
    if (!written) area.orders[size_t(i)]->leftMidChange = true;
    idxReleaseChangeMark(*area.orders[size_t(i)]);
  }
  return true;
}

// The start of every operation that moves, seeks, appends, indexes or closes.
bool beginMove(WorkArea& area) {
  area.lastError = WorkAreaError::None;
  return applyPendingKeys(area);
}

void closeOrder(WorkArea& area, int index) {
  (void)idxClose(std::move(area.orders[size_t(index)]));
  area.keyFunctions[size_t(index)] = nullptr;
}

void mendOrder(WorkArea& area, int index);

bool addOrder(WorkArea& area, KeyedPtr file, KeyFunc key) {
  const int index = area.orderCount;
  area.orders[size_t(index)] = std::move(file);
  area.keyFunctions[size_t(index)] = std::move(key);
  ++area.orderCount;
  area.controllingOrder = uint16_t(index + 1);
  mendOrder(area, index);
  return positionOrder(area);
}

// Inserts every record's key into orders [from, orderCount); false when a key failed.
// The orders carry their change mark throughout, so a build that stops part-way is
// found at the next open; one that fails keeps it (the order is left mid-change).
bool indexAllRecords(WorkArea& area, int from) {
  const uint32_t count = tableRecordCount(*area.table);
  std::vector<uint8_t> key;
  bool ok = true;
  int heldUpTo = from;
  for (; heldUpTo < area.orderCount && ok; ++heldUpTo)
    ok = idxHoldChangeMark(*area.orders[size_t(heldUpTo)]) == 1;
  if (!ok) area.lastError = WorkAreaError::Index;
  for (uint32_t record = 1; ok && record <= count; ++record) {
    (void)gotoRecord(*area.table, int32_t(record));
    const std::vector<uint8_t> data = recordData(int32_t(record));
    for (int i = from; ok && i < area.orderCount; ++i) {
      if (!computeKey(area, i, key)) {
        ok = false;
      } else if (idxInsert(*area.orders[size_t(i)], key.data(), data.data()) != 1) {
        area.lastError = WorkAreaError::Index;
        ok = false;
      }
    }
  }
  for (int i = from; i < heldUpTo; ++i) {
    KeyedFile& order = *area.orders[size_t(i)];
    if (!ok) order.leftMidChange = true;
    idxReleaseChangeMark(order);
  }
  return ok;
}

// An order found left mid-change by a writer that stopped is rebuilt when no other
// process has it open (the mark could be a live writer's otherwise); else it is only
// reported. Either way a notice says so.
void mendOrder(WorkArea& area, int index) {
  KeyedFile& order = *area.orders[size_t(index)];
  if (!idxLeftMidChange(order)) return;
  if (!idxSoleUser(order)) {
    storageNotice(order.path, "left mid-change by a writer that stopped; needs a reindex");
    area.lastError = WorkAreaError::NeedsReindex;
    return;
  }
  const int32_t current = tableRecNo(*area.table);
  bool ok = idxHoldChangeMark(order) == 1 && idxEmpty(order) == 1;
  if (ok) {
    const uint16_t count = area.orderCount;
    area.orderCount = uint16_t(index + 1);
    ok = indexAllRecords(area, index);
    area.orderCount = count;
  }
  idxReleaseChangeMark(order);
  (void)gotoRecord(*area.table, current);
  storageNotice(order.path, ok ? "left mid-change by a writer that stopped; rebuilt"
                               : "left mid-change by a writer that stopped; the rebuild failed");
  if (!ok) area.lastError = WorkAreaError::NeedsReindex;
}

void moveTableToEntry(WorkArea& area, const uint8_t* data) {
  (void)gotoRecord(*area.table, recordOf(data));
}

}  // namespace

// ---- Open, close and orders -----------------------------------------------------------

WorkAreaPtr dbOpen(const char* path) {
  TablePtr table = openTable(path, funcky::kOpenReadWriteDenyNone);
  if (!table) return nullptr;
  auto area = std::make_unique<WorkArea>();
  area->table = std::move(table);
  return area;
}

int dbClose(WorkAreaPtr area) {
  if (!area) return 1;
  (void)beginMove(*area);
  (void)closeTable(std::move(area->table));
  for (int i = area->orderCount - 1; i >= 0; --i) closeOrder(*area, i);
  return 1;
}

WorkArea* dbOpenIndex(WorkArea& area, const char* path, KeyFunc key) {
  if (area.orderCount >= kMaxOrders || !beginMove(area)) return nullptr;
  KeyedPtr file = idxOpen(path, kKeyedShared);
  if (!file) return nullptr;
  if (file->header.dataLength != 4) {
    (void)idxClose(std::move(file));
    return nullptr;
  }
  (void)addOrder(area, std::move(file), std::move(key));
  return &area;
}

int dbCreateIndex(WorkArea& area, const char* path, const char* keyText, int keyLength, int descending,
                  KeyFunc key) {
  if (area.orderCount >= kMaxOrders || !beginMove(area)) return 0;
  KeyedPtr file = idxCreate(path, keyText, kKeyedShared, keyLength, 4, descending);
  if (!file) return 0;
  const int32_t current = tableRecNo(*area.table);
  const int index = area.orderCount;
  area.orders[size_t(index)] = std::move(file);
  area.keyFunctions[size_t(index)] = key;
  ++area.orderCount;
  const bool built = indexAllRecords(area, index);
  --area.orderCount;
  file = std::move(area.orders[size_t(index)]);
  area.keyFunctions[size_t(index)] = nullptr;
  (void)gotoRecord(*area.table, current);
  void* compiledKey = file->compiledKey;
  (void)idxClose(std::move(file));
  if (!built) return 0;
  file = idxOpen(path, kKeyedShared);
  if (!file) return 0;
  file->compiledKey = compiledKey;
  (void)addOrder(area, std::move(file), std::move(key));
  return 1;
}

int dbSetOrder(WorkArea& area, int order) {
  const int previous = area.controllingOrder;
  if (order < 0 || order > area.orderCount) return previous;
  if (!beginMove(area)) return previous;
  area.controllingOrder = uint16_t(order);
  (void)positionOrder(area);
  return previous;
}

int dbReindex(WorkArea& area) {
  if (!beginMove(area)) return 0;
  const int32_t current = tableRecNo(*area.table);
  std::array<bool, kMaxOrders> held{};
  for (int i = 0; i < area.orderCount; ++i) {
    KeyedFile& order = *area.orders[size_t(i)];
    held[size_t(i)] = idxHoldChangeMark(order) == 1;  // kept over the empty and the refill
    (void)idxEmpty(order);
  }
  const bool built = indexAllRecords(area, 0);
  for (int i = 0; i < area.orderCount; ++i)
    if (held[size_t(i)]) idxReleaseChangeMark(*area.orders[size_t(i)]);
  (void)dbGoto(area, current);
  return built ? 1 : 0;
}

void dbCloseIndexes(WorkArea& area) {
  (void)beginMove(area);
  for (int i = area.orderCount - 1; i >= 0; --i) closeOrder(area, i);
  area.orderCount = 0;
  area.controllingOrder = 0;
}

// ---- Seeks and moves -----------------------------------------------------------------------

int32_t dbseek(WorkArea& area, const char* key) {
  return key ? dbSeekLen(area, key, std::strlen(key)) : 0;
}

int32_t dbSeekLen(WorkArea& area, const void* key, size_t length) {
  if (!beginMove(area) || area.controllingOrder == 0) return 0;
  const uint8_t* data = idxSeek(*area.orders[area.controllingOrder - 1u], key, length);
  if (data == nullptr) {
    // The table keeps its record; so does the order, so a skip moves from that record.
    area.found = 0;
    (void)positionOrder(area);
    return 0;
  }
  area.found = 1;
  const int32_t record = recordOf(data);
  (void)gotoRecord(*area.table, record);
  return record;
}

int32_t dbGoto(WorkArea& area, int32_t record) {
  if (!beginMove(area)) return tableRecNo(*area.table);
  (void)gotoRecord(*area.table, record);
  (void)positionOrder(area);
  return tableRecNo(*area.table);
}

static int goEnd(WorkArea& area, bool top) {
  if (!beginMove(area)) return 0;
  if (area.controllingOrder == 0) {
    (void)gotoRecord(*area.table, top ? 1 : int32_t(tableRecordCount(*area.table)));
    return 0;
  }
  KeyedFile& order = *area.orders[area.controllingOrder - 1u];
  const uint8_t* data = top ? idxFirst(order) : idxLast(order);
  if (data == nullptr) {
    (void)gotoRecord(*area.table, 0);
    area.table->bof = true;
    area.table->eof = true;
    return 0;
  }
  moveTableToEntry(area, data);
  return 0;
}

int dbGoTop(WorkArea& area) {
  return goEnd(area, true);
}
int dbGoBottom(WorkArea& area) {
  return goEnd(area, false);
}

int32_t dbSkip(WorkArea& area, int32_t count) {
  if (!beginMove(area)) return 0;
  if (area.controllingOrder == 0) {
    skipRecords(*area.table, count);
    return 0;
  }
  const uint8_t* data = idxSkip(*area.orders[area.controllingOrder - 1u], count);
  if (data == nullptr) {
    (void)gotoRecord(*area.table, count > 0 ? int32_t(tableRecordCount(*area.table)) + 1 : 0);
    return tableRecNo(*area.table);
  }
  moveTableToEntry(area, data);
  return tableRecNo(*area.table);
}

int dbEof(const WorkArea& area) {
  return tableEof(*area.table) ? 1 : 0;
}
int dbBof(const WorkArea& area) {
  return tableBof(*area.table) ? 1 : 0;
}
int32_t dbRecNo(const WorkArea& area) {
  return tableRecNo(*area.table);
}
uint32_t dbLastRec(WorkArea& area) {
  return tableRecordCount(*area.table);
}
int dbDeleted(const WorkArea& area) {
  return isDeleted(*area.table);
}
int dbFound(const WorkArea& area) {
  return area.found;
}

static int atEnd(WorkArea& area, bool first) {
  if (!hasRecord(area)) return 0;
  if (area.controllingOrder == 0)
    return tableRecNo(*area.table) == (first ? 1 : int32_t(tableRecordCount(*area.table))) ? 1 : 0;
  KeyedFile& order = *area.orders[area.controllingOrder - 1u];
  const uint8_t* data = first ? idxFirst(order) : idxLast(order);
  const bool result = data != nullptr && recordOf(data) == tableRecNo(*area.table);
  (void)positionOrder(area);
  return result ? 1 : 0;
}

int dbIsFirst(WorkArea& area) {
  return atEnd(area, true);
}
int dbIsLast(WorkArea& area) {
  return atEnd(area, false);
}

// ---- Records and fields ----------------------------------------------------------------------

int32_t dbAppend(WorkArea& area) {
  if (!beginMove(area)) return 0;
  // The orders are marked from before the record exists until it has its entries.
  std::array<bool, kMaxOrders> held{};
  for (int i = 0; i < area.orderCount; ++i) held[size_t(i)] = idxHoldChangeMark(*area.orders[size_t(i)]) == 1;
  auto release = [&] {
    for (int i = 0; i < area.orderCount; ++i)
      if (held[size_t(i)]) idxReleaseChangeMark(*area.orders[size_t(i)]);
  };
  if (appendRecords(*area.table, 1) != 1) {
    // A failed append may still have written the record a shared reader counts.
    for (int i = 0; i < area.orderCount; ++i) area.orders[size_t(i)]->leftMidChange = held[size_t(i)];
    release();
    return 0;
  }
  const int32_t record = tableRecNo(*area.table);
  const std::vector<uint8_t> data = recordData(record);
  std::vector<uint8_t> key;
  bool ok = true;
  for (int i = 0; i < area.orderCount; ++i) {
    if (!held[size_t(i)]) area.lastError = WorkAreaError::Index;
    if (!computeKey(area, i, key)) {
      ok = false;
      continue;
    }
    if (idxInsert(*area.orders[size_t(i)], key.data(), data.data()) != 1) {
      area.lastError = WorkAreaError::Index;
      area.orders[size_t(i)]->leftMidChange = true;  // stays marked: the next open rebuilds it
      ok = false;
    }
  }
  release();
  return ok ? record : 0;
}

int32_t dbGetField(WorkArea& area, int field, std::span<char> out) {
  return getFieldText(*area.table, field, out);
}
int32_t dbGetFieldPart(WorkArea& area, int field, std::span<char> out, uint32_t offset, uint32_t length) {
  return getFieldPart(*area.table, field, out, offset, length);
}

int dbPutField(WorkArea& area, int field, const char* value, int32_t length) {
  area.lastError = WorkAreaError::None;
  if (!takeSnapshot(area)) return 0;
  return putField(*area.table, field, value, length);
}

int dbGetRecord(WorkArea& area, std::span<char> out) {
  return getRecordImage(*area.table, out);
}

int dbPutRecord(WorkArea& area, std::span<const char> image) {
  area.lastError = WorkAreaError::None;
  if (!takeSnapshot(area)) return 0;
  return putRecordImage(*area.table, image);
}

int dbDelete(WorkArea& area) {
  area.lastError = WorkAreaError::None;
  if (!takeSnapshot(area)) return 0;
  return deleteRecord(*area.table);
}

int dbRecall(WorkArea& area) {
  area.lastError = WorkAreaError::None;
  if (!takeSnapshot(area)) return 0;
  return recallRecord(*area.table);
}

int32_t dbFieldSize(WorkArea& area, int field) {
  return getFieldDataSize(*area.table, field);
}
int dbFieldDec(WorkArea& area, int field) {
  return getFieldDecimals(*area.table, field);
}
char dbFieldType(WorkArea& area, int field) {
  return getFieldType(*area.table, field);
}
int dbFieldPos(WorkArea& area, const char* name) {
  return findField(*area.table, name);
}

// ---- Locks ------------------------------------------------------------------------------------

int dbRLock(WorkArea& area) {
  if (!beginMove(area)) return 0;
  const int locked = tableLockCurrentRecord(*area.table, 1);
  (void)tableReread(*area.table);
  return locked;
}

int dbFLock(WorkArea& area) {
  if (!beginMove(area)) return 0;
  const int locked = tableLockFile(*area.table);
  (void)tableReread(*area.table);
  return locked;
}

int dbUnlock(WorkArea& area) {
  (void)beginMove(area);
  (void)flushTable(*area.table);
  return tableUnlock(*area.table);
}

}  // namespace storage
