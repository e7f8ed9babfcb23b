// The page cache shared by every keyed file: a fixed set of 1024-byte page buffers,
// least-recently-used replacement, write-back of changed pages on replacement and flush,
// and per page a bitmap of visited children that the B+tree uses to decide which cached
// pages it may trust in shared use. One thread; buffers are identified by (file, page).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace storage {

inline constexpr size_t kPageSize = 1024;
inline constexpr size_t kVisitedMarkBytes = 32;  // 256 children
inline constexpr int kDefaultPageBuffers = 20;

enum class PageMode {
  Normal,  // a cached copy is used as it is; a page read from disk has its marks cleared
  Fresh,   // always re-read from disk (a cached page stays in its buffer, marks untouched)
};
enum class PageChange { Keep, Mark };  // Mark: the buffer must be written back

struct PageBuffer {
  std::array<uint8_t, kPageSize> data{};
  std::array<uint8_t, kVisitedMarkBytes> visited{};  // bit i: child i visited since a fresh read
  uint32_t stamp = 0;                                // use counter at the last access
  uint32_t page = 0;
  int file = -1;
  bool inUse = false;
  bool changed = false;
  uint16_t pins = 0;      // a pinned buffer is never chosen for replacement
  bool complete = false;  // the last read filled the whole page (else the rest is zero)
  size_t slot = 0;        // the buffer's index in the cache
};

// n > 0: allocates n buffers (all free); any previous buffers are dropped unwritten.
// n = 0: frees every buffer. 1 ok, 0 out of memory (no buffers then).
[[nodiscard]] int initIndexPaging(int count);
// The number of buffers (0 before initIndexPaging).
[[nodiscard]] int pageBufferCount();

// The buffer holding (file, page), read from disk when needed; null only when every
// buffer is pinned or the cache has no buffers. A page that cannot be read whole has its
// missing bytes zeroed and `complete` false. A replaced changed buffer is written first.
[[nodiscard]] PageBuffer* getPage(int file, uint32_t page, PageMode mode, PageChange change);
// The buffer holding (file, page), or null; no disk access, no stamp change.
[[nodiscard]] PageBuffer* findCachedPage(int file, uint32_t page);
// Writes every changed buffer of the file back, in buffer order. 1 ok, 0 a write failed
// (that buffer stays changed).
int flushPages(int file);
// Forgets every buffer of the file without writing.
void dropPages(int file);
// True when more than one buffer of the file is changed.
[[nodiscard]] bool severalChangedPages(int file);
// Called before every page write with the page's file; false refuses the write. The keyed
// files put their "change in progress" mark on disk there before a change's first page.
using PageWriteHook = bool (*)(int file);
void setPageWriteHook(PageWriteHook hook);

// Marks a buffer changed (as getPage with PageChange::Mark does); `changed` is only ever
// set through these two, so that flushes find every changed buffer.
void markPageChanged(PageBuffer* buffer);
void pinPage(PageBuffer* buffer);
void unpinPage(PageBuffer* buffer);

bool visitedMark(const PageBuffer& buffer, unsigned child);
void setVisitedMark(PageBuffer& buffer, unsigned child);
void clearVisitedMarks(PageBuffer& buffer);

// Counters of disk traffic and the use counter, for tests and benchmarks.
struct PageCacheStats {
  uint64_t reads = 0;
  uint64_t writes = 0;
};
[[nodiscard]] PageCacheStats pageCacheStats();
[[nodiscard]] uint32_t pageUseCounter();
void setPageUseCounter(uint32_t value);  // tests: the counter after a wrap
// The buffer index of a cached page, -1 when not cached (tests).
[[nodiscard]] int pageBufferIndex(int file, uint32_t page);

}  // namespace storage
