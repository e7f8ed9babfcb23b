// Byte layout of a named-block store file, its codecs, the validation every reader runs
// on the head and directory, and the integrity checker the tests call. Internal to the
// store and its tests.
//
// File (little-endian):            ResourceEntry (27 bytes):
//   0  1       signature 0xAA         0  20  name, NUL-padded
//   1  2       slot count N           20  4  offset of the data
//   3  27 * N  directory              24  2  length of the data
//   3 + 27N    data blocks, gaps      26  1  flags: 0x04 in use, 0x02 scrambled, 0x01 mark
//
// Invariants of a sound store (checkStoreImage):
//   1. 1 <= N <= 1,480 and the file holds the head and the whole directory.
//   2. Every in-use block lies inside the file, after the directory.
//   3. No two in-use blocks of nonzero length overlap.
#pragma once

#include <string>

#include "base/bytes.h"
#include "storage/store.h"

namespace storage::store_format {

inline constexpr size_t kSignatureOffset = 0;
inline constexpr size_t kSlotCountOffset = 1;
inline constexpr size_t kHeadSize = 3;
inline constexpr uint8_t kSignature = 0xAA;

inline constexpr size_t kEntrySize = 27;
inline constexpr size_t kEntryNameOffset = 0;
inline constexpr size_t kEntryDataOffset = 20;
inline constexpr size_t kEntryLengthOffset = 24;
inline constexpr size_t kEntryFlagsOffset = 26;

inline constexpr uint32_t directoryEnd(uint32_t slotCount) {
  return static_cast<uint32_t>(kHeadSize + kEntrySize * slotCount);
}

inline void encodeHead(base::Bytes head, uint16_t slotCount) {
  base::putU8(head, kSignatureOffset, kSignature);
  base::putU16(head, kSlotCountOffset, slotCount);
}

// Entry `index` of a directory image (the 27 * N bytes after the head).
inline ResourceEntry decodeEntry(base::ConstBytes directory, size_t index) {
  ResourceEntry entry{};
  const size_t at = index * kEntrySize;
  for (size_t i = 0; i < kResourceNameSize; ++i)
    entry.name[i] = static_cast<char>(base::getU8(directory, at + kEntryNameOffset + i));
  entry.offset = base::getU32(directory, at + kEntryDataOffset);
  entry.length = base::getU16(directory, at + kEntryLengthOffset);
  entry.flags = base::getU8(directory, at + kEntryFlagsOffset);
  return entry;
}

inline void encodeEntry(base::Bytes directory, size_t index, const ResourceEntry& entry) {
  const size_t at = index * kEntrySize;
  for (size_t i = 0; i < kResourceNameSize; ++i)
    base::putU8(directory, at + kEntryNameOffset + i, static_cast<uint8_t>(entry.name[i]));
  base::putU32(directory, at + kEntryDataOffset, entry.offset);
  base::putU16(directory, at + kEntryLengthOffset, entry.length);
  base::putU8(directory, at + kEntryFlagsOffset, entry.flags);
}

// Slot count from the head; empty text when it is usable with a file of fileSize bytes,
// else what is wrong. The signature byte is not checked (older files may differ).
[[nodiscard]] std::string validateHead(base::ConstBytes head, uint64_t fileSize, uint16_t& slotCount);
// Checks every in-use entry of a directory image against the file size (invariant 2).
[[nodiscard]] std::string validateDirectory(base::ConstBytes directory, uint16_t slotCount,
                                            uint64_t fileSize);
// Every invariant above, over a whole file image; empty text when the store is sound.
[[nodiscard]] std::string checkStoreImage(base::ConstBytes file);

}  // namespace storage::store_format
