// Table files: definition, creation, open with validation of the header and the field
// descriptors, the record cache and moves, appends, field codecs by type, record
// images (with private blob copies) and the table-lock wrappers.
#include "storage/table.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/bytes.h"
#include "funcky/funcky.h"
#include "storage/memo.h"
#include "storage/notice.h"
#include "storage/table_format.h"

namespace storage {

namespace tableformat {

bool siblingPath(const char* path, const char* ext, char (&out)[kMaxPath + 1], char (&name)[9]) {
  if (!path) return false;
  const std::string full(path);
  const size_t nameStart = full.find_last_of("\\/:") == std::string::npos ? 0 : full.find_last_of("\\/:") + 1;
  const size_t dot = full.find('.', nameStart);
  const size_t nameEnd = dot == std::string::npos ? full.size() : dot;
  if (nameEnd - nameStart > 8) return false;
  std::string result = full.substr(0, nameEnd);
  if (ext) {
    result += ext;
  } else {
    result += dot == std::string::npos ? std::string(".DBF") : full.substr(dot);
  }
  if (result.size() > kMaxPath) return false;
  std::memcpy(out, result.c_str(), result.size() + 1);
  const std::string bare = full.substr(nameStart, nameEnd - nameStart);
  std::memcpy(name, bare.c_str(), bare.size() + 1);
  return true;
}

ShortLockGuard::ShortLockGuard(int file, const TableLockState& state, LockFunction lock)
    : file_(file), state_(state), lock_(lock) {
  if (!state_.shared) return;
  if (waitForShortLock(file_, state_, lock_)) {
    held_ = true;
    return;
  }
  // Without locking support there is nothing to wait for: go on unlocked.
  if (funcky::lastDosError() != kDosErrorNotSupported) failed_ = true;
}

ShortLockGuard::~ShortLockGuard() {
  if (held_) (void)lock_(file_, state_, 0);
}

}  // namespace tableformat

namespace {

using namespace tableformat;

bool isStandardType(char type) {
  return std::strchr("BCDLMNV", type) != nullptr && type != 0;
}

// A type letter is kept upper case; other type characters as given.
char storedType(char type) {
  return std::isalpha(static_cast<unsigned char>(type))
             ? static_cast<char>(std::toupper(static_cast<unsigned char>(type)))
             : type;
}

// Widths the engine fixes for some types; -1 for the types whose width is given.
int forcedWidth(char type) {
  switch (type) {
    case 'B':
      return 20;
    case 'D':
      return 8;
    case 'L':
      return 1;
    case 'M':
      return 10;
    case 'V':
      return 0;
    case '1':
      return 1;
    case '2':
      return 2;
    case '4':
      return 4;
    default:
      return -1;
  }
}

void encodeHeader(const TableHeader& header, base::Bytes out) {
  std::fill(out.begin(), out.begin() + kHeaderSize, std::byte{0});
  base::putU8(out, kVersion, header.version);
  base::putU8(out, kYear, header.year);
  base::putU8(out, kMonth, header.month);
  base::putU8(out, kDay, header.day);
  base::putU32(out, kRecordCount, header.recordCount);
  base::putU16(out, kHeaderLength, header.headerLength);
  base::putU16(out, kRecordLength, header.recordLength);
  for (size_t i = 0; i < kReservedSize; ++i) base::putU8(out, kReserved + i, header.reserved[i]);
}

TableHeader decodeHeader(base::ConstBytes in) {
  TableHeader header;
  header.version = base::getU8(in, kVersion);
  header.year = base::getU8(in, kYear);
  header.month = base::getU8(in, kMonth);
  header.day = base::getU8(in, kDay);
  header.recordCount = base::getU32(in, kRecordCount);
  header.headerLength = base::getU16(in, kHeaderLength);
  header.recordLength = base::getU16(in, kRecordLength);
  for (size_t i = 0; i < kReservedSize; ++i) header.reserved[i] = base::getU8(in, kReserved + i);
  return header;
}

void encodeDescriptor(const FieldDescriptor& field, base::Bytes out) {
  std::fill(out.begin(), out.begin() + kDescriptorSize, std::byte{0});
  std::memcpy(out.data() + kFieldName, field.name, kFieldNameSize);
  base::putU8(out, kFieldType, static_cast<uint8_t>(field.type));
  base::putU32(out, kFieldDisplacement, field.displacement);
  if (field.type == 'N') {
    base::putU8(out, kFieldWidth, static_cast<uint8_t>(field.width));
    base::putU8(out, kFieldDecimals, field.decimals);
  } else {
    base::putU16(out, kFieldWidth, field.width);
  }
  base::putU16(out, kFieldNameLength, field.nameLength);
}

FieldDescriptor decodeDescriptor(base::ConstBytes in) {
  FieldDescriptor field;
  std::memcpy(field.name, in.data() + kFieldName, kFieldNameSize);
  field.name[kFieldNameSize - 1] = 0;  // a name filling all 11 bytes is cut to 10
  field.type = static_cast<char>(base::getU8(in, kFieldType));
  field.displacement = base::getU32(in, kFieldDisplacement);
  if (field.type == 'N') {
    field.width = base::getU8(in, kFieldWidth);
    field.decimals = base::getU8(in, kFieldDecimals);
  } else {
    field.width = base::getU16(in, kFieldWidth);
  }
  field.nameLength = base::getU16(in, kFieldNameLength);
  return field;
}

void stampToday(TableHeader& header) {
  const funcky::DosDate today = funcky::todayDate();
  header.year = static_cast<uint8_t>(today.year - 1900);
  header.month = static_cast<uint8_t>(today.month);
  header.day = static_cast<uint8_t>(today.day);
}

// Records the cache holds: 2,048 bytes' worth plus one when a record is small, else one.
// A shared table reads that many too, but trusts the window only for a move to the next
// record (a scan), never for a record it has locked, and narrows it to the current record
// before a change, so other workstations' changes stay visible as the lock protocol
// needs and only records of its own are written back.
uint16_t cacheCapacityFor(uint16_t recordLength) {
  if (2u * recordLength < 2048u) return static_cast<uint16_t>(2048 / recordLength + 1);
  return 1;
}

void sizeCache(TableFile& table) {
  table.cacheCapacity = cacheCapacityFor(table.header.recordLength);
  table.cache.assign(size_t{table.cacheCapacity} * table.header.recordLength, ' ');
  table.cacheRecords = 0;
  table.firstCached = 0;
  table.lastCached = -1;
  table.recordStart = 0;
}

const FieldDescriptor* fieldAt(const TableFile& table, int field) {
  if (field < 1 || field > static_cast<int>(table.fields.size())) return nullptr;
  return &table.fields[static_cast<size_t>(field - 1)];
}

char* fieldBytes(TableFile& table, const FieldDescriptor& field) {
  return table.cache.data() + table.recordStart + 1 + field.displacement;
}

bool seekTo(int handle, uint64_t offset) {
  return offset <= INT32_MAX &&
         funcky::fileSeek(handle, static_cast<int32_t>(offset), funcky::kSeekStart) >= 0;
}

bool writeAt(int handle, uint64_t offset, const void* data, uint32_t size) {
  return seekTo(handle, offset) && funcky::fileWrite(handle, data, size) == static_cast<int32_t>(size);
}

uint64_t recordOffset(const TableFile& table, uint32_t record) {
  return table.header.headerLength + uint64_t{record - 1} * table.header.recordLength;
}

// The count from the file size. False (the count kept) when the size cannot be had: an
// append that went on with count 0 would write its records over the first ones.
bool recount(TableFile& table) {
  const int32_t size = funcky::fileSize(table.dataFile);
  if (size < 0) return false;
  if (size < table.header.headerLength) {
    table.header.recordCount = 0;
    return true;
  }
  table.header.recordCount = static_cast<uint32_t>((static_cast<uint32_t>(size) - table.header.headerLength) /
                                                   table.header.recordLength);
  return true;
}

// Parses the decimal number in `width` bytes at `text`, leading blanks skipped; a sign
// is accepted. Stops at the first non-digit. Values beyond 32 bits give -1.
int64_t parseDecimal(const char* text, size_t width) {
  size_t at = 0;
  while (at < width && text[at] == ' ') ++at;
  bool negative = false;
  if (at < width && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  int64_t value = 0;
  for (; at < width && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
    value = value * 10 + (text[at] - '0');
    if (value > UINT32_MAX) return -1;
  }
  return negative ? -value : value;
}

// The B field: the block offset and the data length, each left-aligned in 10 characters.
struct BlobRef {
  int32_t offset = 0;
  int32_t length = 0;
};

BlobRef readBlobRef(const char* bytes, uint16_t width) {
  const size_t half = std::min<size_t>(10, width);
  const int64_t offset = parseDecimal(bytes, half);
  const int64_t length = width > 10 ? parseDecimal(bytes + 10, std::min<size_t>(10, width - 10u)) : 0;
  BlobRef ref;
  ref.offset = (offset > 0 && offset <= INT32_MAX) ? static_cast<int32_t>(offset) : 0;
  ref.length = (ref.offset > 0 && length > 0 && length <= INT32_MAX) ? static_cast<int32_t>(length) : 0;
  return ref;
}

void writeBlobRef(char* bytes, uint16_t width, BlobRef ref) {
  char text[21];
  std::snprintf(text, sizeof text, "%-10d%-10d", ref.offset, ref.length);
  copyToField(bytes, text, width, 20, ' ');
}

void closeFiles(TableFile& table) {
  if (table.dataFile >= 0) (void)funcky::fileClose(table.dataFile);
  if (table.memoFile >= 0) (void)funcky::fileClose(table.memoFile);
  (void)closeBlobFile(table.blob);
  table.dataFile = -1;
  table.memoFile = -1;
}

bool fail(std::string* error, const std::string& path, const std::string& what) {
  if (error) *error = path + ": " + what;
  return false;
}

// Checks a header just read from `path` against the file size and fills the fields.
bool validateAndLoad(TableFile& table, const std::string& path, std::string* error) {
  const TableHeader& header = table.header;
  if ((header.version & kVersionMask) != kVersionNumber) return fail(error, path, "not a version 3 table");
  if (header.headerLength < kHeaderSize + kDescriptorSize + 1 ||
      (header.headerLength - kHeaderSize - 1) % kDescriptorSize != 0)
    return fail(
        error, path,
        "header length " + std::to_string(header.headerLength) + " does not fit whole field descriptors");
  if (header.recordLength < 2) return fail(error, path, "record length below 2");
  const size_t count = (header.headerLength - kHeaderSize) / kDescriptorSize;
  std::vector<std::byte> area(count * kDescriptorSize + 1);
  if (funcky::fileRead(table.dataFile, area.data(), static_cast<uint32_t>(area.size())) !=
      static_cast<int32_t>(area.size()))
    return fail(error, path, "field descriptors cut short");
  if (base::getU8(area, count * kDescriptorSize) != kHeaderEnd)
    return fail(error, path, "header length does not match the field descriptors (no 0x0D at its end)");
  const int32_t size = funcky::fileSize(table.dataFile);
  const uint64_t needed = header.headerLength + uint64_t{header.recordCount} * header.recordLength;
  if (size < 0 || needed > static_cast<uint64_t>(size))
    return fail(error, path, "record count " + std::to_string(header.recordCount) + " does not fit the file");

  const bool keepLayout = header.version & kFlagOtherTypes;
  uint64_t running = 0;
  table.fields.clear();
  for (size_t index = 0; index < count; ++index) {
    FieldDescriptor field =
        decodeDescriptor(base::ConstBytes(area).subspan(index * kDescriptorSize, kDescriptorSize));
    if (!keepLayout) {
      field.nameLength = static_cast<uint16_t>(std::strlen(field.name) + 1);
      field.displacement = field.type == 'V' ? 0 : static_cast<uint32_t>(running);
      if (field.type != 'V') running += field.width;
    }
    if (uint64_t{field.displacement} + field.width > header.recordLength - 1u)
      return fail(error, path, std::string("field ") + field.name + " runs past the record");
    table.fields.push_back(field);
  }
  return true;
}

bool isRawType(char type) {
  return !isStandardType(type);
}

// Steps of an append under the header lock: recount, write back, lock and write the
// blank records, rewrite the header. The first new record, or 0 when a write failed.
uint32_t appendLocked(TableFile& table, uint32_t count) {
  bool ok = !table.lock.shared || recount(table);
  ok = flushTable(table) != 0 && ok;
  const uint32_t first = table.header.recordCount + 1;
  if (uint64_t{table.header.recordCount} + count > INT32_MAX - 1) ok = false;
  if (ok) {
    (void)lockRecords(table.dataFile, table.lock, first, count);  // a failed record lock does not stop it
    // Blank records are written in batches of up to 64 KB.
    const uint32_t recordLength = table.header.recordLength;
    const uint32_t perBatch = std::max<uint32_t>(1, std::min<uint32_t>(count, 65'536 / recordLength));
    std::vector<char> blanks(size_t{perBatch} * recordLength, ' ');
    uint64_t at = recordOffset(table, first);
    for (uint32_t left = count; ok && left > 0;) {
      const uint32_t now = std::min(left, perBatch);
      ok = writeAt(table.dataFile, at, blanks.data(), now * recordLength);
      at += uint64_t{now} * recordLength;
      left -= now;
    }
  }
  if (ok) {
    table.header.recordCount += count;
    stampToday(table.header);
    std::byte header[kHeaderSize];
    encodeHeader(table.header, header);
    ok = writeAt(table.dataFile, 0, header, kHeaderSize);
  }
  return ok ? first : 0;
}

// Whether a shared table may take `record` from its window: only on the way to the next
// record, and never for a record under its own lock (which must be read fresh).
bool windowTrusted(const TableFile& table, int32_t record) {
  if (!table.lock.shared || table.cacheRecords <= 1) return true;
  if (record != table.currentRecord + 1) return false;
  if (!table.lock.lockHeld) return true;
  const uint64_t at = uint64_t{kRecordLockBase} + uint32_t(record);
  return at < table.lock.lockOffset || at >= uint64_t{table.lock.lockOffset} + table.lock.lockLength;
}

// Before a change of a shared table's record: the window shrinks to that record, so the
// write-back writes it alone and never other workstations' records as they were read.
void narrowToCurrent(TableFile& table) {
  if (!table.lock.shared || table.cacheRecords <= 1 || table.blank) return;
  const uint16_t length = table.header.recordLength;
  if (table.recordStart != 0)
    std::copy_n(table.cache.begin() + static_cast<std::ptrdiff_t>(table.recordStart), length,
                table.cache.begin());
  table.recordStart = 0;
  table.cacheRecords = 1;
  table.firstCached = table.lastCached = table.currentRecord;
}

// Exclusive tables append in the cache: the blank records join the window when it ends
// the table (else start a new one) and reach the file with its next write-back; the
// header is written once, at close. A writer stopped before then leaves the old count,
// that is the old content. False when this path does not apply.
bool appendInCache(TableFile& table, uint32_t count) {
  if (table.lock.shared || table.cacheCapacity <= 1 || count > table.cacheCapacity) return false;
  const uint32_t first = table.header.recordCount + 1;
  if (uint64_t{table.header.recordCount} + count > INT32_MAX - 1) return false;
  const bool extend = table.cacheRecords > 0 && !table.unreadable &&
                      table.lastCached == static_cast<int32_t>(table.header.recordCount) &&
                      uint32_t{table.cacheRecords} + count <= table.cacheCapacity;
  if (!extend) {
    if (flushTable(table) != 1) return false;
    table.cacheRecords = 0;
    table.firstCached = static_cast<int32_t>(first);
  }
  const uint16_t length = table.header.recordLength;
  std::fill_n(table.cache.begin() + static_cast<std::ptrdiff_t>(size_t{table.cacheRecords} * length),
              size_t{count} * length, ' ');
  table.cacheRecords = static_cast<uint16_t>(table.cacheRecords + count);
  table.lastCached = table.firstCached + table.cacheRecords - 1;
  table.unreadable = false;
  table.header.recordCount += count;
  table.headerChanged = true;
  table.recordChanged = true;
  gotoRecord(table, static_cast<int32_t>(first));
  return true;
}

// The header after appends in the cache, stamped with today's date. True when written.
bool writeChangedHeader(TableFile& table) {
  if (!table.headerChanged || table.dataFile < 0) return true;
  table.headerChanged = false;
  stampToday(table.header);
  std::byte header[kHeaderSize];
  encodeHeader(table.header, header);
  return writeAt(table.dataFile, 0, header, kHeaderSize);
}

// A blob file that a writer left half-changed (killed, or a write that failed) is mended
// when the table is opened, under the blob lock when shared, and what was done is given
// as notices. A file that cannot be mended is still opened: reads refuse damaged blocks
// and writes refuse a broken chain, so nothing damaged is read as good data.
void mendBlobFile(TableFile& table) {
  ShortLockGuard lock(table.blob.handle, table.blob.lock, lockBlobFile);
  if (lock.failed()) return;
  const std::string fault = checkBlobFile(table.blob);
  if (fault.empty()) return;
  const BlobRepair repair = repairBlobFile(table.blob);
  for (const std::string& line : repair.audit) storageNotice(table.blob.path, line);
  if (!repair.repaired) {
    storageNotice(table.blob.path, "damaged (" + fault + "), not mended: " + repair.error);
    return;
  }
  if (const std::string left = checkBlobFile(table.blob); !left.empty())
    storageNotice(table.blob.path, "still damaged after mending: " + left);
}

// Blob blocks of the cached records. A block the record on disk names stays as it is
// until the record naming its successor has been written: a change goes to a new block,
// and the old one is freed after the write. A block only the cache knows of (given since
// the last write) can be changed or freed at once.
bool isFreshBlob(const TableFile& table, int32_t offset) {
  return std::find(table.freshBlobs.begin(), table.freshBlobs.end(), offset) != table.freshBlobs.end();
}

void forgetFreshBlob(TableFile& table, int32_t offset) {
  table.freshBlobs.erase(std::remove(table.freshBlobs.begin(), table.freshBlobs.end(), offset),
                         table.freshBlobs.end());
}

void releaseFieldBlob(TableFile& table, int32_t offset);

// Stores data for a field whose block is `old`: always in a new block, so that no block a
// record names is ever written over. The new block (0 for no data), or -1.
int32_t storeFieldBlob(TableFile& table, int32_t old, const void* data, int32_t length) {
  // A field naming a damaged block is refused as before: it is not this write's to mend.
  if (old > 0 && !isFreshBlob(table, old) && blobDataLength(table.blob, old) < 0) return -1;
  const int32_t stored = length > 0 ? writeBlob(table.blob, 0, data, length) : 0;
  if (stored < 0) return -1;
  if (stored > 0) table.freshBlobs.push_back(stored);
  // An old block that was already free (a damaged table naming one block from two records)
  // may be the very block the allocator just gave: it now holds the new data.
  if (stored != old) releaseFieldBlob(table, old);
  return stored;
}

// Gives up a field's block: at once when only the cache knew it, else after the write.
// A block that is free already (a damaged record naming one) is not the record's to free:
// the allocator may give it to another field before the write, which it then holds.
void releaseFieldBlob(TableFile& table, int32_t offset) {
  if (offset <= 0) return;
  if (isFreshBlob(table, offset)) {
    forgetFreshBlob(table, offset);
    (void)writeBlob(table.blob, offset, nullptr, 0);
  } else if (blobDataLength(table.blob, offset) > 0) {
    table.blobsToFree.push_back(offset);
  }
}

// After the cached records were written: the blocks they no longer name are freed. After
// a failed write the disk may still name them, so they are left (leaked, never shared).
void settleBlobs(TableFile& table, bool written) {
  if (written)
    for (int32_t offset : table.blobsToFree) (void)writeBlob(table.blob, offset, nullptr, 0);
  table.blobsToFree.clear();
  table.freshBlobs.clear();
}

}  // namespace

TableFile::~TableFile() {
  // A table dropped without closeTable still keeps its last changes.
  if (dataFile >= 0 && flushTable(*this) == 1) (void)writeChangedHeader(*this);
  closeFiles(*this);
}

// ---- Definition and creation -------------------------------------------------------

FieldSpec makeFieldSpec(const char* name, char type, uint16_t width, uint16_t decimals) {
  FieldSpec spec;
  std::strncpy(spec.name, name ? name : "", sizeof spec.name - 1);
  spec.type = type;
  spec.width = width;
  spec.decimals = decimals;
  return spec;
}

TablePtr allocTable(const char* path, int fieldCount, int sumOfWidths) {
  if (fieldCount < 1 || sumOfWidths < 1 || fieldCount > sumOfWidths) return nullptr;
  // Both lengths are 16-bit on disk.
  if (kHeaderSize + 1 + size_t(fieldCount) * kDescriptorSize > UINT16_MAX || sumOfWidths + 1 > UINT16_MAX)
    return nullptr;
  auto table = std::make_unique<TableFile>();
  if (!siblingPath(path, nullptr, table->path, table->name)) return nullptr;
  table->header.version = kVersionNumber;
  stampToday(table->header);
  table->header.recordCount = 0;
  table->header.headerLength = static_cast<uint16_t>(kHeaderSize * (fieldCount + 1) + 1);
  table->header.recordLength = static_cast<uint16_t>(sumOfWidths + 1);
  table->fields.resize(static_cast<size_t>(fieldCount));
  for (int number = 1; number <= fieldCount; ++number) {
    FieldDescriptor& field = table->fields[static_cast<size_t>(number - 1)];
    const std::string text = "FIELD" + std::to_string(number);
    std::memcpy(field.name, text.c_str(), std::min(text.size() + 1, sizeof field.name));
    field.name[sizeof field.name - 1] = 0;
    field.type = 'C';
    field.width = 1;
    field.displacement = static_cast<uint32_t>(number - 1);
    field.nameLength = static_cast<uint16_t>(std::strlen(field.name) + 1);
  }
  sizeCache(*table);
  table->blank = true;
  table->currentRecord = 0;
  return table;
}

int defineField(TableFile& table, int number, const char* name, char type, int width, int decimals,
                int64_t displacement) {
  std::string text(name ? name : "");
  const size_t first = text.find_first_not_of(' ');
  const size_t last = text.find_last_not_of(' ');
  text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (text.size() > 10) return 1;

  const int count = static_cast<int>(table.fields.size());
  if (number == kFindByName) {
    number = 0;
    for (int index = 0; index < count; ++index)
      if (text == table.fields[static_cast<size_t>(index)].name) number = index + 1;
    if (number == 0) return 0;
  }
  if (number < 1 || number > count) return 0;
  for (int index = 0; index < count; ++index)
    if (index != number - 1 && text == table.fields[static_cast<size_t>(index)].name) return 2;

  type = storedType(type);
  const int forced = forcedWidth(type);
  uint32_t fieldWidth =
      forced >= 0 ? static_cast<uint32_t>(forced) : static_cast<uint32_t>(std::clamp(width, 0, 65535));
  if (type == 'N') fieldWidth &= 0xFF;
  const bool standard = isStandardType(type);
  const uint8_t fieldDecimals = (type == 'N') ? static_cast<uint8_t>(decimals) : 0;

  uint64_t at = 0;
  if (displacement == kComputeDisplacement) {
    // After the nearest earlier field that occupies bytes: a V field sits at 0 and
    // taking its place would lay the next field over the first one.
    for (int previous = number - 2; type != 'V' && previous >= 0; --previous) {
      const FieldDescriptor& before = table.fields[static_cast<size_t>(previous)];
      if (before.type == 'V') continue;
      at = uint64_t{before.displacement} + before.width;
      break;
    }
  } else {
    at = displacement < 0 ? UINT64_MAX / 2 : static_cast<uint64_t>(displacement);
  }
  // The field must end inside the record, whose first byte is the delete byte.
  if (at + fieldWidth > table.header.recordLength - 1u) return 3;

  FieldDescriptor& field = table.fields[static_cast<size_t>(number - 1)];
  field = FieldDescriptor{};
  std::memcpy(field.name, text.c_str(), text.size() + 1);
  field.type = type;
  field.width = static_cast<uint16_t>(fieldWidth);
  field.decimals = fieldDecimals;
  field.displacement = static_cast<uint32_t>(at);
  field.nameLength = static_cast<uint16_t>(text.size() + 1);
  if (!standard) table.header.version |= kFlagOtherTypes;
  if (type == 'M') table.header.version |= kFlagMemo;
  if (type == 'B') table.header.version |= kFlagBlob;
  return 0;
}

TablePtr newTable(const char* path, std::span<FieldSpec> specs) {
  long sum = 0;
  for (FieldSpec& spec : specs) {
    // By the type defineField will store, so that 'm' is sized as the memo field it becomes.
    const int forced = forcedWidth(storedType(spec.type));
    if (forced >= 0) {
      spec.width = static_cast<uint16_t>(forced);
      spec.decimals = 0;
    }
    sum += spec.width;
  }
  if (sum > INT32_MAX) return nullptr;
  TablePtr table = allocTable(path, static_cast<int>(specs.size()), static_cast<int>(sum));
  if (!table) return nullptr;
  int number = 1;
  for (const FieldSpec& spec : specs) {
    char name[sizeof spec.name + 1] = {};
    std::memcpy(name, spec.name, sizeof spec.name);
    // A spec that cannot be defined keeps its default field, as the callers expect.
    (void)defineField(*table, number++, name, spec.type, spec.width, spec.decimals, kComputeDisplacement);
  }
  return table;
}

int createTableFiles(TableFile& table) {
  closeFiles(table);
  const size_t headerLength = table.header.headerLength;
  std::vector<std::byte> bytes(headerLength + 1);
  TableHeader header = table.header;
  header.recordCount = 0;
  encodeHeader(header, bytes);
  for (size_t index = 0; index < table.fields.size(); ++index)
    encodeDescriptor(table.fields[index],
                     base::Bytes(bytes).subspan(kHeaderSize + index * kDescriptorSize, kDescriptorSize));
  base::putU8(bytes, headerLength - 1, kHeaderEnd);
  base::putU8(bytes, headerLength, kFileEnd);

  table.dataFile = funcky::fileCreate(table.path, 0);
  bool ok = table.dataFile >= 0 &&
            funcky::fileWrite(table.dataFile, bytes.data(), static_cast<uint32_t>(bytes.size())) ==
                static_cast<int32_t>(bytes.size());
  if (ok && (table.header.version & kFlagBlob)) ok = createBlobFile(table.blob, table.path) == 0;
  if (ok && (table.header.version & kFlagMemo)) {
    char memoPath[kMaxPath + 1];
    char memoName[9];
    ok = siblingPath(table.path, ".DBT", memoPath, memoName);
    if (ok) table.memoFile = funcky::fileCreate(memoPath, 0);
    std::byte first[4];
    base::putU32(first, 0, 1);
    const auto end = static_cast<std::byte>(kFileEnd);
    ok = ok && table.memoFile >= 0 && writeAt(table.memoFile, 0, first, 4) &&
         writeAt(table.memoFile, kMemoBlockSize, &end, 1);
  }
  if (!ok) {
    closeFiles(table);
    return -1;
  }
  table.header.recordCount = 0;
  return 0;
}

// ---- Open and close -----------------------------------------------------------------

TablePtr openTable(const char* path, int mode, std::string* error) {
  auto table = std::make_unique<TableFile>();
  if (!siblingPath(path, nullptr, table->path, table->name)) {
    fail(error, path ? path : "", "path too long");
    return nullptr;
  }
  const std::string where = table->path;
  table->dataFile = funcky::fileOpen(table->path, mode);
  if (table->dataFile < 0) {
    fail(error, where, "cannot open (DOS error " + std::to_string(funcky::lastDosError()) + ")");
    return nullptr;
  }
  std::byte header[kHeaderSize];
  if (funcky::fileRead(table->dataFile, header, kHeaderSize) != static_cast<int32_t>(kHeaderSize)) {
    fail(error, where, "header cut short");
    return nullptr;
  }
  table->header = decodeHeader(header);
  if (!validateAndLoad(*table, where, error)) return nullptr;
  sizeCache(*table);

  if ((table->header.version & kFlagBlob) && openBlobFile(table->blob, table->path, mode) != 0) {
    fail(error, where, "blob file missing or damaged");
    return nullptr;
  }
  if (table->header.version & kFlagBlob) mendBlobFile(*table);
  if (table->header.version & kFlagMemo) {
    char memoPath[kMaxPath + 1];
    char memoName[9];
    if (siblingPath(table->path, ".DBT", memoPath, memoName))
      table->memoFile = funcky::fileOpen(memoPath, mode);
    if (table->memoFile < 0) {
      fail(error, where, "memo file missing");
      return nullptr;
    }
  }
  table->lock.shared =
      (mode == funcky::kOpenReadWriteDenyNone && funcky::shareLoaded(table->dataFile)) ? 1 : 0;
  gotoRecord(*table, 1);
  return table;
}

int closeTable(TablePtr table) {
  if (!table) return -1;
  int result = flushTable(*table) ? 0 : -1;
  // Records appended in the cache count once the header says so, after they are written.
  if (result == 0 && !writeChangedHeader(*table)) result = -1;
  if (table->dataFile >= 0 && !funcky::fileClose(table->dataFile)) result = -1;
  table->dataFile = -1;
  if (table->memoFile >= 0 && !funcky::fileClose(table->memoFile)) result = -1;
  table->memoFile = -1;
  if (closeBlobFile(table->blob) != 0) result = -1;
  return result;
}

// ---- Position and records -------------------------------------------------------------

int gotoRecord(TableFile& table, int32_t record) {
  table.bof = false;
  table.eof = false;
  if (record < 1) {
    table.blank = true;
    table.currentRecord = 0;
    table.bof = true;
    return 0;
  }
  if (static_cast<uint32_t>(record) > table.header.recordCount) {
    if (table.lock.shared) (void)recount(table);
    if (static_cast<uint32_t>(record) > table.header.recordCount) {
      table.blank = true;
      table.currentRecord =
          static_cast<int32_t>(std::min<uint32_t>(table.header.recordCount, INT32_MAX - 1) + 1);
      table.eof = true;
      return 0;
    }
  }
  const uint16_t recordLength = table.header.recordLength;
  if (table.cacheRecords > 0 && !table.unreadable && record >= table.firstCached &&
      record <= table.lastCached && windowTrusted(table, record)) {
    table.recordStart = size_t(record - table.firstCached) * recordLength;
  } else {
    (void)flushTable(table);
    const uint32_t wanted =
        std::min<uint32_t>(table.header.recordCount - static_cast<uint32_t>(record) + 1, table.cacheCapacity);
    const uint32_t bytes = wanted * recordLength;
    int32_t got = -1;
    if (seekTo(table.dataFile, recordOffset(table, static_cast<uint32_t>(record))))
      got = funcky::fileRead(table.dataFile, table.cache.data(), bytes);
    // A file cut short (or a failed read) shows blanks where records are missing. The
    // window keeps only whole records; a current record that could not be read is not
    // written to, for its blanks would be written back over the record on disk.
    const size_t filled = got > 0 ? static_cast<size_t>(got) : 0;
    std::fill(table.cache.begin() + static_cast<std::ptrdiff_t>(filled),
              table.cache.begin() + static_cast<std::ptrdiff_t>(bytes), ' ');
    const uint32_t whole = static_cast<uint32_t>(filled / recordLength);
    table.unreadable = whole == 0;
    table.cacheRecords = static_cast<uint16_t>(std::max<uint32_t>(whole, 1));
    table.firstCached = record;
    table.lastCached = record + static_cast<int32_t>(table.cacheRecords) - 1;
    table.recordStart = 0;
  }
  table.currentRecord = record;
  table.blank = false;
  return 0;
}

void skipRecords(TableFile& table, int32_t count) {
  const int64_t target = int64_t{table.currentRecord} + count;
  gotoRecord(table, static_cast<int32_t>(std::clamp<int64_t>(target, -1, INT32_MAX)));
}

int32_t tableRecNo(const TableFile& table) {
  return table.currentRecord;
}

uint32_t tableRecordCount(TableFile& table) {
  if (table.lock.shared) (void)recount(table);
  return table.header.recordCount;
}

bool tableBof(const TableFile& table) {
  return table.bof;
}
bool tableEof(const TableFile& table) {
  return table.eof;
}
bool tableIsBlank(const TableFile& table) {
  return table.blank;
}
bool tableRecordChanged(const TableFile& table) {
  return table.recordChanged;
}

int appendRecords(TableFile& table, uint32_t count) {
  if (count == 0 || table.dataFile < 0) return 0;
  if (appendInCache(table, count)) return 1;
  uint32_t first = 0;
  {  // the header lock is released (commit, unlock) before the move to the new record
    ShortLockGuard headerLock(table.dataFile, table.lock, lockHeader);
    if (!headerLock.failed()) first = appendLocked(table, count);
  }
  if (first == 0) {
    (void)recount(table);
    return 0;
  }
  // The new records are blank: the cache takes them without reading them back.
  table.unreadable = false;
  table.cacheRecords = static_cast<uint16_t>(std::min<uint32_t>(count, table.cacheCapacity));
  std::fill(table.cache.begin(), table.cache.begin() + size_t{table.cacheRecords} * table.header.recordLength,
            ' ');
  table.firstCached = static_cast<int32_t>(first);
  table.lastCached = table.firstCached + table.cacheRecords - 1;
  gotoRecord(table, static_cast<int32_t>(first));
  return 1;
}

int flushTable(TableFile& table) {
  if (!table.recordChanged) return 1;
  table.recordChanged = false;
  if (table.cacheRecords == 0) {
    settleBlobs(table, false);
    return 1;
  }
  const bool written = writeAt(table.dataFile, recordOffset(table, static_cast<uint32_t>(table.firstCached)),
                               table.cache.data(), uint32_t{table.cacheRecords} * table.header.recordLength);
  settleBlobs(table, written);
  return written ? 1 : 0;
}

int isDeleted(const TableFile& table) {
  return (!table.blank && table.cache[table.recordStart] == '*') ? 1 : 0;
}

int deleteRecord(TableFile& table) {
  if (table.blank || table.unreadable) return 0;
  narrowToCurrent(table);
  table.cache[table.recordStart] = '*';
  table.recordChanged = true;
  return 1;
}

int recallRecord(TableFile& table) {
  if (table.blank || table.unreadable) return 0;
  narrowToCurrent(table);
  table.cache[table.recordStart] = ' ';
  table.recordChanged = true;
  return 1;
}

int getRecordImage(const TableFile& table, std::span<char> out) {
  const size_t size = table.header.recordLength - 1u;
  if (out.size() < size || (!table.blank && table.unreadable)) return 0;
  if (table.blank) {
    std::fill_n(out.begin(), size, ' ');
  } else {
    std::copy_n(table.cache.begin() + static_cast<std::ptrdiff_t>(table.recordStart + 1), size, out.begin());
  }
  return 1;
}

int putRecordImage(TableFile& table, std::span<const char> image) {
  const size_t size = table.header.recordLength - 1u;
  if (table.blank || table.unreadable || image.size() < size) return 0;
  narrowToCurrent(table);
  std::vector<char> record(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(size));
  // A B field naming a block other than this record's own (a copy of another record)
  // gets a copy of the data in a block of its own, so no two records share a block;
  // this record's old block is then freed. Every copy is made before anything is freed:
  // when one cannot be made (blob lock, full disk) the record is left as it was.
  struct BlobChange {
    const FieldDescriptor* field;
    BlobRef mine;
    BlobRef copy;
  };
  std::vector<BlobChange> changes;
  bool copied = true;
  for (const FieldDescriptor& field : table.fields) {
    if (field.type != 'B' || table.blob.kind != kBlobFileKind) continue;
    const BlobRef mine = readBlobRef(fieldBytes(table, field), field.width);
    const BlobRef theirs = readBlobRef(record.data() + field.displacement, field.width);
    if (theirs.offset == mine.offset) continue;
    BlobChange change{&field, mine, BlobRef{}};
    // A reference to a free block has no data to copy: the field goes blank.
    const int32_t length = theirs.offset > 0 ? blobDataLength(table.blob, theirs.offset) : 0;
    if (length < 0) {  // a block that cannot be read (damaged, or a failed read): no copy
      copied = false;
      break;
    }
    if (length > 0) {
      std::vector<std::byte> data(static_cast<size_t>(length));
      const int32_t got = readBlob(table.blob, theirs.offset, data);
      const int32_t stored = got > 0 ? storeFieldBlob(table, 0, data.data(), got) : -1;
      if (stored <= 0) {
        copied = false;
        break;
      }
      change.copy = BlobRef{stored, theirs.length};
    }
    changes.push_back(change);
  }
  if (!copied) {
    for (const BlobChange& change : changes) releaseFieldBlob(table, change.copy.offset);
    return 0;
  }
  for (const BlobChange& change : changes) {
    releaseFieldBlob(table, change.mine.offset);
    char* incoming = record.data() + change.field->displacement;
    if (change.copy.offset > 0) {
      writeBlobRef(incoming, change.field->width, change.copy);
    } else {
      std::fill_n(incoming, change.field->width, ' ');
    }
  }
  std::copy(record.begin(), record.end(),
            table.cache.begin() + static_cast<std::ptrdiff_t>(table.recordStart + 1));
  table.recordChanged = true;
  return 1;
}

// ---- Fields ---------------------------------------------------------------------------

int getFieldCount(const TableFile& table) {
  return static_cast<int>(table.fields.size());
}

char getFieldType(const TableFile& table, int field) {
  const FieldDescriptor* descriptor = fieldAt(table, field);
  return descriptor ? descriptor->type : 0;
}

int getFieldWidth(const TableFile& table, int field) {
  const FieldDescriptor* descriptor = fieldAt(table, field);
  return descriptor ? descriptor->width : 0;
}

int getFieldDecimals(const TableFile& table, int field) {
  const FieldDescriptor* descriptor = fieldAt(table, field);
  return (descriptor && descriptor->type == 'N') ? descriptor->decimals : 0;
}

int findField(TableFile& table, const char* name) {
  if (!name || table.fields.empty()) return 0;
  auto matches = [&](int index) {
    return std::strncmp(table.fields[static_cast<size_t>(index)].name, name, kFieldNameSize) == 0 &&
           std::strlen(name) < kFieldNameSize;
  };
  const int count = static_cast<int>(table.fields.size());
  if (table.lastFoundField >= 0 && table.lastFoundField < count && matches(table.lastFoundField))
    return table.lastFoundField + 1;
  for (int index = count - 1; index >= 0; --index) {
    if (matches(index)) {
      table.lastFoundField = index;
      return index + 1;
    }
  }
  return 0;
}

int32_t getFieldText(TableFile& table, int field, std::span<char> out) {
  if (out.empty()) return 0;
  out[0] = 0;
  const FieldDescriptor* descriptor = fieldAt(table, field);
  if (!descriptor) return 0;
  const size_t room = out.size() - 1;
  switch (descriptor->type) {
    case 'V':
      return 0;
    case 'M':
      return table.blank ? 0 : readMemo(table, field - 1, out);
    case 'B': {
      if (table.blank) return 0;
      const BlobRef ref = readBlobRef(fieldBytes(table, *descriptor), descriptor->width);
      if (ref.offset <= 0) return 0;
      const int32_t got = readBlob(table.blob, ref.offset, std::as_writable_bytes(out.first(room)));
      const int32_t size = got > 0 ? got : 0;
      out[static_cast<size_t>(size)] = 0;
      return size;
    }
    default: {
      const size_t size = std::min<size_t>(descriptor->width, room);
      if (table.blank) {
        std::fill_n(out.begin(), size, ' ');
      } else {
        std::copy_n(fieldBytes(table, *descriptor), size, out.begin());
      }
      out[size] = 0;
      return static_cast<int32_t>(size);
    }
  }
}

int32_t getFieldPart(TableFile& table, int field, std::span<char> out, uint32_t offset, uint32_t length) {
  const FieldDescriptor* descriptor = fieldAt(table, field);
  if (!descriptor || out.empty()) return getFieldText(table, field, out);
  const size_t room = out.size() - 1;
  const char type = descriptor->type;
  if (type == 'B') {
    out[0] = 0;
    if (table.blank) return 0;
    const BlobRef ref = readBlobRef(fieldBytes(table, *descriptor), descriptor->width);
    if (ref.offset <= 0) return 0;
    const int32_t got =
        readBlobRange(table.blob, ref.offset, std::as_writable_bytes(out.first(room)), offset, length);
    const int32_t size = got > 0 ? got : 0;
    out[static_cast<size_t>(size)] = 0;
    return size;
  }
  if (type == 'C' || type == 'D' || type == 'L' || type == 'N') {
    if (offset >= descriptor->width) {
      out[0] = 0;
      return 0;
    }
    const size_t size = std::min<size_t>(descriptor->width - offset, room);
    if (table.blank) {
      std::fill_n(out.begin(), size, ' ');
    } else {
      std::copy_n(fieldBytes(table, *descriptor) + offset, size, out.begin());
    }
    out[size] = 0;
    return static_cast<int32_t>(size);
  }
  return getFieldText(table, field, out);
}

int32_t getFieldDataSize(TableFile& table, int field) {
  const FieldDescriptor* descriptor = fieldAt(table, field);
  if (!descriptor) return 0;
  switch (descriptor->type) {
    case 'M':
      return table.blank ? 0 : memoTextLength(table, field - 1);
    case 'B':
      return table.blank ? 0 : readBlobRef(fieldBytes(table, *descriptor), descriptor->width).length;
    case 'V':
      return 0;
    default:
      return descriptor->width;
  }
}

int putField(TableFile& table, int field, const char* value, int32_t length) {
  const FieldDescriptor* descriptor = fieldAt(table, field);
  if (!descriptor || table.blank || table.unreadable || descriptor->type == 'V') return 0;
  narrowToCurrent(table);
  if (!value) {
    value = "";
    length = 0;
  }
  const char type = descriptor->type;
  const bool nulIncluded = type == 'B' || isRawType(type);
  if (length == kNulTerminated) {
    length = static_cast<int32_t>(std::strlen(value)) + (nulIncluded ? 1 : 0);
  } else if (length < 0) {
    return 0;
  }
  const auto size = static_cast<uint32_t>(length);
  char* bytes = fieldBytes(table, *descriptor);
  const uint16_t width = descriptor->width;
  switch (type) {
    case 'C':
      copyToField(bytes, value, width, size, ' ');
      break;
    case 'N': {
      uint32_t skip = 0;
      while (skip < size && value[skip] == ' ') ++skip;
      const uint32_t textLength = size - skip;
      if (textLength > width) {
        std::fill_n(bytes, width, '*');  // too wide for the field, as dBASE shows it
      } else {
        std::fill_n(bytes, width - textLength, ' ');
        std::copy_n(value + skip, textLength, bytes + (width - textLength));
      }
      break;
    }
    case 'D': {
      uint32_t skip = 0;
      while (skip < size && value[skip] == ' ') ++skip;
      copyToField(bytes, value + skip, width, std::min<uint32_t>(size - skip, 8), ' ');
      break;
    }
    case 'L':
      if (width > 0) bytes[0] = (size > 0 && (value[0] == 't' || value[0] == 'T')) ? 'T' : 'F';
      break;
    case 'M':
      // A text that could not be written (memo lock, full disk) leaves the field alone.
      if (writeMemo(table, field - 1, value, length) == 0 && length > 0) return 0;
      break;
    case 'B': {
      const BlobRef old = readBlobRef(bytes, width);
      const int32_t stored = storeFieldBlob(table, old.offset, value, length);
      // A damaged block leaves the field as it was instead of storing the error.
      if (stored < 0) return 0;
      writeBlobRef(bytes, width, BlobRef{stored, length});
      break;
    }
    default:
      std::copy_n(value, std::min<uint32_t>(size, width), bytes);
      break;
  }
  table.recordChanged = true;
  return 1;
}

void copyToField(char* destination, const char* source, uint32_t width, uint32_t length, char fill) {
  const uint32_t count = std::min(length, width);
  std::memcpy(destination, source, count);
  std::memset(destination + count, fill, width - count);
}

std::string fieldValue(TableFile& table, int field) {
  const FieldDescriptor* descriptor = fieldAt(table, field);
  if (!descriptor) return {};
  size_t size = descriptor->width;
  if (descriptor->type == 'M') size = kMemoMaxRead;
  if (descriptor->type == 'B') size = static_cast<size_t>(std::max(getFieldDataSize(table, field), 0));
  std::string text(size + 1, '\0');
  const int32_t got = getFieldText(table, field, text);
  text.resize(static_cast<size_t>(got));
  return text;
}

std::string checkTableState(const TableFile& table) {
  const uint32_t count = table.header.recordCount;
  const uint32_t recordLength = table.header.recordLength;
  if (table.blank) {
    if (table.currentRecord != 0 && static_cast<uint32_t>(table.currentRecord) != count + 1)
      return "blank position at record " + std::to_string(table.currentRecord);
    if (table.bof && table.currentRecord != 0) return "BOF away from record 0";
    if (table.eof && table.currentRecord == 0) return "EOF at record 0";
  } else {
    if (table.currentRecord < 1 || static_cast<uint32_t>(table.currentRecord) > count)
      return "current record " + std::to_string(table.currentRecord) + " outside 1.." + std::to_string(count);
    if (table.bof || table.eof) return "BOF or EOF set on a record";
    if (table.currentRecord < table.firstCached || table.currentRecord > table.lastCached)
      return "current record outside the cache window";
    if (table.recordStart != size_t(table.currentRecord - table.firstCached) * recordLength)
      return "current record pointer does not match the record number";
  }
  if (table.cacheRecords > table.cacheCapacity) return "cache holds more records than its capacity";
  if (table.cache.size() != size_t{table.cacheCapacity} * recordLength) return "cache size wrong";
  if (table.cacheRecords > 0 && table.lastCached != table.firstCached + table.cacheRecords - 1)
    return "cache window bounds wrong";
  for (const FieldDescriptor& field : table.fields)
    if (uint64_t{field.displacement} + field.width > recordLength - 1u)
      return std::string("field ") + field.name + " runs past the record";
  return {};
}

// ---- Table locks ------------------------------------------------------------------------

int tableLockCurrentRecord(TableFile& table, uint32_t count) {
  // Record 0 would be the header byte, which appends wait for: there is nothing to lock.
  if (table.lock.shared && table.currentRecord < 1) return 0;
  return lockCurrentRecord(table.dataFile, table.lock,
                           static_cast<uint32_t>(std::max(table.currentRecord, 0)), count);
}

int tableLockFile(TableFile& table) {
  return lockTableFile(table.dataFile, table.lock);
}

int tableUnlock(TableFile& table) {
  return unlockTable(table.dataFile, table.lock);
}

}  // namespace storage
