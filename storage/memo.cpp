// Memo files: appending texts at 512-byte block boundaries under the memo lock, reading
// them back up to their first 0x1A, and measuring them. Layout numbers in table_format.h.
#include "storage/memo.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "funcky/funcky.h"
#include "storage/table.h"
#include "storage/table_format.h"

namespace storage {
namespace {

using namespace tableformat;

char* memoFieldBytes(TableFile& table, int fieldIndex) {
  if (fieldIndex < 0 || fieldIndex >= static_cast<int>(table.fields.size()) || table.blank) return nullptr;
  const FieldDescriptor& field = table.fields[static_cast<size_t>(fieldIndex)];
  if (field.type != 'M') return nullptr;
  return table.cache.data() + table.recordStart + 1 + field.displacement;
}

// The file offset of the text the field names, 0 for none (blank, 0, or out of range).
uint32_t memoPosition(TableFile& table, int fieldIndex) {
  const char* bytes = memoFieldBytes(table, fieldIndex);
  if (!bytes) return 0;
  const size_t width = table.fields[static_cast<size_t>(fieldIndex)].width;
  size_t at = 0;
  while (at < width && bytes[at] == ' ') ++at;
  uint64_t block = 0;
  for (; at < width && bytes[at] >= '0' && bytes[at] <= '9'; ++at) {
    block = block * 10 + static_cast<uint64_t>(bytes[at] - '0');
    if (block * kMemoBlockSize > INT32_MAX) return 0;
  }
  return static_cast<uint32_t>(block * kMemoBlockSize);
}

// Reads up to `limit` bytes of the text at `position`, stopping after the 0x1A.
// Bytes before the 0x1A (or all read when there is none).
int32_t scanText(int memoFile, uint32_t position, char* out, size_t limit) {
  if (position == 0 || memoFile < 0) return 0;
  if (funcky::fileSeek(memoFile, static_cast<int32_t>(position), funcky::kSeekStart) < 0) return 0;
  size_t done = 0;
  char block[kMemoBlockSize];
  while (done < limit) {
    const auto want = static_cast<uint32_t>(std::min<size_t>(kMemoBlockSize, limit - done));
    const int32_t got = funcky::fileRead(memoFile, block, want);
    if (got <= 0) break;
    const void* end = std::memchr(block, kFileEnd, static_cast<size_t>(got));
    const size_t keep =
        end ? static_cast<size_t>(static_cast<const char*>(end) - block) : static_cast<size_t>(got);
    if (out) std::memcpy(out + done, block, keep);
    done += keep;
    if (end || static_cast<uint32_t>(got) < want) break;
  }
  return static_cast<int32_t>(done);
}

// Offset 0 holds the next free block, which other programs allocate their memos from
// (ours never reads it, and a new file has 1 there): after a text is appended it is moved
// past the text, else another program's next memo would be written over ours.
void keepNextFreeBlock(int memoFile, uint32_t end) {
  std::byte bytes[4];
  if (funcky::fileSeek(memoFile, 0, funcky::kSeekStart) != 0 || funcky::fileRead(memoFile, bytes, 4) != 4)
    return;
  const uint32_t next = base::getU32(bytes, 0);
  const uint32_t needed = (end + kMemoBlockSize - 1) / kMemoBlockSize;
  if (next >= needed) return;
  base::putU32(bytes, 0, needed);
  if (funcky::fileSeek(memoFile, 0, funcky::kSeekStart) == 0) (void)funcky::fileWrite(memoFile, bytes, 4);
}

// Appends the text (cut at 32,768 bytes) and its end markers at the next block boundary
// under the memo lock; `number` gets its block number in decimal. Its file position, or
// 0 when the lock could not be had, the number is wider than `width` or a write failed.
uint32_t appendText(TableFile& table, const char* text, int32_t length, uint16_t width, char (&number)[16]) {
  ShortLockGuard lock(table.memoFile, table.lock, lockMemoFile);
  if (lock.failed()) return 0;
  const int32_t size = funcky::fileSize(table.memoFile);
  if (size < 0) return 0;
  // The next boundary strictly after the end: a text never touches the previous 0x1A.
  const uint64_t position = (static_cast<uint64_t>(size) / kMemoBlockSize + 1) * kMemoBlockSize;
  if (position + kMemoMaxWrite + 1 > INT32_MAX) return 0;
  std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(position / kMemoBlockSize));
  if (std::strlen(number) > width) return 0;
  const uint32_t total = std::min<uint32_t>(static_cast<uint32_t>(length), kMemoMaxWrite);
  if (funcky::fileSeek(table.memoFile, static_cast<int32_t>(position), funcky::kSeekStart) < 0) return 0;
  uint32_t written = 0;
  while (written < total) {
    const uint32_t piece = std::min(kMemoPieceSize, total - written);
    const int32_t result = funcky::fileWrite(table.memoFile, text + written, piece);
    if (result <= 0) break;
    written += static_cast<uint32_t>(result);
    if (static_cast<uint32_t>(result) < piece) break;
  }
  // A text cut short is not stored: the field keeps naming the old one.
  if (written < total) return 0;
  // Two end markers, as dBASE III writes them: other readers of memo files look for
  // the pair, ours stops at the first.
  const char end[2] = {static_cast<char>(kFileEnd), static_cast<char>(kFileEnd)};
  if (funcky::fileWrite(table.memoFile, end, 2) != 2) return 0;
  keepNextFreeBlock(table.memoFile, static_cast<uint32_t>(position) + total + 2);
  return static_cast<uint32_t>(position);
}

}  // namespace

uint32_t writeMemo(TableFile& table, int fieldIndex, const char* text, int32_t length) {
  char* bytes = memoFieldBytes(table, fieldIndex);
  if (!bytes) return 0;
  const uint16_t width = table.fields[static_cast<size_t>(fieldIndex)].width;
  if (length <= 0 || !text) {
    std::fill_n(bytes, width, ' ');
    table.recordChanged = true;
    return 0;
  }
  if (table.memoFile < 0) return 0;
  char number[16];
  const uint32_t position = appendText(table, text, length, width, number);
  // A text that could not be written leaves the field naming the old one.
  if (position == 0) return 0;
  const size_t digits = std::strlen(number);
  std::fill_n(bytes, width - digits, ' ');
  std::memcpy(bytes + (width - digits), number, digits);
  table.recordChanged = true;
  return position;
}

int32_t readMemo(TableFile& table, int fieldIndex, std::span<char> out) {
  if (out.empty()) return 0;
  const size_t limit = std::min<size_t>(out.size() - 1, kMemoMaxRead);
  const int32_t got = scanText(table.memoFile, memoPosition(table, fieldIndex), out.data(), limit);
  out[static_cast<size_t>(got)] = 0;
  return got;
}

int32_t memoTextLength(TableFile& table, int fieldIndex) {
  return scanText(table.memoFile, memoPosition(table, fieldIndex), nullptr, kMemoMaxRead);
}

}  // namespace storage
