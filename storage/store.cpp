// The named-block store: directory lookup, block placement, reads and writes inside the
// reader / writer sections of the shared-file locking protocol, and scrambling. Every
// call reads the head and directory afresh and validates them before use.
#include "storage/store.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "funcky/funcky.h"
#include "storage/lock.h"
#include "storage/store_format.h"

namespace storage {
namespace fmt = store_format;

namespace {

uint16_t status = kResourceOk;
uint16_t scrambleSeed = kDefaultScrambleConstant;

// An owned farAlloc block; null after a failed allocation.
template <typename T>
class FarArray {
 public:
  explicit FarArray(size_t count)
      : data_(static_cast<T*>(funcky::farAlloc(bytesFor(count)))), count_(count) {}
  ~FarArray() { funcky::farFree(data_); }
  FarArray(const FarArray&) = delete;
  FarArray& operator=(const FarArray&) = delete;
  explicit operator bool() const { return data_ != nullptr; }
  T* get() const { return data_; }
  T& operator[](size_t i) const { return data_[i]; }
  size_t size() const { return count_; }
  T* release() {
    T* data = data_;
    data_ = nullptr;
    return data;
  }

 private:
  static uint32_t bytesFor(size_t count) {
    const size_t bytes = count * sizeof(T);
    return bytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bytes);
  }
  T* data_;
  size_t count_;
};

// The lookup key: the name cut to 20 characters and padded with NUL bytes.
struct NameKey {
  char bytes[kResourceNameSize] = {};
};

NameKey makeKey(const char* name) {
  NameKey key;
  for (size_t i = 0; i < kResourceNameSize && name[i] != '\0'; ++i) key.bytes[i] = name[i];
  return key;
}

bool isInUse(const ResourceEntry& entry) {
  return (entry.flags & kResourceInUse) != 0;
}

bool readAt(int file, uint32_t offset, void* buffer, uint32_t count) {
  if (offset > INT32_MAX || funcky::fileSeek(file, static_cast<int32_t>(offset), funcky::kSeekStart) < 0)
    return false;
  return count == 0 || funcky::fileRead(file, buffer, count) == static_cast<int32_t>(count);
}

bool writeAt(int file, uint32_t offset, const void* buffer, uint32_t count) {
  if (offset > INT32_MAX || funcky::fileSeek(file, static_cast<int32_t>(offset), funcky::kSeekStart) < 0)
    return false;
  return count == 0 || funcky::fileWrite(file, buffer, count) == static_cast<int32_t>(count);
}

enum class DirectoryRead { Ok, Unreadable, NoMemory };

// The head and directory of an open store, read and validated afresh.
class Directory {
 public:
  Directory() = default;
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;
  [[nodiscard]] DirectoryRead load(int file) {
    const int32_t size = funcky::fileSize(file);
    if (size < 0) return DirectoryRead::Unreadable;
    fileSize_ = static_cast<uint32_t>(size);
    std::byte head[fmt::kHeadSize];
    if (fileSize_ < fmt::kHeadSize || !readAt(file, 0, head, fmt::kHeadSize))
      return DirectoryRead::Unreadable;
    if (!fmt::validateHead(head, fileSize_, slotCount_).empty()) return DirectoryRead::Unreadable;
    const uint32_t bytes = slotCount_ * static_cast<uint32_t>(fmt::kEntrySize);
    image_ = static_cast<std::byte*>(funcky::farAlloc(bytes));
    if (!image_) return DirectoryRead::NoMemory;
    if (!readAt(file, fmt::kHeadSize, image_, bytes)) return DirectoryRead::Unreadable;
    if (!fmt::validateDirectory(imageView(), slotCount_, fileSize_).empty()) return DirectoryRead::Unreadable;
    return DirectoryRead::Ok;
  }
  ~Directory() { funcky::farFree(image_); }

