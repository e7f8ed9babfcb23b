// Byte layout of keyed files (.dx): the header page, the root, leaf and branch pages and
// the free-page list. Internal to the keyed-file module and its tests. All integers are
// little-endian; page p lies at file offset 1024 x p.
#pragma once

#include <cstddef>
#include <cstdint>

namespace storage::keyedformat {

// Page 0, the header (233 bytes used; the rest of the page is zero in files we write).
//   0   2  key length k
//   2   2  data length d
//   4   2  root branch capacity 1006 / (k + 4)
//   6   2  root leaf capacity 1010 / (k + d)
//   8   2  branch capacity 1014 / (k + 4)
//  10   2  leaf capacity 1018 / (k + d)
//  12   1  descending flag (nonzero: descending)
//  13 220  key text, NUL-padded
inline constexpr size_t kKeyLength = 0;
inline constexpr size_t kDataLength = 2;
inline constexpr size_t kRootBranchCapacity = 4;
inline constexpr size_t kRootLeafCapacity = 6;
inline constexpr size_t kBranchCapacity = 8;
inline constexpr size_t kLeafCapacity = 10;
inline constexpr size_t kDescending = 12;
inline constexpr size_t kKeyText = 13;
inline constexpr size_t kKeyTextSize = 220;
inline constexpr size_t kHeaderSize = 233;
// Byte 233, the first the layout leaves undefined (zero in files we write, ignored by
// readers of the layout): nonzero while a change that writes several pages, or a
// work area's change of a record's keys, is under way. Found set at open, it means a
// writer stopped part-way and the tree or its entries cannot be trusted.
inline constexpr size_t kChangeMark = 233;

// Page types (first byte of a page).
inline constexpr uint8_t kLeafPage = 1;
inline constexpr uint8_t kBranchPage = 2;
inline constexpr uint8_t kRootLeafPage = 5;
inline constexpr uint8_t kRootBranchPage = 6;

// Root page (page 1), types 5 and 6:
//   0 1 type, 1 4 change counter, 5 4 free-list head, 9 4 next new page, 13 1 count,
//   14.. entries: leaf root {data d, key k}; branch root {child 4, key k} x count + child 4
inline constexpr size_t kCounter = 1;  // roots and branches
inline constexpr size_t kRootFreeHead = 5;
inline constexpr size_t kRootNextNew = 9;
inline constexpr size_t kRootCount = 13;
inline constexpr size_t kRootEntries = 14;
// Leaf page (type 1): 0 type, 1 count, 2.. entries {data d, key k}.
inline constexpr size_t kLeafCount = 1;
inline constexpr size_t kLeafEntries = 2;
// Branch page (type 2): 0 type, 1 4 change counter, 5 count, 6.. {child 4, key k} x count + child 4.
inline constexpr size_t kBranchCount = 5;
inline constexpr size_t kBranchEntries = 6;
// Free page: bytes 0..3 the next free page (0 ends the list).
inline constexpr size_t kFreeNext = 0;

inline constexpr uint32_t kHeaderPage = 0;
inline constexpr uint32_t kRootPage = 1;
inline constexpr uint32_t kFirstNewPage = 2;
inline constexpr int kMaxDepth = 30;
inline constexpr size_t kChildSize = 4;

constexpr unsigned rootBranchCapacity(unsigned k) {
  return 1006 / (k + 4);
}
constexpr unsigned rootLeafCapacity(unsigned k, unsigned d) {
  return 1010 / (k + d);
}
constexpr unsigned branchCapacity(unsigned k) {
  return 1014 / (k + 4);
}
constexpr unsigned leafCapacity(unsigned k, unsigned d) {
  return 1018 / (k + d);
}

// Entry counts are one byte, and a split needs at least two entries to share out.
inline constexpr unsigned kMaxCapacity = 255;
inline constexpr unsigned kMinCapacity = 2;

}  // namespace storage::keyedformat
