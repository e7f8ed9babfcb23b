// Keyed files: the B+tree over the page cache.
//
//   1. Header, page views and validation of pages read from the file
//   2. Reading pages in shared use (change counters and visited marks)
//   3. Search, next and previous entry
//   4. Insert with leaf, branch and root splits; delete with page freeing
//   5. The public operations
//   6. Integrity checker and numeric key encodings
//
// Invariants (checked by idxCheck):
//   I1 every page's count lies within its capacity; a non-root leaf holds at least one entry;
//   I2 the in-order sequence of leaf entries is ordered (descending files: reversed);
//   I3 the entries under child i of a branch lie between key i-1 and key i of that branch
//      (the last child between the last key and the branch's own bound);
//   I4 all leaves are at one depth, at most 30 levels;
//   I5 every page 1 .. next new page - 1 is in the tree or on the free list, exactly once.
#include "storage/keyed.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <set>
#include <utility>

#include "base/bytes.h"
#include "funcky/funcky.h"
#include "storage/keyed_format.h"
#include "storage/lock.h"
#include "storage/pagecache.h"

namespace storage {
namespace fmt = keyedformat;
namespace {

// ---- 1. Header, page views and validation ---------------------------------------------

uint16_t u16(const uint8_t* page, size_t at) {
  return base::getU16(base::asBytes(page, kPageSize), at);
}
uint32_t u32(const uint8_t* page, size_t at) {
  return base::getU32(base::asBytes(page, kPageSize), at);
}
void put16(uint8_t* page, size_t at, uint16_t v) {
  base::putU16(base::asBytes(page, kPageSize), at, v);
}
void put32(uint8_t* page, size_t at, uint32_t v) {
  base::putU32(base::asBytes(page, kPageSize), at, v);
}

void encodeHeader(const KeyedHeader& header, uint8_t* page) {
  std::memset(page, 0, kPageSize);
  put16(page, fmt::kKeyLength, header.keyLength);
  put16(page, fmt::kDataLength, header.dataLength);
  put16(page, fmt::kRootBranchCapacity, header.rootBranchCapacity);
  put16(page, fmt::kRootLeafCapacity, header.rootLeafCapacity);
  put16(page, fmt::kBranchCapacity, header.branchCapacity);
  put16(page, fmt::kLeafCapacity, header.leafCapacity);
  page[fmt::kDescending] = header.descending ? 1 : 0;
  std::memcpy(page + fmt::kKeyText, header.keyText, std::min(std::strlen(header.keyText), fmt::kKeyTextSize));
}

// Capacities of a key and data length, or an error when a page could not hold them.
std::optional<KeyedHeader> headerFor(int keyLength, int dataLength, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return std::nullopt;
  };
  if (keyLength < 1 || dataLength < 0 || keyLength > 1000 || dataLength > 1000)
    return fail("key or data length out of range");
  const unsigned k = unsigned(keyLength), d = unsigned(dataLength);
  KeyedHeader header;
  header.keyLength = uint16_t(k);
  header.dataLength = uint16_t(d);
  header.rootBranchCapacity = uint16_t(fmt::rootBranchCapacity(k));
  header.rootLeafCapacity = uint16_t(fmt::rootLeafCapacity(k, d));
  header.branchCapacity = uint16_t(fmt::branchCapacity(k));
  header.leafCapacity = uint16_t(fmt::leafCapacity(k, d));
  for (unsigned capacity :
       {header.rootBranchCapacity, header.rootLeafCapacity, header.branchCapacity, header.leafCapacity}) {
    if (capacity > fmt::kMaxCapacity) return fail("entries too short: a page would hold more than 255");
    if (capacity < fmt::kMinCapacity) return fail("entries too long: a page would hold fewer than 2");
  }
  return header;
}

std::optional<KeyedHeader> decodeHeader(const uint8_t* page, std::string* error) {
  std::optional<KeyedHeader> header =
      headerFor(u16(page, fmt::kKeyLength), u16(page, fmt::kDataLength), error);
  if (!header) return std::nullopt;
  if (u16(page, fmt::kRootBranchCapacity) != header->rootBranchCapacity ||
      u16(page, fmt::kRootLeafCapacity) != header->rootLeafCapacity ||
      u16(page, fmt::kBranchCapacity) != header->branchCapacity ||
      u16(page, fmt::kLeafCapacity) != header->leafCapacity) {
    if (error) *error = "header capacities do not match the key and data lengths";
    return std::nullopt;
  }
  header->descending = page[fmt::kDescending] != 0;
  std::memcpy(header->keyText, page + fmt::kKeyText, fmt::kKeyTextSize);
  header->keyText[fmt::kKeyTextSize] = 0;
  return header;
}

// Where a page type keeps its count and entries, and how many entries it may hold.
struct Layout {
  size_t countAt = 0;
  size_t entriesAt = 0;
  size_t entrySize = 0;
  unsigned capacity = 0;
  bool leaf = false;
  bool root = false;
  bool counter = false;  // has a change counter at offset 1
};

std::optional<Layout> layoutOf(const KeyedHeader& header, uint8_t type) {
  const size_t k = header.keyLength, d = header.dataLength;
  switch (type) {
    case fmt::kRootLeafPage:
      return Layout{fmt::kRootCount, fmt::kRootEntries, k + d, header.rootLeafCapacity, true, true, true};
    case fmt::kRootBranchPage:
      return Layout{fmt::kRootCount, fmt::kRootEntries, k + 4, header.rootBranchCapacity, false, true, true};
    case fmt::kLeafPage:
      return Layout{fmt::kLeafCount, fmt::kLeafEntries, k + d, header.leafCapacity, true, false, false};
    case fmt::kBranchPage:
      return Layout{fmt::kBranchCount, fmt::kBranchEntries, k + 4, header.branchCapacity, false, false, true};
    default:
      return std::nullopt;
  }
}

// A pinned cache buffer: it stays in the cache (and at its address) while held.
class Pin {
 public:
  Pin() = default;
  explicit Pin(PageBuffer* buffer) : buffer_(buffer) { pinPage(buffer_); }
  ~Pin() { unpinPage(buffer_); }
  Pin(Pin&& other) noexcept : buffer_(std::exchange(other.buffer_, nullptr)) {}
  Pin& operator=(Pin&& other) noexcept {
    if (this != &other) {
      unpinPage(buffer_);
      buffer_ = std::exchange(other.buffer_, nullptr);
    }
    return *this;
  }
  Pin(const Pin&) = delete;
  Pin& operator=(const Pin&) = delete;
  explicit operator bool() const { return buffer_ != nullptr; }
  PageBuffer* buffer() const { return buffer_; }
  uint8_t* data() const { return buffer_->data.data(); }
  void release() {
    unpinPage(buffer_);
    buffer_ = nullptr;
  }

 private:
  PageBuffer* buffer_ = nullptr;
};

enum class Found { Yes, No, Error };
enum class SearchMode { First, Last, After, Insert, Seek };
// How a page below the root may be taken: Trusted (not shared: the cache is the truth),
// Cached (a marked child is taken from the cache), Fresh (re-read, marks cleared),
// Validate (re-read; an unchanged branch keeps its marks).
enum class ReadState { Trusted, Cached, Fresh, Validate };

// ---- 2..4. The tree of one open file during one operation ---------------------------------

class Tree {
 public:
  explicit Tree(KeyedFile& file)
      : f_(file), k_(file.header.keyLength), d_(file.header.dataLength), fd_(file.file) {}

