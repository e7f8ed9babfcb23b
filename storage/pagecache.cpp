// The shared page cache of keyed files: buffers, LRU replacement by use stamps, write-back
// and the visited-children marks.
#include "storage/pagecache.h"

#include "funcky/funcky.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace storage {
namespace {

struct PageCache {
  std::vector<std::unique_ptr<PageBuffer>> buffers;
  uint32_t useCounter = 0;
  PageCacheStats stats;
};

PageCache& cache() {
  static PageCache instance;
  return instance;
}

bool writeBuffer(PageBuffer& buffer) {
  const int64_t offset = int64_t(buffer.page) * int64_t(kPageSize);
  if (offset > INT32_MAX) return false;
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
  if (offset <= INT32_MAX && funcky::fileSeek(buffer.file, static_cast<int32_t>(offset), funcky::kSeekStart) >= 0)
    got = funcky::fileRead(buffer.file, buffer.data.data(), kPageSize);
  ++cache().stats.reads;
  const size_t filled = got > 0 ? static_cast<size_t>(got) : 0;
  std::fill(buffer.data.begin() + static_cast<std::ptrdiff_t>(filled), buffer.data.end(), uint8_t{0});
  buffer.complete = filled == kPageSize;
}

void stamp(PageBuffer& buffer) { buffer.stamp = cache().useCounter++; }

}  // namespace

int initIndexPaging(int count) {
  PageCache& pages = cache();
  pages.buffers.clear();
  if (count <= 0) return 1;
  try {
    pages.buffers.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) pages.buffers.push_back(std::make_unique<PageBuffer>());
  } catch (const std::bad_alloc&) {
    pages.buffers.clear();
    return 0;
  }
  return 1;
}

int pageBufferCount() { return static_cast<int>(cache().buffers.size()); }

PageBuffer* findCachedPage(int file, uint32_t page) {
  for (auto& buffer : cache().buffers)
    if (buffer->inUse && buffer->file == file && buffer->page == page) return buffer.get();
  return nullptr;
}

PageBuffer* getPage(int file, uint32_t page, PageMode mode, PageChange change) {
  PageCache& pages = cache();
  if (PageBuffer* buffer = findCachedPage(file, page)) {
    // Re-reading a changed buffer would lose its changes: write it first.
    if (mode == PageMode::Fresh) {
      if (buffer->changed) (void)writeBuffer(*buffer);
      readBuffer(*buffer);
    }
    stamp(*buffer);
    if (change == PageChange::Mark) buffer->changed = true;
    return buffer;
  }
  PageBuffer* chosen = nullptr;
  for (auto& buffer : pages.buffers) {
    if (!buffer->inUse) {
      chosen = buffer.get();
      break;
    }
  }
  if (chosen == nullptr) {
    for (auto& buffer : pages.buffers) {
      if (buffer->pins != 0) continue;
      if (chosen == nullptr || buffer->stamp < chosen->stamp) chosen = buffer.get();
    }
    if (chosen == nullptr) return nullptr;
    if (chosen->changed) (void)writeBuffer(*chosen);
  }
  chosen->inUse = true;
  chosen->file = file;
  chosen->page = page;
  chosen->changed = change == PageChange::Mark;
  chosen->pins = 0;
  stamp(*chosen);
  readBuffer(*chosen);
  // In fresh mode the caller decides about the marks; a new buffer has none to keep.
  clearVisitedMarks(*chosen);
  return chosen;
}

int flushPages(int file) {
  int ok = 1;
  for (auto& buffer : cache().buffers)
    if (buffer->inUse && buffer->file == file && buffer->changed && !writeBuffer(*buffer)) ok = 0;
  return ok;
}

void dropPages(int file) {
  for (auto& buffer : cache().buffers) {
    if (buffer->inUse && buffer->file == file) {
      buffer->inUse = false;
      buffer->changed = false;
      buffer->pins = 0;
      buffer->file = -1;
    }
  }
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
void clearVisitedMarks(PageBuffer& buffer) { buffer.visited.fill(0); }

PageCacheStats pageCacheStats() { return cache().stats; }
uint32_t pageUseCounter() { return cache().useCounter; }
void setPageUseCounter(uint32_t value) { cache().useCounter = value; }

int pageBufferIndex(int file, uint32_t page) {
  auto& buffers = cache().buffers;
  for (size_t i = 0; i < buffers.size(); ++i)
    if (buffers[i]->inUse && buffers[i]->file == file && buffers[i]->page == page) return static_cast<int>(i);
  return -1;
}

}  // namespace storage
