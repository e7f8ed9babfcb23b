// The shared page cache of keyed files: buffers, LRU replacement by use stamps, write-back
// and the visited-children marks.
#include "storage/pagecache.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "funcky/funcky.h"

namespace storage {
namespace {

constexpr size_t kNone = SIZE_MAX;

struct PageCache {
  std::vector<std::unique_ptr<PageBuffer>> buffers;
  uint32_t useCounter = 0;
  PageCacheStats stats;
  // Indexes over the buffers, so that neither a hit, a replacement nor a flush scans
  // them all whatever size a configuration gives the cache:
  std::unordered_map<uint64_t, size_t> index;  // (file, page) -> slot of a buffer in use
  std::set<size_t> freeSlots;                  // buffers not in use
  std::vector<size_t> changedSlots;            // may hold stale or repeated slots
  // Buffers in use from the oldest stamp to the newest. Stamps only grow until the use
  // counter wraps or is set; from then on the replacement scans the stamps themselves.
  std::vector<size_t> older, newer;
  size_t oldest = kNone, newest = kNone;
  bool stampsInOrder = true;
};

PageCache& cache() {
  static PageCache instance;
  return instance;
}

uint64_t slotKey(int file, uint32_t page) {
  return uint64_t(uint32_t(file)) << 32 | page;
}

void unlink(PageCache& pages, size_t slot) {
  const size_t before = pages.older[slot], after = pages.newer[slot];
  if (before != kNone)
    pages.newer[before] = after;
  else if (pages.oldest == slot)
    pages.oldest = after;
  if (after != kNone)
    pages.older[after] = before;
  else if (pages.newest == slot)
    pages.newest = before;
  pages.older[slot] = pages.newer[slot] = kNone;
}

PageWriteHook& writeHook() {
  static PageWriteHook hook = nullptr;
  return hook;
}

bool writeBuffer(PageBuffer& buffer) {
  const int64_t offset = int64_t(buffer.page) * int64_t(kPageSize);
  if (offset > INT32_MAX) return false;
  if (writeHook() && !writeHook()(buffer.file)) return false;
  if (funcky::fileSeek(buffer.file, static_cast<int32_t>(offset), funcky::kSeekStart) < 0) return false;
  ++cache().stats.writes;
  if (funcky::fileWrite(buffer.file, buffer.data.data(), kPageSize) != int32_t(kPageSize)) return false;
  buffer.changed = false;
  return true;
}

// Reads the page into the buffer; bytes the file does not hold become zero, so a page
// past the end never shows another page's bytes.
void readBuffer(PageBuffer& buffer) {
  int32_t got = -1;
  const int64_t offset = int64_t(buffer.page) * int64_t(kPageSize);
  if (offset <= INT32_MAX &&
      funcky::fileSeek(buffer.file, static_cast<int32_t>(offset), funcky::kSeekStart) >= 0)
    got = funcky::fileRead(buffer.file, buffer.data.data(), kPageSize);
  ++cache().stats.reads;
  const size_t filled = got > 0 ? static_cast<size_t>(got) : 0;
  std::fill(buffer.data.begin() + static_cast<std::ptrdiff_t>(filled), buffer.data.end(), uint8_t{0});
  buffer.complete = filled == kPageSize;
}

void stamp(PageBuffer& buffer) {
  PageCache& pages = cache();
  const size_t slot = buffer.slot;
  unlink(pages, slot);
  pages.older[slot] = pages.newest;
  if (pages.newest != kNone)
    pages.newer[pages.newest] = slot;
  else
    pages.oldest = slot;
  pages.newest = slot;
  buffer.stamp = pages.useCounter++;
  if (pages.useCounter == 0) pages.stampsInOrder = false;
}

void markChanged(PageBuffer& buffer) {
  if (!buffer.changed) cache().changedSlots.push_back(buffer.slot);
  buffer.changed = true;
}

// Takes a buffer out of use (its page is forgotten, unwritten).
void evict(PageBuffer& buffer) {
  PageCache& pages = cache();
  pages.index.erase(slotKey(buffer.file, buffer.page));
  unlink(pages, buffer.slot);
  buffer.inUse = false;
  buffer.changed = false;
  buffer.pins = 0;
  buffer.file = -1;
}

// The buffer a missing page goes to: the first one not in use, else the unpinned one with
// the smallest stamp (unsigned; of equal stamps the first), written back first when changed.
PageBuffer* chooseBuffer() {
  PageCache& pages = cache();
  if (!pages.freeSlots.empty()) {
    const size_t slot = *pages.freeSlots.begin();
    pages.freeSlots.erase(pages.freeSlots.begin());
    return pages.buffers[slot].get();
  }
  PageBuffer* chosen = nullptr;
  if (pages.stampsInOrder) {
    for (size_t slot = pages.oldest; slot != kNone && chosen == nullptr; slot = pages.newer[slot])
      if (pages.buffers[slot]->pins == 0) chosen = pages.buffers[slot].get();
  } else {
    for (auto& buffer : pages.buffers)
      if (buffer->pins == 0 && (chosen == nullptr || buffer->stamp < chosen->stamp)) chosen = buffer.get();
  }
  if (chosen == nullptr) return nullptr;
  if (chosen->changed) (void)writeBuffer(*chosen);
  evict(*chosen);
  return chosen;
}

}  // namespace

int initIndexPaging(int count) {
  PageCache& pages = cache();
  pages.buffers.clear();
  pages.index.clear();
  pages.freeSlots.clear();
  pages.changedSlots.clear();
  pages.older.clear();
  pages.newer.clear();
  pages.oldest = pages.newest = kNone;
  pages.stampsInOrder = true;
  if (count <= 0) return 1;
  try {
    pages.buffers.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      pages.buffers.push_back(std::make_unique<PageBuffer>());
      pages.buffers.back()->slot = size_t(i);
      pages.freeSlots.insert(size_t(i));
    }
    pages.older.assign(size_t(count), kNone);
    pages.newer.assign(size_t(count), kNone);
  } catch (const std::bad_alloc&) {
    pages.buffers.clear();
    pages.freeSlots.clear();
    return 0;
  }
  return 1;
}