  uint16_t slotCount() const { return slotCount_; }
  uint32_t fileSize() const { return fileSize_; }
  ResourceEntry entry(size_t index) const { return fmt::decodeEntry(imageView(), index); }
  void setEntry(size_t index, const ResourceEntry& entry) {
    fmt::encodeEntry(base::Bytes(image_, bytes()), index, entry);
  }
  // Index of the first in-use entry with that name (case-folded over all 20 bytes), or -1.
  int find(const NameKey& key) const {
    for (size_t i = 0; i < slotCount_; ++i) {
      ResourceEntry e = entry(i);
      if (isInUse(e) && funcky::memCompareFold(e.name, key.bytes, kResourceNameSize) == 0)
        return static_cast<int>(i);
    }
    return -1;
  }
  bool store(int file) const { return writeAt(file, fmt::kHeadSize, image_, bytes()); }

 private:
  uint32_t bytes() const { return slotCount_ * static_cast<uint32_t>(fmt::kEntrySize); }
  base::ConstBytes imageView() const { return {image_, bytes()}; }

  std::byte* image_ = nullptr;
  uint16_t slotCount_ = 0;
  uint32_t fileSize_ = 0;
};

uint16_t statusFor(DirectoryRead result) {
  return result == DirectoryRead::NoMemory ? kResourceNoMemory : kResourceNotFound;
}

// Reads the first min(entry length, size) bytes of a block into a new buffer of `size`
// bytes, zero-padded and unscrambled. Returns the count, or sets the status and gives 0.
uint32_t readBlock(int file, const ResourceEntry& entry, uint32_t fileSize, uint32_t size, void** out) {
  if (uint64_t(entry.offset) + entry.length > fileSize) {
    status = kResourceNotFound;
    return 0;
  }
  auto* buffer = static_cast<unsigned char*>(funcky::farAlloc(size));
  if (!buffer) {
    status = kResourceNoMemory;
    return 0;
  }
  const uint32_t count = std::min<uint32_t>(entry.length, size);
  if (!readAt(file, entry.offset, buffer, count)) {
    funcky::farFree(buffer);
    status = kResourceNotFound;
    return 0;
  }
  std::memset(buffer + count, 0, size - count);
  if (entry.flags & kResourceScrambled) scrambleBytes(buffer, count);
  *out = buffer;
  status = kResourceOk;
  return count;
}

struct Extent {
  uint32_t offset;
  uint32_t length;
};

// Where a new block of `length` bytes goes: the first gap whose size, taken as an
// unsigned 16-bit number, is strictly greater than the length; else the end of the file.
// Gaps are measured from the furthest end seen so far, so a zero-length block (or any
// overlap in a damaged directory) never yields a negative gap that wraps to a large one.
// How a gap must fit a block: a new block needs a longer one (the store's rule); a
// rewrite may take one of exactly its length, or the unused end of the file, so a block
// rewritten again and again moves between two places instead of growing the file.
enum class GapFit { Longer, AtLeast };

bool placeBlock(const Directory& directory, uint32_t length, uint32_t& offset, GapFit fit) {
  FarArray<Extent> extents(size_t(directory.slotCount()) + 1);
  if (!extents) return false;
  size_t count = 0;
  extents[count++] = {0, fmt::directoryEnd(directory.slotCount())};
  for (size_t i = 0; i < directory.slotCount(); ++i) {
    ResourceEntry e = directory.entry(i);
    if (isInUse(e)) extents[count++] = {e.offset, e.length};
  }
  offset = directory.fileSize();
  if (count == 1) return true;
  std::sort(extents.get(), extents.get() + count,
            [](const Extent& a, const Extent& b) { return a.offset < b.offset; });
  uint64_t end = uint64_t(extents[0].offset) + extents[0].length;
  for (size_t i = 0; i + 1 < count; ++i) {
    end = std::max(end, uint64_t(extents[i].offset) + extents[i].length);
    const uint64_t next = extents[i + 1].offset;
    const uint16_t gap = next > end ? static_cast<uint16_t>(next - end) : 0;
    if (gap > length || (fit == GapFit::AtLeast && gap == length && length > 0)) {
      offset = static_cast<uint32_t>(end);
      return true;
    }
  }
  // A rewrite also reuses the unused bytes after the last block (left by an earlier move).
  if (fit == GapFit::AtLeast) {
    end = std::max(end, uint64_t(extents[count - 1].offset) + extents[count - 1].length);
    offset = static_cast<uint32_t>(std::min<uint64_t>(end, offset));
  }
  return true;
}

bool badHandle(const ResourceStore* store) {
  return store == nullptr;
}

// The start of every reader operation: a reader section and the directory read afresh.
// When either fails the status says why (1 unreadable or given up, 2 out of memory).
class ReaderCall {
 public:
  explicit ReaderCall(ResourceStore* store)
      : section_(store->fileHandle, store->sessionSlot, LockSection::Kind::Reader) {
    if (!section_.ok()) {
      status = kResourceNotFound;
      return;
    }
    const DirectoryRead result = directory_.load(store->fileHandle);
    ok_ = result == DirectoryRead::Ok;
    if (!ok_) status = statusFor(result);
  }
  [[nodiscard]] bool ok() const { return ok_; }
  const Directory& directory() const { return directory_; }

