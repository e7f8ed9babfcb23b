// Table files: records of fixed-width fields in dBASE III-layout data files (.db / DBF),
// with M fields in a memo file (DBT) and B fields in a blob file (BLB). Defining and
// creating tables, opening them shared or exclusive, moving between records through a
// record cache, field and record access, appends, delete marks and the table locks.
// Field numbers run from 1; record numbers from 1 (0 = before the first, count+1 = after).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "storage/blob.h"
#include "storage/lock.h"

namespace storage {

// The caller's description of a field for newTable.
struct FieldSpec {
  char name[11] = {};  // NUL-terminated
  char type = 'C';
  uint16_t width = 0;
  uint16_t decimals = 0;
};

// A FieldSpec from its parts; the name is cut to 10 characters.
[[nodiscard]] FieldSpec makeFieldSpec(const char* name, char type, uint16_t width = 0, uint16_t decimals = 0);

// A field descriptor as held in memory (32 bytes on disk, see table_format.h).
struct FieldDescriptor {
  char name[11] = {};  // upper case, NUL-terminated and NUL-padded
  char type = 'C';
  uint32_t displacement = 0;  // first byte within the record, after the delete byte
  uint16_t width = 0;         // N: 0..255
  uint8_t decimals = 0;       // N only
  uint16_t nameLength = 0;    // length of the name + 1
};

// The header as held in memory (32 bytes on disk).
struct TableHeader {
  uint8_t version = 3;  // low 5 bits 3; 0x80 memo, 0x40 blob, 0x20 other field types
  uint8_t year = 0;     // last update - 1900
  uint8_t month = 0;
  uint8_t day = 0;
  uint32_t recordCount = 0;
  uint16_t headerLength = 0;  // 32 + 32 x fields + 1
  uint16_t recordLength = 0;  // 1 + sum of the widths
  // Bytes 12..31: zero in tables we create; other programs keep marks of their own there
  // (the code page at 29 among them), so a header rewrite puts them back as read.
  std::array<uint8_t, 20> reserved{};
};

inline constexpr uint16_t kTableFileKind = 5;
inline constexpr int kFindByName = -2;               // defineField: field number found by name
inline constexpr int64_t kComputeDisplacement = -2;  // defineField: displacement computed
inline constexpr int32_t kNulTerminated = -2;        // putField: value length given by its NUL

// The open table. Members are the engine's; other modules use the functions below.
// Invariants (checkTableState):
//  1. The position is BOF (record 0, blank), a record 1..count (not blank) or EOF
//     (count + 1, blank); BOF and EOF are never both set by a move.
//  2. cacheRecords <= cacheCapacity and cache holds cacheCapacity records;
//     lastCached = firstCached + cacheRecords - 1.
//  3. On a record, firstCached <= currentRecord <= lastCached and recordStart is the
//     current record's offset in the cache.
//  4. Every field (displacement + width) lies inside the record after the delete byte.
struct TableFile {
  uint16_t kind = kTableFileKind;
  char name[9] = {};   // file name without directory and extension
  char path[81] = {};  // full DOS path
  TableHeader header;
  std::vector<FieldDescriptor> fields;
  int lastFoundField = 0;  // index tried first by findField
  BlobFile blob;

  // Record cache: cacheRecords records of header.recordLength bytes, the first being
  // record firstCached. recordStart is the current record's delete byte.
  std::vector<char> cache;
  size_t recordStart = 0;
  int32_t currentRecord = 0;
  uint16_t cacheRecords = 0;
  uint16_t cacheCapacity = 1;
  int32_t firstCached = 0;
  int32_t lastCached = -1;
  bool bof = false;
  bool eof = false;
  bool blank = true;        // no current record
  bool unreadable = false;  // the current record could not be read: it shows blanks, takes no writes

  int dataFile = -1;
  int memoFile = -1;
  TableLockState lock;
  bool recordChanged = false;  // the cache holds changes not yet written
  bool headerChanged = false;  // records were appended in the cache: the header is written at close
  // Blob blocks of the cached records: the ones the records on disk name and which the
  // cache replaced (freed once the records are written), and the ones given since the last
  // write (no record on disk names them yet).
  std::vector<int32_t> blobsToFree;
  std::vector<int32_t> freshBlobs;

