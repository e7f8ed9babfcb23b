// Byte layout of blob files (extension BLB): the 64-byte anchor block, the block
// header and trailer, and the sentinel. Internal to the blob module and its tests.
//
// File:  [0, 64) anchor (block 0)   [64, ...) blocks, the last of them the sentinel
// Block at offset o: 18-byte header, `capacity` data bytes, 4-byte trailer (= o).
// Next block: o + capacity + 22. The sentinel is a bare header (capacity 0, used 0,
// next 0) and is always the last 18 bytes of the file and the last element of the
// free chain.
//
// Invariants (checked by checkBlobFile):
//  1. Blocks tile [64, file size) exactly, ending with the sentinel; every header has
//     the magic and every non-sentinel block's trailer holds its own offset.
//  2. The free chain starts at the anchor's next-free field, visits every block with
//     used length 0 exactly once (and no other), and ends at the sentinel.
//  3. Each chain element's previous field names the element before it (0 = anchor).
//  4. A block in use has next 0, previous 0 and used <= capacity.
#pragma once

#include <cstdint>

namespace storage::blobformat {

inline constexpr uint16_t kMagic = 0xFE07;

// Anchor (block 0), offsets within the file.
inline constexpr uint32_t kAnchorMagic = 0;      // 2 bytes
inline constexpr uint32_t kAnchorFirstFree = 2;  // 4 bytes: head of the free chain
inline constexpr uint32_t kAnchorZero = 6;       // 4 bytes: 0
inline constexpr uint32_t kAnchorSixtyA = 10;    // 4 bytes: 60
inline constexpr uint32_t kAnchorSixtyB = 14;    // 4 bytes: 60
inline constexpr uint32_t kAnchorTrailer = 60;   // 4 bytes: own offset 0
inline constexpr uint32_t kAnchorSize = 64;
inline constexpr uint32_t kFileHeaderSize = 18;  // what openBlobFile reads and keeps

// Block header, offsets within a block.
inline constexpr uint32_t kBlockMagic = 0;      // 2 bytes
inline constexpr uint32_t kBlockNext = 2;       // 4 bytes: next free block, 0 in use
inline constexpr uint32_t kBlockPrevious = 6;   // 4 bytes: previous free block, 0 = anchor
inline constexpr uint32_t kBlockUsed = 10;      // 4 bytes: data bytes held, 0 = free
inline constexpr uint32_t kBlockCapacity = 14;  // 4 bytes: size of the data area
inline constexpr uint32_t kBlockHeaderSize = 18;
inline constexpr uint32_t kTrailerSize = 4;
inline constexpr uint32_t kBlockOverhead = kBlockHeaderSize + kTrailerSize;  // 22

inline constexpr uint32_t kMinCapacity = 42;
inline constexpr uint32_t kNewFileSize = kAnchorSize + kBlockHeaderSize;  // 82

}  // namespace storage::blobformat