 private:
  LockSection section_;
  Directory directory_;
  bool ok_ = false;
};

}  // namespace

uint16_t resourceStatus() {
  return status;
}
void setResourceStatus(uint16_t value) {
  status = value;
}

void setScrambleConstant(uint16_t value) {
  scrambleSeed = value;
}
uint16_t scrambleConstant() {
  return scrambleSeed;
}

void scrambleBytes(void* data, size_t size) {
  auto* bytes = static_cast<unsigned char*>(data);
  uint16_t value = scrambleSeed;
  for (size_t i = 0; i < size; ++i) {
    bytes[i] ^= static_cast<unsigned char>(value & 0xFF);
    value = static_cast<uint16_t>((value << 1) | (value >> 15));
  }
}

int createResourceStore(const char* path, uint32_t slotCount) {
  if (slotCount < 1 || slotCount > kMaxResourceSlots) return 0;
  const uint32_t size = fmt::directoryEnd(slotCount);
  FarArray<std::byte> image(size);
  if (!image) {
    status = kResourceNoMemory;
    return 0;
  }
  std::memset(image.get(), 0, size);
  fmt::encodeHead(base::Bytes(image.get(), size), static_cast<uint16_t>(slotCount));
  const int file = path ? funcky::fileCreateNew(path, 0) : -1;
  if (file < 0) {
    status = kResourceNotFound;
    return 0;
  }
  const bool written = funcky::fileWrite(file, image.get(), size) == static_cast<int32_t>(size);
  const bool closed = funcky::fileClose(file) != 0;
  if (!written || !closed) {
    status = kResourceNotFound;
    return 0;
  }
  status = kResourceOk;
  return 1;
}

ResourceStore* dmOpen(const char* path, int writable) {
  if (!path) return nullptr;
  const int file =
      funcky::fileOpen(path, writable ? funcky::kOpenReadWriteDenyNone : funcky::kOpenReadWriteExclusive);
  if (file < 0) return nullptr;
  auto* store = static_cast<ResourceStore*>(funcky::farAlloc(sizeof(ResourceStore)));
  if (!store) {
    (void)funcky::fileClose(file);
    return nullptr;
  }
  store = new (store) ResourceStore{static_cast<int16_t>(file), 0};
  if (writable) store->sessionSlot = takeSessionSlot(file);
  return store;
}

int closeResourceStore(ResourceStore* store) {
  if (badHandle(store)) return 0;
  releaseSessionSlot(store->fileHandle, store->sessionSlot);
  (void)funcky::fileClose(store->fileHandle);
  store->sessionSlot = 0;
  store->fileHandle = -1;
  return 1;
}

