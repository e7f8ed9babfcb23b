// Blob files: block headers, the free chain (first fit, push-front on free), writes in
// place or moved, reads, and the integrity checker. Layout in blob_format.h.
#include "storage/blob.h"

#include <algorithm>
#include <set>
#include <vector>

#include "base/bytes.h"
#include "funcky/funcky.h"
#include "storage/blob_format.h"
#include "storage/table_format.h"

namespace storage {
namespace {

using namespace blobformat;

struct BlockHeader {
  uint16_t magic = 0;
  uint32_t next = 0;
  uint32_t previous = 0;
  uint32_t used = 0;
  uint32_t capacity = 0;
};

int32_t fileLength(const BlobFile& blob) {
  return funcky::fileSize(blob.handle);
}

bool readAt(const BlobFile& blob, uint32_t offset, void* buffer, uint32_t count) {
  if (offset > INT32_MAX) return false;
  if (funcky::fileSeek(blob.handle, static_cast<int32_t>(offset), funcky::kSeekStart) < 0) return false;
  return funcky::fileRead(blob.handle, buffer, count) == static_cast<int32_t>(count);
}

bool writeAt(const BlobFile& blob, uint32_t offset, const void* buffer, uint32_t count) {
  if (offset > INT32_MAX) return false;
  if (funcky::fileSeek(blob.handle, static_cast<int32_t>(offset), funcky::kSeekStart) < 0) return false;
  return funcky::fileWrite(blob.handle, buffer, count) == static_cast<int32_t>(count);
}

bool writeU32At(const BlobFile& blob, uint32_t offset, uint32_t value) {
  std::byte bytes[4];
  base::putU32(bytes, 0, value);
  return writeAt(blob, offset, bytes, 4);
}

// Reads the header of the block at `offset` (the anchor is not a block). False when it
// lies outside the file, is short or lacks the magic.
bool readHeader(const BlobFile& blob, uint32_t offset, BlockHeader& header) {
  std::byte bytes[kBlockHeaderSize];
  if (offset < kAnchorSize || !readAt(blob, offset, bytes, kBlockHeaderSize)) return false;
  header.magic = base::getU16(bytes, kBlockMagic);
  header.next = base::getU32(bytes, kBlockNext);
  header.previous = base::getU32(bytes, kBlockPrevious);
  header.used = base::getU32(bytes, kBlockUsed);
  header.capacity = base::getU32(bytes, kBlockCapacity);
  return header.magic == kMagic;
}

// A block with data room whose trailer holds its own offset and which is followed by at
// least a header inside the file: the only kind a write goes into or frees. A B field
// or chain link naming anything else (a header look-alike inside another block's data,
// a damaged capacity) would make the write run over other blocks.
bool readSoundHeader(const BlobFile& blob, uint32_t offset, BlockHeader& header) {
  if (!readHeader(blob, offset, header) || header.capacity == 0) return false;
  const uint64_t trailerAt = uint64_t{offset} + kBlockHeaderSize + header.capacity;
  if (trailerAt + kTrailerSize + kBlockHeaderSize > static_cast<uint64_t>(std::max(fileLength(blob), 0)))
    return false;
  std::byte trailer[kTrailerSize];
  return readAt(blob, static_cast<uint32_t>(trailerAt), trailer, kTrailerSize) &&
         base::getU32(trailer, 0) == offset;
}

// True when `offset` is one of the blocks that tile the file (the sentinel is not). A
// header look-alike inside another block's data may carry a right trailer too (a block
// that a repair took into a larger free block keeps its old header and trailer), so only
// a walk of the blocks from the first tells a real block from one. Capacities are at
// least 1, so the walk ends after at most offset / 23 steps.
bool isTiledBlock(const BlobFile& blob, uint32_t offset) {
  BlockHeader header;
  for (uint64_t at = kAnchorSize; at <= offset;) {
    if (!readHeader(blob, static_cast<uint32_t>(at), header) || header.capacity == 0) return false;
    if (at == offset) return true;
    at += kBlockOverhead + uint64_t{header.capacity};
  }
  return false;
}

// A block named from outside the chain (a record's B field) that a write may go into or
// free: sound, and one of the blocks of the file.
bool readNamedBlock(const BlobFile& blob, uint32_t offset, BlockHeader& header) {
  return readSoundHeader(blob, offset, header) && isTiledBlock(blob, offset);
}

bool writeHeader(const BlobFile& blob, uint32_t offset, const BlockHeader& header) {
  std::byte bytes[kBlockHeaderSize];
  base::putU16(bytes, kBlockMagic, kMagic);
  base::putU32(bytes, kBlockNext, header.next);
  base::putU32(bytes, kBlockPrevious, header.previous);
  base::putU32(bytes, kBlockUsed, header.used);
  base::putU32(bytes, kBlockCapacity, header.capacity);
  return writeAt(blob, offset, bytes, kBlockHeaderSize);
}

bool readFirstFree(const BlobFile& blob, uint32_t& first) {
  std::byte bytes[4];
  if (!readAt(blob, kAnchorFirstFree, bytes, 4)) return false;
  first = base::getU32(bytes, 0);
  return true;
}

// A block in use whose data area lies inside the file: the only kind reads accept.
bool readDataBlock(BlobFile& blob, int32_t offset, BlockHeader& header) {
  if (offset <= 0 || !readHeader(blob, static_cast<uint32_t>(offset), header)) return false;
  const int64_t end = int64_t{offset} + kBlockHeaderSize + header.used;
  return header.used <= header.capacity && end <= fileLength(blob);
}

// Every walk of the chain is bounded by the number of blocks the file can hold, so a
// damaged chain that loops ends with an error instead of hanging.
int64_t maxBlocks(const BlobFile& blob) {
  return fileLength(blob) / kBlockHeaderSize + 1;
}

// Writes `length` bytes at `at` in pieces; a short or failed write ends the loop.
uint32_t writePieces(const BlobFile& blob, uint32_t at, const std::byte* data, uint32_t length,
                     uint32_t piece) {
  uint32_t written = 0;
  while (written < length) {
    const uint32_t chunk = std::min(piece, length - written);
    if (funcky::fileSeek(blob.handle, static_cast<int32_t>(at + written), funcky::kSeekStart) < 0) break;
    const int32_t result = funcky::fileWrite(blob.handle, data + written, chunk);
    if (result <= 0) break;
    written += static_cast<uint32_t>(result);
    if (static_cast<uint32_t>(result) < chunk) break;
  }
  return written;
}

// First fit on the free chain; when only the sentinel is left, a new block takes its
// place at the end of the file. The block returned is still on the chain. -1: damage.
int64_t allocBlock(BlobFile& blob, uint32_t need) {
  uint32_t offset = 0;
  if (!readFirstFree(blob, offset)) return -1;
  BlockHeader header;
  for (int64_t steps = maxBlocks(blob);; --steps) {
    if (steps <= 0 || !readHeader(blob, offset, header)) return -1;
    if (header.capacity == 0) break;
    if (static_cast<int32_t>(header.capacity) >= static_cast<int32_t>(need))
      return readSoundHeader(blob, offset, header) ? offset : -1;
    offset = header.next;
  }
  // A capacity-0 block that is not the sentinel, or a sentinel that is not the end of the
  // file (a new block there would overwrite what follows).
  if (header.next != 0 || int64_t{offset} + kBlockHeaderSize != fileLength(blob)) return -1;
  const uint32_t capacity = std::max(need, kMinCapacity);
  const uint64_t sentinelAt = uint64_t{offset} + kBlockOverhead + capacity;
  if (sentinelAt + kBlockHeaderSize > INT32_MAX) return -1;
  const auto newSentinel = static_cast<uint32_t>(sentinelAt);
  if (!writeHeader(blob, newSentinel, BlockHeader{kMagic, 0, offset, 0, 0})) return -1;
  if (!writeHeader(blob, offset, BlockHeader{kMagic, newSentinel, header.previous, 0, capacity})) return -1;
  if (!writeU32At(blob, offset + kBlockHeaderSize + capacity, offset)) return -1;
  return offset;
}

// Takes a free block off the chain. Blocks in use, the sentinel and the anchor are left.
bool unlinkBlock(BlobFile& blob, uint32_t offset) {
  BlockHeader header;
  if (offset == 0) return true;
  if (!readHeader(blob, offset, header)) return false;
  if (header.next == 0 || header.used != 0) return true;
  const uint32_t previousNextField = header.previous == 0 ? kAnchorFirstFree : header.previous + kBlockNext;
  if (header.previous != 0) {
    BlockHeader previous;
    if (!readHeader(blob, header.previous, previous)) return false;
  }
  BlockHeader next;
  if (!readHeader(blob, header.next, next)) return false;
  return writeU32At(blob, previousNextField, header.next) &&
         writeU32At(blob, header.next + kBlockPrevious, header.previous);
}

// Pushes a block in use onto the head of the free chain (capacity kept). -1: damage.
int freeBlock(BlobFile& blob, int32_t offset) {
  if (offset <= 0) return 0;
  BlockHeader header;
  if (!readHeader(blob, static_cast<uint32_t>(offset), header)) return -1;
  if (header.used == 0) return 0;
  if (!readNamedBlock(blob, static_cast<uint32_t>(offset), header)) return -1;
  uint32_t first = 0;
  if (!readFirstFree(blob, first)) return -1;
  BlockHeader firstHeader;
  if (!readHeader(blob, first, firstHeader)) return -1;
  const auto self = static_cast<uint32_t>(offset);
  if (!writeU32At(blob, first + kBlockPrevious, self)) return -1;
  if (!writeHeader(blob, self, BlockHeader{kMagic, first, 0, 0, header.capacity})) return -1;
  return writeU32At(blob, kAnchorFirstFree, self) ? 0 : -1;
}

// Allocates a block for `length` bytes, takes it off the chain and fills it. A block
// that could not be filled whole goes back on the chain and the result is -1: data cut
// short is never stored as if it were whole.
int32_t storeInNewBlock(BlobFile& blob, const std::byte* data, uint32_t length, uint32_t piece) {
  const int64_t offset = allocBlock(blob, length);
  if (offset < 0) return -1;
  const auto at = static_cast<uint32_t>(offset);
  BlockHeader header;
  if (!unlinkBlock(blob, at) || !readHeader(blob, at, header)) return -1;
  const uint32_t written = writePieces(blob, at + kBlockHeaderSize, data, length, piece);
  if (written < length) {
    if (writeHeader(blob, at, BlockHeader{kMagic, 0, 0, 1, header.capacity}))
      (void)freeBlock(blob, static_cast<int32_t>(at));
    return -1;
  }
  if (!writeHeader(blob, at, BlockHeader{kMagic, 0, 0, written, header.capacity})) return -1;
  return static_cast<int32_t>(at);
}

bool setBlobPaths(BlobFile& blob, const char* tablePath) {
  return tableformat::siblingPath(tablePath, ".BLB", blob.path, blob.name);
}

}  // namespace

int createBlobFile(BlobFile& blob, const char* tablePath) {
  if (!setBlobPaths(blob, tablePath)) return -1;
  const int handle = funcky::fileCreate(blob.path, 0);
  if (handle < 0) return -1;
  std::byte bytes[kNewFileSize] = {};
  base::putU16(bytes, kAnchorMagic, kMagic);
  base::putU32(bytes, kAnchorFirstFree, kAnchorSize);
  base::putU32(bytes, kAnchorZero, 0);
  base::putU32(bytes, kAnchorSixtyA, 60);
  base::putU32(bytes, kAnchorSixtyB, 60);
  base::putU32(bytes, kAnchorTrailer, 0);
  base::putU16(bytes, kAnchorSize + kBlockMagic, kMagic);
  if (funcky::fileWrite(handle, bytes, kNewFileSize) != static_cast<int32_t>(kNewFileSize)) {
    (void)funcky::fileClose(handle);
    return -1;
  }
  std::copy_n(bytes, kFileHeaderSize, blob.header.begin());
  blob.handle = handle;
  blob.kind = kBlobFileKind;
  blob.lock = TableLockState{};
  return 0;
}

int openBlobFile(BlobFile& blob, const char* tablePath, int mode) {
  if (!setBlobPaths(blob, tablePath)) return -1;
  const int handle = funcky::fileOpen(blob.path, mode);
  if (handle < 0) return -1;
  std::array<std::byte, kFileHeaderSize> header{};
  if (funcky::fileRead(handle, header.data(), kFileHeaderSize) != static_cast<int32_t>(kFileHeaderSize) ||
      base::getU16(header, kAnchorMagic) != kMagic) {
    (void)funcky::fileClose(handle);
    return -1;
  }
  blob.header = header;
  blob.handle = handle;
  blob.kind = kBlobFileKind;
  blob.lock = TableLockState{};
  blob.lock.shared = (mode == funcky::kOpenReadWriteDenyNone && funcky::shareLoaded(handle)) ? 1 : 0;
  return 0;
}

int closeBlobFile(BlobFile& blob) {
  if (blob.kind != kBlobFileKind) return 0;
  const int handle = blob.handle;
  blob.kind = 0;
  blob.handle = -1;
  return funcky::fileClose(handle) ? 0 : -1;
}

int32_t writeBlob(BlobFile& blob, int32_t oldOffset, const void* data, int32_t length) {
  if (blob.kind != kBlobFileKind || length < 0 || (length > 0 && !data)) return -1;
  tableformat::ShortLockGuard lock(blob.handle, blob.lock, lockBlobFile);
  if (lock.failed()) return -1;
  const auto* bytes = static_cast<const std::byte*>(data);
  const auto size = static_cast<uint32_t>(length);
  if (oldOffset <= 0) return length == 0 ? 0 : storeInNewBlock(blob, bytes, size, blob.pieceSize);
  if (length == 0) return freeBlock(blob, oldOffset) < 0 ? -1 : 0;
  BlockHeader header;
  if (!readHeader(blob, static_cast<uint32_t>(oldOffset), header)) return -1;
  // A block that is already free belongs to the chain: writing it in place would corrupt
  // the chain, so such a reference gets a block of its own.
  if (header.used == 0) return storeInNewBlock(blob, bytes, size, 16'384);
  if (!readNamedBlock(blob, static_cast<uint32_t>(oldOffset), header)) return -1;
  if (size <= header.capacity) {
    const auto at = static_cast<uint32_t>(oldOffset);
    const uint32_t written = writePieces(blob, at + kBlockHeaderSize, bytes, size, 16'384);
    if (!writeHeader(blob, at, BlockHeader{kMagic, 0, 0, written, header.capacity})) return -1;
    return oldOffset;
  }
  // The new block is found and filled before the old one is freed: first fit never picks
  // the old block (it is too small), so the file ends up as with freeing first, but a
  // damaged chain that stops the allocation leaves the old data where it was.
  const int32_t moved = storeInNewBlock(blob, bytes, size, 16'384);
  if (moved < 0) return -1;
  (void)freeBlock(blob, oldOffset);  // validated above; a failure here only leaks the block
  return moved;
}

int32_t blobDataLength(BlobFile& blob, int32_t offset) {
  BlockHeader header;
  if (blob.kind != kBlobFileKind || !readDataBlock(blob, offset, header)) return -1;
  return static_cast<int32_t>(header.used);
}

int32_t readBlob(BlobFile& blob, int32_t offset, std::span<std::byte> out) {
  return readBlobRange(blob, offset, out, 0, UINT32_MAX);
}

int32_t readBlobRange(BlobFile& blob, int32_t offset, std::span<std::byte> out, uint32_t start,
                      uint32_t count) {
  BlockHeader header;
  if (blob.kind != kBlobFileKind || !readDataBlock(blob, offset, header)) return -1;
  if (start >= header.used) return 0;
  const uint32_t wanted =
      std::min({count, header.used - start, static_cast<uint32_t>(std::min<size_t>(out.size(), INT32_MAX))});
  const uint32_t at = static_cast<uint32_t>(offset) + kBlockHeaderSize + start;
  uint32_t done = 0;
  while (done < wanted) {
    const uint32_t chunk = std::min<uint32_t>(16'384, wanted - done);
    if (funcky::fileSeek(blob.handle, static_cast<int32_t>(at + done), funcky::kSeekStart) < 0) break;
    const int32_t got = funcky::fileRead(blob.handle, out.data() + done, chunk);
    if (got <= 0) break;
    done += static_cast<uint32_t>(got);
  }
  return static_cast<int32_t>(done);
}

std::string checkBlobFile(BlobFile& blob) {
  if (blob.kind != kBlobFileKind) return "blob file not open";
  const int32_t size = fileLength(blob);
  if (size < static_cast<int32_t>(kNewFileSize)) return "file shorter than 82 bytes";
  std::byte anchor[kAnchorSize];
  if (!readAt(blob, 0, anchor, kAnchorSize)) return "anchor unreadable";
  if (base::getU16(anchor, kAnchorMagic) != kMagic) return "anchor magic wrong";
  if (base::getU32(anchor, kAnchorTrailer) != 0) return "anchor trailer not 0";

  // 1. The blocks tile the file and end with the sentinel.
  std::set<uint32_t> freeBlocks;
  uint32_t sentinel = 0;
  for (uint32_t at = kAnchorSize;;) {
    BlockHeader header;
    if (!readHeader(blob, at, header)) return "bad block header at " + std::to_string(at);
    if (header.capacity == 0) {
      if (at + kBlockHeaderSize != static_cast<uint32_t>(size))
        return "sentinel at " + std::to_string(at) + " is not the end of the file";
      if (header.next != 0 || header.used != 0) return "sentinel has next or used set";
      sentinel = at;
      break;
    }
    const uint64_t end = uint64_t{at} + kBlockOverhead + header.capacity;
    if (end + kBlockHeaderSize > static_cast<uint64_t>(size))
      return "block at " + std::to_string(at) + " runs past the file";
    std::byte trailer[4];
    if (!readAt(blob, static_cast<uint32_t>(end - kTrailerSize), trailer, 4) ||
        base::getU32(trailer, 0) != at)
      return "trailer of block " + std::to_string(at) + " wrong";
    if (header.used > header.capacity) return "block " + std::to_string(at) + " used > capacity";
    if (header.used == 0) {
      freeBlocks.insert(at);
    } else if (header.next != 0 || header.previous != 0) {
      return "block " + std::to_string(at) + " in use but linked";
    }
    at = static_cast<uint32_t>(end);
  }

  // 2, 3. The free chain: every free block once, previous links right, sentinel last.
  uint32_t previous = 0;
  uint32_t at = base::getU32(anchor, kAnchorFirstFree);
  std::set<uint32_t> seen;
  for (;;) {
    BlockHeader header;
    if (!readHeader(blob, at, header)) return "free chain reaches a bad block at " + std::to_string(at);
    if (header.previous != previous)
      return "block " + std::to_string(at) + " previous " + std::to_string(header.previous) + ", expected " +
             std::to_string(previous);
    if (at == sentinel) break;
    if (!freeBlocks.count(at)) return "free chain holds block " + std::to_string(at) + " which is not free";
    if (!seen.insert(at).second) return "free chain loops at " + std::to_string(at);
    previous = at;
    at = header.next;
  }
  if (seen.size() != freeBlocks.size()) return "a free block is missing from the free chain";
  return {};
}

BlobRepair repairBlobFile(BlobFile& blob) {
  BlobRepair result;
  if (blob.kind != kBlobFileKind) {
    result.error = "blob file not open";
    return result;
  }
  const int32_t size = fileLength(blob);
  std::byte anchor[kAnchorSize];
  if (size < static_cast<int32_t>(kNewFileSize) || !readAt(blob, 0, anchor, kAnchorSize) ||
      base::getU16(anchor, kAnchorMagic) != kMagic) {
    result.error = "no blob file anchor";
    return result;
  }
  if (base::getU32(anchor, kAnchorTrailer) != 0) {
    if (!writeU32At(blob, kAnchorTrailer, 0)) {
      result.error = "cannot write the blob file";
      return result;
    }
    result.audit.push_back("set the anchor's trailer to 0");
  }
  struct Block {
    uint32_t at;
    BlockHeader header;
  };
  std::vector<Block> blocks;
  uint32_t sentinel = 0;
  uint32_t at = kAnchorSize;
  // Walk the tiling. It can only break where an extension of the file stopped half-way:
  // a new sentinel was written at the end, but the block before it (or its trailer) was
  // not. That stretch becomes a free block; a break anywhere else is not mended.
  for (;;) {
    BlockHeader header;
    const bool magic = readHeader(blob, at, header);
    if (magic && header.capacity == 0 && int64_t{at} + kBlockHeaderSize == size) {
      sentinel = at;
      break;
    }
    bool sound = magic && header.capacity != 0;
    uint64_t end = 0;
    if (sound) {
      end = uint64_t{at} + kBlockOverhead + header.capacity;
      std::byte trailer[kTrailerSize];
      sound = end + kBlockHeaderSize <= static_cast<uint64_t>(size) &&
              readAt(blob, static_cast<uint32_t>(end - kTrailerSize), trailer, kTrailerSize) &&
              base::getU32(trailer, 0) == at;
    }
    if (sound) {
      blocks.push_back(Block{at, header});
      at = static_cast<uint32_t>(end);
      continue;
    }
    BlockHeader last;
    const int64_t lastAt = int64_t{size} - kBlockHeaderSize;
    const int64_t capacity = lastAt - at - kBlockOverhead;
    if (!magic || !readHeader(blob, static_cast<uint32_t>(lastAt), last) || last.capacity != 0 ||
        capacity < 1 || (header.capacity != 0 && header.used != 0)) {
      result.error = "blocks cannot be walked at " + std::to_string(at);
      return result;
    }
    const BlockHeader unfinished{kMagic, 0, 0, 0, static_cast<uint32_t>(capacity)};
    if (!writeHeader(blob, at, unfinished) ||
        !writeU32At(blob, static_cast<uint32_t>(lastAt - kTrailerSize), at)) {
      result.error = "cannot write the blob file";
      return result;
    }
    result.audit.push_back("made the unfinished block at " + std::to_string(at) + " a free block of " +
                           std::to_string(capacity) + " bytes");
    blocks.push_back(Block{at, unfinished});
    sentinel = static_cast<uint32_t>(lastAt);
    break;
  }

  // Relink: blocks in use carry no links; the free blocks form the chain in file order.
  uint32_t previous = 0;
  std::vector<uint32_t> chain;
  for (const Block& block : blocks)
    if (block.header.used == 0) chain.push_back(block.at);
  chain.push_back(sentinel);
  bool chainChanged = base::getU32(anchor, kAnchorFirstFree) != chain.front();
  bool ok = !chainChanged || writeU32At(blob, kAnchorFirstFree, chain.front());
  size_t link = 0;
  for (const Block& block : blocks) {
    BlockHeader wanted = block.header;
    if (block.header.used != 0) {
      if (block.header.used > block.header.capacity) {
        // Data it cannot hold: reads refuse such a block, so it is left for the checker.
        continue;
      }
      wanted.next = 0;
      wanted.previous = 0;
      if (wanted.next != block.header.next || wanted.previous != block.header.previous) {
        ok = ok && writeHeader(blob, block.at, wanted);
        result.audit.push_back("cleared the free-chain links of block " + std::to_string(block.at) +
                               ", which is in use");
      }
      continue;
    }
    wanted.previous = previous;
    wanted.next = chain[link + 1];
    if (wanted.next != block.header.next || wanted.previous != block.header.previous) {
      ok = ok && writeHeader(blob, block.at, wanted);
      chainChanged = true;
    }
    previous = block.at;
    ++link;
  }
  BlockHeader end;
  if (!readHeader(blob, sentinel, end)) ok = false;
  if (ok && (end.previous != previous || end.next != 0 || end.used != 0)) {
    ok = writeHeader(blob, sentinel, BlockHeader{kMagic, 0, previous, 0, 0});
    chainChanged = true;
  }
  if (!ok) {
    result.error = "cannot write the blob file";
    return result;
  }
  if (chainChanged)
    result.audit.push_back("rebuilt the free chain from the blocks: " + std::to_string(chain.size() - 1) +
                           " free blocks");
  result.repaired = true;
  return result;
}

}  // namespace storage