  // Damage found: the reason is kept in lastError and the operation fails.
  Found damaged(const std::string& why) {
    f_.lastError = f_.path + ": " + why;
    f_.depth = 0;
    return Found::Error;
  }

  uint32_t damagedZero(const char* why) {
    (void)damaged(why);
    return 0;
  }
  bool damagedFalse(const char* why) {
    (void)damaged(why);
    return false;
  }

  int compare(const uint8_t* a, const uint8_t* b, size_t n) const {
    const int c = std::memcmp(a, b, n);
    return f_.header.descending ? -c : c;
  }

  uint8_t* entry(uint8_t* page, const Layout& layout, unsigned i) const {
    return page + layout.entriesAt + size_t(i) * layout.entrySize;
  }
  uint8_t* keyOf(uint8_t* page, const Layout& layout, unsigned i) const {
    return entry(page, layout, i) + (layout.leaf ? d_ : fmt::kChildSize);
  }
  uint32_t childOf(uint8_t* page, const Layout& layout, unsigned i) const {
    return u32(page, layout.entriesAt + size_t(i) * layout.entrySize);
  }

  // The layout of a page read from the file, after checking its type and count.
  std::optional<Layout> checkPage(const PageBuffer* buffer, bool root, uint32_t number) {
    if (!buffer->complete) return damagedLayout(number, "page is cut short");
    const uint8_t* page = buffer->data.data();
    std::optional<Layout> layout = layoutOf(f_.header, page[0]);
    if (!layout || layout->root != root) return damagedLayout(number, "wrong page type");
    if (page[layout->countAt] > layout->capacity) return damagedLayout(number, "entry count beyond capacity");
    if (!root && layout->leaf && page[layout->countAt] == 0) return damagedLayout(number, "empty leaf");
    if (root) {
      const uint32_t next = u32(page, fmt::kRootNextNew), head = u32(page, fmt::kRootFreeHead);
      if (next < fmt::kFirstNewPage || next > uint32_t(INT32_MAX / kPageSize))
        return damagedLayout(number, "next new page out of range");
      if (head != 0 && (head < fmt::kFirstNewPage || head >= next))
        return damagedLayout(number, "free-list head out of range");
      nextNew_ = next;
      knowNextNew_ = true;
    }
    return layout;
  }
  std::optional<Layout> damagedLayout(uint32_t number, const char* why) {
    (void)damaged("page " + std::to_string(number) + ": " + why);
    return std::nullopt;
  }

  // Child numbers must lie below the root's next new page (read once per operation).
  bool childInRange(uint32_t child) {
    if (!knowNextNew_) {
      PageBuffer* root = getPage(fd_, fmt::kRootPage, PageMode::Normal, PageChange::Keep);
      if (root == nullptr || !root->complete) return false;
      nextNew_ = u32(root->data.data(), fmt::kRootNextNew);
      knowNextNew_ = true;
    }
    return child >= fmt::kFirstNewPage && child < nextNew_;
  }

  // The root, re-validated in shared use: an unchanged root lets the descent trust the
  // children it has marked; a changed one is re-read level by level.
  Pin readRoot(ReadState& state) {
    if (!f_.shared) {
      state = ReadState::Trusted;
      return Pin(getPage(fd_, fmt::kRootPage, PageMode::Normal, PageChange::Keep));
    }
    const PageBuffer* old = findCachedPage(fd_, fmt::kRootPage);
    std::optional<uint32_t> oldCounter;
    if (old && old->complete && layoutOf(f_.header, old->data[0]))
      oldCounter = u32(old->data.data(), fmt::kCounter);
    Pin root(getPage(fd_, fmt::kRootPage, PageMode::Fresh, PageChange::Keep));
    if (!root) return root;
    if (oldCounter && *oldCounter == u32(root.data(), fmt::kCounter)) {
      state = ReadState::Cached;
    } else {
      clearVisitedMarks(*root.buffer());
      state = ReadState::Validate;
    }
    return root;
  }

  // Child `index` of a branch, read as the state allows; marks it visited in the parent.
  Pin readChild(PageBuffer* parent, unsigned index, uint32_t number, ReadState& state) {
    Pin child;
    switch (state) {
      case ReadState::Trusted:
        child = Pin(getPage(fd_, number, PageMode::Normal, PageChange::Keep));
        break;
      case ReadState::Cached:
        if (visitedMark(*parent, index) && findCachedPage(fd_, number)) {
          child = Pin(getPage(fd_, number, PageMode::Normal, PageChange::Keep));
          break;
        }
        state = ReadState::Fresh;
        [[fallthrough]];
      case ReadState::Fresh:
        child = Pin(getPage(fd_, number, PageMode::Fresh, PageChange::Keep));
        if (child) clearVisitedMarks(*child.buffer());
        break;
      case ReadState::Validate: {
        const PageBuffer* old = findCachedPage(fd_, number);
        std::optional<uint32_t> oldCounter;
        if (old && old->complete && old->data[0] == fmt::kBranchPage)
          oldCounter = u32(old->data.data(), fmt::kCounter);
        child = Pin(getPage(fd_, number, PageMode::Fresh, PageChange::Keep));
        if (!child) break;
        if (oldCounter && child.data()[0] == fmt::kBranchPage &&
            *oldCounter == u32(child.data(), fmt::kCounter)) {
          state = ReadState::Cached;
        } else {
          clearVisitedMarks(*child.buffer());
        }
        break;
      }
    }
    if (child && state != ReadState::Trusted) setVisitedMark(*parent, index);
    return child;
  }

  ReadState moveState() const { return f_.shared ? ReadState::Cached : ReadState::Trusted; }

  // ---- 3. Search, next and previous ------------------------------------------------------

  unsigned choose(SearchMode mode, uint8_t* page, const Layout& layout, const uint8_t* key, size_t n) const {
    const unsigned count = page[layout.countAt];
    switch (mode) {
      case SearchMode::First:
        return 0;
      case SearchMode::Last:
        return layout.leaf ? (count > 0 ? count - 1 : 0) : count;
      case SearchMode::After:
      case SearchMode::Insert:
      case SearchMode::Seek: {
        if (count == 0) return 0;
        const bool after = mode == SearchMode::After;
        // Go right while the entry is not after the key (after) / before the key (insert).
        auto goRight = [&](unsigned i) {
          const int c = compare(keyOf(page, layout, i), key, n);
          return after ? c <= 0 : c < 0;
        };
        unsigned lo = 0, hi = count - 1;
        while (lo < hi) {
          const unsigned mid = (lo + hi) / 2;
          if (goRight(mid))
            lo = mid + 1;
          else
            hi = mid;
        }
        if (lo == count - 1 && goRight(lo)) return count;
        return lo;
      }
    }
    return 0;
  }