namespace {

// dmget (whole block, padded = false) and readResourcePadded (a buffer of `size` bytes).
uint32_t readByName(ResourceStore* store, const char* name, void** out, bool padded, uint32_t size) {
  if (badHandle(store) || !name || !out) {
    status = kResourceNotFound;
    return 0;
  }
  const NameKey key = makeKey(name);
  ReaderCall call(store);
  if (!call.ok()) return 0;
  const Directory& directory = call.directory();
  const int index = directory.find(key);
  if (index < 0) {
    status = kResourceNotFound;
    return 0;
  }
  const ResourceEntry entry = directory.entry(index);
  return readBlock(store->fileHandle, entry, directory.fileSize(), padded ? size : entry.length, out);
}

}  // namespace

uint32_t readResourcePadded(ResourceStore* store, const char* name, void** out, uint32_t size) {
  return readByName(store, name, out, true, size);
}

uint32_t dmget(ResourceStore* store, const char* name, void** out) {
  return readByName(store, name, out, false, 0);
}

uint32_t readResourceEntry(ResourceStore* store, const ResourceEntry& entry, uint32_t size, void** out) {
  if (badHandle(store) || !out) {
    status = kResourceNotFound;
    return 0;
  }
  LockSection section(store->fileHandle, store->sessionSlot, LockSection::Kind::Reader);
  if (!section.ok()) {
    status = kResourceNotFound;
    return 0;
  }
  const int32_t fileSize = funcky::fileSize(store->fileHandle);
  if (fileSize < 0) {
    status = kResourceNotFound;
    return 0;
  }
  return readBlock(store->fileHandle, entry, static_cast<uint32_t>(fileSize), size, out);
}

int writeResource(ResourceStore* store, const char* name, const void* data, uint32_t length, int flags) {
  if (badHandle(store) || !name || (!data && length > 0) || length > UINT16_MAX) {
    status = kResourceNoMemory;
    return 0;
  }
  const bool scrambled = (flags & kResourceScrambled) != 0;
  FarArray<unsigned char> copy(scrambled ? length : 0);
  if (scrambled) {
    if (!copy) {
      status = kResourceNoMemory;
      return 0;
    }
    if (length) std::memcpy(copy.get(), data, length);
    scrambleBytes(copy.get(), length);
    data = copy.get();
  }
  const NameKey key = makeKey(name);
  LockSection section(store->fileHandle, store->sessionSlot, LockSection::Kind::Writer);
  if (!section.ok()) {
    status = kResourceNoMemory;
    return 0;
  }
  const int file = store->fileHandle;
  Directory directory;
  if (directory.load(file) != DirectoryRead::Ok) {
    status = kResourceNoMemory;
    return 0;
  }
  // Flags are set afresh on every write, in place or not.
  const uint8_t newFlags =
      static_cast<uint8_t>(kResourceInUse | (flags & (kResourceScrambled | kResourceMark)));
  const int existing = directory.find(key);
  if (existing >= 0) {
    // A rewrite never touches the block's current bytes: the new data goes into a gap or
    // at the end, and the same entry is switched to it by the directory write, so a
    // writer stopped at any point leaves the old version or the new one. The old bytes
    // become a gap.
    ResourceEntry entry = directory.entry(existing);
    uint32_t offset = 0;
    if (!placeBlock(directory, length, offset, GapFit::AtLeast) || uint64_t(offset) + length > INT32_MAX) {
      status = kResourceNoMemory;
      return 0;
    }
    entry.offset = offset;
    entry.length = static_cast<uint16_t>(length);
    entry.flags = newFlags;
    directory.setEntry(existing, entry);
    if (!writeAt(file, offset, data, length) || !directory.store(file)) {
      status = kResourceNoMemory;
      return 0;
    }
    status = kResourceOk;
    return 1;
  }
  uint32_t offset = 0;
  if (!placeBlock(directory, length, offset, GapFit::Longer)) {
    status = kResourceNoMemory;
    return 0;
  }
  int slot = -1;
  for (size_t i = 0; i < directory.slotCount() && slot < 0; ++i)
    if (!isInUse(directory.entry(i))) slot = static_cast<int>(i);
  if (slot < 0 || uint64_t(offset) + length > INT32_MAX) {
    status = kResourceNoMemory;
    return 0;
  }
  ResourceEntry entry{};
  std::memcpy(entry.name, key.bytes, kResourceNameSize);
  entry.offset = offset;
  entry.length = static_cast<uint16_t>(length);
  entry.flags = newFlags;
  directory.setEntry(slot, entry);
  if (!writeAt(file, offset, data, length) || !directory.store(file)) {
    status = kResourceNoMemory;
    return 0;
  }
  status = kResourceOk;
  return 1;
}