int pageBufferCount() {
  return static_cast<int>(cache().buffers.size());
}

PageBuffer* findCachedPage(int file, uint32_t page) {
  PageCache& pages = cache();
  const auto found = pages.index.find(slotKey(file, page));
  return found == pages.index.end() ? nullptr : pages.buffers[found->second].get();
}

PageBuffer* getPage(int file, uint32_t page, PageMode mode, PageChange change) {
  if (PageBuffer* buffer = findCachedPage(file, page)) {
    // Re-reading a changed buffer would lose its changes: write it first.
    if (mode == PageMode::Fresh) {
      if (buffer->changed) (void)writeBuffer(*buffer);
      readBuffer(*buffer);
    }
    stamp(*buffer);
    if (change == PageChange::Mark) markChanged(*buffer);
    return buffer;
  }
  PageBuffer* chosen = chooseBuffer();
  if (chosen == nullptr) return nullptr;
  cache().index[slotKey(file, page)] = chosen->slot;
  chosen->inUse = true;
  chosen->file = file;
  chosen->page = page;
  chosen->pins = 0;
  stamp(*chosen);
  readBuffer(*chosen);
  if (change == PageChange::Mark) markChanged(*chosen);
  // In fresh mode the caller decides about the marks; a new buffer has none to keep.
  clearVisitedMarks(*chosen);
  return chosen;
}

int flushPages(int file) {
  PageCache& pages = cache();
  std::vector<size_t> slots;
  std::vector<size_t> keep;
  for (size_t slot : pages.changedSlots) {
    const PageBuffer& buffer = *pages.buffers[slot];
    if (!buffer.changed) continue;
    (buffer.file == file ? slots : keep).push_back(slot);
  }
  std::sort(slots.begin(), slots.end());
  slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
  int ok = 1;
  for (size_t slot : slots) {
    if (!writeBuffer(*pages.buffers[slot])) {
      ok = 0;
      keep.push_back(slot);
    }
  }
  pages.changedSlots = std::move(keep);
  return ok;
}

bool severalChangedPages(int file) {
  // The changed list is short between flushes (it may name a slot twice).
  const PageBuffer* first = nullptr;
  for (size_t slot : cache().changedSlots) {
    const PageBuffer* buffer = cache().buffers[slot].get();
    if (!buffer->inUse || !buffer->changed || buffer->file != file || buffer == first) continue;
    if (first) return true;
    first = buffer;
  }
  return false;
}

void setPageWriteHook(PageWriteHook hook) {
  writeHook() = hook;
}

void dropPages(int file) {
  for (auto& buffer : cache().buffers) {
    if (buffer->inUse && buffer->file == file) {
      evict(*buffer);
      cache().freeSlots.insert(buffer->slot);
    }
  }
}

void markPageChanged(PageBuffer* buffer) {
  if (buffer && buffer->inUse) markChanged(*buffer);
}

void pinPage(PageBuffer* buffer) {
  if (buffer) ++buffer->pins;
}
void unpinPage(PageBuffer* buffer) {
  if (buffer && buffer->pins > 0) --buffer->pins;
}

bool visitedMark(const PageBuffer& buffer, unsigned child) {
  return child < kVisitedMarkBytes * 8 && (buffer.visited[child / 8] >> (child % 8) & 1) != 0;
}
void setVisitedMark(PageBuffer& buffer, unsigned child) {
  if (child < kVisitedMarkBytes * 8) buffer.visited[child / 8] |= static_cast<uint8_t>(1u << (child % 8));
}
void clearVisitedMarks(PageBuffer& buffer) {
  buffer.visited.fill(0);
}

PageCacheStats pageCacheStats() {
  return cache().stats;
}
uint32_t pageUseCounter() {
  return cache().useCounter;
}
void setPageUseCounter(uint32_t value) {
  cache().useCounter = value;
  cache().stampsInOrder = false;
}

int pageBufferIndex(int file, uint32_t page) {
  const PageBuffer* buffer = findCachedPage(file, page);
  return buffer ? static_cast<int>(buffer->slot) : -1;
}

}  // namespace storage