  void loadCurrent(uint8_t* page, const Layout& layout, unsigned i) {
    const uint8_t* e = entry(page, layout, i);
    std::memcpy(f_.currentData.data(), e, d_);
    std::memcpy(f_.currentKey.data(), e + d_, k_);
  }

  // Searches from the root and records the path. Seek compares the first n key bytes.
  Found search(SearchMode mode, const uint8_t* key, size_t n) {
    f_.depth = 0;
    ReadState state = ReadState::Trusted;
    Pin page = readRoot(state);
    if (!page) return damaged("no free page buffer");
    std::optional<Layout> layout = checkPage(page.buffer(), true, fmt::kRootPage);
    if (!layout) return Found::Error;
    f_.pathRootCounter = u32(page.data(), fmt::kCounter);
    uint32_t number = fmt::kRootPage;
    for (;;) {
      if (f_.depth >= fmt::kMaxDepth) return damaged("tree deeper than 30 levels");
      const SearchMode pageMode = mode == SearchMode::Seek ? SearchMode::Insert : mode;
      const unsigned i = choose(pageMode, page.data(), *layout, key, n);
      f_.searchPath[f_.depth++] = {number, page.data()[layout->countAt], uint16_t(i)};
      if (layout->leaf) break;
      const uint32_t child = childOf(page.data(), *layout, i);
      if (!childInRange(child)) return damaged("child page out of range");
      Pin next = readChild(page.buffer(), i, child, state);
      if (!next) return damaged("no free page buffer");
      page = std::move(next);
      number = child;
      layout = checkPage(page.buffer(), false, number);
      if (!layout) return Found::Error;
    }
    KeyedPathLevel& leaf = f_.searchPath[f_.depth - 1];
    switch (mode) {
      case SearchMode::First:
      case SearchMode::Last:
        if (leaf.count == 0) return Found::No;
        loadCurrent(page.data(), *layout, leaf.index);
        return Found::Yes;
      case SearchMode::After:
        return Found::No;
      case SearchMode::Insert:
        return Found::Yes;
      case SearchMode::Seek:
        break;
    }
    if (leaf.count == 0) return Found::No;
    if (leaf.index < leaf.count) {
      loadCurrent(page.data(), *layout, leaf.index);
    } else {
      // Every entry of this leaf comes before the key; after deletes its bound can be
      // higher than its keys, so the first candidate may open the next leaf.
      page.release();
      const Found next = step(+1);
      if (next == Found::Error) return next;
      if (next == Found::No) {
        KeyedPathLevel& last = f_.searchPath[f_.depth - 1];
        last.index = uint16_t(last.count - 1);
        return Found::No;
      }
    }
    return std::memcmp(f_.currentKey.data(), key, n) == 0 ? Found::Yes : Found::No;
  }

  // Moves the path one entry forward (+1) or back (-1) and loads it. No: at the end.
  Found step(int direction) {
    if (f_.depth == 0) return Found::No;
    const int leafLevel = f_.depth - 1;
    KeyedPathLevel& leaf = f_.searchPath[leafLevel];
    const bool inLeaf =
        direction > 0 ? leaf.count > 0 && leaf.index + 1 < leaf.count : leaf.count > 0 && leaf.index > 0;
    if (inLeaf) {
      const unsigned index = std::min<unsigned>(leaf.index, leaf.count) + (direction > 0 ? 1 : -1);
      Pin page(getPage(fd_, leaf.page, PageMode::Normal, PageChange::Keep));
      if (!page) return damaged("no free page buffer");
      std::optional<Layout> layout = checkPage(page.buffer(), leafLevel == 0, leaf.page);
      if (!layout) return Found::Error;
      if (index >= page.data()[layout->countAt]) return damaged("page changed under its path");
      leaf.index = uint16_t(index);
      loadCurrent(page.data(), *layout, index);
      return Found::Yes;
    }
    int level = leafLevel - 1;
    while (level >= 0 && (direction > 0 ? f_.searchPath[level].index >= f_.searchPath[level].count
                                        : f_.searchPath[level].index == 0))
      --level;
    if (level < 0) return Found::No;
    f_.searchPath[level].index = uint16_t(f_.searchPath[level].index + direction);
    ReadState state = moveState();
    Pin page(getPage(fd_, f_.searchPath[level].page, PageMode::Normal, PageChange::Keep));
    if (!page) return damaged("no free page buffer");
    std::optional<Layout> layout = checkPage(page.buffer(), level == 0, f_.searchPath[level].page);
    if (!layout) return Found::Error;
    int depth = level + 1;
    for (;;) {
      const KeyedPathLevel& parent = f_.searchPath[depth - 1];
      if (parent.index > page.data()[layout->countAt]) return damaged("page changed under its path");
      const uint32_t child = childOf(page.data(), *layout, parent.index);
      if (!childInRange(child)) return damaged("child page out of range");
      if (depth >= fmt::kMaxDepth) return damaged("tree deeper than 30 levels");
      Pin next = readChild(page.buffer(), parent.index, child, state);
      if (!next) return damaged("no free page buffer");
      page = std::move(next);
      layout = checkPage(page.buffer(), false, child);
      if (!layout) return Found::Error;
      const unsigned count = page.data()[layout->countAt];
      const unsigned index = direction > 0 ? 0 : (layout->leaf ? count - 1 : count);
      f_.searchPath[depth++] = {child, uint16_t(count), uint16_t(index)};
      if (layout->leaf) break;
    }
    f_.depth = uint16_t(depth);
    loadCurrent(page.data(), *layout, f_.searchPath[depth - 1].index);
    return Found::Yes;
  }

  // The most entries the file's pages could hold: a walk over equal keys that meets more
  // has passed pages that several branches share (a damaged file), and would not end.
  uint64_t maxEntries() const {
    return uint64_t(std::max<uint32_t>(nextNew_, fmt::kFirstNewPage)) * f_.header.leafCapacity;
  }

  // Finds the entry (key, data) from a seek of its key. Yes: positioned on it.
  Found findExact(const uint8_t* key, const uint8_t* data) {
    Found found = search(SearchMode::Seek, key, k_);
    for (uint64_t steps = 0; found == Found::Yes; ++steps) {
      if (std::memcmp(f_.currentData.data(), data, d_) == 0) return Found::Yes;
      if (steps > maxEntries()) return damaged("entries met more often than the file can hold");
      found = step(+1);
      if (found == Found::Yes && std::memcmp(f_.currentKey.data(), key, k_) != 0) return Found::No;
    }
    return found;
  }