int updateResource(ResourceStore* store, const char* name, uint32_t size, int flags, ResourceChange change,
                   void* context) {
  if (badHandle(store) || !name || !change || size == 0 || size > UINT16_MAX) {
    status = kResourceNotFound;
    return 0;
  }
  const NameKey key = makeKey(name);
  LockSection section(store->fileHandle, store->sessionSlot, LockSection::Kind::Writer);
  if (!section.ok()) {
    status = kResourceNoMemory;
    return 0;
  }
  const int file = store->fileHandle;
  Directory directory;
  const DirectoryRead loaded = directory.load(file);
  if (loaded != DirectoryRead::Ok) {
    status = statusFor(loaded);
    return 0;
  }
  const int index = directory.find(key);
  if (index < 0 || directory.entry(index).length != size) {
    status = kResourceNotFound;
    return 0;
  }
  ResourceEntry entry = directory.entry(index);
  void* raw = nullptr;
  if (readBlock(file, entry, directory.fileSize(), size, &raw) != size) {
    if (raw) funcky::farFree(raw);
    return 0;
  }
  auto* bytes = static_cast<unsigned char*>(raw);
  change(context, bytes, size);
  if (flags & kResourceScrambled) scrambleBytes(bytes, size);
  entry.flags = static_cast<uint8_t>(kResourceInUse | (flags & (kResourceScrambled | kResourceMark)));
  directory.setEntry(index, entry);
  const bool written = writeAt(file, entry.offset, bytes, size) && directory.store(file);
  funcky::farFree(bytes);
  status = written ? kResourceOk : kResourceNoMemory;
  return written ? 1 : 0;
}

int deleteResource(ResourceStore* store, const char* name) {
  if (badHandle(store) || !name) return 0;
  const NameKey key = makeKey(name);
  LockSection section(store->fileHandle, store->sessionSlot, LockSection::Kind::Writer);
  if (!section.ok()) return 0;
  Directory directory;
  if (directory.load(store->fileHandle) != DirectoryRead::Ok) return 0;
  const int index = directory.find(key);
  if (index < 0) return 0;
  ResourceEntry entry = directory.entry(index);
  entry.flags = static_cast<uint8_t>(entry.flags & ~kResourceInUse);
  directory.setEntry(index, entry);
  return directory.store(store->fileHandle) ? 1 : 0;
}

int resourceExists(ResourceStore* store, const char* name) {
  if (badHandle(store) || !name) {
    status = kResourceNotFound;
    return 0;
  }
  const NameKey key = makeKey(name);
  ReaderCall call(store);
  if (!call.ok()) return 0;
  const Directory& directory = call.directory();
  return directory.find(key) >= 0 ? 1 : 0;
}

uint32_t listResources(ResourceStore* store, ResourceEntry** out) {
  if (badHandle(store) || !out) {
    status = kResourceNotFound;
    return 0;
  }
  ReaderCall call(store);
  if (!call.ok()) return 0;
  const Directory& directory = call.directory();
  uint32_t count = 0;
  for (size_t i = 0; i < directory.slotCount(); ++i) count += isInUse(directory.entry(i)) ? 1 : 0;
  if (count == 0) return 0;
  FarArray<ResourceEntry> entries(count);
  if (!entries) {
    status = kResourceNoMemory;
    return 0;
  }
  uint32_t next = 0;
  for (size_t i = 0; i < directory.slotCount(); ++i)
    if (ResourceEntry e = directory.entry(i); isInUse(e)) entries[next++] = e;
  *out = entries.release();
  return count;
}

