// Byte layout of table data files (the dBASE III layout: 32-byte header, 32-byte field
// descriptors, 0x0D, records) and the memo file's fixed numbers. One encoder and one
// decoder per structure; internal to the table, memo and blob modules and their tests.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/bytes.h"
#include "storage/lock.h"

namespace storage::tableformat {

// Header (offset, size): 0/1 version, 1/1 year - 1900, 2/1 month, 3/1 day,
// 4/4 record count, 8/2 header length (32 + 32 x fields + 1), 10/2 record length
// (including the delete byte), 12/20 reserved: zero in our tables, kept as read.
inline constexpr size_t kVersion = 0;
inline constexpr size_t kYear = 1;
inline constexpr size_t kMonth = 2;
inline constexpr size_t kDay = 3;
inline constexpr size_t kRecordCount = 4;
inline constexpr size_t kHeaderLength = 8;
inline constexpr size_t kRecordLength = 10;
inline constexpr size_t kReserved = 12;  // 20 bytes the engine does not own, kept as read
inline constexpr size_t kReservedSize = 20;
inline constexpr size_t kHeaderSize = 32;

inline constexpr uint8_t kVersionMask = 0x1F;
inline constexpr uint8_t kVersionNumber = 3;
inline constexpr uint8_t kFlagMemo = 0x80;
inline constexpr uint8_t kFlagBlob = 0x40;
inline constexpr uint8_t kFlagOtherTypes = 0x20;  // a field of a type other than BCDLMNV

inline constexpr uint8_t kHeaderEnd = 0x0D;
inline constexpr uint8_t kFileEnd = 0x1A;

// Field descriptor (offset, size): 0/11 name (NUL-terminated, NUL-padded), 11/1 type,
// 12/4 displacement after the delete byte, 16/2 width (N: 16/1 width, 17/1 decimals),
// 18/2 name length + 1, 20/12 reserved (written zero, ignored).
inline constexpr size_t kFieldName = 0;
inline constexpr size_t kFieldNameSize = 11;
inline constexpr size_t kFieldType = 11;
inline constexpr size_t kFieldDisplacement = 12;
inline constexpr size_t kFieldWidth = 16;
inline constexpr size_t kFieldDecimals = 17;
inline constexpr size_t kFieldNameLength = 18;
inline constexpr size_t kDescriptorSize = 32;

inline constexpr size_t kMaxPath = 80;  // DOS paths the table keeps (plus NUL)

// Memo file: block 0 holds the next free block at offset 0 (1 in a new file, moved past
// each text appended); texts start on 512-byte blocks and
// end with 0x1A 0x1A (readers stop at the first). A write is at most 128 pieces of 256 bytes; a read at most
// 128 blocks.
inline constexpr uint32_t kMemoBlockSize = 512;
inline constexpr uint32_t kMemoPieceSize = 256;
inline constexpr uint32_t kMemoMaxPieces = 128;
inline constexpr uint32_t kMemoMaxWrite = kMemoPieceSize * kMemoMaxPieces;  // 32,768
inline constexpr uint32_t kMemoMaxRead = kMemoBlockSize * 128;              // 65,536

// Builds the path of a sibling file (same directory and name, extension `ext` such as
// ".DBT") of `path`, which must fit kMaxPath. `name` gets the bare file name. False when
// the path is too long.
bool siblingPath(const char* path, const char* ext, char (&out)[kMaxPath + 1], char (&name)[9]);

// Holds a short lock (lockHeader, lockMemoFile or lockBlobFile) of a shared table for a
// scope. The lock is waited for as lock.h's waits are (back-off, yield hook, wait limit):
// two appends, memo writes or blob changes without it would write over each other. Not
// shared, or locking not supported: nothing is locked and the scope goes on.
class ShortLockGuard {
 public:
  using LockFunction = ShortLockFunction;
  ShortLockGuard(int file, const TableLockState& state, LockFunction lock);
  ~ShortLockGuard();
  ShortLockGuard(const ShortLockGuard&) = delete;
  ShortLockGuard& operator=(const ShortLockGuard&) = delete;
  // True when the wait gave up: the caller must not change the file.
  [[nodiscard]] bool failed() const { return failed_; }

 private:
  int file_;
  const TableLockState& state_;
  LockFunction lock_;
  bool held_ = false;
  bool failed_ = false;
};

}  // namespace storage::tableformat