  // Where the current entry stands now. Exact: on it; Successor: on the first entry after
  // where it was (it is gone); End: nothing follows it.
  enum class Place { Exact, Successor, End, Error };
  Place refind() {
    f_.savedKey = f_.currentKey;
    f_.savedData = f_.currentData;
    Found found = search(SearchMode::Seek, f_.savedKey.data(), k_);
    if (found == Found::Error) return Place::Error;
    if (found == Found::No) {
      if (f_.depth == 0) return Place::End;
      const KeyedPathLevel& leaf = f_.searchPath[f_.depth - 1];
      if (leaf.count == 0) return Place::End;
      // The path is on the first entry after the key, or on the last entry of the file.
      Pin page(getPage(fd_, leaf.page, PageMode::Normal, PageChange::Keep));
      if (!page) return Place::Error;
      std::optional<Layout> layout = checkPage(page.buffer(), f_.depth == 1, leaf.page);
      if (!layout) return Place::Error;
      loadCurrent(page.data(), *layout, leaf.index);
      return compare(f_.currentKey.data(), f_.savedKey.data(), k_) > 0 ? Place::Successor : Place::End;
    }
    for (uint64_t steps = 0; std::memcmp(f_.currentData.data(), f_.savedData.data(), d_) != 0; ++steps) {
      if (steps > maxEntries()) {
        (void)damaged("entries met more often than the file can hold");
        return Place::Error;
      }
      found = step(+1);
      if (found == Found::Error) return Place::Error;
      if (found == Found::No) return Place::End;
      if (std::memcmp(f_.currentKey.data(), f_.savedKey.data(), k_) != 0) return Place::Successor;
    }
    return Place::Exact;
  }

  // ---- 4. Changes ---------------------------------------------------------------------------

  // A page about to change. Its visited marks go: they are kept by child index, and a
  // change may move the children to other indexes, while the counter this process bumps
  // itself would let the next descent trust the marks (and a stale cached child).
  Pin writable(uint32_t number) {
    Pin page(getPage(fd_, number, PageMode::Normal, PageChange::Mark));
    if (page) clearVisitedMarks(*page.buffer());
    return page;
  }

  void bumpCounter(uint8_t* page) { put32(page, fmt::kCounter, u32(page, fmt::kCounter) + 1); }

  // A page number from the free list, else the next new page. 0 on a damaged list.
  uint32_t allocPage() {
    Pin root = writable(fmt::kRootPage);
    if (!root) return 0;
    const uint32_t head = u32(root.data(), fmt::kRootFreeHead), next = u32(root.data(), fmt::kRootNextNew);
    if (head != 0) {
      if (head < fmt::kFirstNewPage || head >= next) return damagedZero("free-list head out of range");
      // In shared use another workstation may have freed the page since it was cached:
      // its link to the next free page is only in the file.
      Pin page(getPage(fd_, head, f_.shared ? PageMode::Fresh : PageMode::Normal, PageChange::Keep));
      if (!page) return 0;
      const uint32_t after = u32(page.data(), fmt::kFreeNext);
      if (after != 0 && (after < fmt::kFirstNewPage || after >= next))
        return damagedZero("free list out of range");
      put32(root.data(), fmt::kRootFreeHead, after);
      return head;
    }
    if (next >= uint32_t(INT32_MAX / kPageSize)) return damagedZero("file full");
    put32(root.data(), fmt::kRootNextNew, next + 1);
    nextNew_ = next + 1;
    return next;
  }

  bool freePage(uint32_t number) {
    Pin root = writable(fmt::kRootPage);
    Pin page = writable(number);
    if (!root || !page) return false;
    std::memset(page.data(), 0, kPageSize);
    put32(page.data(), fmt::kFreeNext, u32(root.data(), fmt::kRootFreeHead));
    put32(root.data(), fmt::kRootFreeHead, number);
    return true;
  }

  // A new page of the given type, zeroed; branches start at the root's counter, so a
  // stale cached copy of a reused page never matches its new counter.
  Pin newPage(uint8_t type, uint32_t& number) {
    number = allocPage();
    if (number == 0) return Pin();
    uint32_t counter = 0;
    {
      Pin root(getPage(fd_, fmt::kRootPage, PageMode::Normal, PageChange::Keep));
      if (root) counter = u32(root.data(), fmt::kCounter) + 1;
    }
    Pin page = writable(number);
    if (!page) return page;
    std::memset(page.data(), 0, kPageSize);
    page.buffer()->complete = true;
    page.data()[0] = type;
    if (type == fmt::kBranchPage) put32(page.data(), fmt::kCounter, counter);
    return page;
  }

  void insertInto(uint8_t* page, const Layout& layout, unsigned i, const uint8_t* item) {
    const unsigned count = page[layout.countAt];
    uint8_t* at = entry(page, layout, i);
    const size_t tail = size_t(count - i) * layout.entrySize + (layout.leaf ? 0 : fmt::kChildSize);
    std::memmove(at + layout.entrySize, at, tail);
    std::memcpy(at, item, layout.entrySize);
    page[layout.countAt] = uint8_t(count + 1);
  }

  // Copies entries [from, from + count) of a page (with the child after them for
  // branches) to the start of another page's entries.
  void copyEntries(uint8_t* to, const Layout& toLayout, uint8_t* from, const Layout& fromLayout,
                   unsigned first, unsigned count) {
    const size_t bytes = size_t(count) * fromLayout.entrySize + (fromLayout.leaf ? 0 : fmt::kChildSize);
    std::memmove(to + toLayout.entriesAt, entry(from, fromLayout, first), bytes);
    to[toLayout.countAt] = uint8_t(count);
  }

  // Inserts an entry (leaf: data + key; branch: child + key) at the path index of `level`.
  bool insertAt(int level, std::vector<uint8_t> item) {
    const KeyedPathLevel at = f_.searchPath[level];
    Pin page = writable(at.page);
    if (!page) return damagedFalse("no free page buffer");
    std::optional<Layout> layout = checkPage(page.buffer(), level == 0, at.page);
    if (!layout) return false;
    const unsigned count = page.data()[layout->countAt];
    const unsigned i = std::min<unsigned>(at.index, count);
    if (count < layout->capacity) {
      insertInto(page.data(), *layout, i, item.data());
      if (layout->counter) bumpCounter(page.data());
      return true;
    }
    if (level == 0) return splitRoot(page, *layout, i, item);
    const bool leaf = layout->leaf;
    uint32_t number = 0;
    Pin lower = newPage(leaf ? fmt::kLeafPage : fmt::kBranchPage, number);
    if (!lower) return false;
    const Layout lowerLayout = *layoutOf(f_.header, lower.data()[0]);
    std::vector<uint8_t> pending(k_ + fmt::kChildSize);
    put32(pending.data(), 0, number);
    if (leaf) {
      const unsigned half = count / 2;
      copyEntries(lower.data(), lowerLayout, page.data(), *layout, 0, half);
      copyEntries(page.data(), *layout, page.data(), *layout, half, count - half);
      if (i <= half)
        insertInto(lower.data(), lowerLayout, i, item.data());
      else
        insertInto(page.data(), *layout, i - half, item.data());
      const unsigned lowerCount = lower.data()[lowerLayout.countAt];
      std::memcpy(pending.data() + fmt::kChildSize, keyOf(lower.data(), lowerLayout, lowerCount - 1), k_);
    } else {
      const unsigned split = (count + 1) / 2;  // children 0 .. split-1 go to the new page
      std::memcpy(pending.data() + fmt::kChildSize, keyOf(page.data(), *layout, split - 1), k_);
      copyEntries(lower.data(), lowerLayout, page.data(), *layout, 0, split - 1);
      copyEntries(page.data(), *layout, page.data(), *layout, split, count - split);
      bumpCounter(page.data());
      if (i < split)
        insertInto(lower.data(), lowerLayout, i, item.data());
      else
        insertInto(page.data(), *layout, i - split, item.data());
    }
    lower.release();
    page.release();
    return insertAt(level - 1, std::move(pending));
  }