int importResourceFile(ResourceStore* store, const char* name, const char* path, int flags) {
  if (badHandle(store) || !path) {
    status = kResourceNotFound;
    return 0;
  }
  const int file = funcky::fileOpen(path, funcky::kOpenReadWrite);
  if (file < 0) {
    status = kResourceNotFound;
    return 0;
  }
  const int32_t size = funcky::fileSize(file);
  if (size < 0 || uint32_t(size) > kMaxImportSize) {
    (void)funcky::fileClose(file);
    status = size < 0 ? kResourceNotFound : kResourceNoMemory;
    return 0;
  }
  FarArray<unsigned char> contents(static_cast<size_t>(size));
  if (!contents) {
    (void)funcky::fileClose(file);
    status = kResourceNoMemory;
    return 0;
  }
  const bool read = readAt(file, 0, contents.get(), static_cast<uint32_t>(size));
  (void)funcky::fileClose(file);
  if (!read) {
    status = kResourceNotFound;
    return 0;
  }
  return writeResource(store, name, contents.get(), static_cast<uint32_t>(size), flags);
}

// ---- Validation and integrity ----------------------------------------------------

namespace store_format {

std::string validateHead(base::ConstBytes head, uint64_t fileSize, uint16_t& slotCount) {
  if (head.size() < kHeadSize || fileSize < kHeadSize) return "file shorter than its head";
  slotCount = base::getU16(head, kSlotCountOffset);
  if (slotCount < 1 || slotCount > kMaxResourceSlots)
    return "slot count " + std::to_string(slotCount) + " outside 1..1480";
  if (fileSize < directoryEnd(slotCount))
    return "file of " + std::to_string(fileSize) + " bytes shorter than its directory";
  return {};
}

std::string validateDirectory(base::ConstBytes directory, uint16_t slotCount, uint64_t fileSize) {
  if (directory.size() < size_t(slotCount) * kEntrySize) return "directory image truncated";
  const uint32_t dataStart = directoryEnd(slotCount);
  for (size_t i = 0; i < slotCount; ++i) {
    const ResourceEntry e = decodeEntry(directory, i);
    if (!(e.flags & kResourceInUse)) continue;
    if (e.offset < dataStart || uint64_t(e.offset) + e.length > fileSize)
      return "slot " + std::to_string(i) + ": block at " + std::to_string(e.offset) + " of " +
             std::to_string(e.length) + " bytes outside the data area";
  }
  return {};
}

std::string checkStoreImage(base::ConstBytes file) {
  uint16_t slotCount = 0;
  if (std::string error = validateHead(file, file.size(), slotCount); !error.empty()) return error;
  if (base::getU8(file, kSignatureOffset) != kSignature) return "signature is not 0xAA";
  const base::ConstBytes directory = file.subspan(kHeadSize, size_t(slotCount) * kEntrySize);
  if (std::string error = validateDirectory(directory, slotCount, file.size()); !error.empty()) return error;
  // Invariant 3: sort the live extents and compare neighbours.
  std::vector<std::pair<uint32_t, uint32_t>> extents;
  for (size_t i = 0; i < slotCount; ++i) {
    const ResourceEntry e = decodeEntry(directory, i);
    if ((e.flags & kResourceInUse) && e.length > 0) extents.emplace_back(e.offset, e.length);
  }
  std::sort(extents.begin(), extents.end());
  for (size_t i = 1; i < extents.size(); ++i) {
    const uint64_t previousEnd = uint64_t(extents[i - 1].first) + extents[i - 1].second;
    if (extents[i].first < previousEnd)
      return "blocks at " + std::to_string(extents[i - 1].first) + " and " +
             std::to_string(extents[i].first) + " overlap";
  }
  return {};
}

}  // namespace store_format
}  // namespace storage
