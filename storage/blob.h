// Blob files: the binary data of a table's B fields, in a heap of blocks with a free
// chain, first-fit allocation (no splitting, no merging) and in-place rewrites. A
// shared blob file is changed only under the blob lock. Offsets are 32-bit file offsets
// of block headers; 0 means "no block".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "storage/lock.h"

namespace storage {

// The open blob file, embedded in its table.
struct BlobFile {
  uint16_t kind = 0;                   // 7 while open, 0 when the table has none
  std::array<std::byte, 18> header{};  // copy of the file's first 18 bytes
  char name[9] = {};                   // file name without directory and extension
  char path[81] = {};                  // full DOS path
  int handle = -1;
  uint16_t pieceSize = 256;
  TableLockState lock;  // only `shared` is used: the blob lock is a short lock
};

inline constexpr uint16_t kBlobFileKind = 7;

// Creates (truncates) the blob file beside `tablePath` (extension BLB), writes the 82
// initial bytes and leaves it open, not shared. 0, or -1 (nothing left open).
[[nodiscard]] int createBlobFile(BlobFile& blob, const char* tablePath);
// Opens the blob file beside `tablePath` with the DOS access mode; a short header or a
// wrong magic closes it again. `shared` = mode 0x42 and file sharing. 0 or -1.
[[nodiscard]] int openBlobFile(BlobFile& blob, const char* tablePath, int mode);
// Closes the file; nothing to do when not open. 0, or -1 when the close failed.
int closeBlobFile(BlobFile& blob);

// Stores `length` bytes: in the old block when they fit, else in a block found first-fit
// (the old one is freed). Length 0 frees the old block. Result: the block now holding
// the data, 0 for length 0, -1 when the old block or the chain is damaged.
[[nodiscard]] int32_t writeBlob(BlobFile& blob, int32_t oldOffset, const void* data, int32_t length);
// The used length of the block at `offset`, or -1 when it is not a sound block.
[[nodiscard]] int32_t blobDataLength(BlobFile& blob, int32_t offset);
// Reads the block's data, at most out.size() bytes. Bytes read, or -1 (damaged block).
[[nodiscard]] int32_t readBlob(BlobFile& blob, int32_t offset, std::span<std::byte> out);
// Reads bytes start .. start+count-1 of the block's data (cut to the used length and to
// out.size()). Bytes read: 0 when start is beyond the used length, -1 (damaged block).
[[nodiscard]] int32_t readBlobRange(BlobFile& blob, int32_t offset, std::span<std::byte> out, uint32_t start,
                                    uint32_t count);

// Walks the whole file and the free chain and checks the invariants of blob_format.h.
// Empty when sound, else a description of the first fault found.
[[nodiscard]] std::string checkBlobFile(BlobFile& blob);

// Mends what a writer that stopped part-way (killed, or a write that failed) leaves: an
// unfinished block at the end of the file becomes a free block, blocks in use lose stray
// links, and the free chain is rebuilt from a walk of the blocks (every free block, in
// file order, then the sentinel). Blocks in use and their data are never changed. The
// caller holds the blob lock when shared. Returns the audit of what was changed (empty:
// nothing was needed), or false in `repaired` when the blocks cannot be walked (the file
// is then left as it was and `error` says why).
struct BlobRepair {
  bool repaired = false;
  std::vector<std::string> audit;
  std::string error;
};
[[nodiscard]] BlobRepair repairBlobFile(BlobFile& blob);

}  // namespace storage