  // A full root: both halves go to two new pages and the root becomes a branch with one key.
  bool splitRoot(Pin& root, const Layout& layout, unsigned i, const std::vector<uint8_t>& item) {
    const unsigned count = root.data()[layout.countAt];
    const uint8_t childType = layout.leaf ? fmt::kLeafPage : fmt::kBranchPage;
    uint32_t firstNumber = 0, secondNumber = 0;
    Pin first = newPage(childType, firstNumber);
    if (!first) return false;
    Pin second = newPage(childType, secondNumber);
    if (!second) return false;
    const Layout childLayout = *layoutOf(f_.header, childType);
    std::vector<uint8_t> separator(k_);
    if (layout.leaf) {
      const unsigned half = count / 2;
      copyEntries(first.data(), childLayout, root.data(), layout, 0, half);
      copyEntries(second.data(), childLayout, root.data(), layout, half, count - half);
      if (i <= half)
        insertInto(first.data(), childLayout, i, item.data());
      else
        insertInto(second.data(), childLayout, i - half, item.data());
      const unsigned firstCount = first.data()[childLayout.countAt];
      std::memcpy(separator.data(), keyOf(first.data(), childLayout, firstCount - 1), k_);
    } else {
      const unsigned split = (count + 1) / 2;
      std::memcpy(separator.data(), keyOf(root.data(), layout, split - 1), k_);
      copyEntries(first.data(), childLayout, root.data(), layout, 0, split - 1);
      copyEntries(second.data(), childLayout, root.data(), layout, split, count - split);
      if (i < split)
        insertInto(first.data(), childLayout, i, item.data());
      else
        insertInto(second.data(), childLayout, i - split, item.data());
    }
    uint8_t* page = root.data();
    page[0] = fmt::kRootBranchPage;
    page[fmt::kRootCount] = 1;
    put32(page, fmt::kRootEntries, firstNumber);
    std::memcpy(page + fmt::kRootEntries + fmt::kChildSize, separator.data(), k_);
    put32(page, fmt::kRootEntries + fmt::kChildSize + k_, secondNumber);
    bumpCounter(page);
    return true;
  }

  // Removes the entry at the end of the path. Levels from `freedFrom` down were freed.
  bool removeAtPath(int& freedFrom) {
    const int leafLevel = f_.depth - 1;
    freedFrom = f_.depth;
    {
      Pin leaf = writable(f_.searchPath[leafLevel].page);
      if (!leaf) return damagedFalse("no free page buffer");
      std::optional<Layout> layout = checkPage(leaf.buffer(), leafLevel == 0, f_.searchPath[leafLevel].page);
      if (!layout) return false;
      uint8_t* page = leaf.data();
      const unsigned count = page[layout->countAt];
      const unsigned i = f_.searchPath[leafLevel].index;
      if (i >= count) return damagedFalse("page changed under its path");
      if (count > 1 || leafLevel == 0) {
        std::memmove(entry(page, *layout, i), entry(page, *layout, i + 1),
                     size_t(count - 1 - i) * layout->entrySize);
        page[layout->countAt] = uint8_t(count - 1);
        if (layout->root) bumpCounter(page);
        if (i == count - 1 && count > 1 && leafLevel > 0) {
          // The parent's bound of this leaf follows its new last key when it has one.
          const KeyedPathLevel& up = f_.searchPath[leafLevel - 1];
          std::vector<uint8_t> last(keyOf(page, *layout, count - 2), keyOf(page, *layout, count - 2) + k_);
          leaf.release();
          Pin parent = writable(up.page);
          if (!parent) return damagedFalse("no free page buffer");
          std::optional<Layout> parentLayout = checkPage(parent.buffer(), leafLevel - 1 == 0, up.page);
          if (!parentLayout) return false;
          if (up.index < parent.data()[parentLayout->countAt]) {
            std::memcpy(keyOf(parent.data(), *parentLayout, up.index), last.data(), k_);
            bumpCounter(parent.data());
          }
        }
        return true;
      }
    }
    if (!freePage(f_.searchPath[leafLevel].page)) return damagedFalse("no free page buffer");
    freedFrom = leafLevel;
    for (int level = leafLevel - 1; level >= 0; --level) {
      const KeyedPathLevel& up = f_.searchPath[level];
      Pin parent = writable(up.page);
      if (!parent) return damagedFalse("no free page buffer");
      std::optional<Layout> layout = checkPage(parent.buffer(), level == 0, up.page);
      if (!layout) return false;
      uint8_t* page = parent.data();
      const unsigned count = page[layout->countAt];
      if (count == 0) {
        if (level == 0) {
          page[0] = fmt::kRootLeafPage;
          page[fmt::kRootCount] = 0;
          bumpCounter(page);
          return true;
        }
        parent.release();
        if (!freePage(up.page)) return damagedFalse("no free page buffer");
        freedFrom = level;
        continue;
      }
      const unsigned j = std::min<unsigned>(up.index, count);
      if (j < count)
        std::memmove(entry(page, *layout, j), entry(page, *layout, j + 1),
                     size_t(count - 1 - j) * layout->entrySize + fmt::kChildSize);
      page[layout->countAt] = uint8_t(count - 1);
      bumpCounter(page);
      return true;
    }
    return true;
  }

  // Shared use: every branch on the path that is still in the tree gets a new counter,
  // so other workstations re-read what they cached.
  void bumpPath(int levels) {
    for (int level = 0; level < levels; ++level) {
      Pin page = writable(f_.searchPath[level].page);
      if (page && (page.data()[0] == fmt::kBranchPage || page.data()[0] == fmt::kRootBranchPage ||
                   page.data()[0] == fmt::kRootLeafPage))
        bumpCounter(page.data());
    }
  }