  TableFile() = default;
  ~TableFile();  // writes back changes and closes any file still open
  TableFile(const TableFile&) = delete;
  TableFile& operator=(const TableFile&) = delete;
};

using TablePtr = std::unique_ptr<TableFile>;

// ---- Definition and creation -------------------------------------------------------

// Builds a table in memory from field specs (the fixed widths of B, D, L, M, V, 1, 2, 4
// are forced in the caller's array). Nothing is written. Null on a bad definition.
[[nodiscard]] TablePtr newTable(const char* path, std::span<FieldSpec> specs);
// A table of `fieldCount` default fields (FIELD1.., C, width 1) and a record of
// sumOfWidths + 1 bytes. Extension DBF when the path has none. Null when the counts are
// out of range (1 <= fields <= sum of widths) or the path is too long.
[[nodiscard]] TablePtr allocTable(const char* path, int fieldCount, int sumOfWidths);
// Defines field `number` (or the field named `name` with kFindByName). 0 ok, 1 name longer
// than 10, 2 name used by another field, 3 the field would run past the record.
[[nodiscard]] int defineField(TableFile& table, int number, const char* name, char type, int width,
                              int decimals, int64_t displacement);
// Creates the data file (header, descriptors, 0x0D, 0x1A) and the memo and blob files
// its flags ask for, leaving them open for the creator. 0, or -1 with every file closed.
[[nodiscard]] int createTableFiles(TableFile& table);

// ---- Open and close -----------------------------------------------------------------

// Opens a table with a DOS access mode (0x42 shared; 0x12 exclusive; 2) and goes to
// record 1. Null when the file is missing, damaged (wrong version, bad header length,
// a field past the record, a count the file cannot hold) or its memo or blob file is
// missing; `error`, when given, then says what was wrong.
[[nodiscard]] TablePtr openTable(const char* path, int mode, std::string* error = nullptr);
// Writes back changes, closes the data, memo and blob files and frees the table.
// 0, or -1 when a write or close failed.
int closeTable(TablePtr table);

// ---- Position and records -------------------------------------------------------------

int gotoRecord(TableFile& table, int32_t record);  // always 0; see BOF / EOF rules
void skipRecords(TableFile& table, int32_t count);
[[nodiscard]] int32_t tableRecNo(const TableFile& table);
// The record count, recomputed from the file size first when the table is shared.
[[nodiscard]] uint32_t tableRecordCount(TableFile& table);
[[nodiscard]] bool tableBof(const TableFile& table);
[[nodiscard]] bool tableEof(const TableFile& table);
[[nodiscard]] bool tableIsBlank(const TableFile& table);  // no current record
// True when the current record holds changes not yet written (set by every store, delete
// and recall; cleared by the write-back). Work areas take their key snapshots by it.
[[nodiscard]] bool tableRecordChanged(const TableFile& table);

// Appends `count` blank records (under the header lock when shared; the new records stay
// locked) and goes to the first of them. 1 ok; 0 when the header lock could not be had
// or a write failed (then nothing was appended).
int appendRecords(TableFile& table, uint32_t count);
// Writes the cached records back when they hold changes. 1 ok, 0 a write failed.
int flushTable(TableFile& table);

[[nodiscard]] int isDeleted(const TableFile& table);  // 1 on a current record marked '*'
int deleteRecord(TableFile& table);                   // 1, or 0 at a blank position
int recallRecord(TableFile& table);                   // 1, or 0 at a blank position

// The record without its delete byte (recordLength - 1 bytes; blanks at a blank
// position). 1, or 0 when `out` is too small or the record could not be read.
int getRecordImage(const TableFile& table, std::span<char> out);
// Replaces the current record's fields with an image from getRecordImage. A B field that
// names another record's blob block is given a copy of its own. 1, or 0 (blank position,
// image too small, a blob copy that could not be made: the record is left as it was).
int putRecordImage(TableFile& table, std::span<const char> image);

// ---- Fields ---------------------------------------------------------------------------

[[nodiscard]] int getFieldCount(const TableFile& table);
[[nodiscard]] char getFieldType(const TableFile& table, int field);  // 0 when out of range
[[nodiscard]] int getFieldWidth(const TableFile& table, int field);
[[nodiscard]] int getFieldDecimals(const TableFile& table, int field);  // N only, else 0
// The number of the field whose stored name equals `name` exactly, 0 when none.
[[nodiscard]] int findField(TableFile& table, const char* name);

// Copies the field's value into `out`, always followed by a NUL (C, D, L, N and raw
// types: exactly width bytes, so width + 1 is enough; M: the memo text; B: the blob
// data; V: nothing). Values longer than out.size() - 1 are cut. Bytes copied, NUL not
// counted.
int32_t getFieldText(TableFile& table, int field, std::span<char> out);
// Part of a field: B the blob bytes offset..offset+length-1; C, D, L, N the bytes from
// `offset` to the field's end; other types as getFieldText. NUL-terminated as above.
int32_t getFieldPart(TableFile& table, int field, std::span<char> out, uint32_t offset, uint32_t length);
// M: memo text length; B: the stored data length; N: the width; V: 0; others: width.
[[nodiscard]] int32_t getFieldDataSize(TableFile& table, int field);
// Stores a value by the field's type; `length` kNulTerminated means up to the NUL (B and
// raw types then include the NUL). Marks the record changed. 1, or 0 when nothing was
// stored (blank position, V field, bad number, damaged blob block, a memo or blob write
// that failed; the field then keeps its old value).
int putField(TableFile& table, int field, const char* value, int32_t length);
// Copies min(length, width) bytes and fills the rest of the width with `fill`.
void copyToField(char* destination, const char* source, uint32_t width, uint32_t length, char fill);

// Convenience for C++ callers: the whole field value as getFieldText gives it.
[[nodiscard]] std::string fieldValue(TableFile& table, int field);

// Checks the invariants above; empty when they hold, else the first one broken.
[[nodiscard]] std::string checkTableState(const TableFile& table);

// ---- Table locks (shared tables; a table not shared never locks) ------------------------

[[nodiscard]] int tableLockCurrentRecord(TableFile& table, uint32_t count);  // dbRLock: count 1
[[nodiscard]] int tableLockFile(TableFile& table);                           // dbFLock
[[nodiscard]] int tableUnlock(TableFile& table);                             // dbUnlock

}  // namespace storage
