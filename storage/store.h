// The named-block store: a file of up to 1,480 named blocks (each at most 65,535 bytes)
// behind a fixed directory, shared between workstations through the reader / writer
// protocol of storage/lock.h. Results: 1 (or a length, a handle) success, 0 / null
// failure; the shared status word says why (0 ok, 1 not found or unreadable, 2 out of
// memory or no free slot). Buffers returned through out-pointers come from
// funcky::farAlloc and are freed by the caller with funcky::farFree.
#pragma once

#include <cstddef>
#include <cstdint>

namespace storage {

inline constexpr uint32_t kMaxResourceSlots = 1480;
inline constexpr size_t kResourceNameSize = 20;  // NUL-padded; a 20-character name has no NUL
inline constexpr uint32_t kMaxImportSize = 65'510;

// Flags of a directory entry and of writeResource.
inline constexpr uint8_t kResourceInUse = 0x04;
inline constexpr uint8_t kResourceScrambled = 0x02;
inline constexpr uint8_t kResourceMark = 0x01;  // the caller's mark, kept as given

enum ResourceStatus : uint16_t {
  kResourceOk = 0,
  kResourceNotFound = 1,  // not found, or the store cannot be created or read
  kResourceNoMemory = 2,  // out of memory, or no free slot
};

// One directory entry, as listResources copies it out.
struct ResourceEntry {
  char name[kResourceNameSize];
  uint32_t offset;  // of the block's data from the start of the file
  uint16_t length;
  uint8_t flags;
};

// An open store: allocated by dmOpen with farAlloc, freed by the caller with farFree
// after closeResourceStore.
struct ResourceStore {
  int16_t fileHandle;
  uint32_t sessionSlot;  // 0: no locking
};

// The status word shared by all stores, as the last operation left it.
[[nodiscard]] uint16_t resourceStatus();
void setResourceStatus(uint16_t status);

// Creates a store of `slotCount` (1 .. 1,480) empty slots; the file must not exist.
// 1 created; 0 with status untouched for a bad count, status 1 when the file cannot be
// created, 2 when out of memory.
[[nodiscard]] int createResourceStore(const char* path, uint32_t slotCount);
// Writable: read/write deny-none with a session slot; else read/write exclusive, slot 0.
// Null when the file cannot be opened or no memory is left for the handle.
[[nodiscard]] ResourceStore* dmOpen(const char* path, int writable);
[[nodiscard]] inline ResourceStore* openResourceStore(const char* path, int writable) {
  return dmOpen(path, writable);
}
// Releases the session slot, then closes the file. Always 1 (0 for a null handle).
int closeResourceStore(ResourceStore* store);

// The block's bytes (unscrambled) in a new buffer; returns its length. Not found or
// unreadable: 0, status 1; out of memory: 0, status 2.
[[nodiscard]] uint32_t dmget(ResourceStore* store, const char* name, void** out);
// A new buffer of `size` bytes: the block's first min(length, size) bytes, then zeros.
// Returns that count; status as dmget.
[[nodiscard]] uint32_t readResourcePadded(ResourceStore* store, const char* name, void** out, uint32_t size);
// As readResourcePadded for an entry returned by listResources, without a name lookup.
[[nodiscard]] uint32_t readResourceEntry(ResourceStore* store, const ResourceEntry& entry, uint32_t size,
                                         void** out);
// Writes the block (flag 0x02 scrambled, 0x01 the caller's mark): in place when it fits
// the old block, else in the first gap longer than it or at the end. 1 written; 0 with
// status 2 when out of memory, unreadable, no slot is free or the data is too long.
[[nodiscard]] int writeResource(ResourceStore* store, const char* name, const void* data, uint32_t length,
                                int flags);
// Reads, changes and writes back a block of exactly `size` bytes inside one writer
// section, so no other workstation reads or writes it in between (a counter handed out
// twice otherwise). `change` edits the unscrambled bytes in place; the block keeps its
// place and is stored with `flags`. 1 done; 0 with status 1 when the block is missing,
// unreadable or of another length, 2 when out of memory or it cannot be written.
using ResourceChange = void (*)(void* context, unsigned char* bytes, uint32_t size);
[[nodiscard]] int updateResource(ResourceStore* store, const char* name, uint32_t size, int flags,
                                 ResourceChange change, void* context);
// Frees the block's slot; its data stays behind as a gap. 1 deleted, 0 not found.
[[nodiscard]] int deleteResource(ResourceStore* store, const char* name);
// 1 when a block of that name exists. Status 1 unreadable, 2 out of memory.
[[nodiscard]] int resourceExists(ResourceStore* store, const char* name);
// A new array of every in-use entry in slot order; returns the count. None in use: 0
// and *out untouched. Status 1 unreadable, 2 out of memory.
[[nodiscard]] uint32_t listResources(ResourceStore* store, ResourceEntry** out);
// Stores a whole file (at most 65,510 bytes) as a block; as writeResource. A file that
// cannot be opened or read gives 0 with status 1, a longer one 0 with status 2.
[[nodiscard]] int importResourceFile(ResourceStore* store, const char* name, const char* path, int flags);

// Scrambling: XOR of every byte with the low byte of a 16-bit value that starts at the
// scramble constant and rotates left by one bit per byte. Scrambles and unscrambles.
inline constexpr uint16_t kDefaultScrambleConstant = 0x5A3C;
void setScrambleConstant(uint16_t value);
[[nodiscard]] uint16_t scrambleConstant();
void scrambleBytes(void* data, size_t size);

}  // namespace storage