 private:
  KeyedFile& f_;
  size_t k_, d_;
  int fd_;
  uint32_t nextNew_ = fmt::kFirstNewPage;
  bool knowNextNew_ = false;
};

// The "change in progress" mark. A change that writes one page leaves the tree whole
// whether or not the write happened; one that writes several (a split, a freed page, a
// counter bumped in shared use) puts the mark on disk before its first page and clears it
// after its last, so that a writer stopped in between leaves a file that says so. Pages
// written early (a full cache replacing a changed buffer) come through the page-write
// hook, which puts the mark down first.
KeyedFile* changingFile = nullptr;  // the file whose change is being made (one at a time)

bool writeChangeMark(KeyedFile& file, bool on) {
  const uint8_t byte = on ? 1 : 0;
  const bool ok = funcky::fileSeek(file.file, int32_t(fmt::kChangeMark), funcky::kSeekStart) >= 0 &&
                  funcky::fileWrite(file.file, &byte, 1) == 1;
  if (ok) file.markOnDisk = on;
  return ok;
}

bool beforePageWrite(int handle) {
  if (changingFile == nullptr || changingFile->file != handle || changingFile->markOnDisk) return true;
  return writeChangeMark(*changingFile, true);
}

// The span of one change: page writes of the file on the way go through the mark.
class ChangeScope {
 public:
  explicit ChangeScope(KeyedFile& file) {
    setPageWriteHook(beforePageWrite);
    changingFile = &file;
  }
  ~ChangeScope() { changingFile = nullptr; }
  ChangeScope(const ChangeScope&) = delete;
  ChangeScope& operator=(const ChangeScope&) = delete;
};

// The end of a change: written back on success; on failure the cached changes are
// dropped so the file keeps its last complete state, unless pages of it were written
// already, which leaves the file marked as left mid-change.
int finishChange(KeyedFile& file, bool ok) {
  file.depth = 0;
  changingFile = nullptr;
  if (ok && !file.markOnDisk && severalChangedPages(file.file) && !writeChangeMark(file, true)) ok = false;
  if (ok && flushPages(file.file) != 1) ok = false;
  if (!ok) {
    dropPages(file.file);
    if (file.markOnDisk) file.leftMidChange = true;
    return 0;
  }
  if (file.markOnDisk && file.markHolds == 0 && !file.leftMidChange) (void)writeChangeMark(file, false);
  return 1;
}

const uint8_t* onEntry(KeyedFile& file) {
  file.position = KeyedPosition::OnEntry;
  return file.currentData.data();
}

void ensureCache() {
  if (pageBufferCount() == 0) (void)initIndexPaging(kDefaultPageBuffers);
}

KeyedPtr openHandle(const char* path, int handle, char mode, std::string* error) {
  uint8_t page[kPageSize] = {};
  int32_t got = -1;
  if (funcky::fileSeek(handle, 0, funcky::kSeekStart) == 0) got = funcky::fileRead(handle, page, kPageSize);
  std::optional<KeyedHeader> header;
  if (got < int32_t(fmt::kHeaderSize)) {
    if (error) *error = "header page cut short";
  } else {
    header = decodeHeader(page, error);
  }
  if (!header) {
    (void)funcky::fileClose(handle);
    return nullptr;
  }
  ensureCache();
  auto file = std::make_unique<KeyedFile>();
  file->file = handle;
  file->header = *header;
  file->path = path;
  file->currentKey.assign(header->keyLength, 0);
  file->savedKey.assign(header->keyLength, 0);
  file->currentData.assign(header->dataLength, 0);
  file->savedData.assign(header->dataLength, 0);
  file->shared = mode == kKeyedShared;
  if (file->shared) file->sessionSlot = takeSessionSlot(handle);
  if (page[fmt::kChangeMark] != 0) {
    file->markOnDisk = true;
    file->leftMidChange = true;
  }
  return file;
}

// After a search that did not find its key: the file stands where the key would be,
// before the entry the search ended on when that entry comes after the key.
void standInGap(KeyedFile& file, Tree& tree, const uint8_t* key, size_t n) {
  if (file.depth == 0) return;
  const KeyedPathLevel& leaf = file.searchPath[file.depth - 1];
  file.position = KeyedPosition::GapAtEnd;
  if (leaf.count == 0) return;
  PageBuffer* page = getPage(file.file, leaf.page, PageMode::Normal, PageChange::Keep);
  std::optional<Layout> layout = page ? layoutOf(file.header, page->data[0]) : std::nullopt;
  if (!layout || leaf.index >= page->data[layout->countAt]) return;
  const uint8_t* e = page->data.data() + layout->entriesAt + size_t(leaf.index) * layout->entrySize;
  if (tree.compare(e + file.header.dataLength, key, n) <= 0) return;
  std::memcpy(file.currentData.data(), e, file.header.dataLength);
  std::memcpy(file.currentKey.data(), e + file.header.dataLength, file.header.keyLength);
  file.position = KeyedPosition::Gap;
}

}  // namespace

// ---- 5. Public operations ------------------------------------------------------------------

KeyedFile::~KeyedFile() {
  if (file >= 0) {
    if (sessionSlot != 0) (void)releaseSessionSlot(file, sessionSlot);
    dropPages(file);
    (void)funcky::fileClose(file);
  }
}

KeyedPtr idxCreate(const char* path, const char* keyText, char mode, int keyLength, int dataLength,
                   int descending, std::string* error) {
  if (path == nullptr) return nullptr;
  if (keyText && std::strlen(keyText) > fmt::kKeyTextSize) {
    if (error) *error = "key text longer than 220 characters";
    return nullptr;
  }
  std::optional<KeyedHeader> header = headerFor(keyLength, dataLength, error);
  if (!header) return nullptr;
  header->descending = descending != 0;
  if (keyText) std::memcpy(header->keyText, keyText, std::strlen(keyText));
  ensureCache();
  const int handle = funcky::fileCreate(path, 0);
  if (handle < 0) {
    if (error) *error = "cannot create the file";
    return nullptr;
  }
  bool ok = false;
  if (PageBuffer* head = getPage(handle, fmt::kHeaderPage, PageMode::Normal, PageChange::Mark)) {
    encodeHeader(*header, head->data.data());
    if (PageBuffer* root = getPage(handle, fmt::kRootPage, PageMode::Normal, PageChange::Mark)) {
      std::memset(root->data.data(), 0, kPageSize);
      root->data[0] = fmt::kRootLeafPage;
      put32(root->data.data(), fmt::kRootNextNew, fmt::kFirstNewPage);
      ok = flushPages(handle) == 1;
    }
  }
  dropPages(handle);
  ok = funcky::fileClose(handle) != 0 && ok;
  if (!ok) {
    if (error) *error = "cannot write the file";
    return nullptr;
  }
  return idxOpen(path, mode, error);
}

KeyedPtr idxOpen(const char* path, char mode, std::string* error) {
  if (path == nullptr) return nullptr;
  const int handle = funcky::fileOpen(path, funcky::kOpenReadWriteDenyNone);
  if (handle < 0) {
    if (error) *error = "cannot open the file";
    return nullptr;
  }
  return openHandle(path, handle, mode, error);
}

int idxClose(KeyedPtr file) {
  if (!file) return 1;
  if (file->sessionSlot != 0) (void)releaseSessionSlot(file->file, file->sessionSlot);
  file->sessionSlot = 0;
  (void)flushPages(file->file);
  dropPages(file->file);
  (void)funcky::fileClose(file->file);
  file->file = -1;
  return 1;
}

const uint8_t* idxSeek(KeyedFile& file, const void* key, size_t length) {
  LockSection section(file.file, file.sessionSlot, LockSection::Kind::Reader);
  if (!section.ok() || key == nullptr) return nullptr;
  file.lastError.clear();
  Tree tree(file);
  const size_t n = std::min<size_t>(length, file.header.keyLength);
  const Found found = tree.search(SearchMode::Seek, static_cast<const uint8_t*>(key), n);
  if (found == Found::Yes) return onEntry(file);
  if (found == Found::No) standInGap(file, tree, static_cast<const uint8_t*>(key), n);
  return nullptr;
}

static const uint8_t* firstOrLast(KeyedFile& file, SearchMode mode) {
  LockSection section(file.file, file.sessionSlot, LockSection::Kind::Reader);
  if (!section.ok()) return nullptr;
  file.lastError.clear();
  Tree tree(file);
  if (tree.search(mode, nullptr, 0) == Found::Yes) return onEntry(file);
  return nullptr;
}

const uint8_t* idxFirst(KeyedFile& file) {
  return firstOrLast(file, SearchMode::First);
}
const uint8_t* idxLast(KeyedFile& file) {
  return firstOrLast(file, SearchMode::Last);
}

const uint8_t* idxSkip(KeyedFile& file, int32_t count) {
  LockSection section(file.file, file.sessionSlot, LockSection::Kind::Reader);
  if (!section.ok()) return nullptr;
  file.lastError.clear();
  Tree tree(file);
  if (count == 0 && file.position == KeyedPosition::OnEntry) return file.currentData.data();

  // Where to start from: the path when it still holds, else the entry found again.
  enum class Start { Exact, Successor, End, Beginning } start = Start::Exact;
  switch (file.position) {
    case KeyedPosition::None:
      return nullptr;
    case KeyedPosition::GapAtEnd:
      start = Start::End;
      break;
    case KeyedPosition::Gap:
    case KeyedPosition::OnEntry: {
      bool pathHolds = file.position == KeyedPosition::OnEntry && file.depth > 0;
      if (pathHolds && file.shared) {
        ReadState state = ReadState::Validate;
        Pin root = tree.readRoot(state);
        pathHolds =
            root && root.buffer()->complete && u32(root.data(), fmt::kCounter) == file.pathRootCounter;
      }
      if (!pathHolds) {
        switch (tree.refind()) {
          case Tree::Place::Exact:
            start = file.position == KeyedPosition::Gap ? Start::Successor : Start::Exact;
            break;
          case Tree::Place::Successor:
            start = Start::Successor;
            break;
          case Tree::Place::End:
            start = Start::End;
            break;
          case Tree::Place::Error:
            return nullptr;
        }
      }
      break;
    }
  }
  if (file.position == KeyedPosition::None) return nullptr;
  if (start == Start::End && count == 0) return nullptr;
  if (start == Start::Successor && count == 0) return onEntry(file);

  int64_t moves = count;
  if (count > 0) {
    if (start == Start::End) return nullptr;
    if (start == Start::Successor) --moves;
    for (; moves > 0; --moves) {
      const Found found = tree.step(+1);
      if (found != Found::Yes) {
        if (found == Found::No) file.position = KeyedPosition::GapAtEnd;
        return nullptr;
      }
    }
    return onEntry(file);
  }
  if (start == Start::End) {
    if (tree.search(SearchMode::Last, nullptr, 0) != Found::Yes) return nullptr;
    ++moves;
  }
  for (; moves < 0; ++moves) {
    const Found found = tree.step(-1);
    if (found != Found::Yes) {
      // Passed the beginning: a skip forward from here gives the first entry again.
      if (found == Found::No) {
        file.position = KeyedPosition::Gap;
        (void)tree.search(SearchMode::First, nullptr, 0);
        file.depth = 0;
      }
      return nullptr;
    }
  }
  return onEntry(file);
}

int idxFind(KeyedFile& file, const void* key, const void* data) {
  LockSection section(file.file, file.sessionSlot, LockSection::Kind::Reader);
  if (!section.ok() || key == nullptr || data == nullptr) return 0;
  file.lastError.clear();
  Tree tree(file);
  const Found found = tree.findExact(static_cast<const uint8_t*>(key), static_cast<const uint8_t*>(data));
  if (found == Found::Yes) {
    file.position = KeyedPosition::OnEntry;
    return 1;
  }
  if (found == Found::No) standInGap(file, tree, static_cast<const uint8_t*>(key), file.header.keyLength);
  return 0;
}

int idxInsert(KeyedFile& file, const void* key, const void* data) {
  LockSection section(file.file, file.sessionSlot, LockSection::Kind::Writer);
  if (!section.ok() || key == nullptr || (data == nullptr && file.header.dataLength > 0)) return 0;
  file.lastError.clear();
  Tree tree(file);
  const size_t k = file.header.keyLength, d = file.header.dataLength;
  ChangeScope scope(file);
  if (tree.search(SearchMode::Insert, static_cast<const uint8_t*>(key), k) != Found::Yes)
    return finishChange(file, false);
  const int levels = file.depth - 1;
  std::vector<uint8_t> item(d + k);
  if (d > 0) std::memcpy(item.data(), data, d);
  std::memcpy(item.data() + d, key, k);
  bool ok = tree.insertAt(file.depth - 1, item);
  if (ok && file.shared) tree.bumpPath(levels);
  if (ok) {
    std::memcpy(file.currentData.data(), item.data(), d);
    std::memcpy(file.currentKey.data(), item.data() + d, k);
    file.position = KeyedPosition::OnEntry;
  }
  return finishChange(file, ok) && ok ? 1 : 0;
}

int idxDelete(KeyedFile& file, const void* key, const void* data) {
  LockSection section(file.file, file.sessionSlot, LockSection::Kind::Writer);
  if (!section.ok() || key == nullptr || data == nullptr) return 0;
  file.lastError.clear();
  Tree tree(file);
  ChangeScope scope(file);
  if (tree.findExact(static_cast<const uint8_t*>(key), static_cast<const uint8_t*>(data)) != Found::Yes)
    return finishChange(file, false);
  // Note the entry that follows, where the file will stand after the removal.
  const auto path = file.searchPath;
  const uint16_t depth = file.depth;
  const Found next = tree.step(+1);
  if (next == Found::Error) return finishChange(file, false);
  std::vector<uint8_t> nextKey = file.currentKey, nextData = file.currentData;
  file.searchPath = path;
  file.depth = depth;
  int freedFrom = depth;
  bool ok = tree.removeAtPath(freedFrom);
  if (ok && file.shared) tree.bumpPath(std::min<int>(freedFrom, depth - 1));
  if (ok) {
    file.currentKey = nextKey;
    file.currentData = nextData;
    file.position = next == Found::Yes ? KeyedPosition::Gap : KeyedPosition::GapAtEnd;
  }
  return finishChange(file, ok) && ok ? 1 : 0;
}

int idxEmpty(KeyedFile& file) {
  LockSection section(file.file, file.sessionSlot, LockSection::Kind::Writer);
  if (!section.ok()) return 0;
  file.lastError.clear();
  Tree tree(file);
  ReadState state = ReadState::Trusted;
  Pin root = tree.readRoot(state);
  if (!root) return 0;
  uint8_t* page = root.data();
  const uint32_t counter = u32(page, fmt::kCounter);
  std::memset(page, 0, kPageSize);
  page[0] = fmt::kRootLeafPage;
  put32(page, fmt::kCounter, counter + 1);
  put32(page, fmt::kRootNextNew, fmt::kFirstNewPage);
  markPageChanged(root.buffer());
  root.buffer()->complete = true;
  root.release();
  file.depth = 0;
  file.position = KeyedPosition::None;
  const int ok = flushPages(file.file);
  dropPages(file.file);
  if (ok != 1) return 0;
  // The tree is whole again (empty): whatever a stopped writer left is gone with it.
  file.leftMidChange = false;
  if (file.markOnDisk && file.markHolds == 0) (void)writeChangeMark(file, false);
  return ok;
}

bool idxLeftMidChange(const KeyedFile& file) {
  return file.leftMidChange;
}

int idxHoldChangeMark(KeyedFile& file) {
  if (!file.markOnDisk && !writeChangeMark(file, true)) return 0;
  ++file.markHolds;
  return 1;
}

void idxReleaseChangeMark(KeyedFile& file) {
  if (file.markHolds > 0) --file.markHolds;
  if (file.markHolds == 0 && file.markOnDisk && !file.leftMidChange) (void)writeChangeMark(file, false);
}

bool idxSoleUser(KeyedFile& file) {
  return soleSession(file.file, file.sessionSlot);
}

const uint8_t* idxCurrentKey(const KeyedFile& file) {
  return file.currentKey.data();
}
const uint8_t* idxCurrentData(const KeyedFile& file) {
  return file.currentData.data();
}

// ---- 6. Integrity checker and numeric keys ------------------------------------------------

namespace {

class Checker {
 public:
  explicit Checker(KeyedFile& file) : f_(file), tree_(file) {}

  bool run(std::string* error, uint64_t* entries) {
    std::array<uint8_t, kPageSize> root{};
    if (!read(fmt::kRootPage, root)) return fail(error, "root page unreadable");
    std::optional<Layout> layout = layoutOf(f_.header, root[0]);
    if (!layout || !layout->root) return fail(error, "root has a wrong type");
    nextNew_ = u32(root.data(), fmt::kRootNextNew);
    if (nextNew_ < fmt::kFirstNewPage) return fail(error, "next new page out of range");
    seen_.insert(fmt::kRootPage);
    if (!walk(root, 1, nullptr, nullptr)) return fail(error, why_);
    uint32_t free = u32(root.data(), fmt::kRootFreeHead);
    while (free != 0) {
      if (free < fmt::kFirstNewPage || free >= nextNew_) return fail(error, "free page out of range");
      if (!seen_.insert(free).second) return fail(error, "free page " + std::to_string(free) + " used twice");
      std::array<uint8_t, kPageSize> page{};
      if (!read(free, page)) return fail(error, "free page unreadable");
      free = u32(page.data(), fmt::kFreeNext);
    }
    if (seen_.size() != nextNew_ - 1) return fail(error, "pages lost: neither in the tree nor free");
    if (entries) *entries = entries_;
    return true;
  }

 private:
  bool read(uint32_t number, std::array<uint8_t, kPageSize>& out) {
    PageBuffer* buffer =
        getPage(f_.file, number, f_.shared ? PageMode::Fresh : PageMode::Normal, PageChange::Keep);
    if (!buffer || !buffer->complete) return false;
    out = buffer->data;
    return true;
  }
  bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
  }
  bool fault(uint32_t page, const std::string& why) {
    why_ = "page " + std::to_string(page) + ": " + why;
    return false;
  }

  // Checks a page and its subtree; keys lie in [lower, upper] (null: unbounded).
  bool walk(std::array<uint8_t, kPageSize>& page, int depth, const uint8_t* lower, const uint8_t* upper) {
    const uint32_t number = current_;
    if (depth > fmt::kMaxDepth) return fault(number, "deeper than 30 levels");
    std::optional<Layout> layout = layoutOf(f_.header, page[0]);
    if (!layout || (layout->root != (depth == 1))) return fault(number, "wrong page type");
    const unsigned count = page[layout->countAt];
    if (count > layout->capacity) return fault(number, "count beyond capacity");
    const size_t k = f_.header.keyLength;
    auto inBounds = [&](const uint8_t* key) {
      return (!lower || tree_.compare(lower, key, k) <= 0) && (!upper || tree_.compare(key, upper, k) <= 0);
    };
    if (layout->leaf) {
      if (!layout->root && count == 0) return fault(number, "empty leaf");
      if (leafDepth_ == 0) leafDepth_ = depth;
      if (leafDepth_ != depth) return fault(number, "leaves at different depths");
      for (unsigned i = 0; i < count; ++i) {
        const uint8_t* key = tree_.keyOf(page.data(), *layout, i);
        if (!inBounds(key)) return fault(number, "key outside its parent's bounds");
        if (!previous_.empty() && tree_.compare(previous_.data(), key, k) > 0)
          return fault(number, "keys out of order");
        previous_.assign(key, key + k);
        ++entries_;
      }
      return true;
    }
    for (unsigned i = 0; i <= count; ++i) {
      const uint8_t* childUpper = i < count ? tree_.keyOf(page.data(), *layout, i) : upper;
      const uint8_t* childLower = i > 0 ? tree_.keyOf(page.data(), *layout, i - 1) : lower;
      if (i < count && !inBounds(childUpper)) return fault(number, "branch key outside its bounds");
      if (i > 0 && i < count && tree_.compare(childLower, childUpper, k) > 0)
        return fault(number, "branch keys out of order");
      const uint32_t child = tree_.childOf(page.data(), *layout, i);
      if (child < fmt::kFirstNewPage || child >= nextNew_) return fault(number, "child page out of range");
      if (!seen_.insert(child).second)
        return fault(number, "child page " + std::to_string(child) + " reached twice");
      std::array<uint8_t, kPageSize> below{};
      if (!read(child, below)) return fault(child, "unreadable");
      current_ = child;
      if (!walk(below, depth + 1, childLower, childUpper)) return false;
    }
    return true;
  }

  KeyedFile& f_;
  Tree tree_;
  uint32_t nextNew_ = 0;
  uint32_t current_ = fmt::kRootPage;
  std::set<uint32_t> seen_;
  std::vector<uint8_t> previous_;
  int leafDepth_ = 0;
  uint64_t entries_ = 0;
  std::string why_;
};

}  // namespace

bool idxCheck(KeyedFile& file, std::string* error, uint64_t* entries) {
  LockSection section(file.file, file.sessionSlot, LockSection::Kind::Reader);
  if (!section.ok()) {
    if (error) *error = "reader section not entered";
    return false;
  }
  return Checker(file).run(error, entries);
}

std::array<uint8_t, 4> keyFromLong(int32_t value) {
  const uint32_t bits = static_cast<uint32_t>(value) ^ 0x8000'0000u;
  return {uint8_t(bits >> 24), uint8_t(bits >> 16), uint8_t(bits >> 8), uint8_t(bits)};
}

int32_t longFromKey(const uint8_t* key) {
  const uint32_t bits = uint32_t(key[0]) << 24 | uint32_t(key[1]) << 16 | uint32_t(key[2]) << 8 | key[3];
  return static_cast<int32_t>(bits ^ 0x8000'0000u);
}

std::array<uint8_t, 8> keyFromDouble(double value) {
  if (value == 0.0) value = 0.0;  // -0 and +0 are one key
  uint64_t bits = std::bit_cast<uint64_t>(value);
  bits = (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
  std::array<uint8_t, 8> key{};
  for (int i = 0; i < 8; ++i) key[size_t(i)] = uint8_t(bits >> (56 - 8 * i));
  return key;
}

double doubleFromKey(const uint8_t* key) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = bits << 8 | key[i];
  bits = (bits >> 63) != 0 ? bits & ~(uint64_t{1} << 63) : ~bits;
  return std::bit_cast<double>(bits);
}

}  // namespace storage
